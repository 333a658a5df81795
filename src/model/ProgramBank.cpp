#include "model/ProgramBank.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/ParameterStore.h"

ProgramBank::ProgramBank(const ParameterStore& store) : store_(&store) {
  std::int32_t sizes[kStoredIds];
  std::int32_t valuesSize = 0;
  for (std::int32_t id = 0; id < kStoredIds; ++id) {
    sizes[id] = store.dataSize(id);
    valuesSize += sizes[id];
  }
  blockSize_ = valuesSize + kNameSize;

  const std::size_t tableBytes = sizeof(Entry*) * kProgramCount;
  const std::size_t entriesBytes = sizeof(Entry) * kProgramCount;
  memory_ = std::make_unique<unsigned char[]>(tableBytes + entriesBytes +
                                              static_cast<std::size_t>(bankSize()));
  table_ = reinterpret_cast<Entry**>(memory_.get());
  Entry* entries = reinterpret_cast<Entry*>(memory_.get() + tableBytes);
  unsigned char* blocks = memory_.get() + tableBytes + entriesBytes;

  for (std::int32_t p = 0; p < kProgramCount; ++p) {
    table_[p] = &entries[p];
    unsigned char* at = blocks + static_cast<std::size_t>(p) * blockSize_;
    for (std::int32_t id = 0; id < kStoredIds; ++id) {
      entries[p][id] = at;
      at += sizes[id];
    }
    entries[p][kStoredIds] = at;
  }
}

void ProgramBank::setName(std::int32_t program, const char* text) {
  // Cut to the field, terminated, and the rest of the field cleared, so that a
  // block holds no stale bytes of an older name.
  char* target = name(program);
  const char* source = text ? text : "";
  std::size_t length = 0;
  while (length < kNameSize - 1 && source[length] != '\0') ++length;
  std::memcpy(target, source, length);
  std::memset(target + length, 0, kNameSize - length);
}

void ProgramBank::setInitialName(std::int32_t program) {
  char text[kNameSize];
  std::snprintf(text, sizeof text, "Init %d", static_cast<int>(program + 1));
  setName(program, text);
}

void ProgramBank::initialise(ParameterStore& store) {
  // The programs start as the defaults come back from the host's side of the
  // store, on their parameters' steps (10 ms of attack is 10.000001 there), so
  // that loading and storing any of them changes nothing.
  for (std::int32_t id = 0; id < kNormalisedIds; ++id) store.setNormalised(id, store.peekHostValue(id));
  for (std::int32_t p = 0; p < kProgramCount; ++p) {
    this->store(p, store);
    setInitialName(p);
  }
}

void ProgramBank::store(std::int32_t program, ParameterStore& store) {
  for (std::int32_t id = 0; id < kStoredIds; ++id) {
    unsigned char* at = slot(program, id);
    if (store.isData(id)) {
      store.takeData(id, at, store.dataSize(id), 0);
    } else {
      const float x = id < kNormalisedIds ? store.peekHostValue(id) : store.peekValue(id);
      writeBigEndianFloat(at, x);
    }
  }
}

void ProgramBank::load(std::int32_t program, ParameterStore& store, ProgramLoadListener* listener) const {
  store.raiseProgramLoadDepth();
  for (std::int32_t id = 0; id < kStoredIds; ++id) {
    const unsigned char* at = slot(program, id);
    if (store.isData(id)) {
      store.setData(id, at, store.dataSize(id), 0);
      if (listener) listener->dataLoaded(id, at, store.dataSize(id));
      continue;
    }
    const float value = readBigEndianFloat(at);
    if (id < kNormalisedIds)
      store.setHostValue(id, value);
    else
      store.setValue(id, value);
    if (listener) listener->valueLoaded(id, value);
  }
  store.lowerProgramLoadDepth();
}

namespace {

float limitedTo(float v, float low, float high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

}  // namespace

void ProgramBank::storedRange(std::int32_t id, float& low, float& high) const {
  if (id < kNormalisedIds) {
    low = 0.0f;
    high = 1.0f;
  } else {
    low = store_->minimum(id);
    high = store_->maximum(id);
  }
}

// A tenth of the range either side is allowed for: a value a little outside is
// still clearly this parameter's. In the machine's order a positive value below
// 1e-20 counts as a reversed big-endian one (0.5 reversed reads as 8.8e-44).
bool ProgramBank::plausible(std::int32_t program, bool bigEndian) const {
  for (std::int32_t id = 0; id < kStoredIds; ++id) {
    if (store_->isData(id)) continue;
    const unsigned char* at = slot(program, id);
    const float v = bigEndian ? readBigEndianFloat(at) : readMachineFloat(at);
    float low, high;
    storedRange(id, low, high);
    const float margin = 0.1f * (high - low);
    if (!(v >= low - margin && v <= high + margin)) return false;
    if (!bigEndian && v > 0.0f && v < 1e-20f) return false;
  }
  return true;
}

// Big-endian unless that reading makes no sense while the machine's order does:
// the plug-in's own blocks are always read as written, and blocks saved in the
// machine's order by older hosts still load.
void ProgramBank::settle(std::int32_t program) {
  const bool bigEndian = plausible(program, true) || !plausible(program, false);
  for (std::int32_t id = 0; id < kStoredIds; ++id) {
    if (store_->isData(id)) continue;
    unsigned char* at = slot(program, id);
    float v = bigEndian ? readBigEndianFloat(at) : readMachineFloat(at);
    float low, high;
    storedRange(id, low, high);
    if (std::isnan(v))
      v = id < kNormalisedIds ? store_->normalise(id, store_->defaultValue(id)) : store_->defaultValue(id);
    v = limitedTo(v, low, high);
    // A normalised value is stored as it comes back from the store: on its
    // parameter's step. Loading and storing the block then changes nothing,
    // for the current program as for the others.
    if (id < kNormalisedIds) {
      const float x = limitedTo(store_->denormalise(id, v), store_->minimum(id), store_->maximum(id));
      v = limitedTo(store_->normalise(id, x), 0.0f, 1.0f);
      if (v == 0.0f) v = 0.0f;
    }
    writeBigEndianFloat(at, v);
  }
  name(program)[kNameSize - 1] = '\0';
}

void writeBigEndianFloat(unsigned char* slot, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  slot[0] = static_cast<unsigned char>(bits >> 24);
  slot[1] = static_cast<unsigned char>(bits >> 16);
  slot[2] = static_cast<unsigned char>(bits >> 8);
  slot[3] = static_cast<unsigned char>(bits);
}

float readBigEndianFloat(const unsigned char* slot) {
  const std::uint32_t bits = (std::uint32_t(slot[0]) << 24) | (std::uint32_t(slot[1]) << 16) |
                             (std::uint32_t(slot[2]) << 8) | std::uint32_t(slot[3]);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

float readMachineFloat(const unsigned char* slot) {
  float value;
  std::memcpy(&value, slot, 4);
  return value;
}
