/*
 * Fixes the memory layout and the call signatures through which host and effect talk to each
 * other. The effect fills in one EffectDescriptor; the host reads its counts and flags and calls
 * its function pointers, handing the same descriptor back as the first argument. The object field
 * then leads from that plain record to the C++ object. Because both sides read the same bytes, a
 * change to a field's type or position, or to a calling convention, breaks hosts that are already
 * built.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The binary record and function types shared with the host. On 32-bit targets
// every field is exactly where the host expects it; on 64-bit targets the
// pointer-sized fields widen and the order stays.

#if defined(_WIN32) && !defined(_WIN64)
#define XFP_CALL __cdecl
#else
#define XFP_CALL
#endif

// Declared ahead because the function types below take a pointer to the record, and the record in
// turn holds pointers of those types.
struct EffectDescriptor;

// Pointer-sized integer used for the value argument and the result of the
// callback and of the dispatcher.
using XfpWord = std::intptr_t;

using HostCallback = XfpWord(XFP_CALL*)(EffectDescriptor* effect, std::int32_t opcode,
                                        std::int32_t index, XfpWord value, void* ptr,
                                        float opt);
using DispatchFunction = XfpWord(XFP_CALL*)(EffectDescriptor* effect, std::int32_t opcode,
                                            std::int32_t index, XfpWord value, void* ptr,
                                            float opt);
using ProcessFunction = void(XFP_CALL*)(EffectDescriptor* effect, float** inputs,
                                        float** outputs, std::int32_t frames);
using SetParameterFunction = void(XFP_CALL*)(EffectDescriptor* effect, std::int32_t index,
                                             float value);
using GetParameterFunction = float(XFP_CALL*)(EffectDescriptor* effect, std::int32_t index);

// Stored as an integer, so a little-endian machine holds its bytes in reverse order.
constexpr std::int32_t kDescriptorMagic = 0x58667050;  // "XfpP"

// Names that end in a number give the field's byte offset on 32-bit targets. With 64-bit pointers
// the fields move: word52 then sits at byte 72.
struct EffectDescriptor {
  std::int32_t magic;
  DispatchFunction dispatch;
  ProcessFunction processAccumulating;
  SetParameterFunction setParameter;
  GetParameterFunction getParameter;
  std::int32_t programCount;
  std::int32_t parameterCount;
  std::int32_t inputCount;
  std::int32_t outputCount;
  // A set of the kFlag bits below. EffectCore::setFlag changes one bit and leaves the others
  // alone.
  std::int32_t flags;
  std::int32_t reserved40;
  std::int32_t reserved44;
  std::int32_t initialDelay;
  std::int32_t word52;
  std::int32_t word56;
  float float60;
  // Holds an EffectCore pointer and must be cast back to that same type, since void* carries no
  // record of the class.
  void* object;
  void* host;
  std::int32_t uniqueId;
  std::int32_t version;
  ProcessFunction processOverwriting;
  // Fills the record from byte 84 to 144 on 32-bit targets. The constructor zeroes it.
  char reserved84[60];
};

#if INTPTR_MAX == INT32_MAX
// Checked only where pointers have 32 bits, because the wider pointers and their padding change
// the offsets elsewhere. A moved or resized field then stops the build instead of misleading the
// host at run time.
static_assert(sizeof(EffectDescriptor) == 144, "descriptor size");
static_assert(offsetof(EffectDescriptor, magic) == 0, "magic");
static_assert(offsetof(EffectDescriptor, dispatch) == 4, "dispatch");
static_assert(offsetof(EffectDescriptor, processAccumulating) == 8, "processAccumulating");
static_assert(offsetof(EffectDescriptor, setParameter) == 12, "setParameter");
static_assert(offsetof(EffectDescriptor, getParameter) == 16, "getParameter");
static_assert(offsetof(EffectDescriptor, programCount) == 20, "programCount");
static_assert(offsetof(EffectDescriptor, parameterCount) == 24, "parameterCount");
static_assert(offsetof(EffectDescriptor, inputCount) == 28, "inputCount");
static_assert(offsetof(EffectDescriptor, outputCount) == 32, "outputCount");
static_assert(offsetof(EffectDescriptor, flags) == 36, "flags");
static_assert(offsetof(EffectDescriptor, reserved40) == 40, "reserved40");
static_assert(offsetof(EffectDescriptor, reserved44) == 44, "reserved44");
static_assert(offsetof(EffectDescriptor, initialDelay) == 48, "initialDelay");
static_assert(offsetof(EffectDescriptor, word52) == 52, "word52");
static_assert(offsetof(EffectDescriptor, word56) == 56, "word56");
static_assert(offsetof(EffectDescriptor, float60) == 60, "float60");
static_assert(offsetof(EffectDescriptor, object) == 64, "object");
static_assert(offsetof(EffectDescriptor, host) == 68, "host");
static_assert(offsetof(EffectDescriptor, uniqueId) == 72, "uniqueId");
static_assert(offsetof(EffectDescriptor, version) == 76, "version");
static_assert(offsetof(EffectDescriptor, processOverwriting) == 80, "processOverwriting");
static_assert(offsetof(EffectDescriptor, reserved84) == 84, "reserved84");
#endif

// Flag bits of EffectDescriptor::flags.
constexpr std::int32_t kFlagHasEditor = 0x01;
// The number in the name is the bit's position, so kFlagBit1 is 1 shifted left by 1.
constexpr std::int32_t kFlagBit1 = 0x02;
constexpr std::int32_t kFlagBit2 = 0x04;
constexpr std::int32_t kFlagBit3 = 0x08;
constexpr std::int32_t kFlagBit4 = 0x10;
constexpr std::int32_t kFlagBit5 = 0x20;
// Positions 6 and 7 have no constant here, so the values jump from 0x20 to 0x100.
constexpr std::int32_t kFlagBit8 = 0x100;
constexpr std::int32_t kFlagBit9 = 0x200;
constexpr std::int32_t kFlagBit10 = 0x400;
constexpr std::int32_t kFlagBit11 = 0x800;

// Handed to the editor for key events.
struct KeyRecord {
  std::int32_t character;
  std::uint8_t virtualKey;
  std::uint8_t modifiers;
};

// The editor's size as reported to the host.
struct EditorRect {
  // The fields are edges, not a width and a height: top 0, left 0, bottom 300 and right 500
  // describe an area 500 wide and 300 high. Top comes before left, which matters when the record
  // is initialised by position.
  std::int16_t top;
  std::int16_t left;
  std::int16_t bottom;
  std::int16_t right;
};
// Four 16-bit fields with no padding, the same on 32-bit and 64-bit targets.
static_assert(sizeof(EditorRect) == 8, "editor rectangle record");
