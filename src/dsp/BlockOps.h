#pragma once

#include <cmath>

#include "dsp/DspMath.h"
#include "dsp/WideLanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Per-sample work of the stages that does not depend on earlier samples, done
// eight samples at a time where the processor allows (WideLanes.h), else
// four. Every lane does exactly the scalar operation, so the
// results are the scalar code's, bit for bit.
namespace dsp {

// The frames a stage handles in one pass: its block-sized scratch arrays.
constexpr int kPassFrames = 512;

// p[i] = the square of the largest |x[ch][i]| over the channels, never below
// the floor (the detectors' step 1). "a > peak ? a : peak" is maxps with a
// first, and the same as "a >= peak" here: equal magnitudes are equal
// numbers, and a magnitude that is not a number never wins.
inline void peakPowers(const float* const* x, int channels, int offset, int frames, float* p) {
  int i = 0;
#if defined(HD_WIDE_LANES)
  if (frames >= 8 && wideLanes()) i = wide::peakPowers(x, channels, offset, frames, p);
#endif
#if defined(__SSE2__)
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 floor = _mm_set1_ps(kLevelFloor);
  for (; i + 4 <= frames; i += 4) {
    __m128 peak = floor;
    for (int ch = 0; ch < channels; ++ch)
      peak = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x[ch] + offset + i), magnitude), peak);
    _mm_storeu_ps(p + i, _mm_mul_ps(peak, peak));
  }
#endif
  for (; i < frames; ++i) {
    float peak = kLevelFloor;
    for (int ch = 0; ch < channels; ++ch) {
      const float a = std::fabs((x[ch] + offset)[i]);
      peak = a > peak ? a : peak;
    }
    p[i] = peak * peak;
  }
}

// peakPowers, and in the same sweep each power times step into terms: the
// product a level detector's smoothing forms with each new power.
inline void peakPowersAndTerms(const float* const* x, int channels, int offset, int frames, float step, float* p,
                               float* terms) {
  int i = 0;
#if defined(HD_WIDE_LANES)
  if (frames >= 8 && wideLanes()) i = wide::peakPowersAndTerms(x, channels, offset, frames, step, p, terms);
#endif
#if defined(__SSE2__)
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 floor = _mm_set1_ps(kLevelFloor);
  const __m128 step4 = _mm_set1_ps(step);
  for (; i + 4 <= frames; i += 4) {
    __m128 peak = floor;
#pragma GCC unroll 2
    for (int ch = 0; ch < channels; ++ch)
      peak = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x[ch] + offset + i), magnitude), peak);
    const __m128 power = _mm_mul_ps(peak, peak);
    _mm_storeu_ps(p + i, power);
    _mm_storeu_ps(terms + i, _mm_mul_ps(step4, power));
  }
#endif
  for (; i < frames; ++i) {
    float peak = kLevelFloor;
#pragma GCC unroll 2
    for (int ch = 0; ch < channels; ++ch) {
      const float a = std::fabs((x[ch] + offset)[i]);
      peak = a > peak ? a : peak;
    }
    const float power = peak * peak;
    p[i] = power;
    terms[i] = step * power;
  }
}

// Copies frames samples from x to y, each sample that is not a number,
// infinite, or larger in magnitude than bound as 0 and every other one with
// its bits. "|x| <= bound" is false for a sample that is not a number. y may
// be x.
inline void copyDroppingWild(const float* x, float* y, int frames, float bound) {
  int i = 0;
#if defined(HD_WIDE_LANES)
  if (frames >= 8 && wideLanes()) i = wide::copyDroppingWild(x, y, frames, bound);
#endif
#if defined(__SSE2__)
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 limit = _mm_set1_ps(bound);
  for (; i + 4 <= frames; i += 4) {
    const __m128 v = _mm_loadu_ps(x + i);
    _mm_storeu_ps(y + i, _mm_and_ps(v, _mm_cmple_ps(_mm_and_ps(v, magnitude), limit)));
  }
#endif
  for (; i < frames; ++i) y[i] = std::fabs(x[i]) <= bound ? x[i] : 0.0f;
}

// copyDroppingWild in place.
inline void dropWild(float* x, int frames, float bound) { copyDroppingWild(x, x, frames, bound); }

// y[i] = g[i] * x[i]; y may be x.
inline void applyGain(const float* g, const float* x, float* y, int frames) {
  int i = 0;
#if defined(HD_WIDE_LANES)
  if (frames >= 8 && wideLanes()) i = wide::applyGain(g, x, y, frames);
#endif
#if defined(__SSE2__)
  for (; i + 4 <= frames; i += 4) _mm_storeu_ps(y + i, _mm_mul_ps(_mm_loadu_ps(g + i), _mm_loadu_ps(x + i)));
#endif
  for (; i < frames; ++i) y[i] = g[i] * x[i];
}

// Gains as operations on one sample v, on four at out[i] ... out[i + 3] or on
// eight, for the delay line's pass. LimitedGains forms g[i] * v in double precision,
// rounds it to a float and limits it to -ceiling ... ceiling; the ceiling is
// never negative, so the two limits can be applied one after the other:
// "y > c ? c : y" is minps with c first, "y < -c ? -c : y" maxps with -c
// first, a sample that is not a number passing both unchanged.
struct Gains {
  const float* g;
  float operator()(float v, int i) const { return g[i] * v; }
#if defined(__SSE2__)
  __m128 operator()(__m128 v, int i) const { return _mm_mul_ps(_mm_loadu_ps(g + i), v); }
#endif
#if defined(HD_WIDE_LANES)
  HD_WIDE __m256 operator()(__m256 v, int i) const { return _mm256_mul_ps(_mm256_loadu_ps(g + i), v); }
#endif
};

struct LimitedGains {
  const double* g;
  float ceiling;
  float operator()(float y, int i) const {
    float v = static_cast<float>(g[i] * static_cast<double>(y));
    v = v > ceiling ? ceiling : v;
    v = v < -ceiling ? -ceiling : v;
    return v;
  }
#if defined(__SSE2__)
  __m128 operator()(__m128 x, int i) const {
    const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_loadu_pd(g + i), _mm_cvtps_pd(x)));
    const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_loadu_pd(g + i + 2), _mm_cvtps_pd(_mm_movehl_ps(x, x))));
    const __m128 v = _mm_movelh_ps(lo, hi);
    return _mm_max_ps(_mm_set1_ps(-ceiling), _mm_min_ps(_mm_set1_ps(ceiling), v));
  }
#endif
#if defined(HD_WIDE_LANES)
  HD_WIDE __m256 operator()(__m256 x, int i) const {
    const __m128 lo =
        _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_loadu_pd(g + i), _mm256_cvtps_pd(_mm256_castps256_ps128(x))));
    const __m128 hi =
        _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_loadu_pd(g + i + 4), _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1))));
    const __m256 v = _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
    return _mm256_max_ps(_mm256_set1_ps(-ceiling), _mm256_min_ps(_mm256_set1_ps(ceiling), v));
  }
#endif
};

}  // namespace dsp
