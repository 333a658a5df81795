#pragma once

#include <cstdint>
#include <memory>

class ParameterStore;

// Hears what a program load wrote into the store, id by id, once each value or
// data block is there.
class ProgramLoadListener {
 public:
  // value as the block holds it: normalised for the host's parameters, in the
  // parameter's own units above.
  virtual void valueLoaded(std::int32_t id, float value) = 0;
  virtual void dataLoaded(std::int32_t id, const unsigned char* data, std::int32_t size) = 0;

 protected:
  ~ProgramLoadListener() = default;
};

// The memory of the ten programs: one allocation holding the program table, one
// entry per program with the address of each stored value and of the name, and
// the ten data blocks one after another. The layout follows the store's data
// sizes; values are located only through the entries.
class ProgramBank {
 public:
  static constexpr std::int32_t kProgramCount = 10;
  static constexpr std::int32_t kStoredIds = 32;  // ids 0 to 31; the last meter is not stored
  static constexpr std::int32_t kNameSize = 32;
  // Ids below this are stored normalised (0..1), the others in their own units.
  static constexpr std::int32_t kNormalisedIds = 29;

  // The store gives the layout and the ranges; it must outlive the bank.
  explicit ProgramBank(const ParameterStore& store);

  std::int32_t blockSize() const { return blockSize_; }
  std::int32_t bankSize() const { return blockSize_ * kProgramCount; }
  unsigned char* block(std::int32_t program) const { return slot(program, 0); }
  unsigned char* slot(std::int32_t program, std::int32_t id) const {
    return static_cast<unsigned char*>((*table_[program])[id]);
  }
  char* name(std::int32_t program) const { return static_cast<char*>((*table_[program])[kStoredIds]); }

  // Copies text into a program's name, cut to 31 characters.
  void setName(std::int32_t program, const char* text);
  // The name a program has before anyone renames it: "Init 1" to "Init 10".
  void setInitialName(std::int32_t program);

  // Every program holds the store's defaults, under its initial name; the
  // store's values are put on their steps first.
  void initialise(ParameterStore& store);
  // Copies the store's values into a program's block, in big-endian order:
  // normalised for the host's parameters, in their own units above; the data
  // parameter's block as the store holds it (taking its change).
  void store(std::int32_t program, ParameterStore& store);
  // The inverse of store: every value and data block of a program's block into
  // the store, in id order, while the store's programLoadDepth keeps the audio
  // side from taking half a program. The block is in the bank's own form
  // (settle brings outside blocks into it), so it is only read.
  void load(std::int32_t program, ParameterStore& store, ProgramLoadListener* listener = nullptr) const;

  // Brings a block that came from outside into the bank's own form: values
  // big-endian, each within its parameter's range (a NaN becomes the default),
  // the name terminated inside its field. The data block stays as it is. A
  // block the plug-in wrote comes out bit for bit as it went in.
  void settle(std::int32_t program);

 private:
  using Entry = void* [kStoredIds + 1];

  // Whether the block's values make sense read in the given order.
  bool plausible(std::int32_t program, bool bigEndian) const;
  void storedRange(std::int32_t id, float& low, float& high) const;

  const ParameterStore* store_;
  std::unique_ptr<unsigned char[]> memory_;
  Entry** table_ = nullptr;
  std::int32_t blockSize_ = 0;
};

// A float in big-endian byte order, as the stored blocks hold it.
void writeBigEndianFloat(unsigned char* slot, float value);
float readBigEndianFloat(const unsigned char* slot);
float readMachineFloat(const unsigned char* slot);
