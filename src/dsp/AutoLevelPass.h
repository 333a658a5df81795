#pragma once

#include <algorithm>
#include <cmath>

#include "dsp/AutoLevel.h"
#include "dsp/BlockOps.h"
#include "dsp/Channels.h"

namespace dsp {

// The auto level's loop in three parts, so that a caller can run its sample
// steps in one loop with another stage's: prepare takes the detector's input
// of a pass and sends the pass through the delay line into the output, the
// steps work out the gain of each sample, where an overload pulls the target
// down, and applyGains puts the gains on the output. The steps come in runs:
// the samples between two levels (quiet) need no test of the detector's
// count; stepGain takes any sample, the one that brings a level too. prepare
// reads the whole pass before it writes the output, so out may be in. The
// auto level's state is copied in, lives in the object while it works, and
// goes back to the auto level with store.
template <int kChannels>
class AutoLevel::Pass {
 public:
  explicit Pass(AutoLevel& a)
      : a_(a),
        channels_(kChannels > 0 ? kChannels : a.channels_),
        slow_(a.slowCoef_),
        fast_(a.fastCoef_),
        slowStep_(1.0f - slow_),
        fastStep_(1.0f - fast_),
        decay_(a.decayFactor_),
        threshold_(a.threshold_),
        detector_(a.detector_),
        s_(a.state_),
        w_(a.delay_.writeIndex()) {}

  // The detector's input for the pass into powers, terms and weights, and the
  // pass's audio through the delay line into out, which step then works on.
  HD_ALWAYS_INLINE void prepare(const float* const* in, float* const* out, std::int32_t start, std::int32_t n,
                                float* powers, float* terms, float* weights) {
    detectorInput(in, channels_, start, n, detector_.smoothing(), powers, terms, weights);
    w_ = a_.delay_.room(w_, n);
    std::int32_t next = w_;
    Loudest loudest;
    for (std::int32_t ch = 0; ch < channels_; ++ch)
      next = a_.delay_.passKeeping(ch, w_, in[ch] + start, out[ch] + start, n, loudest);
    prepared(out, start, next, loudest.value());
  }

  // For a stage before this one that sends its output of a pass through the
  // delay line itself, on the way forming the detector's input as prepare
  // does: the line, its write index, and the detector's smoothing.
  DelayLine& line() { return a_.delay_; }
  std::int32_t writeIndex() const { return w_; }
  float smoothing() const { return detector_.smoothing(); }

  // What prepare leaves for the steps once the pass is in the line: the write
  // index after it, and the largest magnitude of the delayed samples it put
  // into out.
  HD_ALWAYS_INLINE void prepared(float* const* out, std::int32_t start, std::int32_t w, float loudest) {
    w_ = w;
    loudest_ = loudest;
    for (std::int32_t ch = 0; ch < (kChannels > 0 ? kChannels : 1); ++ch) part_[ch] = out[ch] + start;
    if (kChannels <= 0) out_ = out;
    start_ = start;
    // The gain moves slowly while the level is above the target power and
    // almost at once below it; the level changes only on the decimated steps,
    // and so does the choice of the gain's coefficients.
    const bool slowly = s_.level > kTargetPower;
    coef_ = slowly ? slow_ : fast_;
    coefStep_ = slowly ? slowStep_ : fastStep_;
    targetTerm_ = coefStep_ * s_.target;
    watch();
  }

  // The samples that may come before the one that brings the next level, and
  // whether their steps must look for an overload (see watch; it changes
  // only with a level or a new pass).
  std::int32_t quiet() const { return detector_.quiet(s_.detector); }
  bool watching() const { return watching_ != 0; }

  // The gain of sample i of the pass into gains, not yet on the output:
  // applyGains puts it there, the same product. An overload is found at
  // once, from that product, and moves the target from the next sample on.
  HD_ALWAYS_INLINE void stepGain(const float* powers, const float* terms, const float* weights, float* gains,
                                 std::int32_t i) {
    if (HD_UNLIKELY(detector_.step(s_.detector, powers[i], terms[i], weights[i], s_.level))) newLevel();
    gainOf(gains, i);
  }

  // stepGain for a sample that brings no level (quiet); kWatches is
  // watching(). The run's length goes to quietDone after its last sample.
  template <bool kWatches>
  HD_ALWAYS_INLINE void quietStep(const float* powers, const float* terms, const float* weights, float* gains,
                                  std::int32_t i) {
    smoothAndHold(powers, terms, weights, i);
    s_.gain = targetTerm_ + coef_ * s_.gain;
    gains[i] = s_.gain;
    if (kWatches) overloads(i);
  }

  // For a caller that keeps the place of the next level itself (see
  // LevelDetector::every): stepGain for a sample that brings no level and
  // for one that does, with no test of the detector's count; the runs of
  // quietStep leave the count alone, and due sets it at the end.
  HD_ALWAYS_INLINE void quietOne(const float* powers, const float* terms, const float* weights, float* gains,
                                 std::int32_t i) {
    smoothAndHold(powers, terms, weights, i);
    gainOf(gains, i);
  }
  HD_ALWAYS_INLINE void levelOne(const float* powers, const float* terms, const float* weights, float* gains,
                                 std::int32_t i) {
    smoothAndHold(powers, terms, weights, i);
    detector_.levelNow(s_.detector, s_.level);
    newLevel();
    gainOf(gains, i);
  }
  std::int32_t every() const { return detector_.every(); }
  void due(std::int32_t samples) { LevelDetector::due(s_.detector, samples); }

  // The samples of the pass from from up to, not including, to, for a caller
  // that runs the auto level's steps alone: runs of quiet ones, and stepGain
  // for those that bring a level.
  HD_ALWAYS_INLINE void runSteps(const float* powers, const float* terms, const float* weights, float* gains,
                                 std::int32_t from, std::int32_t to) {
    for (std::int32_t i = from;;) {
      const std::int32_t end = i + std::min(quiet(), to - i);
      if (end > i) {
        if (watching_) {
          for (std::int32_t k = i; k < end; ++k) quietStep<true>(powers, terms, weights, gains, k);
        } else {
          for (std::int32_t k = i; k < end; ++k) quietStep<false>(powers, terms, weights, gains, k);
        }
        LevelDetector::skip(s_.detector, end - i);
        i = end;
      }
      if (i >= to) break;
      stepGain(powers, terms, weights, gains, i++);
    }
  }

  // The gains of the first n samples of the pass on its output: every
  // channel in one sweep where the count is known.
  HD_ALWAYS_INLINE void applyGains(const float* gains, std::int32_t n) {
    if constexpr (kChannels > 0) {
      std::int32_t i = 0;
#if defined(HD_WIDE_LANES)
      if (n >= 8 && wideLanes()) i = applyGainsEight(gains, n);
#endif
#if defined(__SSE2__)
      for (; i + 4 <= n; i += 4) {
        const __m128 g = _mm_loadu_ps(gains + i);
#pragma GCC unroll 2
        for (std::int32_t ch = 0; ch < kChannels; ++ch)
          _mm_storeu_ps(part_[ch] + i, _mm_mul_ps(g, _mm_loadu_ps(part_[ch] + i)));
      }
#endif
      for (; i < n; ++i) {
#pragma GCC unroll 2
        for (std::int32_t ch = 0; ch < kChannels; ++ch) part_[ch][i] = gains[i] * part_[ch][i];
      }
    } else {
      for (std::int32_t ch = 0; ch < channels_; ++ch) applyGain(gains, out_[ch] + start_, out_[ch] + start_, n);
    }
  }

  void store() const {
    a_.delay_.advance(w_);
    a_.state_ = s_;
  }

 private:
#if defined(HD_WIDE_LANES)
  // applyGains' sweep eight samples at a time; answers the samples it took,
  // a multiple of eight.
  HD_WIDE std::int32_t applyGainsEight(const float* gains, std::int32_t n) {
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m256 g = _mm256_loadu_ps(gains + i);
#pragma GCC unroll 2
      for (std::int32_t ch = 0; ch < kChannels; ++ch)
        _mm256_storeu_ps(part_[ch] + i, _mm256_mul_ps(g, _mm256_loadu_ps(part_[ch] + i)));
    }
    return i;
  }
#endif

  // An output sample beyond full scale scales the target by sqrt(0.7 / |sample|).
  static constexpr float kOverloadAim = 0.7f;

  // The detector's smoothing and hold of a sample, without counting it.
  HD_ALWAYS_INLINE void smoothAndHold(const float* powers, const float* terms, const float* weights, std::int32_t i) {
    LevelDetector::State& d = s_.detector;
    d.smoothed = terms[i] + weights[i] * d.smoothed;
    // The larger of the two as hold() has it: powers are never NaN, and equal
    // ones are the same number.
    d.hold = d.hold > powers[i] ? d.hold : powers[i];
  }

  // The gain of sample i after its detector step, into gains, and the
  // overload test while watching.
  HD_ALWAYS_INLINE void gainOf(float* gains, std::int32_t i) {
    s_.gain = targetTerm_ + coef_ * s_.gain;
    gains[i] = s_.gain;
    if (watching_) overloads(i);
  }

  // A new level: the held peak, the re-aim, and the gain's coefficients.
  HD_ALWAYS_INLINE void newLevel() {
    if (s_.level > s_.heldPeak)
      s_.heldPeak = s_.level;
    else
      s_.heldPeak = s_.heldPeak * decay_;
    ++s_.steps;
    // Below the threshold the count stays due, so the next loud step re-aims.
    if (s_.steps >= kReaimSteps && powerToDecibels(s_.level) > threshold_) {
      s_.target = std::sqrt(kTargetPower / s_.heldPeak);
      s_.steps = 0;
    }
    const bool slowly = s_.level > kTargetPower;
    coef_ = slowly ? slow_ : fast_;
    coefStep_ = slowly ? slowStep_ : fastStep_;
    targetTerm_ = coefStep_ * s_.target;
    watch();
  }

  // The overload test of sample i, channel by channel, on the output the gain
  // makes of it, which applyGains stores later.
  HD_ALWAYS_INLINE void overloads(std::int32_t i) {
#pragma GCC unroll 2
    for (std::int32_t ch = 0; ch < channels_; ++ch) {
      const float* const o = kChannels > 0 ? part_[ch] : out_[ch] + start_;
      const float v = s_.gain * o[i];
      if (HD_UNLIKELY(std::fabs(v) > 1.0f)) {
        if (v > 1.0f)
          s_.target = s_.target * std::sqrt(kOverloadAim / v);
        else
          s_.target = s_.target * std::sqrt(-kOverloadAim / v);
        targetTerm_ = coefStep_ * s_.target;
      }
    }
  }

  // The largest magnitude of the samples a pass sends through the delay line.
  // maxps keeps its second operand where either is not a number, so such a
  // sample is passed over; it could not overload either, as "|v| > 1" is
  // false for it.
  struct Loudest {
    float scalar = 0.0f;
#if defined(__SSE2__)
    __m128 lanes = _mm_setzero_ps();
    HD_ALWAYS_INLINE __m128 operator()(__m128 v, int) {
      lanes = _mm_max_ps(_mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))), lanes);
      return v;
    }
#endif
#if defined(HD_WIDE_LANES)
    // The first four samples before the last four, as four at a time would.
    HD_WIDE __m256 operator()(__m256 v, int) {
      const __m256 a = _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
      lanes = _mm_max_ps(_mm256_extractf128_ps(a, 1), _mm_max_ps(_mm256_castps256_ps128(a), lanes));
      return v;
    }
#endif
    HD_ALWAYS_INLINE float operator()(float v, int) {
      const float a = std::fabs(v);
      scalar = a > scalar ? a : scalar;
      return v;
    }
    float value() const {
      float m = scalar;
#if defined(__SSE2__)
      float l[4];
      _mm_storeu_ps(l, lanes);
      for (float a : l) m = a > m ? a : m;
#endif
      return m;
    }
  };

  // Whether the steps must look for an overload. Each step moves the gain
  // from where it is towards the target by a weighted mean of the two, so
  // until the target changes the gain stays within 1 + 1e-4 times the larger
  // of them over a pass, whose rounding errors add up to far less than that;
  // an output sample is the gain times a delayed one. Below 0.99 of full scale
  // for the pass's loudest delayed sample, no output sample can come out
  // beyond full scale, and the test would never act. A gain or target that is
  // not a number gives false here, and so would every test.
  HD_ALWAYS_INLINE void watch() {
    const float gain = s_.gain > s_.target ? s_.gain : s_.target;
    watching_ = loudest_ * gain > 0.99f ? 1 : 0;
  }

  // The detector's input for a pass: the peak powers, and the two terms of the
  // smoothing step. Only samples whose first channel is positive are
  // smoothed; for the others the terms are 0 and 1, so that
  // smoothed = term + weight * smoothed gives back the same value exactly
  // (0 + 1 * s is s), and for the smoothed ones they are (1 - cs) * p and cs,
  // the step's own products.
  static HD_ALWAYS_INLINE void detectorInput(const float* const* x, int channels, int offset, int frames,
                                             float smoothing, float* powers, float* terms, float* weights) {
    peakPowers(x, channels, offset, frames, powers);
    const float smoothingStep = 1.0f - smoothing;
    const float* const first = x[0] + offset;
    int i = 0;
#if defined(HD_WIDE_LANES)
    if (frames >= 8 && wideLanes())
      i = wide::smoothingTerms(first, powers, frames, smoothing, smoothingStep, terms, weights);
#endif
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 cs = _mm_set1_ps(smoothing);
    const __m128 step = _mm_set1_ps(smoothingStep);
    for (; i + 4 <= frames; i += 4) {
      const __m128 positive = _mm_cmpgt_ps(_mm_loadu_ps(first + i), zero);
      const __m128 term = _mm_mul_ps(step, _mm_loadu_ps(powers + i));
      _mm_storeu_ps(terms + i, _mm_and_ps(positive, term));
      _mm_storeu_ps(weights + i, _mm_or_ps(_mm_and_ps(positive, cs), _mm_andnot_ps(positive, one)));
    }
#endif
    for (; i < frames; ++i) {
      const bool positive = first[i] > 0.0f;
      terms[i] = positive ? smoothingStep * powers[i] : 0.0f;
      weights[i] = positive ? smoothing : 1.0f;
    }
  }

  AutoLevel& a_;
  const std::int32_t channels_;
  const float slow_;
  const float fast_;
  const float slowStep_;
  const float fastStep_;
  const float decay_;
  const float threshold_;
  const LevelDetector detector_;
  State s_;
  float coef_ = 0.0f;
  float coefStep_ = 0.0f;
  float targetTerm_ = 0.0f;
  float loudest_ = 0.0f;
  // 1 or 0 rather than a bool: GCC then tests it in its own register, where
  // it copied the bool's register to test its low byte.
  std::int32_t watching_ = 1;
  std::int32_t w_;
  float* part_[kChannels > 0 ? kChannels : 1] = {};
  float* const* out_ = nullptr;
  std::int32_t start_ = 0;
};

}  // namespace dsp
