#pragma once

#include <cstdint>

#include "dsp/DspMath.h"

namespace dsp {

// The level detector the gate, the auto level and the compressor share: the
// loudest channel's squared peak (peakPowers, dsp/BlockOps.h) is smoothed over
// 0.8 ms and held; every N samples the two are mixed into a level (a power)
// and the hold starts again. The first level after a reset arrives on the
// (N+1)-th sample.
//
// The object holds the settings only. Its running values are a State, which
// lives in the stage's own state and which a stage's loop keeps in registers
// while it works; the settings are copied into the loop the same way.
class LevelDetector {
 public:
  struct State {
    // Whole numbers only: it restarts at the decimation.
    std::int32_t counter = 0;
    float smoothed = kLevelFloor;
    float hold = kLevelFloor;
  };

  void configure(float sampleRate, std::int32_t decimation, float mix) {
    smoothing_ = timeCoefficient(0.8f, sampleRate);
    smoothingStep_ = 1.0f - smoothing_;
    decimation_ = decimation;
    mix_ = mix;
    mixStep_ = 1.0f - mix;
  }

  // One sample of power p: smooth it, hold the peak and count the sample.
  // Answers true, with the new level in level, every N samples.
  HD_ALWAYS_INLINE bool step(State& s, float p, float& level) const {
    s.smoothed = smoothingStep_ * p + smoothing_ * s.smoothed;
    return holdAndDecimate(s, p, level);
  }

  // step, with the smoothing given as its two terms: smoothed = term + weight *
  // smoothed. A stage that smooths only some samples passes 0 and 1 for the
  // others, which leaves the value exactly as it was.
  HD_ALWAYS_INLINE bool step(State& s, float p, float term, float weight, float& level) const {
    s.smoothed = term + weight * s.smoothed;
    return holdAndDecimate(s, p, level);
  }

  float smoothing() const { return smoothing_; }

 private:
  HD_ALWAYS_INLINE bool holdAndDecimate(State& s, float p, float& level) const {
    s.hold = p > s.hold ? p : s.hold;
    const bool ready = s.counter >= decimation_;
    if (HD_UNLIKELY(ready)) {
      level = mix_ * s.smoothed + mixStep_ * s.hold;
      s.hold = kLevelFloor;
      s.counter = 0;
    }
    ++s.counter;
    return ready;
  }

  float smoothing_ = 0.0f;
  float smoothingStep_ = 1.0f;
  float mix_ = 0.8f;
  float mixStep_ = 0.2f;
  std::int32_t decimation_ = 1;
};

}  // namespace dsp
