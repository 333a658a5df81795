#pragma once

namespace dsp {

// Maps a value between two ranges, linearly or logarithmically. The logarithmic
// kind keeps log10 of its output limits in outLow and outHigh. The kind's
// operations are chosen once, at construction.
class RangeMap {
 public:
  enum Kind { kLinear = 0, kLogarithmic = 1 };

  explicit RangeMap(int kind);
  RangeMap(int kind, float inLow, float inHigh, float outLow, float outHigh);

  virtual ~RangeMap();
  virtual float map(float x);
  virtual float unmap(float y);
  virtual void setRanges(float inLow, float inHigh, float outLow, float outHigh);
  virtual float linearMap(float x);
  virtual float logarithmicMap(float x);
  virtual float linearUnmap(float y);
  virtual float logarithmicUnmap(float y);
  virtual void linearSetRanges(float inLow, float inHigh, float outLow, float outHigh);
  virtual void logarithmicSetRanges(float inLow, float inHigh, float outLow, float outHigh);

  float inLow() const { return inLow_; }
  float inHigh() const { return inHigh_; }
  float outLow() const { return outLow_; }
  float outHigh() const { return outHigh_; }
  float slope() const { return slope_; }

 private:
  float inLow_ = 0.0f;
  float inHigh_ = 0.0f;
  float outLow_ = 0.0f;
  float outHigh_ = 0.0f;
  float slope_ = 0.0f;
  float (RangeMap::*map_)(float);
  float (RangeMap::*unmap_)(float);
  void (RangeMap::*setRanges_)(float, float, float, float);
};

}  // namespace dsp
