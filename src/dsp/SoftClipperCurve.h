#pragma once

#include <cmath>

#include "dsp/SoftClipper.h"
#include "dsp/WideLanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp {

// The soft clipper's curve, one sample at a time and four or eight at once, for its own
// block loop and for a stage that shapes its output on the way out.
namespace softclip {

// The positive half of the curve. scaleLow, slope and outLow are the input
// scale's mapping, taken once per block so the loop does not go through the
// map's indirect call for every sample; the arithmetic is the map's own.
inline float shape(float x, float scaleLow, float slope, float outLow) {
  float a = std::fabs(x);
  if (a > SoftClipper::kClipInput) a = SoftClipper::kClipInput;
  float u = (a - scaleLow) * slope + outLow;
  if (u > SoftClipper::kKnee) {
    const float d = u - SoftClipper::kKnee;
    u = u - d * d * d;
  }
  return u * SoftClipper::kOutputFactor;
}

inline float shapeSigned(float x, float scaleLow, float slope, float outLow) {
  float y = x;
  if (x > 0.0f)
    y = shape(x, scaleLow, slope, outLow);
  else if (x < 0.0f)
    y = -shape(x, scaleLow, slope, outLow);
  if (y > 1.0f) y = 1.0f;
  if (y < -1.0f) y = -1.0f;
  return y;
}

#if defined(__SSE2__)
// The curve on four samples at once, each lane with exactly the bits of the
// scalar code. Three of the scalar steps do nothing here and are left out:
// the input scale maps 0 to 0, so "- inLow" subtracts +0 from a magnitude and
// "+ outLow" adds +0 to a product of a magnitude and a positive slope, neither
// of which changes a value or the sign of a zero; and the output's limits to
// -1 and 1 never act, as the curve's largest output is 0.99987 and a sample
// that is not a number passes them unchanged.
struct Shape4 {
  __m128 slope;
  __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
  __m128 clipInput = _mm_set1_ps(SoftClipper::kClipInput);
  __m128 knee = _mm_set1_ps(SoftClipper::kKnee);
  __m128 factor = _mm_set1_ps(SoftClipper::kOutputFactor);
  __m128 zero = _mm_setzero_ps();

  __m128 operator()(__m128 x) const {
    const __m128 magnitudeOfX = _mm_and_ps(x, magnitude);
    // a = |x|, at most the clip input: minps answers its second operand when
    // that is not a number, as "a > clip ? clip : a" keeps a.
    const __m128 a = _mm_min_ps(clipInput, magnitudeOfX);
    __m128 u = _mm_mul_ps(a, slope);
    // Above the knee d > 0, so u - d^3 is at most u; at or below it d <= 0
    // and u - d^3 is at least u (the signs of the differences and products
    // are exact). So the bent value is the smaller of the two exactly when u
    // is above the knee, and where they are equal they are the same number.
    // A u that is not a number does not matter: such a sample is not above
    // or below 0 and keeps its own value below.
    const __m128 d = _mm_sub_ps(u, knee);
    u = _mm_min_ps(u, _mm_sub_ps(u, _mm_mul_ps(_mm_mul_ps(d, d), d)));
    const __m128 r = _mm_mul_ps(u, factor);
    // x > 0 gives r, x < 0 gives -r (r with x's sign bit flipped in), and a
    // zero or a sample that is not a number stays as it is: "x > 0 or x < 0"
    // is "|x| > 0", which is false for both, and for a tiny sample taken as
    // zero where the processor is told to treat such inputs as zero.
    const __m128 signed_ = _mm_xor_ps(r, _mm_and_ps(x, sign));
    const __m128 shaped = _mm_cmplt_ps(zero, magnitudeOfX);
    return _mm_or_ps(_mm_and_ps(shaped, signed_), _mm_andnot_ps(shaped, x));
  }
};
#endif

#if defined(HD_WIDE_LANES)
// Shape4 on eight samples at once, operation for operation.
struct Shape8 {
  __m256 slope;

  HD_WIDE __m256 operator()(__m256 x) const {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 sign = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(0x80000000u)));
    const __m256 magnitudeOfX = _mm256_and_ps(x, magnitude);
    const __m256 a = _mm256_min_ps(_mm256_set1_ps(SoftClipper::kClipInput), magnitudeOfX);
    __m256 u = _mm256_mul_ps(a, slope);
    const __m256 d = _mm256_sub_ps(u, _mm256_set1_ps(SoftClipper::kKnee));
    u = _mm256_min_ps(u, _mm256_sub_ps(u, _mm256_mul_ps(_mm256_mul_ps(d, d), d)));
    const __m256 r = _mm256_mul_ps(u, _mm256_set1_ps(SoftClipper::kOutputFactor));
    const __m256 signed_ = _mm256_xor_ps(r, _mm256_and_ps(x, sign));
    // "0 < |x|", ordered: false for a zero and for a sample that is not a number.
    const __m256 shaped = _mm256_cmp_ps(_mm256_setzero_ps(), magnitudeOfX, _CMP_LT_OS);
    return _mm256_or_ps(_mm256_and_ps(shaped, signed_), _mm256_andnot_ps(shaped, x));
  }
};

// Folds eight outputs into the four lanes of the narrower loop's largest
// and smallest: the first four samples go in before the last four, so each
// lane takes the same samples in the same order as four at a time would.
HD_WIDE inline void foldExtremes(__m256 v, __m128& largest, __m128& smallest) {
  const __m128 first = _mm256_castps256_ps128(v);
  const __m128 second = _mm256_extractf128_ps(v, 1);
  largest = _mm_max_ps(second, _mm_max_ps(first, largest));
  smallest = _mm_min_ps(second, _mm_min_ps(first, smallest));
}
#endif

}  // namespace softclip

// The curve with the clipper's input scale, and the largest and smallest
// output of channel 0 as the clipper's own loop gathers them, for another
// stage's loop: shape(ch, y) answers the shaped sample (or four), and the
// clipper takes the peak afterwards with notePeak().
class SoftClipper::Curve {
 public:
  explicit Curve(const SoftClipper& clipper)
      : scaleLow_(clipper.inputScale_.inLow()),
        slope_(clipper.inputScale_.slope()),
        outLow_(clipper.inputScale_.outLow())
#if defined(__SSE2__)
        ,
        shape4_{_mm_set1_ps(slope_)}
#endif
  {
  }

  HD_ALWAYS_INLINE float operator()(int ch, float x) {
    const float v = softclip::shapeSigned(x, scaleLow_, slope_, outLow_);
    if (ch == 0) {
      largest_ = v > largest_ ? v : largest_;
      smallest_ = v < smallest_ ? v : smallest_;
    }
    return v;
  }

#if defined(__SSE2__)
  HD_ALWAYS_INLINE __m128 operator()(int ch, __m128 x) {
    const __m128 v = shape4_(x);
    if (ch == 0) {
      largest4_ = _mm_max_ps(v, largest4_);
      smallest4_ = _mm_min_ps(v, smallest4_);
    }
    return v;
  }
#endif

#if defined(HD_WIDE_LANES)
  HD_WIDE __m256 operator()(int ch, __m256 x) {
    const __m256 v = softclip::Shape8{_mm256_set1_ps(slope_)}(x);
    if (ch == 0) softclip::foldExtremes(v, largest4_, smallest4_);
    return v;
  }
#endif

  // Gives the block's peak of channel 0 to the clipper's meter, as its own
  // loop does.
  void notePeak(SoftClipper& clipper) const {
    float mx = largest_;
    float mn = smallest_;
#if defined(__SSE2__)
    float lanes[4];
    _mm_storeu_ps(lanes, largest4_);
    for (float v : lanes) mx = v > mx ? v : mx;
    _mm_storeu_ps(lanes, smallest4_);
    for (float v : lanes) mn = v < mn ? v : mn;
#endif
    clipper.notePeak(mx, mn);
  }

 private:
  float scaleLow_;
  float slope_;
  float outLow_;
  float largest_ = -1000000.0f;
  float smallest_ = 10000000.0f;
#if defined(__SSE2__)
  softclip::Shape4 shape4_;
  __m128 largest4_ = _mm_set1_ps(-1000000.0f);
  __m128 smallest4_ = _mm_set1_ps(10000000.0f);
#endif
};

}  // namespace dsp
