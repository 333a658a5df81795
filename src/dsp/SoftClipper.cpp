#include "dsp/SoftClipper.h"

#include <cmath>

#include "dsp/Builds.h"
#include "dsp/DspMath.h"
#include "dsp/SoftClipperCurve.h"

namespace dsp {

using namespace softclip;

SoftClipper::SoftClipper(std::int32_t channels)
    : channels_(channels), inputScale_(RangeMap::kLinear, 0.0f, kClipInput, 0.0f, 1.0f) {
  reset();
}

SoftClipper::~SoftClipper() = default;

void SoftClipper::reset() { peak_ = 0.0f; }

float SoftClipper::shapeSample(float x) {
  return shapeSigned(x, inputScale_.inLow(), inputScale_.slope(), inputScale_.outLow());
}



namespace {

#if defined(HD_WIDE_LANES)
// The curve on x into y eight samples at a time, with the largest and smallest
// outputs folded into the four-lane ones; answers the samples done.
HD_WIDE int shapeEight(const float* x, float* y, std::int32_t frames, float slope, __m128& mx4, __m128& mn4) {
  const Shape8 shape8{_mm256_set1_ps(slope)};
  std::int32_t i = 0;
  for (; i + 8 <= frames; i += 8) {
    const __m256 v = shape8(_mm256_loadu_ps(x + i));
    _mm256_storeu_ps(y + i, v);
    foldExtremes(v, mx4, mn4);
  }
  return i;
}
#endif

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
#if defined(HD_WIDE_LANES)
    if (frames >= 8 && wideLanes()) i = shapeEight(x, y, frames, slope, mx4, mn4);
#endif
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

}  // namespace

void SoftClipper::process(const float* const* in, float* const* out, std::int32_t frames) {
  // An empty block has no peak; measuring it would report the start values.
  if (frames <= 0) return;
  const float scaleLow = inputScale_.inLow();
  const float slope = inputScale_.slope();
  const float outLow = inputScale_.outLow();
  float mx, mn;
  chosenBuild<&shapeBlocks>()(in, out, channels_, frames, scaleLow, slope, outLow, mx, mn);

  notePeak(mx, mn);
}

void SoftClipper::notePeak(float mx, float mn) {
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
