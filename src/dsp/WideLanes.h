#pragma once

#include <type_traits>
#include <utility>

#include "dsp/CompilerHints.h"
#include "dsp/DspMath.h"

#if defined(HD_WIDE_LANES)
#include <immintrin.h>
#endif

// The block loops of BlockOps.h and the delay line eight samples at a time,
// for processors with AVX (see HD_WIDE in DspMath.h). Each answers how many
// samples it did, a multiple of eight; the caller's four-at-a-time and
// one-at-a-time loops do the rest. Every lane does exactly the operation of
// the narrower loops, in the same order, so the bits are theirs.
namespace dsp::wide {

#if defined(HD_WIDE_LANES)

// peakPowers' loop.
HD_WIDE inline int peakPowers(const float* const* x, int channels, int offset, int frames, float* p) {
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 floor = _mm256_set1_ps(kLevelFloor);
  int i = 0;
  for (; i + 8 <= frames; i += 8) {
    __m256 peak = floor;
    for (int ch = 0; ch < channels; ++ch)
      peak = _mm256_max_ps(_mm256_and_ps(_mm256_loadu_ps(x[ch] + offset + i), magnitude), peak);
    _mm256_storeu_ps(p + i, _mm256_mul_ps(peak, peak));
  }
  return i;
}

// peakPowersAndTerms' loop.
HD_WIDE inline int peakPowersAndTerms(const float* const* x, int channels, int offset, int frames, float step,
                                      float* p, float* terms) {
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 floor = _mm256_set1_ps(kLevelFloor);
  const __m256 step8 = _mm256_set1_ps(step);
  int i = 0;
  for (; i + 8 <= frames; i += 8) {
    __m256 peak = floor;
#pragma GCC unroll 2
    for (int ch = 0; ch < channels; ++ch)
      peak = _mm256_max_ps(_mm256_and_ps(_mm256_loadu_ps(x[ch] + offset + i), magnitude), peak);
    const __m256 power = _mm256_mul_ps(peak, peak);
    _mm256_storeu_ps(p + i, power);
    _mm256_storeu_ps(terms + i, _mm256_mul_ps(step8, power));
  }
  return i;
}

// copyDroppingWild's loop: "|x| <= bound" is the ordered comparison, false
// for a sample that is not a number.
HD_WIDE inline int copyDroppingWild(const float* x, float* y, int frames, float bound) {
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 limit = _mm256_set1_ps(bound);
  int i = 0;
  for (; i + 8 <= frames; i += 8) {
    const __m256 v = _mm256_loadu_ps(x + i);
    _mm256_storeu_ps(y + i, _mm256_and_ps(v, _mm256_cmp_ps(_mm256_and_ps(v, magnitude), limit, _CMP_LE_OS)));
  }
  return i;
}

// applyGain's loop.
HD_WIDE inline int applyGain(const float* g, const float* x, float* y, int frames) {
  int i = 0;
  for (; i + 8 <= frames; i += 8) _mm256_storeu_ps(y + i, _mm256_mul_ps(_mm256_loadu_ps(g + i), _mm256_loadu_ps(x + i)));
  return i;
}

// The auto level's smoothing terms: for a sample whose first channel is above
// 0, (1 - cs) * p and cs, for any other 0 and 1 ("above 0" is false for a
// sample that is not a number).
HD_WIDE inline int smoothingTerms(const float* first, const float* powers, int frames, float smoothing,
                                  float smoothingStep, float* terms, float* weights) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 cs = _mm256_set1_ps(smoothing);
  const __m256 step = _mm256_set1_ps(smoothingStep);
  int i = 0;
  for (; i + 8 <= frames; i += 8) {
    const __m256 positive = _mm256_cmp_ps(_mm256_loadu_ps(first + i), zero, _CMP_GT_OS);
    const __m256 term = _mm256_mul_ps(step, _mm256_loadu_ps(powers + i));
    _mm256_storeu_ps(terms + i, _mm256_and_ps(positive, term));
    _mm256_storeu_ps(weights + i, _mm256_or_ps(_mm256_and_ps(positive, cs), _mm256_andnot_ps(positive, one)));
  }
  return i;
}

// The delay line's run without a wrap: src is the read slots, dst the write
// slots one behind them, x the input and out the output of the run, whose
// first sample is sample base of the pass. Each group of eight slots is read
// before it is written, as in the narrower loop.
// The index counts up to 0 from below, with the pointers at the end of the
// groups: one register for the index and none for a bound, which in the
// 32-bit build's seven keeps every pointer of the loop in a register.
template <class Op>
HD_WIDE inline int delayRun(const float* src, const float* x, float* dst, float* out, int run, int base, Op& op) {
  const int whole = run - run % 8;
  const float* const srcEnd = src + whole;
  const float* const xEnd = x + whole;
  float* const dstEnd = dst + whole;
  float* const outEnd = out + whole;
  const int endBase = base + whole;
  for (int k = -whole; k < 0; k += 8) {
    const __m256 delayed = _mm256_loadu_ps(srcEnd + k);
    const __m256 v = _mm256_loadu_ps(xEnd + k);
    _mm256_storeu_ps(dstEnd + k, v);
    _mm256_storeu_ps(outEnd + k, op(delayed, endBase + k));
  }
  return whole;
}

// Whether an operation of the delay line's pass takes eight samples at once.
HD_WIDE __m256 eightSamples();
template <class Op, class = void>
struct TakesEight : std::false_type {};
template <class Op>
struct TakesEight<Op, decltype(static_cast<void>(std::declval<Op&>()(eightSamples(), 0)))> : std::true_type {};

#endif

// delayRun where the processor and op allow it, else nothing. It works on a
// copy of op: op's own address then never leaves the caller's loop, so the
// caller still keeps op's pointer and constants in registers where this is
// not built in.
template <class Op>
HD_ALWAYS_INLINE int delayRunWhereWide([[maybe_unused]] const float* src, [[maybe_unused]] const float* x,
                                       [[maybe_unused]] float* dst, [[maybe_unused]] float* out,
                                       [[maybe_unused]] int run, [[maybe_unused]] int base,
                                       [[maybe_unused]] Op& op) {
#if defined(HD_WIDE_LANES)
  if constexpr (TakesEight<Op>::value) {
    if (run >= 8 && wideLanes()) {
      Op copy = op;
      const int k = delayRun(src, x, dst, out, run, base, copy);
      op = copy;
      return k;
    }
  }
#endif
  return 0;
}

}  // namespace dsp::wide
