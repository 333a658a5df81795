#pragma once

#include <algorithm>
#include <cmath>

#include "dsp/BlockOps.h"
#include "dsp/Limiter.h"

namespace dsp {

// The limiter's loop in its three parts, as the compressor's (CompressorPass.h):
// prepare takes the peak powers of a pass, step works out the gain of one
// sample from its power, and finish sends the pass through the delay line, the
// gains and the ceiling's clip. Each part of a pass reads its input before
// finish writes the output, so out may be in. The state lives in the object
// while it works and goes back to the limiter with store.
template <bool kAutomatic, int kChannels>
class Limiter::Pass {
 public:
  explicit Pass(Limiter& l)
      : l_(l),
        channels_(kChannels > 0 ? kChannels : l.channels_),
        threshold_(l.threshold_),
        bounds_(l.thresholdBounds_),
        unityTarget_(l.unityTarget_),
        ceiling_(l.ceiling_),
        length_(l.delay_.length()),
        rareCount_(std::min(length_, kFloatCountLimit)),
        holdSamples_(l.holdSamples_),
        rampStep_(l.rampStep_),
        releaseCoef_(l.releaseCoef_),
        releaseRest_(1.0f - releaseCoef_),
        // The release mixes in double precision; the widened coefficients are
        // exact.
        releaseWeight_(static_cast<double>(releaseCoef_)),
        releaseRestWeight_(static_cast<double>(releaseRest_)),
        peakHold_(l.peakHold_),
        counter_(static_cast<std::int32_t>(l.counter_)),
        targetGain_(l.targetGain_),
        gain_(l.gain_),
        rampStart_(l.rampStart_),
        holdCounter_(l.holdCounter_),
        active_(l.active_),
        autoCount_(l.autoCount_),
        w_(l.delay_.writeIndex()) {
    aimed();
  }

  HD_ALWAYS_INLINE void prepare(const float* const* in, std::int32_t start, std::int32_t n, float* powers) const {
    peakPowers(in, channels_, start, n, powers);
  }

  // The gain of one sample, from its peak power p, into gains[i].
  HD_ALWAYS_INLINE void step(float p, double* gains, std::int32_t i) {
    if (HD_UNLIKELY(p > peakHold_)) {
      peakHold_ = p;
      if (bounds_.certainlyBelow(p)) {
        // Not over the threshold: no change, and the target is what the
        // exponential of no change gives.
        targetGain_ = unityTarget_;
      } else {
        const float db = powerToDecibels(p);
        float change = 0.0f;
        if (db > threshold_) {
          active_ = 1;
          change = threshold_ - db;
        }
        targetGain_ = std::exp(static_cast<double>(change) * 0.05 * 2.30258509299);
      }
      aimed();
      counter_ = 1;
    } else if (HD_UNLIKELY(counter_ >= rareCount_)) {
      // A new hold window begins, unless the gain is in the middle of its hold.
      if (counter_ >= length_ && (holdCounter_ >= holdSamples_ || holdCounter_ == 0)) {
        counter_ = 0;
        peakHold_ = kLevelFloor;
      }
      counter_ += counter_ < kFloatCountLimit ? 1 : 0;
    } else {
      ++counter_;
    }

    if (moving_) {
      if (gain_ > targetGain_) {
        gain_ -= (rampStart_ - targetGain_) * rampStep_;
        if (gain_ < targetGain_) gain_ = targetGain_;
        holdCounter_ = 0;
      } else if (holdCounter_ >= holdSamples_) {
        gain_ = releaseWeight_ * gain_ + releaseRestWeight_ * targetGain_;
        rampStart_ = gain_;
        if constexpr (kAutomatic) autoCount_ = 0;
      } else {
        ++holdCounter_;
        // The automatic release time is fixed at the first sample of each hold.
        if constexpr (kAutomatic) {
          if (autoCount_ > 0) {
            releaseCoef_ = l_.automaticRelease(autoCount_);
            releaseRest_ = 1.0f - releaseCoef_;
            releaseWeight_ = static_cast<double>(releaseCoef_);
            releaseRestWeight_ = static_cast<double>(releaseRest_);
            autoCount_ = 0;
          }
        }
      }
      moving_ = std::fabs(gain_ - targetGain_) > kGainTolerance;
    }
    if constexpr (kAutomatic) autoCount_ += below_;
    gains[i] = gain_;
  }

  HD_ALWAYS_INLINE void finish(const float* const* in, float* const* out, std::int32_t start, std::int32_t n,
                               const double* gains) {
    std::int32_t next = w_;
    for (std::int32_t ch = 0; ch < channels_; ++ch)
      next = l_.delay_.pass(ch, w_, in[ch] + start, out[ch] + start, n, LimitedGains{gains, ceiling_});
    w_ = next;
  }

  void store() const {
    Limiter& l = l_;
    l.delay_.advance(w_);
    l.releaseCoef_ = releaseCoef_;
    l.peakHold_ = peakHold_;
    l.counter_ = static_cast<float>(counter_);
    l.targetGain_ = targetGain_;
    l.gain_ = gain_;
    l.rampStart_ = rampStart_;
    l.holdCounter_ = holdCounter_;
    l.active_ = active_;
    l.autoCount_ = autoCount_;
  }

 private:
  // What depends on the gain and the target alone is worked out when one of
  // them changes, not for every sample: whether the gain is still on its way
  // ("|gain - target| > tolerance", false for a value that is not a number),
  // and whether the target counts towards the automatic release (below 1).
  HD_ALWAYS_INLINE void aimed() {
    moving_ = std::fabs(gain_ - targetGain_) > kGainTolerance;
    below_ = targetGain_ < 1.0 ? 1 : 0;
  }

  // Below this distance the gain counts as arrived at its target.
  static constexpr double kGainTolerance = 1e-11;
  // The counter holds whole numbers, so it runs as an integer here: up to 2^24
  // a float adds 1 exactly, and from there on it no longer grows, which the
  // integer copies.
  static constexpr std::int32_t kFloatCountLimit = 1 << 24;

  Limiter& l_;
  const std::int32_t channels_;
  const float threshold_;
  const DecibelBounds bounds_;
  const double unityTarget_;
  const float ceiling_;
  const std::int32_t length_;
  // Below both the window's length and the float's counting limit the counter
  // only counts on; from the smaller of the two on it needs the tests.
  const std::int32_t rareCount_;
  const std::int32_t holdSamples_;
  const double rampStep_;
  float releaseCoef_;
  float releaseRest_;
  double releaseWeight_;
  double releaseRestWeight_;
  float peakHold_;
  std::int32_t counter_;
  double targetGain_;
  double gain_;
  double rampStart_;
  std::int32_t holdCounter_;
  std::int32_t active_;
  std::int32_t autoCount_;
  std::int32_t w_;
  bool moving_ = false;
  std::int32_t below_ = 0;
};

}  // namespace dsp
