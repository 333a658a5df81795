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
  static float peakPower(const float* const* x, int channels, int i) {
    float peak = kLevelFloor;
    for (int ch = 0; ch < channels; ++ch) {
      const float a = std::fabs(x[ch][i]);
      if (a >= peak) peak = a;
    }
    return peak * peak;
  }

  void smooth(float power) { smoothed_ = (1.0f - smoothing_) * power + smoothing_ * smoothed_; }

  void holdPeak(float power) {
    if (power > hold_) hold_ = power;
  }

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
