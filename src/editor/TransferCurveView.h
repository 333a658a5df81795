#pragma once

#include <cstdint>
#include <vector>

#include "dsp/RangeMap.h"
#include "gui/ViewBase.h"

class ImageResource;

// The compressor's static curve, output level over input level in dB, as a
// line of three points over a grid image: slope 1 up to the threshold, the
// compressed segment beyond it, all of it raised by the make-up gain. Where the
// curve would leave the grid through its top row it ends there. A display
// only: no value, no mouse.
class TransferCurveView : public ViewBase {
 public:
  // Takes a reference on image. The reserved arguments are kept and not read.
  TransferCurveView(const Rect& bounds, std::int32_t pointSlots, ImageResource* image,
                    std::int32_t reserved1, std::int32_t reserved2);
  ~TransferCurveView() override;

  void paint(Canvas* canvas) override;
  // Paints only when the curve changed since the last paint.
  void refresh(Canvas* canvas) override;

  // The input and output level ranges shown, lowest input on the left column
  // and lowest output on the last row inside the bounds, and the line colour.
  void configure(float xMin, float xMax, float yMin, float yMax, const Color& color);
  // intercept is the compressed segment's output at the highest input level
  // (0 dB on the editor's axes); every level is raised by makeUp.
  void setCurve(float threshold, float intercept, float makeUp);

  // The polyline in window pixels.
  const Point& point(std::int32_t index) const { return points_[std::size_t(index)]; }
  std::int32_t pointCount() const { return bendCount_ + 2; }
  std::int32_t pointSlots() const { return pointSlots_; }
  Color curveColor() const { return curveColor_; }
  bool repaintPending() const { return repaintPending_ != 0; }
  ImageResource* image() const { return image_; }

 private:
  std::int32_t pointSlots_;
  std::int32_t repaintPending_ = 0;
  std::vector<Point> points_;
  Color curveColor_;
  float xMin_ = 0.0f;
  float xMax_ = 0.0f;
  float yMin_ = 0.0f;
  float yMax_ = 0.0f;
  std::int32_t bendCount_ = 0;
  ImageResource* image_;
  std::int32_t reserved1_;
  std::int32_t reserved2_;
  // Level in dB to pixel column and row.
  dsp::RangeMap xMap_{dsp::RangeMap::kLinear};
  dsp::RangeMap yMap_{dsp::RangeMap::kLinear};
};
