/*
 * Keeps all programs in one allocation: a pointer table, then the entries, then one block of
 * values and name per program. The constructor wires the pointers, and the other methods reach the
 * bytes through them. Values are written big-endian but read in machine order, which is how
 * holdsReversedValues can tell that a block needs its slots reversed.
 */
#include "effect/ProgramBank.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effect/DynamicsParameterTable.h"

ProgramBank::ProgramBank(const ParameterStore& store) {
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
    // The extra last pointer is the name, which fills the final kNameSize bytes of the block.
    entries[p][kStoredIds] = at;
  }
}

void ProgramBank::setName(std::int32_t program, const char* text) {
  char* target = name(program);
  // strncpy zero-fills the rest, so no bytes of a longer old name remain, but it adds no
  // terminator when the text fills the space.
  std::strncpy(target, text ? text : "", kNameSize - 1);
  target[kNameSize - 1] = '\0';
}

void ProgramBank::setInitialName(std::int32_t program) {
  char text[kNameSize];
  std::snprintf(text, sizeof text, "Init %d", static_cast<int>(program + 1));
  setName(program, text);
}

// Slot sizes were fixed from the constructor's store, so this one must report the same data sizes.
void ProgramBank::store(std::int32_t program, ParameterStore& store) {
  for (std::int32_t id = 0; id < kStoredIds; ++id) {
    unsigned char* at = slot(program, id);
    if (store.isData(id)) {
      store.takeData(id, at, store.dataSize(id), 0);
    } else {
      const float x = id < kHostParameterCount ? store.peekNormalised(id) : store.peekValue(id);
      writeBigEndianFloat(at, x);
    }
  }
}

bool ProgramBank::holdsReversedValues(std::int32_t program, const ParameterStore& store) const {
  for (std::int32_t id = 0; id < kStoredIds; ++id) {
    if (store.isData(id)) continue;
    const float v = readMachineFloat(slot(program, id));
    // On a little-endian machine a stored 1.0 (3F 80 00 00) reads as about 4.6e-41, which the last
    // test catches. Zero looks the same in both orders and proves nothing.
    if (v < -0.1f || v > 1.1f || std::isnan(v) || (v > 0.0f && v < 1e-20f)) return true;
  }
  return false;
}

// Shifting the bits, not copying memory, gives the same byte order on every machine.
void writeBigEndianFloat(unsigned char* slot, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  slot[0] = static_cast<unsigned char>(bits >> 24);
  slot[1] = static_cast<unsigned char>(bits >> 16);
  slot[2] = static_cast<unsigned char>(bits >> 8);
  slot[3] = static_cast<unsigned char>(bits);
}

// Applying it twice restores the slot.
void reverseSlot(unsigned char* slot) {
  unsigned char t = slot[0];
  slot[0] = slot[3];
  slot[3] = t;
  t = slot[1];
  slot[1] = slot[2];
  slot[2] = t;
}

// memcpy because a slot may lie at an unaligned address after data of odd size.
float readMachineFloat(const unsigned char* slot) {
  float value;
  std::memcpy(&value, slot, 4);
  return value;
}
