#pragma once

#include "dsp/DspMath.h"

namespace dsp {

// The level detector the gate, the auto level and the compressor share: the
// loudest channel's squared peak is smoothed over 0.8 ms and held; every N
// samples the two are mixed into a level (a power) and the hold starts again.
//
// Per sample a stage calls peakPower, then smooth (the auto level only for some
// samples), holdPeak, and finally decimate, which answers true when a new level
// is ready. The first level after a reset arrives on the (N+1)-th sample.
class LevelDetector {
 public:
  void configure(float sampleRate, int decimation, float mix) {
    smoothing_ = timeCoefficient(0.8f, sampleRate);
    decimation_ = decimation;
    mix_ = mix;
  }

  void reset() {
    counter_ = 0.0f;
    smoothed_ = kLevelFloor;
    hold_ = kLevelFloor;
  }

  // Squared peak of sample i over the channels, never below the floor squared.
  // A magnitude equal to the peak so far is the same number, and one that is
  // not a number never wins, so taking the larger by "a > peak" is the same as
  // by "a >= peak"; the former is a single instruction (maxss).
  static float peakPower(const float* const* x, int channels, int i) {
    float peak = kLevelFloor;
    for (int ch = 0; ch < channels; ++ch) {
      const float a = std::fabs(x[ch][i]);
      peak = a > peak ? a : peak;
    }
    return peak * peak;
  }

  void smooth(float power) { smoothed_ = (1.0f - smoothing_) * power + smoothing_ * smoothed_; }
  void holdPeak(float power) { hold_ = power > hold_ ? power : hold_; }

  // Steps the sample counter; every N samples mixes a new level into level.
  bool decimate(float& level) {
    bool ready = false;
    if (counter_ >= static_cast<float>(decimation_)) {
      level = mix_ * smoothed_ + (1.0f - mix_) * hold_;
      hold_ = kLevelFloor;
      counter_ = 0.0f;
      ready = true;
    }
    counter_ += 1.0f;
    return ready;
  }

  float smoothed() const { return smoothed_; }
  float counter() const { return counter_; }
  float smoothing() const { return smoothing_; }
  float mix() const { return mix_; }
  // For stages that run the detector's steps in their own loops.
  void setState(float counter, float smoothed, float hold) {
    counter_ = counter;
    smoothed_ = smoothed;
    hold_ = hold;
  }
  float hold() const { return hold_; }
  int decimation() const { return decimation_; }

  class Running;

 private:
  float counter_ = 0.0f;
  float smoothed_ = kLevelFloor;
  float hold_ = kLevelFloor;
  float smoothing_ = 0.0f;
  int decimation_ = 1;
  float mix_ = 0.8f;
};

// The detector's steps for a stage's own loop, with the state in a value that
// the compiler keeps in registers: made from the detector before the loop and
// stored back into it after. The counter holds small whole numbers (it restarts
// at the decimation), so it runs as an integer here and goes back exact; the
// arithmetic is the detector's own.
class LevelDetector::Running {
 public:
  explicit Running(const LevelDetector& d)
      : smoothing_(d.smoothing_),
        smoothingStep_(1.0f - d.smoothing_),
        mix_(d.mix_),
        mixStep_(1.0f - d.mix_),
        decimation_(d.decimation_),
        counter_(static_cast<int>(d.counter_)),
        smoothed_(d.smoothed_),
        hold_(d.hold_) {}

  // One sample of power p: smooth, holdPeak and decimate. Answers true, with
  // the new level in level, every N samples.
  HD_ALWAYS_INLINE bool step(float p, float& level) {
    smoothed_ = smoothingStep_ * p + smoothing_ * smoothed_;
    return holdAndDecimate(p, level);
  }

  // step, with the smoothing given as its two terms: smoothed = term + weight *
  // smoothed. A stage that smooths only some samples passes 0 and 1 for the
  // others, which leaves the value exactly as it was.
  HD_ALWAYS_INLINE bool step(float p, float term, float weight, float& level) {
    smoothed_ = term + weight * smoothed_;
    return holdAndDecimate(p, level);
  }

  float smoothing() const { return smoothing_; }

  void store(LevelDetector& d) const { d.setState(static_cast<float>(counter_), smoothed_, hold_); }

 private:
  HD_ALWAYS_INLINE bool holdAndDecimate(float p, float& level) {
    hold_ = p > hold_ ? p : hold_;
    const bool ready = counter_ >= decimation_;
    if (HD_UNLIKELY(ready)) {
      level = mix_ * smoothed_ + mixStep_ * hold_;
      hold_ = kLevelFloor;
      counter_ = 0;
    }
    ++counter_;
    return ready;
  }

  const float smoothing_;
  const float smoothingStep_;
  const float mix_;
  const float mixStep_;
  const int decimation_;
  int counter_;
  float smoothed_;
  float hold_;
};

}  // namespace dsp
