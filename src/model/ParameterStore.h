#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// One parameter. Only value crosses threads after registration; the rest is
// written once by registerParameter and only read afterwards. Its changed flag
// is a bit of the store's change mask.
struct ParameterRecord {
  static constexpr int kTextSize = 64;

  std::atomic<float> value{0.0f};
  float defaultValue = 0.0f;
  float minimum = 0.0f;
  float maximum = 1.0f;
  float step = 0.0f;
  float scale = 1.0f;
  float stepCount = 0.0f;
  char label[kTextSize] = {};
  char name[kTextSize] = {};
  // Kept as registered (0 for the values the processing shows, 1 otherwise),
  // like reserved; nothing reads either.
  std::int32_t kindFlag = 1;
  std::int32_t size = 4;
  std::int32_t tracked = 0;
  std::int32_t reserved = -1;
};

// Every parameter of the plug-in: values in their own units, ranges and steps,
// names, change flags for the processing chain, data blocks for parameters that
// are not a single float, and the fields through which the editor, the program
// loader and the audio path stay out of each other's way.
//
// No locks. Values are atomics accessed relaxed: a single 32-bit load or store,
// as a plain field would be, without the data race. The changed flags are the
// bits of one 64-bit change mask, which also holds the program-load depth:
// writers set bits, the chain takes all it wants with one read-modify-write,
// and none while a program is being loaded. The read-modify-writes order a
// writer's value before its bit and a taker's bit before its read.
class ParameterStore {
 public:
  // The change mask has a bit for each of the first kMaskIds ids; a store holds
  // no more parameters than that.
  static constexpr std::int32_t kMaskIds = 48;
  static constexpr std::uint64_t bit(std::int32_t id) { return std::uint64_t{1} << id; }

  explicit ParameterStore(std::int32_t count);
  ParameterStore(const ParameterStore&) = delete;
  ParameterStore& operator=(const ParameterStore&) = delete;

  /* 0 */ virtual ~ParameterStore();
  // Values are limited to the parameter's range; a NaN is ignored.
  /* 1 */ virtual void setValue(std::int32_t id, float value);
  /* 2 */ virtual float takeValue(std::int32_t id);
  /* 3 */ virtual float peekValue(std::int32_t id) const;
  /* 4 */ virtual void setNormalised(std::int32_t id, float n);
  /* 5 */ virtual float takeNormalised(std::int32_t id);
  /* 6 */ virtual float peekNormalised(std::int32_t id) const;
  // A host's normalised value: limited to 0..1 (a NaN is ignored), then as
  // setNormalised. Returns the value as limited, whatever the id.
  float setHostValue(std::int32_t id, float n);
  // The normalised value as a host reads it and a stored program keeps it:
  // inside 0..1 where the float arithmetic of the range would step a hair past
  // its ends, and never -0.0.
  float peekHostValue(std::int32_t id) const;
  /* 7 */ virtual void setData(std::int32_t id, const void* source, std::int32_t length,
                               std::int32_t offset);
  /* 8 */ virtual void takeData(std::int32_t id, void* destination, std::int32_t length,
                                std::int32_t offset);
  /* 9 */ virtual void getData(std::int32_t id, void* destination, std::int32_t length,
                               std::int32_t offset) const;
  /* 10 */ virtual void forceChanged(std::int32_t id);
  /* 11 */ virtual void registerParameter(std::int32_t id, float value, float minimum,
                                          float maximum, float step, const char* label,
                                          const char* name, std::int32_t kindFlag,
                                          std::int32_t tracked, std::int32_t size);
  /* 12 */ virtual void markChanged(std::int32_t id);
  /* 13 */ virtual void clearChanged(std::int32_t id);

  bool isValid(std::int32_t id) const { return id >= 0 && id < count_; }
  std::int32_t count() const { return count_; }

  bool isData(std::int32_t id) const;
  std::int32_t dataSize(std::int32_t id) const;
  float defaultValue(std::int32_t id) const;
  bool isChanged(std::int32_t id) const;
  void markAllChanged();
  float normalise(std::int32_t id, float x) const;
  float denormalise(std::int32_t id, float n) const;
  // Like setValue, limited to the range and ignoring NaN, without touching the
  // changed flag.
  void setValueSilently(std::int32_t id, float value);
  bool anySwitchOn() const;
  // A value in the parameter's own units limited to its range (a NaN reads as
  // the minimum) and put on its step as a normalised write puts it, so that a
  // program saved with it loads back to the same value.
  float onStep(std::int32_t id, float value) const;
  // A value limited to the parameter's range; a NaN stays NaN. Invalid ids
  // give 0.0.
  float inRange(std::int32_t id, float value) const { return isValid(id) ? limited(id, value) : 0.0f; }

  // Record fields in the parameter's own units; invalid ids read as 0.0 and "".
  float minimum(std::int32_t id) const;
  float maximum(std::int32_t id) const;
  float step(std::int32_t id) const;
  const char* label(std::int32_t id) const;
  const char* name(std::int32_t id) const;
  // The whole record, or null for an invalid id.
  const ParameterRecord* record(std::int32_t id) const;

  // The changed flags among wanted, cleared in one step and returned; none
  // while a program is being loaded, which the same step checks.
  std::uint64_t takeChanges(std::uint64_t wanted);

  // Number of set changed flags.
  std::int32_t changedCount() const;

  // The editor's meter request and read depth share one word, so that the
  // audio side's claim (request set and no read under way: clear the request)
  // is one step.
  bool meterRequest() const { return (meterWord_.load(std::memory_order_relaxed) & kMeterRequestBit) != 0; }
  void setMeterRequest(bool on);
  // True, and the request cleared, when meters are asked for and the editor
  // is not reading them.
  bool claimMeterUpdate();

  std::int16_t editorReadDepth() const {
    return static_cast<std::int16_t>(meterWord_.load(std::memory_order_relaxed) & kDepthMask);
  }
  void raiseEditorReadDepth();
  // Lowers by 1 unless already 0.
  void lowerEditorReadDepth();

  std::int16_t programLoadDepth() const {
    return static_cast<std::int16_t>(changes_.load(std::memory_order_relaxed) >> kLoadDepthShift);
  }
  void raiseProgramLoadDepth();
  // Lowers by 1 unless already 0.
  void lowerProgramLoadDepth();

 private:
  static constexpr std::uint64_t kFlagsMask = (std::uint64_t{1} << kMaskIds) - 1;
  static constexpr int kLoadDepthShift = kMaskIds;
  static constexpr std::uint64_t kLoadDepthOne = std::uint64_t{1} << kLoadDepthShift;
  static constexpr std::uint32_t kDepthMask = 0x7FFF;
  static constexpr std::uint32_t kMeterRequestBit = 0x10000;

  float limited(std::int32_t id, float value) const;
  bool dataRange(std::int32_t id, std::int32_t& length, std::int32_t offset) const;

  std::unique_ptr<std::unique_ptr<unsigned char[]>[]> dataBlocks_;
  std::int32_t count_;
  // Bits 0 to 47: the changed flags; bits 48 to 62: the program-load depth.
  std::atomic<std::uint64_t> changes_{0};
  // Bits 0 to 14: the editor's read depth; bit 16: the meter request.
  std::atomic<std::uint32_t> meterWord_{kMeterRequestBit};
  std::unique_ptr<ParameterRecord[]> records_;

  static_assert(std::atomic<float>::is_always_lock_free, "values must be plain stores");
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the change mask must take no lock");
  static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the meter word must take no lock");
};
