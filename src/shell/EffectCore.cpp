/*
 * Connects the host's plain function calls to a C++ effect object and gives the virtual operations
 * their default bodies. The constructor fills the descriptor with the entry functions and a
 * pointer to the object; an entry recovers the object from there and makes a virtual call. Opcodes
 * pass through one more step, the switch in dispatch, which unpacks the generic arguments for the
 * matching operation. Requests to the host go the other way, through callHost, with the same
 * descriptor. That descriptor is a member of the effect, so it ceases to exist when kOpClose
 * deletes the effect.
 */
#include "shell/EffectCore.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "shell/EditorCore.h"
#include "shell/Opcodes.h"

namespace {

// The five functions the host calls through the descriptor. Each finds the
// effect through the descriptor's object pointer. No exception may reach the
// host, which would end it: whatever escapes an operation ends at these walls,
// the dispatcher answering 0 and the others doing nothing more.

XfpWord XFP_CALL dispatchEntry(EffectDescriptor* d, std::int32_t opcode, std::int32_t index,
                               XfpWord value, void* ptr, float opt) {
  // The pointer is taken before the call because it is needed again below, after dispatch has
  // returned or thrown.
  EffectCore* effect = EffectCore::fromDescriptor(d);
  XfpWord result = 0;
  try {
    result = effect->dispatch(opcode, index, value, ptr, opt);
  } catch (...) {
    result = 0;
  }
  // Deletion comes after dispatch, so close() runs on a complete object, and it happens even when
  // close() threw. The descriptor dies with the effect, so the host must not use it after this
  // call. The answer is 1 whatever dispatch returned.
  if (opcode == kOpClose) {
    try {
      delete effect;
    } catch (...) {
    }
    return 1;
  }
  return result;
}

void XFP_CALL processAccumulatingEntry(EffectDescriptor* d, float** inputs, float** outputs,
                                       std::int32_t frames) {
  try {
    EffectCore::fromDescriptor(d)->processAccumulating(inputs, outputs, frames);
  } catch (...) {
  }
}

void XFP_CALL processOverwritingEntry(EffectDescriptor* d, float** inputs, float** outputs,
                                      std::int32_t frames) {
  try {
    EffectCore::fromDescriptor(d)->processOverwriting(inputs, outputs, frames);
  } catch (...) {
  }
}

void XFP_CALL setParameterEntry(EffectDescriptor* d, std::int32_t index, float value) {
  try {
    EffectCore::fromDescriptor(d)->setParameter(index, value);
  } catch (...) {
  }
}

float XFP_CALL getParameterEntry(EffectDescriptor* d, std::int32_t index) {
  try {
    return EffectCore::fromDescriptor(d)->getParameter(index);
  } catch (...) {
    return 0.0f;
  }
}

// This text and the next are eight characters long, the full display width, so a caller's buffer
// needs nine bytes with the terminator.
constexpr char kHugeText[] = " Huge!  ";
constexpr char kMinusInfinityText[] = "  -oo   ";

}  // namespace

EffectCore::EffectCore(HostCallback hostCallback, std::int32_t programCount,
                       std::int32_t parameterCount)
    : hostCallback_(hostCallback), programCount_(programCount), parameterCount_(parameterCount) {
  // Clears the reserved fields and the two unnamed words too, which no later line of the
  // constructor sets.
  std::memset(&descriptor_, 0, sizeof descriptor_);
  descriptor_.magic = kDescriptorMagic;
  descriptor_.dispatch = dispatchEntry;
  descriptor_.processAccumulating = processAccumulatingEntry;
  descriptor_.setParameter = setParameterEntry;
  descriptor_.getParameter = getParameterEntry;
  descriptor_.processOverwriting = processOverwritingEntry;
  descriptor_.programCount = programCount;
  descriptor_.parameterCount = parameterCount;
  descriptor_.inputCount = 1;
  descriptor_.outputCount = 2;
  descriptor_.flags = 0;
  descriptor_.initialDelay = 0;
  descriptor_.float60 = 1.0f;
  // Stored as an EffectCore pointer, the type fromDescriptor casts back to. The object must
  // therefore stay at this address for life, which the deleted copy operations help to ensure.
  descriptor_.object = this;
  descriptor_.host = nullptr;
  descriptor_.uniqueId = 0x4E6F4566;  // "NoEf"
  descriptor_.version = 1;
}

// Defaulted here and not in the header, because destroying the editor_ pointer needs the complete
// EditorCore type, which the header only declares.
EffectCore::~EffectCore() = default;

void EffectCore::registerEditor(EditorCore* editor) {
  // An editor registered earlier is destroyed by this reset.
  editor_.reset(editor);
  setFlag(kFlagHasEditor, true);
}

XfpWord EffectCore::callHost(std::int32_t opcode, std::int32_t index, XfpWord value, void* ptr,
                             float opt) {
  if (!hostCallback_) return 0;
  return hostCallback_(&descriptor_, opcode, index, value, ptr, opt);
}

// Leaves kFlagHasEditor as it is; the editor opcodes test the pointer itself and do nothing or
// answer 0 once it is null.
void EffectCore::destroyEditor() { editor_.reset(); }

void EffectCore::setFlag(std::int32_t bit, bool on) {
  if (on)
    descriptor_.flags |= bit;
  else
    descriptor_.flags &= ~bit;
}

void EffectCore::setParameter(std::int32_t, float) {}
float EffectCore::getParameter(std::int32_t) { return 0.0f; }

void EffectCore::setParameterAndNotify(std::int32_t index, float value) {
  // The value is applied first, so a host that reads the parameter back during the notification
  // gets the new one. The value travels in the opt argument.
  setParameter(index, value);
  callHost(kHostParameterChanged, index, 0, nullptr, value);
}

// The default leaves the output buffers untouched.
void EffectCore::processOverwriting(float**, float**, std::int32_t) {}

XfpWord EffectCore::dispatch(std::int32_t opcode, std::int32_t index, XfpWord value, void* ptr,
                             float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case kOpOpen:
      open();
      return 0;
    case kOpClose:
      close();
      return 0;
    case kOpSetProgram:
      // The range is checked at full pointer width, before the cast, so a large 64-bit value
      // cannot be narrowed into a valid program number.
      if (value >= 0 && value < programCount_) setProgram(static_cast<std::int32_t>(value));
      return 0;
    case kOpGetProgram:
      return currentProgram();
    case kOpSetProgramName:
      renameProgram(text);
      return 0;
    // A null buffer from the host is written nothing.
    case kOpGetProgramName:
      if (text) programName(text);
      return 0;
    case kOpGetParameterLabel:
      if (text) parameterUnitText(index, text);
      return 0;
    case kOpGetParameterDisplay:
      if (text) parameterValueText(index, text);
      return 0;
    case kOpGetParameterName:
      if (text) parameterNameText(index, text);
      return 0;
    case kOpGetMeterLevel:
      // Scales a level of 0 to 1 to the 16-bit range and drops the fraction: 0.5 gives 16383.
      return static_cast<std::int32_t>(meterLevel() * 32767.0);
    case kOpSetSampleRate:
      setSampleRate(opt);
      return 0;
    case kOpSetBlockSize:
      setBlockSize(static_cast<std::int32_t>(value));
      return 0;
    case kOpSetActive:
      if (value == 0)
        suspend();
      else
        resume();
      return 0;
    case kOpEditorGetRect:
      // Answers 0 without an editor or without a place to put the rectangle's address.
      return editor_ && ptr ? editor_->queryRect(static_cast<EditorRect**>(ptr)) : 0;
    case kOpEditorOpen:
      return editor_ ? editor_->open(ptr) : 0;
    case kOpEditorClose:
      if (editor_) editor_->close();
      return 0;
    case kOpEditorIdle:
      if (editor_) editor_->idle();
      return 0;
    case kOpIdentify:
      return kIdentifyAnswer;
    case kOpSaveChunk:
      // A nonzero index asks for a single program, here and in kOpLoadChunk. The value argument
      // carries the byte size only when loading.
      return ptr ? saveChunk(static_cast<void**>(ptr), index != 0) : 0;
    case kOpLoadChunk:
      return loadChunk(ptr, static_cast<std::int32_t>(value), index != 0);
    default:
      return 0;
  }
}

void EffectCore::open() {}
void EffectCore::close() {}
std::int32_t EffectCore::currentProgram() { return currentProgram_; }
void EffectCore::setProgram(std::int32_t program) { currentProgram_ = program; }
void EffectCore::renameProgram(char*) {}
void EffectCore::programName(char* text) { text[0] = '\0'; }
void EffectCore::parameterUnitText(std::int32_t, char* text) { text[0] = '\0'; }
void EffectCore::parameterValueText(std::int32_t, char* text) { text[0] = '\0'; }
void EffectCore::parameterNameText(std::int32_t, char* text) { text[0] = '\0'; }
float EffectCore::meterLevel() { return 0.0f; }
std::int32_t EffectCore::saveChunk(void**, bool) { return 0; }
std::int32_t EffectCore::loadChunk(void*, std::int32_t, bool) { return 0; }
void EffectCore::setSampleRate(float sampleRate) { sampleRate_ = sampleRate; }
void EffectCore::setBlockSize(std::int32_t blockSize) { blockSize_ = blockSize; }
void EffectCore::suspend() {}
void EffectCore::resume() {}
void EffectCore::setIdentifier(std::int32_t identifier) { descriptor_.uniqueId = identifier; }
void EffectCore::setInputCount(std::int32_t count) { descriptor_.inputCount = count; }
void EffectCore::setOutputCount(std::int32_t count) { descriptor_.outputCount = count; }
void EffectCore::setFlagBit2(bool on) { setFlag(kFlagBit2, on); }
void EffectCore::setFlagBit1(bool on) { setFlag(kFlagBit1, on); }
void EffectCore::setFlagBit3(bool on) { setFlag(kFlagBit3, on); }
void EffectCore::setFlagBit4(bool on) { setFlag(kFlagBit4, on); }
void EffectCore::setFlagBit5(bool on) { setFlag(kFlagBit5, on); }
void EffectCore::setDescriptorWord52(std::int32_t value) { descriptor_.word52 = value; }
void EffectCore::setDescriptorWord56(std::int32_t value) { descriptor_.word56 = value; }
void EffectCore::setLatencyFrames(std::int32_t frames) { descriptor_.initialDelay = frames; }
float EffectCore::sampleRate() { return sampleRate_; }
std::int32_t EffectCore::blockSize() { return blockSize_; }

std::int32_t EffectCore::hostVersion() {
  XfpWord version = callHost(kHostVersion);
  // An answer of 0, which callHost also gives when there is no callback, counts as version 1.
  return version == 0 ? 1 : static_cast<std::int32_t>(version);
}

std::int32_t EffectCore::hostRequest2() { return static_cast<std::int32_t>(callHost(2)); }
void EffectCore::hostIdle() { callHost(kHostIdle); }

bool EffectCore::hostInputConnected(std::int32_t channel) {
  // The host answers 0 for a connected channel, so a host that answers 0 to requests it does not
  // know also reads as connected, as does having no host. The value argument picks the side: 0 for
  // inputs, 1 for outputs.
  return !hasHost() || callHost(kHostPinQuery, channel, 0) == 0;
}

bool EffectCore::hostOutputConnected(std::int32_t channel) {
  return !hasHost() || callHost(kHostPinQuery, channel, 1) == 0;
}

void EffectCore::decibelsToText(float gain, char* text) {
  // Zero, negative and NaN gains fail this test and get the minus infinity text, so log10 sees
  // only positive values. A gain of 10 gives 20 and shows as 20.00000.
  if (gain > 0.0f)
    floatToText(static_cast<float>(20.0 * std::log10(gain)), text);
  else
    std::strcpy(text, kMinusInfinityText);
}

void EffectCore::samplesToHertzText(float samples, char* text) {
  // Treats the argument as a period: 100 samples at 44100 show as 441.0000. Zero is handled apart
  // to avoid the division.
  if (samples == 0.0f)
    floatToText(0.0f, text);
  else
    floatToText(sampleRate_ / samples, text);
}

void EffectCore::samplesToMillisecondsText(float samples, char* text) {
  floatToText(samples * 1000.0f / sampleRate_, text);
}

// Eight characters: the integer digits, a point, and as many fraction digits as
// fit. Digits come from floating-point remainders and the fraction is truncated,
// so the float nearest 2.1 shows as 2.099999.
void EffectCore::floatToText(float value, char* text) {
  const double x = value;
  const bool negative = x < 0.0;
  const double a = std::fabs(x);
  // Counts the characters spent so far, beginning with the minus sign. For -12.5 it goes from 1 to
  // 3 with the digit 2 and the point, then to 4 with the digit 1, which leaves four places and the
  // text -12.5000.
  int used = negative ? 1 : 0;
  if ((negative && a > 9999999.0) || (!negative && a > 99999999.0)) {
    std::strcpy(text, kHugeText);
    return;
  }

  char digits[8];
  int count = 0;
  double ip = std::floor(a);
  // The lowest digit is written unconditionally, so values below 1 still get a leading 0. The 2
  // added next covers this digit and the point.
  digits[count++] = static_cast<char>('0' + static_cast<int>(std::fmod(ip, 10.0)));
  used += 2;
  ip *= 0.1;
  // Digits are collected lowest first and reversed on output. ip keeps a fraction after each
  // multiplication, which the cast to int drops. The limit on used keeps count at seven or less,
  // within the array.
  while (ip >= 1.0 && used < 8) {
    digits[count++] = static_cast<char>('0' + static_cast<int>(std::fmod(ip, 10.0)));
    used += 1;
    ip *= 0.1;
  }

  char* out = text;
  if (negative) *out++ = '-';
  while (count > 0) *out++ = digits[--count];
  *out++ = '.';

  if (used < 8) {
    const int places = 8 - used;
    // Shifts the wanted fraction digits left of the point, so they can be taken off from the
    // right: .5 with four places becomes 5000.
    double f = std::fmod(a, 1.0) * std::pow(10.0, places);
    for (int i = places - 1; i >= 0; --i) {
      if (f > 0.0) {
        out[i] = static_cast<char>('0' + static_cast<int>(std::fmod(f, 10.0)));
        f *= 0.1;
      } else {
        out[i] = '0';
      }
    }
    out += places;
  }
  *out = '\0';
}

void EffectCore::integerToText(std::int32_t value, char* text) {
  if (value >= 100000000) {
    std::strcpy(text, kHugeText);
    return;
  }
  char scratch[16];
  // Pads on the left to seven characters, so 42 becomes five spaces and the two digits. An
  // eight-digit number uses the full width.
  std::snprintf(scratch, sizeof scratch, "%7d", static_cast<int>(value));
  // For a seven-character text the eighth byte copied is the terminator. The line below covers the
  // eight-character case and writes a ninth byte every time.
  std::memcpy(text, scratch, 8);
  text[8] = '\0';
}
