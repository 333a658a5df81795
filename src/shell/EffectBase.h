/*
 * Extends the effect object with a second, larger block of virtual operations that a concrete
 * effect can override one by one. A host call enters through the descriptor, reaches the virtual
 * dispatch and so lands in this class's override before anything in EffectCore. Both layers share
 * the descriptor, the host callback and the editor pointer that EffectCore holds. The declaration
 * order of the virtual functions fixes their places in the virtual table, so inserting, removing
 * or moving one shifts those after it. The class stays abstract, because processAccumulating is
 * still pure, and a derived effect has to supply it.
 */
#pragma once

#include "shell/EffectCore.h"

// The capability vocabulary of the interface. The effect claims none of them.
extern const char* const kPluginCapabilityNames[25];
// The bound is part of the array's type, so the definition has to have exactly 16 elements, and
// code that includes this header can use sizeof or a range-based loop on it. The extern is needed
// because a const array at namespace scope would otherwise have internal linkage.
extern const char* const kHostCapabilityNames[16];

// The full effect base: opcodes 25 to 68 and the remaining host requests on top
// of EffectCore. Virtual operations continue the slot order of EffectCore.
class EffectBase : public EffectCore {
 public:
  // Takes the same three arguments as the EffectCore constructor, which keeps the two counts both
  // as members and in the descriptor the host reads. EffectCore accepts a null callback, and its
  // callHost then answers 0. While this constructor runs, virtual calls do not yet reach overrides
  // in a derived effect.
  EffectBase(HostCallback hostCallback, std::int32_t programCount, std::int32_t parameterCount);

  // Overrides slot 6, so the host's calls arrive here first and EffectCore's version runs only
  // when it is called by its qualified name. EffectCore answers 0 to an opcode it does not know.
  // The effect must not be deleted in here on kOpClose, since the entry function that made the
  // call deletes it once dispatch has returned. An exception that leaves this function is turned
  // into the answer 0 by that same entry function.
  XfpWord dispatch(std::int32_t opcode, std::int32_t index, XfpWord value, void* ptr,
                   float opt) override;

  /* 46 */ virtual EditorCore* editor();
  /* 47 */ virtual void hostRequest6(std::int32_t value);
  /* 48 */ virtual void* hostRequest7(std::int32_t value);
  /* 49 */ virtual std::int32_t hostRequest10(std::int32_t value);
  /* 50 */ virtual void* defaultSlot50(void* ptr);
  /* 51 */ virtual std::int32_t hostRequest11();
  /* 52 */ virtual std::int32_t hostRequest12();
  /* 53 */ virtual bool isAutomatable(std::int32_t index);
  /* 54 */ virtual bool setParameterFromText(std::int32_t index, char* text);
  /* 55 */ virtual float defaultSlot55(std::int32_t a, std::int32_t b);
  /* 56 */ virtual std::int32_t programCategoryCount();
  /* 57 */ virtual bool programNameAt(std::int32_t category, std::int32_t program, char* text);
  /* 58 */ virtual bool defaultSlot58(std::int32_t index);
  /* 59 */ virtual bool hostRequest13();
  /* 60 */ virtual bool hostRequest14();
  /* 61 */ virtual bool hostResizeWindow(std::int32_t width, std::int32_t height);
  /* 62 */ virtual float hostSampleRate();
  /* 63 */ virtual std::int32_t hostBlockSize();
  /* 64 */ virtual std::int32_t hostRequest18();
  /* 65 */ virtual std::int32_t hostOutputDelay();
  /* 66 */ virtual void* hostRequest20(std::int32_t ignored);
  /* 67 */ virtual void* hostRequest21(std::int32_t ignored);
  /* 68 */ virtual void defaultSlot68(std::int32_t index, bool on);
  /* 69 */ virtual void defaultSlot69(std::int32_t index, bool on);
  /* 70 */ virtual bool defaultSlot70(std::int32_t index, void* ptr);
  /* 71 */ virtual bool defaultSlot71(std::int32_t index, void* ptr);
  /* 72 */ virtual std::int32_t category();
  /* 73 */ virtual std::int32_t hostRequest22();
  /* 74 */ virtual std::int32_t hostRequest23();
  /* 75 */ virtual std::int32_t hostRequest24();
  /* 76 */ virtual void setFlagBit10(bool on);
  /* 77 */ virtual void setFlagBit11(bool on);
  /* 78 */ virtual std::int32_t defaultSlot78();
  /* 79 */ virtual std::int32_t defaultSlot79();
  /* 80 */ virtual bool hostRequest26(void* ptr, std::int32_t value, std::uint8_t index);
  /* 81 */ virtual bool hostRequest27(void* ptr, std::int32_t value);
  /* 82 */ virtual bool hostRequest25(void* ptr, std::int32_t value, std::int32_t index);
  /* 83 */ virtual bool hostRequest28();
  /* 84 */ virtual bool hostRequest29();
  /* 85 */ virtual bool defaultSlot85(void* ptr, std::int32_t value, bool flag);
  /* 86 */ virtual bool defaultSlot86(void* ptr, std::int32_t value);
  /* 87 */ virtual bool defaultSlot87(void* ptr, std::int32_t value);
  /* 88 */ virtual std::int32_t defaultSlot88();
  /* 89 */ virtual std::int32_t defaultSlot89();
  /* 90 */ virtual void hostRequest30(float value);
  /* 91 */ virtual bool hostRequest31(std::int32_t value, void* ptr);
  /* 92 */ virtual bool hostVendorName(char* text);
  /* 93 */ virtual bool hostProductName(char* text);
  /* 94 */ virtual std::int32_t hostVendorVersion();
  /* 95 */ virtual std::int32_t hostVendorMessage(std::int32_t index, XfpWord value, void* ptr, float opt);
  /* 96 */ virtual bool hostCapability(char* text);
  /* 97 */ virtual void setFlagBit8(bool on);
  /* 98 */ virtual void setFlagBit9(bool on);
  /* 99 */ virtual std::int32_t hostRequest38();
  /* 100 */ virtual void* hostRequest39(void* ptr);
  /* 101 */ virtual bool hostRequest40(void* ptr);
  /* 102 */ virtual std::int32_t hostRequest41();
  /* 103 */ virtual bool hostRequest42();
  /* 104 */ virtual bool defaultSlot104(void* ptr);
  /* 105 */ virtual bool defaultSlot105(std::int32_t value, void* ptr);
  /* 106 */ virtual void setBlockSizeAndRate(std::int32_t blockSize, float sampleRate);
  /* 107 */ virtual bool defaultSlot107(bool on);
  /* 108 */ virtual bool defaultSlot108(void* ptr);
  /* 109 */ virtual bool defaultSlot109(void* ptr);
  /* 110 */ virtual bool getVendorName(char* text);
  /* 111 */ virtual bool defaultSlot111(void* ptr);
  /* 112 */ virtual std::int32_t defaultSlot112();
  /* 113 */ virtual std::int32_t reserved50(std::int32_t index, XfpWord value, void* ptr, float opt);
  /* 114 */ virtual std::int32_t queryCapability(char* text);
  /* 115 */ virtual std::int32_t defaultSlot115();
  /* 116 */ virtual bool defaultSlot116(std::int32_t index, XfpWord value);
  /* 117 */ virtual std::int32_t defaultSlot117();
  /* 118 */ virtual std::int32_t defaultSlot118();
  /* 119 */ virtual bool defaultSlot119(std::int32_t index, void* ptr);
  /* 120 */ virtual bool wantsKeyboard();
  /* 121 */ virtual std::int32_t interfaceVersion();
  /* 122 */ virtual std::int32_t defaultSlot122(std::int32_t index, void* ptr);
  /* 123 */ virtual std::int32_t defaultSlot123(std::int32_t index, void* ptr);
  /* 124 */ virtual std::int32_t defaultSlot124(std::int32_t index, void* ptr);
  /* 125 */ virtual bool defaultSlot125(std::int32_t index);
  /* 126 */ virtual bool defaultSlot126(std::int32_t index, void* ptr);
  /* 127 */ virtual bool defaultSlot127();
  /* 128 */ virtual bool defaultSlot128();
  /* 129 */ virtual bool hostBeginEdit(std::int32_t index);
  /* 130 */ virtual bool hostEndEdit(std::int32_t index);
  /* 131 */ virtual bool hostRequest45(void* ptr);
};
