#include "model/ParameterStore.h"

#include <bitset>
#include <cmath>
#include <cstring>

namespace {

constexpr std::int32_t kPlainSize = 4;
constexpr int kMaxTextLength = 62;

void copyText(char* destination, const char* source) {
  int i = 0;
  if (source != nullptr) {
    for (; i < kMaxTextLength && source[i] != '\0'; ++i) destination[i] = source[i];
  }
  destination[i] = '\0';
}

}  // namespace

ParameterStore::ParameterStore(std::int32_t count)
    : count_(count < 0 ? 0 : count > kMaskIds ? kMaskIds : count) {
  dataBlocks_.reset(new std::unique_ptr<unsigned char[]>[count_]);
  records_.reset(new ParameterRecord[count_]);
}

ParameterStore::~ParameterStore() = default;

void ParameterStore::setValue(std::int32_t id, float value) {
  if (!isValid(id) || std::isnan(value)) return;
  records_[id].value.store(limited(id, value), std::memory_order_relaxed);
  markChanged(id);
}

// The flag is cleared before the value is read: a write landing in between sets
// the flag again and is taken by the next call instead of being lost.
float ParameterStore::takeValue(std::int32_t id) {
  if (!isValid(id)) return 0.0f;
  clearChanged(id);
  return peekValue(id);
}

float ParameterStore::peekValue(std::int32_t id) const {
  if (!isValid(id)) return 0.0f;
  return records_[id].value.load(std::memory_order_relaxed);
}

void ParameterStore::setNormalised(std::int32_t id, float n) {
  if (!isValid(id)) return;
  setValue(id, denormalise(id, n));
}

float ParameterStore::takeNormalised(std::int32_t id) {
  if (!isValid(id)) return 0.0f;
  return normalise(id, takeValue(id));
}

float ParameterStore::peekNormalised(std::int32_t id) const {
  if (!isValid(id)) return 0.0f;
  return normalise(id, peekValue(id));
}

float ParameterStore::setHostValue(std::int32_t id, float n) {
  if (std::isnan(n)) return n;
  if (n < 0.0f) n = 0.0f;
  if (n > 1.0f) n = 1.0f;
  setNormalised(id, n);
  return n;
}

float ParameterStore::peekHostValue(std::int32_t id) const {
  const float n = peekNormalised(id);
  if (!(n > 0.0f)) return 0.0f;
  if (n > 1.0f) return 1.0f;
  return n;
}

void ParameterStore::setData(std::int32_t id, const void* source, std::int32_t length,
                             std::int32_t offset) {
  if (!isValid(id) || source == nullptr || !dataRange(id, length, offset)) return;
  std::memcpy(dataBlocks_[id].get() + offset, source, static_cast<std::size_t>(length));
  markChanged(id);
}

void ParameterStore::takeData(std::int32_t id, void* destination, std::int32_t length,
                              std::int32_t offset) {
  if (!isValid(id)) return;
  getData(id, destination, length, offset);
  clearChanged(id);
}

void ParameterStore::getData(std::int32_t id, void* destination, std::int32_t length,
                             std::int32_t offset) const {
  if (!isValid(id) || destination == nullptr || !dataRange(id, length, offset)) return;
  std::memcpy(destination, dataBlocks_[id].get() + offset, static_cast<std::size_t>(length));
}

void ParameterStore::forceChanged(std::int32_t id) {
  if (!isValid(id)) return;
  changes_.fetch_or(bit(id), std::memory_order_acq_rel);
}

void ParameterStore::registerParameter(std::int32_t id, float value, float minimum, float maximum,
                                       float step, const char* label, const char* name,
                                       std::int32_t kindFlag, std::int32_t tracked,
                                       std::int32_t size) {
  if (!isValid(id)) return;
  ParameterRecord& r = records_[id];
  r.value.store(value, std::memory_order_relaxed);
  r.defaultValue = value;
  r.minimum = minimum;
  r.maximum = maximum;
  r.step = step;
  r.size = size;
  dataBlocks_[id].reset();
  if (size != kPlainSize && size > 0) {
    dataBlocks_[id].reset(new unsigned char[static_cast<std::size_t>(size)]());
  }
  r.scale = 1.0f / (maximum - minimum);
  r.stepCount = step > 0.0f ? (maximum - minimum) / step : 0.0f;
  r.kindFlag = kindFlag;
  // Tracked parameters start out changed, so that the chain's first pass takes them.
  if (tracked != 0) {
    r.tracked = 1;
    changes_.fetch_or(bit(id), std::memory_order_acq_rel);
  } else {
    r.tracked = 0;
    changes_.fetch_and(~bit(id), std::memory_order_acq_rel);
  }
  copyText(r.label, label);
  copyText(r.name, name);
}

// Release: a taker that sees the bit also sees the value written before it.
void ParameterStore::markChanged(std::int32_t id) {
  if (!isValid(id) || records_[id].tracked != 1) return;
  changes_.fetch_or(bit(id), std::memory_order_acq_rel);
}

// Acquire: the value read after clearing is at least the one that set the bit.
void ParameterStore::clearChanged(std::int32_t id) {
  if (!isValid(id) || records_[id].tracked != 1) return;
  changes_.fetch_and(~bit(id), std::memory_order_acq_rel);
}

// The flags are cleared before the values are read: a write landing in between
// sets its bit again and is taken by the next call instead of being lost.
std::uint64_t ParameterStore::takeChanges(std::uint64_t wanted) {
  wanted &= kFlagsMask;
  std::uint64_t word = changes_.load(std::memory_order_relaxed);
  do {
    if ((word >> kLoadDepthShift) != 0 || (word & wanted) == 0) return 0;
  } while (!changes_.compare_exchange_weak(word, word & ~wanted, std::memory_order_acq_rel,
                                           std::memory_order_relaxed));
  return word & wanted;
}

std::int32_t ParameterStore::changedCount() const {
  return static_cast<std::int32_t>(std::bitset<64>(changes_.load(std::memory_order_relaxed) & kFlagsMask).count());
}

void ParameterStore::raiseProgramLoadDepth() {
  std::uint64_t word = changes_.load(std::memory_order_relaxed);
  while ((word >> kLoadDepthShift) < kDepthMask &&
         !changes_.compare_exchange_weak(word, word + kLoadDepthOne, std::memory_order_acq_rel,
                                         std::memory_order_relaxed)) {
  }
}

void ParameterStore::lowerProgramLoadDepth() {
  std::uint64_t word = changes_.load(std::memory_order_relaxed);
  while ((word >> kLoadDepthShift) > 0 &&
         !changes_.compare_exchange_weak(word, word - kLoadDepthOne, std::memory_order_acq_rel,
                                         std::memory_order_relaxed)) {
  }
}

void ParameterStore::setMeterRequest(bool on) {
  if (on)
    meterWord_.fetch_or(kMeterRequestBit, std::memory_order_relaxed);
  else
    meterWord_.fetch_and(~kMeterRequestBit, std::memory_order_relaxed);
}

bool ParameterStore::claimMeterUpdate() {
  std::uint32_t word = meterWord_.load(std::memory_order_relaxed);
  do {
    if ((word & kMeterRequestBit) == 0 || (word & kDepthMask) != 0) return false;
  } while (!meterWord_.compare_exchange_weak(word, word & ~kMeterRequestBit, std::memory_order_relaxed));
  return true;
}

void ParameterStore::raiseEditorReadDepth() {
  std::uint32_t word = meterWord_.load(std::memory_order_relaxed);
  while ((word & kDepthMask) < kDepthMask &&
         !meterWord_.compare_exchange_weak(word, word + 1, std::memory_order_relaxed)) {
  }
}

void ParameterStore::lowerEditorReadDepth() {
  std::uint32_t word = meterWord_.load(std::memory_order_relaxed);
  while ((word & kDepthMask) > 0 && !meterWord_.compare_exchange_weak(word, word - 1, std::memory_order_relaxed)) {
  }
}

bool ParameterStore::isData(std::int32_t id) const {
  return isValid(id) && records_[id].size != kPlainSize;
}

std::int32_t ParameterStore::dataSize(std::int32_t id) const {
  if (!isValid(id)) return 0;
  return records_[id].size > 0 ? records_[id].size : 0;
}

float ParameterStore::defaultValue(std::int32_t id) const {
  return isValid(id) ? records_[id].defaultValue : 0.0f;
}

bool ParameterStore::isChanged(std::int32_t id) const {
  return isValid(id) && (changes_.load(std::memory_order_relaxed) & bit(id)) != 0;
}

void ParameterStore::markAllChanged() {
  for (std::int32_t id = 0; id < count_; ++id) markChanged(id);
}

float ParameterStore::normalise(std::int32_t id, float x) const {
  if (!isValid(id)) return 0.0f;
  const ParameterRecord& r = records_[id];
  return (x - r.minimum) * r.scale;
}

float ParameterStore::denormalise(std::int32_t id, float n) const {
  if (!isValid(id)) return 0.0f;
  const ParameterRecord& r = records_[id];
  if (r.stepCount > 0.0f) {
    const float k = std::floor(n * r.stepCount + 0.5f);
    float v = r.minimum + k * r.step;
    // Within one step of zero means zero, so that rounding never leaves -0.0 or 1e-8.
    if (std::fabs(v) < r.step) v = 0.0f;
    return v;
  }
  return r.minimum + n * (r.maximum - r.minimum);
}

void ParameterStore::setValueSilently(std::int32_t id, float value) {
  if (!isValid(id) || std::isnan(value)) return;
  records_[id].value.store(limited(id, value), std::memory_order_relaxed);
}

// Whoever writes (the host, the editor, the chain publishing what it chose for
// itself), every value stays inside its parameter's range, so that what the
// host reads back and every program saved afterwards holds only what the
// parameter can be.
float ParameterStore::limited(std::int32_t id, float value) const {
  const ParameterRecord& r = records_[id];
  if (value > r.maximum) return r.maximum;
  if (value < r.minimum) return r.minimum;
  return value;
}

float ParameterStore::onStep(std::int32_t id, float value) const {
  if (!isValid(id)) return 0.0f;
  const float v = std::isnan(value) ? records_[id].minimum : limited(id, value);
  return denormalise(id, normalise(id, v));
}

// Ids 0 to 5: bypass and the five module switches. trunc rather than a cast to
// an integer, which would be undefined for values out of its range.
bool ParameterStore::anySwitchOn() const {
  for (std::int32_t id = 0; id <= 5 && id < count_; ++id) {
    if (std::trunc(records_[id].value.load(std::memory_order_relaxed)) != 0.0f) return true;
  }
  return false;
}

float ParameterStore::minimum(std::int32_t id) const {
  return isValid(id) ? records_[id].minimum : 0.0f;
}

float ParameterStore::maximum(std::int32_t id) const {
  return isValid(id) ? records_[id].maximum : 0.0f;
}

float ParameterStore::step(std::int32_t id) const { return isValid(id) ? records_[id].step : 0.0f; }

const char* ParameterStore::label(std::int32_t id) const {
  return isValid(id) ? records_[id].label : "";
}

const char* ParameterStore::name(std::int32_t id) const {
  return isValid(id) ? records_[id].name : "";
}

const ParameterRecord* ParameterStore::record(std::int32_t id) const {
  return isValid(id) ? &records_[id] : nullptr;
}

// Length 0 means the whole block; anything reaching outside the block, or a
// parameter without one, is refused.
bool ParameterStore::dataRange(std::int32_t id, std::int32_t& length, std::int32_t offset) const {
  if (!dataBlocks_[id]) return false;
  const std::int32_t size = dataSize(id);
  if (length == 0) length = size;
  return length > 0 && offset >= 0 && offset <= size && length <= size - offset;
}
