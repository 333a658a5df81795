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
    // The samples counted since the last level, less the decimation, less
    // one: below zero until the next sample brings a level. It counts up
    // towards zero so that the step's one increment also answers whether a
    // level is due.
    std::int32_t count = 0;
    float smoothed = kLevelFloor;
    float hold = kLevelFloor;
  };

  // The state after a reset: no sample counted.
  State start() const { return State{-decimation_ - 1, kLevelFloor, kLevelFloor}; }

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
  // 1 - smoothing(), the weight of the new power in step's smoothing.
  float smoothingStep() const { return smoothingStep_; }

  // For a stage that takes its samples in runs between levels. quiet(s) is
  // how many samples may come before the one that brings the next level; a
  // run of at most that many needs none of step's tests. Each of its samples
  // is smoothed as step does (smoothed = smoothingStep() * p + smoothing() *
  // smoothed, or term + weight * smoothed), the run's largest power goes
  // through hold and its length through skip, and the sample that brings the
  // level goes through step. Power peaks are never NaN (peakPowers passes
  // such samples over), so the largest power of a run is the same whatever
  // order it is gathered in, and a run gives the same state, bit for bit, as
  // step for each sample.
  std::int32_t quiet(const State& s) const { return s.count < -1 ? -s.count - 1 : 0; }
  HD_ALWAYS_INLINE static void hold(State& s, float peak) { s.hold = peak > s.hold ? peak : s.hold; }
  HD_ALWAYS_INLINE static void skip(State& s, std::int32_t samples) { s.count += samples; }

  // For a stage that keeps the place of its next level itself while it
  // works: every() is the samples from one level to the next; levelNow
  // forms the level of the sample that brings one, after its smoothing and
  // hold, as step does; and due leaves the state counted as if the next
  // level were samples samples away (quiet(s) == samples).
  std::int32_t every() const { return decimation_ > 1 ? decimation_ : 1; }
  HD_ALWAYS_INLINE void levelNow(State& s, float& level) const {
    level = mix_ * s.smoothed + mixStep_ * s.hold;
    s.hold = kLevelFloor;
    s.count = -decimation_;
  }
  HD_ALWAYS_INLINE static void due(State& s, std::int32_t samples) { s.count = -samples - 1; }

 private:
  HD_ALWAYS_INLINE bool holdAndDecimate(State& s, float p, float& level) const {
    s.hold = p > s.hold ? p : s.hold;
    // The first level comes with the (N+1)-th sample after a reset, and then
    // with every N-th.
    if (HD_UNLIKELY(++s.count >= 0)) {
      level = mix_ * s.smoothed + mixStep_ * s.hold;
      s.hold = kLevelFloor;
      s.count = -decimation_;
      return true;
    }
    return false;
  }

  float smoothing_ = 0.0f;
  float smoothingStep_ = 1.0f;
  float mix_ = 0.8f;
  float mixStep_ = 0.2f;
  std::int32_t decimation_ = 1;
};

}  // namespace dsp
