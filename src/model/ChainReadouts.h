#pragma once

#include <atomic>
#include <cstdint>

class ParameterStore;

// What the processing writes for display, apart from the settings: the gate's
// state, the releases the automatic modes chose, the compressor's gain
// reduction, the soft clipper's peak and the limiter's activity. One writer,
// the chain's meter update; any thread reads. None of them is ever stored in a
// program or a chunk.
class ChainReadouts {
 public:
  enum Readout : std::int32_t {
    kGateState,         // 0, 1 or 2
    kGateRelease,       // ms in use while the automatic release is on
    kCompressorRelease, // ms, as the display follows it
    kLimiterRelease,    // ms
    kCompressorGain,    // dB, 0 or negative
    kSoftClipPeak,      // 0 to 1
    kLimiterActive,     // 0 or 1
    kCount,
  };

  ChainReadouts();
  ChainReadouts(const ChainReadouts&) = delete;
  ChainReadouts& operator=(const ChainReadouts&) = delete;

  float get(Readout r) const { return values_[r].load(std::memory_order_relaxed); }
  void set(Readout r, float value) {
    values_[r].store(value, std::memory_order_relaxed);
    writes_[r].store(writes_[r].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  // How many times a readout has been written: a reader that remembers it can
  // tell whether the readout is newer than something else it saw.
  std::uint32_t writes(Readout r) const { return writes_[r].load(std::memory_order_relaxed); }

  // The readout a parameter id shows in its place, or -1: the four display
  // parameters always, a release only while its automatic switch is on.
  static std::int32_t shownAs(std::int32_t id);
  static std::int32_t automaticSwitchOf(std::int32_t release);

  // Whether the readout in a parameter's place is shown now: always for the
  // display parameters, for a release while its automatic switch is on and
  // once the automatic mode has chosen one.
  bool showsReadout(const ParameterStore& settings, std::int32_t id) const;
  // A parameter as an editor or a port sees it, in its own units: the readout
  // in its place where it is shown, the setting otherwise.
  float shownValue(const ParameterStore& settings, std::int32_t id) const;
  float shownNormalised(const ParameterStore& settings, std::int32_t id) const;

 private:
  std::atomic<float> values_[kCount];
  std::atomic<std::uint32_t> writes_[kCount] = {};
  static_assert(std::atomic<float>::is_always_lock_free, "readouts must be plain stores");
};
