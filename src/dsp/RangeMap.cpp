/*
 * Converts values between an input and an output range and back, each public call going through a
 * member pointer the constructor picked, using the limits and slope that the last setRanges left.
 */
#include "dsp/RangeMap.h"

#include <cmath>

namespace dsp {

// Any kind other than kLogarithmic gets the linear operations. Slope stays 0 until setRanges runs,
// so unmap would divide by zero before then.
RangeMap::RangeMap(int kind) {
  if (kind == kLogarithmic) {
    map_ = &RangeMap::logarithmicMap;
    unmap_ = &RangeMap::logarithmicUnmap;
    setRanges_ = &RangeMap::logarithmicSetRanges;
  } else {
    map_ = &RangeMap::linearMap;
    unmap_ = &RangeMap::linearUnmap;
    setRanges_ = &RangeMap::linearSetRanges;
  }
}

RangeMap::RangeMap(int kind, float inLow, float inHigh, float outLow, float outHigh)
    : RangeMap(kind) {
  setRanges(inLow, inHigh, outLow, outHigh);
}

RangeMap::~RangeMap() = default;

float RangeMap::map(float x) { return (this->*map_)(x); }
float RangeMap::unmap(float y) { return (this->*unmap_)(y); }
void RangeMap::setRanges(float inLow, float inHigh, float outLow, float outHigh) {
  (this->*setRanges_)(inLow, inHigh, outLow, outHigh);
}

float RangeMap::linearMap(float x) { return (x - inLow_) * slope_ + outLow_; }

// Logarithms and powers go through double and are rounded once, so every build's
// math library gives the same float.
float RangeMap::logarithmicMap(float x) {
  return static_cast<float>(std::pow(10.0, static_cast<double>((x - inLow_) * slope_ + outLow_)));
}

// Needs a nonzero slope, so the output limits must differ. Nothing is clamped: values outside the
// range extrapolate.
float RangeMap::linearUnmap(float y) { return (y - outLow_) / slope_ + inLow_; }

float RangeMap::logarithmicUnmap(float y) {
  return (static_cast<float>(std::log10(static_cast<double>(y))) - outLow_) / slope_ + inLow_;
}

void RangeMap::linearSetRanges(float inLow, float inHigh, float outLow, float outHigh) {
  inLow_ = inLow;
  inHigh_ = inHigh;
  outLow_ = outLow;
  outHigh_ = outHigh;
  slope_ = (outHigh - outLow) / (inHigh - inLow);
}

void RangeMap::logarithmicSetRanges(float inLow, float inHigh, float outLow, float outHigh) {
  inLow_ = inLow;
  inHigh_ = inHigh;
  outLow_ = static_cast<float>(std::log10(static_cast<double>(outLow)));
  outHigh_ = static_cast<float>(std::log10(static_cast<double>(outHigh)));
  slope_ = (outHigh_ - outLow_) / (inHigh - inLow);
}

}  // namespace dsp
