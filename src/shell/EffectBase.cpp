/*
 * Translates between the host and a concrete effect in both directions. Inward, dispatch turns an
 * opcode with its loosely typed arguments into a call on a handler or the editor, converts the
 * result to a word, and leaves opcodes without a case to EffectCore. Many handlers here are
 * neutral defaults that decline with false, zero or null. Outward, the host wrappers pack their
 * arguments into callHost and convert its reply. The two directions meet in sampleRate_ and
 * blockSize_, which setBlockSizeAndRate fills and two of the wrappers read back after asking the
 * host.
 */
#include "shell/EffectBase.h"

#include <cmath>

#include "shell/EditorCore.h"
#include "shell/Opcodes.h"

// The stated size has to follow the list: an extra name would not compile, but a removed one would
// leave a null pointer at the end for a loop over 25 entries to trip on. The same holds for the 16
// host names below.
const char* const kPluginCapabilityNames[25] = {
    "sendXfpEvents",     "sendXfpMidiEvent",    "sendXfpTimeInfo",  "receiveXfpEvents",
    "receiveXfpMidiEvent", "receiveXfpTimeInfo", "offline",          "plugAsChannelInsert",
    "plugAsSend",        "mixDryWet",           "noRealTime",       "multipass",
    "metapass",          "1in1out",             "1in2out",          "2in1out",
    "2in2out",           "2in4out",             "4in2out",          "4in4out",
    "4in8out",           "8in4out",             "8in8out",          "midiProgramNames",
    "conformsToWindowRules"};

const char* const kHostCapabilityNames[16] = {
    "sendXfpEvents",   "sendXfpMidiEvent",        "sendXfpTimeInfo", "receiveXfpEvents",
    "receiveXfpMidiEvent", "receiveXfpTimeInfo",  "reportConnectionChanges", "acceptIOChanges",
    "sizeWindow",      "asyncProcessing",         "offline",         "supplyIdle",
    "supportShell",    "openFileSelector",        "editFile",        "closeFileSelector"};

EffectBase::EffectBase(HostCallback hostCallback, std::int32_t programCount,
                       std::int32_t parameterCount)
    : EffectCore(hostCallback, programCount, parameterCount) {}

namespace {

// The low eight bits of opt truncated toward zero. The remainder keeps them
// for any float, where a plain conversion of one beyond the integers would be
// undefined; NaN and the infinities give none.
std::uint8_t modifierBits(float opt) {
  if (!std::isfinite(opt)) return 0;
  // For example, 300.7 truncates to 300 and leaves 44, while -1.0 stays -1 and the mask makes it
  // 255. The remainder lies between -255 and 255, so the integer conversion is defined.
  return static_cast<std::uint8_t>(static_cast<std::int32_t>(std::fmod(std::trunc(opt), 256.0f)) & 0xFF);
}

}  // namespace

// Opcodes 25 to 68 are decided here; everything else goes to EffectCore.
XfpWord EffectBase::dispatch(std::int32_t opcode, std::int32_t index, XfpWord value, void* ptr,
                             float opt) {
  // The same pointer serves as text or as opaque data, depending on the opcode. Of the text
  // handlers only programNameAt is shielded from null here; setParameterFromText, getVendorName
  // and queryCapability receive whatever the host passed, so a replacement for one of them must
  // allow for null.
  char* text = static_cast<char*>(ptr);
  // XfpWord also carries pointers, so it can be wider than the 32 bits the handlers take; this
  // narrows it, and an argument that needs the full width must be passed as value itself.
  const auto word = [](XfpWord v) { return static_cast<std::int32_t>(v); };
  switch (opcode) {
    case kOpReserved25: return reinterpret_cast<XfpWord>(defaultSlot50(ptr));
    case kOpIsAutomatable: return isAutomatable(index) ? 1 : 0;
    case kOpSetParameterText: return setParameterFromText(index, text) ? 1 : 0;
    case kOpGetProgramCategories: return programCategoryCount();
    case kOpGetProgramNameAt: return text && programNameAt(word(value), index, text) ? 1 : 0;
    case kOpReserved30: return defaultSlot58(index) ? 1 : 0;
    // This handler returns nothing, so the 1 tells the host that the opcode was taken, not that
    // anything changed. The next case and kOpSetBlockSizeAndRate answer the same way.
    case kOpReserved31: defaultSlot68(index, value != 0); return 1;
    case kOpReserved32: defaultSlot69(index, value != 0); return 1;
    case kOpReserved33: return defaultSlot70(index, ptr) ? 1 : 0;
    case kOpReserved34: return defaultSlot71(index, ptr) ? 1 : 0;
    case kOpGetCategory: return category();
    case kOpReserved36: return defaultSlot78();
    case kOpReserved37: return defaultSlot79();
    // The arguments change places: ptr goes first, and index comes last, reduced to a yes or no.
    case kOpReserved38: return defaultSlot85(ptr, word(value), index != 0) ? 1 : 0;
    case kOpReserved39: return defaultSlot86(ptr, word(value)) ? 1 : 0;
    case kOpReserved40: return defaultSlot87(ptr, word(value)) ? 1 : 0;
    case kOpReserved41: return defaultSlot104(ptr) ? 1 : 0;
    case kOpReserved42: return defaultSlot105(word(value), ptr) ? 1 : 0;
    // The block size travels in value and the sample rate in opt; index and ptr are ignored.
    case kOpSetBlockSizeAndRate: setBlockSizeAndRate(word(value), opt); return 1;
    case kOpReserved44: return defaultSlot107(value != 0) ? 1 : 0;
    case kOpReserved45: return defaultSlot108(ptr) ? 1 : 0;
    case kOpReserved46: return defaultSlot109(ptr) ? 1 : 0;
    case kOpGetVendorName: return getVendorName(text) ? 1 : 0;
    case kOpReserved48: return defaultSlot111(ptr) ? 1 : 0;
    case kOpReserved49: return defaultSlot112();
    case kOpReserved50: return reserved50(index, value, ptr, opt);
    case kOpQueryCapability: return queryCapability(text);
    case kOpReserved52: return defaultSlot117();
    case kOpReserved53: return defaultSlot118();
    case kOpReserved54: return defaultSlot115();
    case kOpReserved55: return defaultSlot116(index, value) ? 1 : 0;
    case kOpReserved56: return defaultSlot119(index, ptr) ? 1 : 0;
    // The opcode asks the opposite of the handler, so the answer is inverted: the default
    // wantsKeyboard is false and the host gets 1.
    case kOpKeyboardNotNeeded: return wantsKeyboard() ? 0 : 1;
    case kOpGetInterfaceVersion: return interfaceVersion();
    case kOpEditorKeyDown:
    case kOpEditorKeyUp: {
      if (!editor_) return 0;
      KeyRecord key{};
      key.character = index;
      // Only the low byte of value is kept, so 0x141 arrives as 0x41. The character comes from
      // index and the modifiers from the float argument.
      key.virtualKey = static_cast<std::uint8_t>(value & 0xFF);
      key.modifiers = modifierBits(opt);
      return opcode == kOpEditorKeyDown ? editor_->keyDown(key) : editor_->keyUp(key);
    }
    case kOpEditorKnobMode: return editor_ ? editor_->setRotaryMode(word(value)) : 0;
    case kOpReserved62: return defaultSlot122(index, ptr);
    case kOpReserved63: return defaultSlot123(index, ptr);
    case kOpReserved64: return defaultSlot124(index, ptr);
    case kOpReserved65: return defaultSlot125(index) ? 1 : 0;
    case kOpReserved66: return defaultSlot126(index, ptr) ? 1 : 0;
    case kOpReserved67: return defaultSlot127() ? 1 : 0;
    case kOpReserved68: return defaultSlot128() ? 1 : 0;
    default: return EffectCore::dispatch(opcode, index, value, ptr, opt);
  }
}

// The effect keeps ownership, so callers must not delete the result; it is null while no editor is
// set.
EditorCore* EffectBase::editor() { return editor_.get(); }
// The numbers given to callHost are host opcodes, a separate set from those dispatch switches on,
// so 32 here has nothing to do with kOpReserved32. The arguments that follow are index, value,
// pointer and float, in that order, and trailing ones may be left out.
void EffectBase::hostRequest6(std::int32_t value) { callHost(6, 0, value); }
void* EffectBase::hostRequest7(std::int32_t value) {
  return reinterpret_cast<void*>(callHost(7, 0, value));
}
std::int32_t EffectBase::hostRequest10(std::int32_t value) {
  return static_cast<std::int32_t>(callHost(10, 0, value));
}
void* EffectBase::defaultSlot50(void*) { return nullptr; }
std::int32_t EffectBase::hostRequest11() { return static_cast<std::int32_t>(callHost(11)); }
std::int32_t EffectBase::hostRequest12() { return static_cast<std::int32_t>(callHost(12)); }
// Says yes to any index without checking its range; an effect with parameters the host must not
// automate has to replace this.
bool EffectBase::isAutomatable(std::int32_t) { return true; }
bool EffectBase::setParameterFromText(std::int32_t, char*) { return false; }
float EffectBase::defaultSlot55(std::int32_t, std::int32_t) { return 0.0f; }
std::int32_t EffectBase::programCategoryCount() { return 1; }
bool EffectBase::programNameAt(std::int32_t, std::int32_t, char*) { return false; }
bool EffectBase::defaultSlot58(std::int32_t) { return false; }
bool EffectBase::hostRequest13() { return callHost(13) != 0; }
bool EffectBase::hostRequest14() { return callHost(14) != 0; }
// Width goes out as the index argument and height as the value. The result is the host's reply,
// true for anything but zero.
bool EffectBase::hostResizeWindow(std::int32_t width, std::int32_t height) {
  return callHost(kHostSizeWindow, width, height) != 0;
}
float EffectBase::hostSampleRate() {
  // The reply is discarded. The field is read after the call, so if the host responds by sending
  // kOpSetBlockSizeAndRate before returning, the new rate is what comes back; otherwise it is the
  // last one stored. hostBlockSize works the same way.
  callHost(16);
  return sampleRate_;
}
std::int32_t EffectBase::hostBlockSize() {
  callHost(17);
  return blockSize_;
}
std::int32_t EffectBase::hostRequest18() { return static_cast<std::int32_t>(callHost(18)); }
std::int32_t EffectBase::hostOutputDelay() {
  return static_cast<std::int32_t>(callHost(kHostOutputDelay));
}
void* EffectBase::hostRequest20(std::int32_t) { return reinterpret_cast<void*>(callHost(20)); }
void* EffectBase::hostRequest21(std::int32_t) { return reinterpret_cast<void*>(callHost(21)); }
void EffectBase::defaultSlot68(std::int32_t, bool) {}
void EffectBase::defaultSlot69(std::int32_t, bool) {}
bool EffectBase::defaultSlot70(std::int32_t, void*) { return false; }
bool EffectBase::defaultSlot71(std::int32_t, void*) { return false; }
// Worked out from the descriptor at each call, so the answer follows the flag as it stands: 2 with
// kFlagBit8 set, 0 without.
std::int32_t EffectBase::category() { return (descriptor_.flags & kFlagBit8) ? 2 : 0; }
std::int32_t EffectBase::hostRequest22() { return static_cast<std::int32_t>(callHost(22)); }
std::int32_t EffectBase::hostRequest23() { return static_cast<std::int32_t>(callHost(23)); }
std::int32_t EffectBase::hostRequest24() { return static_cast<std::int32_t>(callHost(24)); }
void EffectBase::setFlagBit10(bool on) { setFlag(kFlagBit10, on); }
void EffectBase::setFlagBit11(bool on) { setFlag(kFlagBit11, on); }
std::int32_t EffectBase::defaultSlot78() { return 0; }
std::int32_t EffectBase::defaultSlot79() { return 0; }
// The parameter order differs from callHost's: the pointer comes first here but goes out last, and
// the index, only eight bits wide, moves to the front. hostRequest25 reorders in the same way with
// a full-width index.
bool EffectBase::hostRequest26(void* ptr, std::int32_t value, std::uint8_t index) {
  return callHost(26, index, value, ptr) != 0;
}
bool EffectBase::hostRequest27(void* ptr, std::int32_t value) {
  return callHost(27, 0, value, ptr) != 0;
}
bool EffectBase::hostRequest25(void* ptr, std::int32_t value, std::int32_t index) {
  return callHost(25, index, value, ptr) != 0;
}
bool EffectBase::hostRequest28() { return callHost(28) != 0; }
bool EffectBase::hostRequest29() { return callHost(29) != 0; }
bool EffectBase::defaultSlot85(void*, std::int32_t, bool) { return false; }
bool EffectBase::defaultSlot86(void*, std::int32_t) { return false; }
bool EffectBase::defaultSlot87(void*, std::int32_t) { return false; }
std::int32_t EffectBase::defaultSlot88() { return 0; }
std::int32_t EffectBase::defaultSlot89() { return 0; }
// The number goes in the float argument; index and value are zero and the pointer null.
void EffectBase::hostRequest30(float value) { callHost(30, 0, 0, nullptr, value); }
bool EffectBase::hostRequest31(std::int32_t value, void* ptr) {
  return callHost(31, 0, value, ptr) != 0;
}
// No length goes with the buffer, so the caller must provide enough room for whatever the host may
// write. The same goes for hostProductName.
bool EffectBase::hostVendorName(char* text) { return callHost(32, 0, 0, text) != 0; }
bool EffectBase::hostProductName(char* text) { return callHost(33, 0, 0, text) != 0; }
std::int32_t EffectBase::hostVendorVersion() { return static_cast<std::int32_t>(callHost(34)); }
std::int32_t EffectBase::hostVendorMessage(std::int32_t index, XfpWord value, void* ptr, float opt) {
  return static_cast<std::int32_t>(callHost(kHostVendorMessage, index, value, ptr, opt));
}
bool EffectBase::hostCapability(char* text) { return callHost(kHostCapability, 0, 0, text) != 0; }
void EffectBase::setFlagBit8(bool on) { setFlag(kFlagBit8, on); }
void EffectBase::setFlagBit9(bool on) { setFlag(kFlagBit9, on); }
std::int32_t EffectBase::hostRequest38() { return static_cast<std::int32_t>(callHost(38)); }
void* EffectBase::hostRequest39(void* ptr) {
  return reinterpret_cast<void*>(callHost(39, 0, 0, ptr));
}
bool EffectBase::hostRequest40(void* ptr) { return callHost(40, 0, 0, ptr) != 0; }
std::int32_t EffectBase::hostRequest41() { return static_cast<std::int32_t>(callHost(41)); }
bool EffectBase::hostRequest42() { return callHost(42) != 0; }
bool EffectBase::defaultSlot104(void*) { return false; }
bool EffectBase::defaultSlot105(std::int32_t, void*) { return false; }
// Stores both numbers without checking them. hostSampleRate and hostBlockSize return these fields,
// so a derived effect that replaces this must still fill them.
void EffectBase::setBlockSizeAndRate(std::int32_t blockSize, float sampleRate) {
  blockSize_ = blockSize;
  sampleRate_ = sampleRate;
}
bool EffectBase::defaultSlot107(bool) { return false; }
bool EffectBase::defaultSlot108(void*) { return false; }
bool EffectBase::defaultSlot109(void*) { return false; }
bool EffectBase::getVendorName(char*) { return false; }
bool EffectBase::defaultSlot111(void*) { return false; }
std::int32_t EffectBase::defaultSlot112() { return 0; }
std::int32_t EffectBase::reserved50(std::int32_t, XfpWord, void*, float) { return 0; }
// Answers 0 for any text, null included, and does not consult kPluginCapabilityNames; an effect
// that wants to claim a capability has to compare the text itself.
std::int32_t EffectBase::queryCapability(char*) { return 0; }
std::int32_t EffectBase::defaultSlot115() { return 0; }
bool EffectBase::defaultSlot116(std::int32_t, XfpWord) { return false; }
std::int32_t EffectBase::defaultSlot117() { return 0; }
std::int32_t EffectBase::defaultSlot118() { return 0; }
bool EffectBase::defaultSlot119(std::int32_t, void*) { return false; }
bool EffectBase::wantsKeyboard() { return false; }
std::int32_t EffectBase::interfaceVersion() { return kInterfaceVersion; }
std::int32_t EffectBase::defaultSlot122(std::int32_t, void*) { return 0; }
// Unlike the handlers on either side, this one declines with -1, which dispatch passes on as it
// is.
std::int32_t EffectBase::defaultSlot123(std::int32_t, void*) { return -1; }
std::int32_t EffectBase::defaultSlot124(std::int32_t, void*) { return 0; }
bool EffectBase::defaultSlot125(std::int32_t) { return false; }
bool EffectBase::defaultSlot126(std::int32_t, void*) { return false; }
bool EffectBase::defaultSlot127() { return false; }
bool EffectBase::defaultSlot128() { return false; }
// Nothing here records that an edit is open, so the caller has to match each begin with an end for
// the same index.
bool EffectBase::hostBeginEdit(std::int32_t index) { return callHost(kHostBeginEdit, index) != 0; }
bool EffectBase::hostEndEdit(std::int32_t index) { return callHost(kHostEndEdit, index) != 0; }
bool EffectBase::hostRequest45(void* ptr) {
  // A null pointer is answered with false and the host is not called, whereas the other wrappers
  // that take a pointer pass null through.
  if (!ptr) return false;
  return callHost(45, 0, 0, ptr) != 0;
}
