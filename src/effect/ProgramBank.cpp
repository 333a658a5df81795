#include "effect/ProgramBank.h"

#include <cstring>

#include "effect/ParameterStore.h"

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
    entries[p][kStoredIds] = at;
  }
}

void ProgramBank::setName(std::int32_t program, const char* text) {
  char* target = name(program);
  std::strncpy(target, text ? text : "", kNameSize - 1);
  target[kNameSize - 1] = '\0';
}

void writeBigEndianFloat(unsigned char* slot, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  slot[0] = static_cast<unsigned char>(bits >> 24);
  slot[1] = static_cast<unsigned char>(bits >> 16);
  slot[2] = static_cast<unsigned char>(bits >> 8);
  slot[3] = static_cast<unsigned char>(bits);
}

void reverseSlot(unsigned char* slot) {
  unsigned char t = slot[0];
  slot[0] = slot[3];
  slot[3] = t;
  t = slot[1];
  slot[1] = slot[2];
  slot[2] = t;
}

float readMachineFloat(const unsigned char* slot) {
  float value;
  std::memcpy(&value, slot, 4);
  return value;
}
