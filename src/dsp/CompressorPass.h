#pragma once

#include <algorithm>
#include <cmath>

#include "dsp/BlockOps.h"
#include "dsp/Compressor.h"

namespace dsp {

// The compressor's loop in its three parts, so that a caller can run the
// sample steps of two stages in one loop: prepare takes the peak powers of a
// pass, step works out the gain of one sample from its power, and finish
// sends the pass through the delay line and the gains. Each part of a pass
// reads its input before finish writes the output, so out may be in. The
// compressor's state is copied in, lives in the object while it works, and
// goes back to the compressor with store; its arithmetic, sample by sample, is the compressor's own.
template <bool kAutomatic, int kChannels>
class Compressor::Pass {
 public:
  explicit Pass(Compressor& c)
      : c_(c),
        channels_(kChannels > 0 ? kChannels : c.channels_),
        threshold_(c.threshold_),
        bounds_(c.thresholdBounds_),
        unityTarget_(c.unityTarget_),
        topReduction_(c.topReduction_),
        // The curve's map, taken once so the loop does not go through the map's
        // indirect call for every level; the arithmetic is the map's own.
        curveInLow_(c.curve_.inLow()),
        curveSlope_(c.curve_.slope()),
        curveOutLow_(c.curve_.outLow()),
        attack_(c.attackCoef_),
        attackStep_(1.0f - attack_),
        makeUp_(c.makeUp_),
        holdSamples_(c.holdSamples_),
        detector_(c.detector_),
        s_(c.state_),
        releaseStep_(1.0f - s_.release),
        w_(c.delay_.writeIndex()) {
    aim();
  }

  HD_ALWAYS_INLINE void prepare(const float* const* in, std::int32_t start, std::int32_t n, float* powers) const {
    peakPowers(in, channels_, start, n, powers);
  }

  // prepare, and in the same sweep each power's term of the detector's
  // smoothing, smoothingStep() * p, into terms, for steps.
  HD_ALWAYS_INLINE void prepare(const float* const* in, std::int32_t start, std::int32_t n, float* powers,
                                float* terms) const {
    peakPowersAndTerms(in, channels_, start, n, detector_.smoothingStep(), powers, terms);
  }

  // The gain of one sample, from its peak power p, into gains[i].
  HD_ALWAYS_INLINE void step(float p, float* gains, std::int32_t i) {
    if (HD_UNLIKELY(detector_.step(s_.detector, p, s_.level))) {
      if (bounds_.certainlyBelow(s_.level)) {
        // Not over the threshold: no gain change, and the target is what the
        // exponential of no change gives.
        s_.gainChange = 0.0;
        s_.target = unityTarget_;
      } else {
        const float db = powerToDecibels(s_.level);
        if (db > threshold_) {
          ++s_.overCount;
          // Above 0 dB the reduction stays at its 0 dB value. At a threshold of
          // 0 dB the curve's input range is empty, but it is never reached.
          s_.gainChange = db > 0.0f ? static_cast<double>(topReduction_)
                                  : static_cast<double>((db - curveInLow_) * curveSlope_ + curveOutLow_) -
                                        static_cast<double>(db);
        } else {
          s_.gainChange = 0.0;
        }
        s_.target = floatExp(s_.gainChange * 0.05 * 2.30258509299);
      }
      aim();
    }

    if (s_.gain > s_.target) {
      s_.held = 0;
      s_.gain = attackTerm_ + attack_ * s_.gain;
    } else if (s_.held >= holdSamples_) {
      s_.gain = releaseTerm_ + s_.release * s_.gain;
      if (kAutomatic) s_.overCount = 0;
    } else {
      ++s_.held;
      // The hold has just begun, or a level went over the threshold during it:
      // the release time follows how long the signal stayed loud.
      if (kAutomatic && HD_UNLIKELY(s_.overCount > 0)) {
        s_.release = c_.automaticRelease(s_.overCount);
        releaseStep_ = 1.0f - s_.release;
        releaseTerm_ = releaseStep_ * s_.target;
        s_.overCount = 0;
      }
    }
    // The make-up gain goes on in finish, four samples at a time.
    gains[i] = s_.gain;
  }

  // What steps may write of the gains past the n samples it was given: the
  // array has this many slots more.
  static constexpr std::int32_t kRunSlack = 8;

  // step for samples 0 ... n - 1. Between two levels the target and the
  // coefficients stay as they are, so the samples up to the one that brings
  // the next level go as a run: the detector's smoothing and hold in one
  // loop, and the gain in stretches of attack, hold and release, each a loop
  // of its own without the others' tests. The sample with the level goes
  // through step.
  HD_ALWAYS_INLINE void steps(const float* powers, const float* terms, float* gains, std::int32_t n) {
    std::int32_t i = 0;
    while (i < n) {
      const std::int32_t end = std::min(n, i + detector_.quiet(s_.detector));
      if (end > i) {
        measureRun(powers, terms, i, end);
        gainRun(gains, i, end);
        i = end;
      }
      if (i < n) {
        step(powers[i], gains, i);
        ++i;
      }
    }
  }

  HD_ALWAYS_INLINE void finish(const float* const* in, float* const* out, std::int32_t start, std::int32_t n,
                               const float* gains) {
    w_ = c_.delay_.room(w_, n);
    std::int32_t next = w_;
    for (std::int32_t ch = 0; ch < channels_; ++ch)
      next = c_.delay_.pass(ch, w_, in[ch] + start, out[ch] + start, n, MadeUp{gains, makeUp_});
    w_ = next;
  }

  // finish with every output sample then put through shape, which comes back
  // with whatever it gathered (shape(ch, y) for one sample of channel ch,
  // shape(ch, y4) for four at once), and in the same sweep the peak powers of
  // the output into powers, as peakPowers gives them to the stage that
  // follows: the output goes on to them from the registers it was formed in
  // instead of being read back. The channels' lines share their slots, so one
  // sweep takes every channel of a frame at once.
  // Here out are the part's own output pointers, start not added.
  template <class Shape>
  HD_ALWAYS_INLINE void finishMeasuring(const float* const* in, float* const* out, std::int32_t start,
                                        std::int32_t n, const float* gains, Shape& shape, float* powers) {
    static_assert(kChannels > 0, "one sweep for a known channel count");
    w_ = c_.delay_.room(w_, n);
    float* line[kChannels];
    float* delayed[kChannels];
    const float* x[kChannels];
    float* y[kChannels];
    for (std::int32_t ch = 0; ch < kChannels; ++ch) {
      line[ch] = c_.delay_.channel(ch) + w_;
      delayed[ch] = line[ch] - c_.delay_.latency();
      x[ch] = in[ch] + start;
      y[ch] = out[ch];
    }
    // A copy of its own, which the stores to out cannot change.
    Shape s = shape;
    std::int32_t k = 0;
#if defined(HD_WIDE_LANES)
    // Eight steps at once read their eight delayed slots before writing them,
    // which needs a latency of eight.
    if (n >= 8 && c_.delay_.latency() >= 8 && wideLanes()) k = measureEight(line, delayed, x, y, n, gains, s, powers);
#endif
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 makeUp = _mm_set1_ps(makeUp_);
    const std::int32_t wide = c_.delay_.wide() ? n : 0;
    for (; k + 4 <= wide; k += 4) {
      __m128 peak = _mm_set1_ps(kLevelFloor);
      const __m128 g = _mm_mul_ps(makeUp, _mm_loadu_ps(gains + k));
#pragma GCC unroll 2
      for (std::int32_t ch = 0; ch < kChannels; ++ch) {
        const __m128 d = _mm_loadu_ps(delayed[ch] + k);
        _mm_storeu_ps(line[ch] + k, _mm_loadu_ps(x[ch] + k));
        const __m128 v = s(ch, _mm_mul_ps(g, d));
        _mm_storeu_ps(y[ch] + k, v);
        peak = _mm_max_ps(_mm_and_ps(v, magnitude), peak);
      }
      _mm_storeu_ps(powers + k, _mm_mul_ps(peak, peak));
    }
#endif
    for (; k < n; ++k) {
      float peak = kLevelFloor;
#pragma GCC unroll 2
      for (std::int32_t ch = 0; ch < kChannels; ++ch) {
        line[ch][k] = x[ch][k];
        const float v = s(ch, (makeUp_ * gains[k]) * delayed[ch][k]);
        y[ch][k] = v;
        const float a = std::fabs(v);
        peak = a > peak ? a : peak;
      }
      powers[k] = peak * peak;
    }
    w_ += n;
    shape = s;
  }

  void store() const {
    c_.delay_.advance(w_);
    c_.state_ = s_;
  }

 private:
#if defined(HD_WIDE_LANES)
  // finishMeasuring's sweep eight steps at a time, lane by lane the four-step
  // one; answers the steps it took, a multiple of eight. It works on a copy
  // of shape, so that the caller's copy stays in registers.
  template <class Shape>
  HD_WIDE std::int32_t measureEight(float* const* line, const float* const* delayed, const float* const* x,
                                    float* const* y, std::int32_t n, const float* gains, Shape& shape,
                                    float* powers) const {
    Shape s = shape;
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 makeUp = _mm256_set1_ps(makeUp_);
    std::int32_t k = 0;
    for (; k + 8 <= n; k += 8) {
      __m256 peak = _mm256_set1_ps(kLevelFloor);
      const __m256 g = _mm256_mul_ps(makeUp, _mm256_loadu_ps(gains + k));
#pragma GCC unroll 2
      for (std::int32_t ch = 0; ch < kChannels; ++ch) {
        const __m256 d = _mm256_loadu_ps(delayed[ch] + k);
        _mm256_storeu_ps(line[ch] + k, _mm256_loadu_ps(x[ch] + k));
        const __m256 v = s(ch, _mm256_mul_ps(g, d));
        _mm256_storeu_ps(y[ch] + k, v);
        peak = _mm256_max_ps(_mm256_and_ps(v, magnitude), peak);
      }
      _mm256_storeu_ps(powers + k, _mm256_mul_ps(peak, peak));
    }
    shape = s;
    return k;
  }
#endif

  // The detector over samples i ... end - 1, none of which brings a level:
  // each smoothed as step smooths it (terms are its smoothingStep() * p), the
  // largest into the hold.
  HD_ALWAYS_INLINE void measureRun(const float* powers, const float* terms, std::int32_t i, std::int32_t end) {
    const float keep = detector_.smoothing();
    float smoothed = s_.detector.smoothed;
#pragma GCC unroll 4
    for (std::int32_t j = i; j < end; ++j) smoothed = terms[j] + keep * smoothed;
    s_.detector.smoothed = smoothed;
    LevelDetector::hold(s_.detector, largest(powers, i, end, s_.detector.hold));
    LevelDetector::skip(s_.detector, end - i);
  }

  // The largest of peak and p[i] ... p[end - 1]. The powers are never NaN, so
  // groups may overlap: the last one ends at end.
  HD_ALWAYS_INLINE static float largest(const float* p, std::int32_t i, std::int32_t end, float peak) {
#if defined(HD_WIDE_LANES)
    if (end - i >= 8 && wideLanes()) return largestEight(p, i, end, peak);
#endif
#if defined(__SSE2__)
    if (end - i >= 4) {
      __m128 m = _mm_set1_ps(peak);
      for (; i + 4 < end; i += 4) m = _mm_max_ps(_mm_loadu_ps(p + i), m);
      m = _mm_max_ps(_mm_loadu_ps(p + end - 4), m);
      m = _mm_max_ps(_mm_movehl_ps(m, m), m);
      m = _mm_max_ss(_mm_shuffle_ps(m, m, 1), m);
      return _mm_cvtss_f32(m);
    }
#endif
    for (; i < end; ++i) peak = p[i] > peak ? p[i] : peak;
    return peak;
  }

#if defined(HD_WIDE_LANES)
  HD_WIDE static float largestEight(const float* p, std::int32_t i, std::int32_t end, float peak) {
    __m256 m = _mm256_set1_ps(peak);
    for (; i + 8 < end; i += 8) m = _mm256_max_ps(_mm256_loadu_ps(p + i), m);
    m = _mm256_max_ps(_mm256_loadu_ps(p + end - 8), m);
    __m128 h = _mm_max_ps(_mm256_extractf128_ps(m, 1), _mm256_castps256_ps128(m));
    h = _mm_max_ps(_mm_movehl_ps(h, h), h);
    h = _mm_max_ss(_mm_shuffle_ps(h, h, 1), h);
    return _mm_cvtss_f32(h);
  }

#endif

  // The gain over samples i ... end - 1, with the target of the last level:
  // what step does for them, a stretch of one branch at a time. Only the
  // first hold or release of a run can find levels over the threshold
  // counted, since only a level counts them.
  HD_ALWAYS_INLINE void gainRun(float* gains, std::int32_t i, std::int32_t end) {
    const float target = s_.target;
    float gain = s_.gain;
    std::int32_t j = i;
    while (j < end) {
      if (gain > target) {
        s_.held = 0;
        // Two steps at a time, the second taken only if the first left the
        // gain above the target; the slot it wrote otherwise is written
        // again by the step that takes it.
        do {
          const float first = attackTerm_ + attack_ * gain;
          const float second = attackTerm_ + attack_ * first;
          gains[j] = first;
          gains[j + 1] = second;
          if (HD_UNLIKELY(!(first > target) || j + 1 >= end)) {
            gain = first;
            ++j;
            break;
          }
          gain = second;
          j += 2;
        } while (j < end && gain > target);
      } else if (s_.held >= holdSamples_) {
        if (kAutomatic) s_.overCount = 0;
        const float release = s_.release;
        do {
          const float first = releaseTerm_ + release * gain;
          const float second = releaseTerm_ + release * first;
          gains[j] = first;
          gains[j + 1] = second;
          if (HD_UNLIKELY(first > target || j + 1 >= end)) {
            gain = first;
            ++j;
            break;
          }
          gain = second;
          j += 2;
        } while (j < end && !(gain > target));
      } else {
        if (kAutomatic && HD_UNLIKELY(s_.overCount > 0)) {
          s_.release = c_.automaticRelease(s_.overCount);
          releaseStep_ = 1.0f - s_.release;
          releaseTerm_ = releaseStep_ * s_.target;
          s_.overCount = 0;
        }
        const std::int32_t k = std::min(end - j, holdSamples_ - s_.held);
        s_.held += k;
        fill(gains + j, k, gain);
        j += k;
      }
    }
    s_.gain = gain;
  }

  // gains[0] ... gains[k - 1] = gain, in whole groups: up to kRunSlack - 1
  // slots past them are written too, which the steps after them write again.
  HD_ALWAYS_INLINE static void fill(float* gains, std::int32_t k, float gain) {
#if defined(HD_WIDE_LANES)
    if (wideLanes()) return fillEight(gains, k, gain);
#endif
#if defined(__SSE2__)
    const __m128 g = _mm_set1_ps(gain);
    for (std::int32_t m = 0; m < k; m += 4) _mm_storeu_ps(gains + m, g);
#else
    for (std::int32_t m = 0; m < k; ++m) gains[m] = gain;
#endif
  }

#if defined(HD_WIDE_LANES)
  HD_WIDE static void fillEight(float* gains, std::int32_t k, float gain) {
    const __m256 g = _mm256_set1_ps(gain);
    for (std::int32_t m = 0; m < k; m += 8) _mm256_storeu_ps(gains + m, g);
  }
#endif

  // The steps' gains times the make-up gain, on the delayed samples.
  struct MadeUp {
    const float* g;
    float makeUp;
    float operator()(float v, int i) const { return (makeUp * g[i]) * v; }
#if defined(__SSE2__)
    __m128 operator()(__m128 v, int i) const { return _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(makeUp), _mm_loadu_ps(g + i)), v); }
#endif
#if defined(HD_WIDE_LANES)
    HD_WIDE __m256 operator()(__m256 v, int i) const {
      return _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(makeUp), _mm256_loadu_ps(g + i)), v);
    }
#endif
  };

  // The target's terms of the two smoothing steps change only with a new level
  // or release, so they are formed then and not for every sample; the products
  // are the same.
  HD_ALWAYS_INLINE void aim() {
    attackTerm_ = attackStep_ * s_.target;
    releaseTerm_ = releaseStep_ * s_.target;
  }

  Compressor& c_;
  const std::int32_t channels_;
  const float threshold_;
  const DecibelBounds bounds_;
  const float unityTarget_;
  const float topReduction_;
  const float curveInLow_;
  const float curveSlope_;
  const float curveOutLow_;
  const float attack_;
  const float attackStep_;
  const float makeUp_;
  const std::int32_t holdSamples_;
  const LevelDetector detector_;
  State s_;
  float releaseStep_;
  std::int32_t w_;
  float attackTerm_ = 0.0f;
  float releaseTerm_ = 0.0f;
};

}  // namespace dsp
