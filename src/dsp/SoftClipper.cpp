#include "dsp/SoftClipper.h"

#include <cmath>

#include "dsp/DspMath.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp {

namespace {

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

}  // namespace

SoftClipper::SoftClipper(std::int32_t channels)
    : channels_(channels), inputScale_(RangeMap::kLinear, 0.0f, kClipInput, 0.0f, 1.0f) {
  // The run-time choice of loops is made once, here, and not on the first
  // block of audio.
  hasVex();
  reset();
}

SoftClipper::~SoftClipper() = default;

void SoftClipper::reset() { peak_ = 0.0f; }

float SoftClipper::shapeSample(float x) {
  return shapeSigned(x, inputScale_.inLow(), inputScale_.slope(), inputScale_.outLow());
}

#if defined(__SSE2__)
namespace {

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

}  // namespace
#endif

namespace {

// The curve over every channel's block, with the largest and smallest output
// of channel 0 in largest and smallest.
inline void shapeBlocks(const float* const* in, float* const* out, std::int32_t channels, std::int32_t frames,
                        float scaleLow, float slope, float outLow, float& largest, float& smallest) {
  // The largest and smallest output of channel 0, taken while it is written.
  // Which of two equal values is kept can differ from a separate pass in the
  // sign of a zero only, and the peak below is a magnitude.
  float mx = -1000000.0f;
  float mn = 10000000.0f;
  for (std::int32_t ch = 0; ch < channels; ++ch) {
    const float* x = in[ch];
    float* y = out[ch];
    std::int32_t i = 0;
#if defined(__SSE2__)
    const Shape4 shape4{_mm_set1_ps(slope)};
    __m128 mx4 = _mm_set1_ps(mx);
    __m128 mn4 = _mm_set1_ps(mn);
    for (; i + 4 <= frames; i += 4) {
      const __m128 v = shape4(_mm_loadu_ps(x + i));
      _mm_storeu_ps(y + i, v);
      // "v > mx ? v : mx" and "v < mn ? v : mn", as maxps and minps do.
      mx4 = _mm_max_ps(v, mx4);
      mn4 = _mm_min_ps(v, mn4);
    }
    if (ch == 0) {
      float lanes[4];
      _mm_storeu_ps(lanes, mx4);
      for (float v : lanes) mx = v > mx ? v : mx;
      _mm_storeu_ps(lanes, mn4);
      for (float v : lanes) mn = v < mn ? v : mn;
    }
#endif
    for (; i < frames; ++i) {
      const float v = shapeSigned(x[i], scaleLow, slope, outLow);
      y[i] = v;
      if (ch == 0) {
        mx = v > mx ? v : mx;
        mn = v < mn ? v : mn;
      }
    }
  }

  largest = mx;
  smallest = mn;
}

HD_VEX_CLONE void shapeBlocksVex(const float* const* in, float* const* out, std::int32_t channels,
                                 std::int32_t frames, float scaleLow, float slope, float outLow, float& mx,
                                 float& mn) {
  shapeBlocks(in, out, channels, frames, scaleLow, slope, outLow, mx, mn);
}

}  // namespace

void SoftClipper::process(const float* const* in, float* const* out, std::int32_t frames) {
  // An empty block has no peak; measuring it would report the start values.
  if (frames <= 0) return;
  const float scaleLow = inputScale_.inLow();
  const float slope = inputScale_.slope();
  const float outLow = inputScale_.outLow();
  float mx, mn;
  if (hasVex())
    shapeBlocksVex(in, out, channels_, frames, scaleLow, slope, outLow, mx, mn);
  else
    shapeBlocks(in, out, channels_, frames, scaleLow, slope, outLow, mx, mn);

  // The magnitude in both cases: a block of one constant negative value has
  // mx == mn < 0 and must still show its size.
  float peak = std::fabs(mx) >= std::fabs(mn) ? std::fabs(mx) : std::fabs(mn);
  if (peakHold_ > peak)
    peak = peakHold_;
  else
    peakHold_ = peak;
  peak_ = peak;
}

float SoftClipper::takePeakMeter() {
  peakHold_ = 0.0f;
  return peak_;
}

}  // namespace dsp
