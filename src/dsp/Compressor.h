#pragma once

#include <cstdint>

#include "dsp/DelayLine.h"
#include "dsp/DspMath.h"
#include "dsp/LevelDetector.h"
#include "dsp/RangeMap.h"

namespace dsp {

// Feed-forward compressor: hard knee at the threshold, a fixed ratio above it
// (the gain change stops growing at 0 dB), make-up gain and a 2 ms look-ahead.
// When the gain stops falling it is held for 1.5 delay lengths before it is
// released. The automatic release sets the release time, at the start of each
// hold, to 10 ms for every level that was above the threshold since the last
// hold, between 50 ms and 10 s.
class Compressor {
 public:
  Compressor(std::int32_t channels, float sampleRate, float attackMilliseconds,
             float releaseMilliseconds, std::int32_t decimation, float mix);
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  virtual ~Compressor();

  void setThreshold(float decibels);
  void setRatio(float ratio);
  void setAttackTime(float milliseconds);
  void setReleaseTime(float milliseconds);
  void setMakeUp(float decibels);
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
  // The gain reduction at this moment, in dB: 0 or negative.
  float gainMeterDb() const;
  std::int32_t latency() const { return delay_.latency(); }
  // in and out may be the same blocks.
  void process(const float* const* in, float* const* out, std::int32_t frames) {
    routine_(*this, in, out, frames);
  }

  // The loop in parts, for callers that run it together with another
  // stage's (dsp/CompressorPass.h).
  template <bool kAutomatic, int kChannels>
  class Pass;

  float threshold() const { return threshold_; }
  float ratio() const { return ratio_; }
  float topReduction() const { return topReduction_; }
  float makeUp() const { return makeUp_; }
  float level() const { return state_.level; }
  double gainChange() const { return state_.gainChange; }
  float targetGain() const { return state_.target; }
  float gain() const { return state_.gain; }
  float releaseCoefficient() const { return state_.release; }
  std::int32_t holdSamples() const { return holdSamples_; }
  bool autoRelease() const { return automatic_; }

  // The loop over one block, in the builds that releaseRoutine chooses from.
  template <bool kAutomatic, int kChannels>
  void run(const float* const* in, float* const* out, std::int32_t frames);
  using Routine = void (*)(Compressor&, const float* const*, float* const*, std::int32_t);

 private:
  HD_NOINLINE float automaticRelease(std::int32_t overCount);

  std::int32_t channels_;
  float sampleRate_;
  CoefficientTime releaseTime_;
  // The automatic release coefficients by count.
  CountMemo releaseMemo_;
  float attackCoef_;
  LevelDetector detector_;
  float threshold_ = -20.0f;
  DecibelBounds thresholdBounds_;
  // The target gain of no gain change, exactly as the level's exponential
  // gives it, for levels certainly below the threshold.
  float unityTarget_;
  float ratio_ = 2.0f;
  float topReduction_ = 0.0f;
  RangeMap curve_{RangeMap::kLinear};
  float makeUp_ = 1.0f;
  std::int32_t holdSamples_ = 0;
  // What the compressor's loop changes; it works on a copy, and so writes it
  // back once per block (Pass::store).
  struct State {
    LevelDetector::State detector;
    // The release coefficient: the setting, until the automatic release
    // changes it.
    float release = 0.0f;
    float level = kLevelFloor;
    double gainChange = 0.0;
    float target = 1.0f;
    float gain = 1.0f;
    std::int32_t held = 0;
    // Levels over the threshold since the last hold, for the automatic release.
    std::int32_t overCount = 0;
  };
  State state_;
  DelayLine delay_;
  Routine routine_ = nullptr;
  // Whether the routine in use is an automatic-release one.
  bool automatic_ = true;
};

}  // namespace dsp
