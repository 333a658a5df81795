#pragma once

#include <cstdint>

#include "dsp/DelayLine.h"
#include "dsp/DspMath.h"

namespace dsp {

// A look-ahead peak limiter. Every new sample peak above the threshold sets the
// gain that brings it exactly to the threshold; the gain ramps down linearly so
// it has arrived when that peak leaves the 2 ms delay line, is held, and is
// released either at a fixed rate or at one derived from how long limiting
// lasted. A final clip at the ceiling keeps every output sample within it.
class Limiter {
 public:
  Limiter(std::int32_t channels, float sampleRate, float releaseMilliseconds);
  Limiter(const Limiter&) = delete;
  Limiter& operator=(const Limiter&) = delete;
  virtual ~Limiter();

  void setThreshold(float decibels);
  void setReleaseTime(float milliseconds);
  // Chooses the release routine; the release coefficient stays as it is.
  void setAutoRelease(bool on);
  void reset();
  // reset, except that the audio in the look-ahead line stays and comes out in
  // turn: the chain restarts a stage this way when a switch changes, so that
  // switching never drops the audio in flight.
  void restart();
  // The look-ahead line alone, as a plain delay of latency() frames, while the
  // stage does not run; in and out may be the same blocks.
  void passThrough(const float* const* in, float* const* out, std::int32_t frames) {
    delay_.delay(in, out, channels_, frames);
  }
  // The release coefficient as a time in milliseconds.
  float currentReleaseTime() const;
  // 1 when a peak above the threshold arrived since the previous call, else 0.
  std::int32_t takeActiveFlag();
  std::int32_t latency() const { return delay_.latency(); }
  // in and out may be the same blocks.
  void process(const float* const* in, float* const* out, std::int32_t frames) {
    routine_(*this, in, out, frames);
  }

  // The loop in parts, for callers that run it together with another
  // stage's (dsp/LimiterPass.h).
  template <bool kAutomatic, int kChannels>
  class Pass;

  float threshold() const { return threshold_; }
  float ceiling() const { return ceiling_; }
  double gain() const { return state_.gain; }
  double targetGain() const { return state_.target; }
  bool autoRelease() const { return automatic_; }
  float releaseCoefficient() const { return state_.release; }

  // The loop over one block, in the builds that releaseRoutine chooses from.
  template <bool kAutomatic, int kChannels>
  void run(const float* const* in, float* const* out, std::int32_t frames);
  using Routine = void (*)(Limiter&, const float* const*, float* const*, std::int32_t);

 private:
  HD_NOINLINE float automaticRelease(std::int32_t autoCount);

  std::int32_t channels_;
  float sampleRate_;
  CoefficientTime releaseTime_;
  // The automatic release coefficients by count.
  CountMemo releaseMemo_;
  // The target gain of no change, exactly as the peak's exponential gives it,
  // for peaks certainly below the threshold.
  double unityTarget_;
  double rampStep_ = 0.0;
  float threshold_ = 0.0f;
  DecibelBounds thresholdBounds_;
  float ceiling_ = 1.0f;
  std::int32_t holdSamples_ = 0;
  // What the limiter's loop changes; it works on a copy, and so writes it back
  // once per block (Pass::store).
  struct State {
    // The release coefficient: the setting, until the automatic release
    // changes it.
    float release = 0.0f;
    // The largest peak power of the hold window, and the samples since it
    // began (whole numbers, counting as a float would: they stop growing at
    // 2^24).
    float peakHold = 0.0f;
    std::int32_t counter = 0;
    double target = 1.0;
    double gain = 1.0;
    // Where the gain's current ramp began.
    double rampStart = 1.0;
    std::int32_t held = 0;
    // Whether a peak above the threshold arrived since the meter last asked.
    std::int32_t active = 0;
    // Samples of wanted limiting since the last hold, for the automatic release.
    std::int32_t autoCount = 0;
  };
  State state_;
  DelayLine delay_;
  Routine routine_ = nullptr;
  // Whether the routine in use is an automatic-release one.
  bool automatic_ = true;
};

}  // namespace dsp
