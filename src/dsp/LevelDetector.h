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

 private:
  float counter_ = 0.0f;
  float smoothed_ = kLevelFloor;
  float hold_ = kLevelFloor;
  float smoothing_ = 0.0f;
  int decimation_ = 1;
  float mix_ = 0.8f;
};

}  // namespace dsp
