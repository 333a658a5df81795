#include "dsp/SoftClipper.h"

#include <cmath>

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
  reset();
}

SoftClipper::~SoftClipper() = default;

void SoftClipper::reset() { peak_ = 0.0f; }

float SoftClipper::shapeSample(float x) {
  return shapeSigned(x, inputScale_.inLow(), inputScale_.slope(), inputScale_.outLow());
}

void SoftClipper::process(const float* const* in, float* const* out, std::int32_t frames) {
  // An empty block has no peak; measuring it would report the start values.
  if (frames <= 0) return;
  const float scaleLow = inputScale_.inLow();
  const float slope = inputScale_.slope();
  const float outLow = inputScale_.outLow();
  for (std::int32_t ch = 0; ch < channels_; ++ch) {
    const float* x = in[ch];
    float* y = out[ch];
    for (std::int32_t i = 0; i < frames; ++i) y[i] = shapeSigned(x[i], scaleLow, slope, outLow);
  }

  float mx = -1000000.0f;
  float mn = 10000000.0f;
  const float* y = out[0];
  for (std::int32_t i = 0; i < frames; ++i) {
    if (y[i] > mx) mx = y[i];
    if (y[i] < mn) mn = y[i];
  }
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
