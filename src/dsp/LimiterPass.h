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
// finish writes the output, so out may be in. The limiter's state is copied
// in, lives in the object while it works, and goes back to the limiter with
// store.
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
        s_(l.state_),
        releaseRest_(1.0f - s_.release),
        // The release mixes in double precision; the widened coefficients are
        // exact.
        releaseWeight_(static_cast<double>(s_.release)),
        releaseRestWeight_(static_cast<double>(releaseRest_)),
        w_(l.delay_.writeIndex()) {
    aimed();
  }

  HD_ALWAYS_INLINE void prepare(const float* const* in, std::int32_t start, std::int32_t n, float* powers) const {
    peakPowers(in, channels_, start, n, powers);
  }

  // The gain of one sample, from its peak power p, into gains[i].
  HD_ALWAYS_INLINE void step(float p, double* gains, std::int32_t i) {
    if (HD_UNLIKELY(p > s_.peakHold)) {
      s_.peakHold = p;
      if (bounds_.certainlyBelow(p)) {
        // Not over the threshold: no change, and the target is what the
        // exponential of no change gives.
        s_.target = unityTarget_;
      } else {
        const float db = powerToDecibels(p);
        float change = 0.0f;
        if (db > threshold_) {
          s_.active = 1;
          change = threshold_ - db;
        }
        s_.target = doubleExp(static_cast<double>(change) * 0.05 * 2.30258509299);
      }
      aimed();
      s_.counter = 1;
    } else if (HD_UNLIKELY(s_.counter >= rareCount_)) {
      // A new hold window begins, unless the gain is in the middle of its hold.
      if (s_.counter >= length_ && (s_.held >= holdSamples_ || s_.held == 0)) {
        s_.counter = 0;
        s_.peakHold = kLevelFloor;
      }
      s_.counter += s_.counter < kFloatCountLimit ? 1 : 0;
    } else {
      ++s_.counter;
    }

    if (moving_) {
      if (s_.gain > s_.target) {
        s_.gain -= (s_.rampStart - s_.target) * rampStep_;
        if (s_.gain < s_.target) s_.gain = s_.target;
        s_.held = 0;
      } else if (s_.held >= holdSamples_) {
        s_.gain = releaseWeight_ * s_.gain + releaseRestWeight_ * s_.target;
        s_.rampStart = s_.gain;
        if constexpr (kAutomatic) s_.autoCount = 0;
      } else {
        ++s_.held;
        // The automatic release time is fixed at the first sample of each hold.
        if constexpr (kAutomatic) {
          if (s_.autoCount > 0) {
            s_.release = l_.automaticRelease(s_.autoCount);
            releaseRest_ = 1.0f - s_.release;
            releaseWeight_ = static_cast<double>(s_.release);
            releaseRestWeight_ = static_cast<double>(releaseRest_);
            s_.autoCount = 0;
          }
        }
      }
      moving_ = std::fabs(s_.gain - s_.target) > kGainTolerance ? 1 : 0;
    }
    if constexpr (kAutomatic) s_.autoCount += below_;
    gains[i] = s_.gain;
  }

  // What steps may read of the powers and write of the gains past the n
  // samples it was given: the arrays have this many slots more, and the
  // powers' hold values that were written (any: steps never takes them).
  static constexpr std::int32_t kRunSlack = 8;

  // step for samples 0 ... n - 1. While the gain is at its target, nothing
  // but a new peak or the window's end changes anything but the counts, so
  // the samples up to the next of them go at once: the gain for each as the
  // next event is looked for, the counter and the automatic release's count
  // grown by the run's length. The
  // sample that brings the event, and every sample while the gain moves, goes
  // through step.
  HD_ALWAYS_INLINE void steps(const float* powers, double* gains, std::int32_t n) {
    std::int32_t i = 0;
    while (i < n) {
      if (moving_) {
        step(powers[i], gains, i);
        ++i;
        continue;
      }
      // The window ends on the sample that finds the counter at its length,
      // if the hold allows; the hold's count does not change while the gain
      // stays where it is.
      std::int32_t end = n;
      if (length_ <= kFloatCountLimit && (s_.held >= holdSamples_ || s_.held == 0))
        end = std::min(end, i + std::max(length_ - s_.counter, 0));
      const std::int32_t j = runTo(powers, gains, i, end, s_.peakHold, s_.gain);
      const std::int32_t run = j - i;
      s_.counter = std::min(s_.counter + run, kFloatCountLimit);
      if constexpr (kAutomatic) s_.autoCount += below_ * run;
      i = j;
      if (i < n) {
        step(powers[i], gains, i);
        ++i;
      }
    }
  }

  HD_ALWAYS_INLINE void finish(const float* const* in, float* const* out, std::int32_t start, std::int32_t n,
                               const double* gains) {
    w_ = l_.delay_.room(w_, n);
    std::int32_t next = w_;
    for (std::int32_t ch = 0; ch < channels_; ++ch)
      next = l_.delay_.pass(ch, w_, in[ch] + start, out[ch] + start, n, LimitedGains{gains, ceiling_});
    w_ = next;
  }

  // For a stage before this one that writes its output straight into the
  // line: makes room for the next n steps and answers where channel ch's
  // input of them goes, step k at slot k of the answer. finishTaken then sends
  // them on.
  HD_ALWAYS_INLINE float* intake(std::int32_t ch, std::int32_t n) {
    if (ch == 0) w_ = l_.delay_.room(w_, n);
    return l_.delay_.channel(ch) + w_;
  }

  // finish for a pass whose input a stage before this one has put into the
  // line's write slots (intake): the gains and the ceiling's clip on the
  // delayed samples, into out, every channel of a frame in one sweep. The
  // input is all in place before the first read, so four steps may go at once
  // in a line of any length.
  HD_ALWAYS_INLINE void finishTaken(float* const* out, std::int32_t start, std::int32_t n, const double* gains) {
    static_assert(kChannels > 0, "one sweep for a known channel count");
    const LimitedGains limit{gains, ceiling_};
    const float* delayed[kChannels];
    float* y[kChannels];
    for (std::int32_t ch = 0; ch < kChannels; ++ch) {
      delayed[ch] = l_.delay_.channel(ch) + w_ - l_.delay_.latency();
      y[ch] = out[ch] + start;
    }
    std::int32_t k = 0;
#if defined(HD_WIDE_LANES)
    if (n >= 8 && wideLanes()) k = limitEight(delayed, y, n, limit);
#endif
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4) {
#pragma GCC unroll 2
      for (std::int32_t ch = 0; ch < kChannels; ++ch) _mm_storeu_ps(y[ch] + k, limit(_mm_loadu_ps(delayed[ch] + k), k));
    }
#endif
    for (; k < n; ++k) {
#pragma GCC unroll 2
      for (std::int32_t ch = 0; ch < kChannels; ++ch) y[ch][k] = limit(delayed[ch][k], k);
    }
    w_ += n;
  }

  void store() const {
    l_.delay_.advance(w_);
    l_.state_ = s_;
  }

 private:
#if defined(HD_WIDE_LANES)
  // finishTaken's sweep eight steps at a time; answers the steps it took, a
  // multiple of eight.
  HD_WIDE static std::int32_t limitEight(const float* const* delayed, float* const* y, std::int32_t n,
                                         const LimitedGains& limit) {
    std::int32_t k = 0;
    for (; k + 8 <= n; k += 8) {
#pragma GCC unroll 2
      for (std::int32_t ch = 0; ch < kChannels; ++ch)
        _mm256_storeu_ps(y[ch] + k, limit(_mm256_loadu_ps(delayed[ch] + k), k));
    }
    return k;
  }
#endif

  // The first of p[i] ... p[end - 1] above peak, or end, with gains[i] up to
  // it set to gain. It goes in whole groups from i on: it reads the powers and
  // writes the gains of up to kRunSlack slots past what it answers, which the
  // steps after it write again.
  HD_ALWAYS_INLINE static std::int32_t runTo(const float* p, double* gains, std::int32_t i, std::int32_t end,
                                             float peak, double gain) {
#if defined(HD_WIDE_LANES)
    if (wideLanes()) return runToEight(p, gains, i, end, peak, gain);
#endif
#if defined(__SSE2__)
    const __m128 h = _mm_set1_ps(peak);
    const __m128d g = _mm_set1_pd(gain);
    for (; i < end; i += 4) {
      _mm_storeu_pd(gains + i, g);
      _mm_storeu_pd(gains + i + 2, g);
      const int above = _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(p + i), h));
      if (above != 0) return std::min(i + __builtin_ctz(static_cast<unsigned>(above)), end);
    }
    return end;
#else
    for (; i < end && !(p[i] > peak); ++i) gains[i] = gain;
    return i;
#endif
  }

#if defined(HD_WIDE_LANES)
  HD_WIDE static std::int32_t runToEight(const float* p, double* gains, std::int32_t i, std::int32_t end, float peak,
                                         double gain) {
    const __m256 h = _mm256_set1_ps(peak);
    const __m256d g = _mm256_set1_pd(gain);
    for (; i < end; i += 8) {
      _mm256_storeu_pd(gains + i, g);
      _mm256_storeu_pd(gains + i + 4, g);
      const int above = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(p + i), h, _CMP_GT_OQ));
      if (above != 0) return std::min(i + __builtin_ctz(static_cast<unsigned>(above)), end);
    }
    return end;
  }
#endif

  // What depends on the gain and the target alone is worked out when one of
  // them changes, not for every sample: whether the gain is still on its way
  // ("|gain - target| > tolerance", false for a value that is not a number),
  // and whether the target counts towards the automatic release (below 1).
  HD_ALWAYS_INLINE void aimed() {
    moving_ = std::fabs(s_.gain - s_.target) > kGainTolerance ? 1 : 0;
    below_ = s_.target < 1.0 ? 1 : 0;
  }

  // Below this distance the gain counts as arrived at its target.
  static constexpr double kGainTolerance = 1e-11;
  // The window's counter stops growing where a float's would (up to 2^24 a
  // float adds 1 exactly, and from there on it no longer grows).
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
  State s_;
  float releaseRest_;
  double releaseWeight_;
  double releaseRestWeight_;
  std::int32_t w_;
  // 1 or 0 rather than a bool, as the auto level's watching_.
  std::int32_t moving_ = 0;
  std::int32_t below_ = 0;
};

}  // namespace dsp
