#include "editor/TransferCurveView.h"

#include <cmath>

#include "gui/Canvas.h"
#include "gui/ImageResource.h"

namespace {

// Three points, whatever the slots asked for: setCurve always writes them.
constexpr std::int32_t kCurvePoints = 3;

// Truncation towards zero. Values no window reaches (and not-a-number, which
// only a broken level could give) become 0 rather than undefined behaviour.
std::int32_t truncated(float v) {
  constexpr float kFarOutside = 16777216.0f;
  return std::fabs(v) < kFarOutside ? static_cast<std::int32_t>(v) : 0;
}

// Columns from a to where the line through a and b meets row; 0 for a
// vertical line, which meets it straight above a.
std::int32_t columnsToRow(const Point& a, const Point& b, std::int32_t row) {
  const float slope = static_cast<float>(b.y - a.y) / static_cast<float>(b.x - a.x);
  return truncated(static_cast<float>(row - a.y) / slope);
}

}  // namespace

TransferCurveView::TransferCurveView(const Rect& bounds, std::int32_t pointSlots, ImageResource* image,
                                     std::int32_t reserved1, std::int32_t reserved2)
    : ViewBase(bounds),
      pointSlots_(pointSlots),
      points_(std::size_t(pointSlots + 2 > kCurvePoints ? pointSlots + 2 : kCurvePoints), Point{0, 0}),
      curveColor_(kColorWhite),
      image_(image),
      reserved1_(reserved1),
      reserved2_(reserved2) {
  if (image_) image_->addRef();
}

TransferCurveView::~TransferCurveView() {
  if (image_) image_->releaseRef();
}

void TransferCurveView::configure(float xMin, float xMax, float yMin, float yMax, const Color& color) {
  xMin_ = xMin;
  xMax_ = xMax;
  yMin_ = yMin;
  yMax_ = yMax;
  curveColor_ = color;
  bendCount_ = 1;
  xMap_.setRanges(xMin, xMax, static_cast<float>(bounds_.left), static_cast<float>(bounds_.right - 1));
  yMap_.setRanges(yMin, yMax, static_cast<float>(bounds_.bottom - 1), static_cast<float>(bounds_.top));
}

void TransferCurveView::setCurve(float threshold, float intercept, float makeUp) {
  Point& p0 = points_[0];
  Point& p1 = points_[1];
  Point& p2 = points_[2];
  p0 = {truncated(xMap_.map(xMin_)), truncated(yMap_.map(yMin_ + makeUp))};
  p1 = {truncated(xMap_.map(threshold)), truncated(yMap_.map(threshold + makeUp))};
  p2 = {truncated(xMap_.map(xMax_)), truncated(yMap_.map(intercept + makeUp))};

  // Output levels above yMax lie above the top row. The line is cut where it
  // leaves the grid and ends there; with the knee above the grid the second
  // segment shrinks to nothing. Make-up gain is never negative, so the bottom
  // row is never crossed.
  const std::int32_t top = bounds_.top;
  if (p1.y < top) {
    p1 = {p0.x + columnsToRow(p0, p1, top), top};
    p2 = p1;
  } else if (p2.y < top) {
    p2 = {p1.x + columnsToRow(p1, p2, top), top};
  }
  repaintPending_ = 1;
}

void TransferCurveView::paint(Canvas* canvas) {
  if (!canvas) return;
  if (image_) image_->blit(canvas, bounds_, {0, 0});
  canvas->setPenColor(curveColor_);
  canvas->penMoveTo(points_[0]);
  canvas->strokePolyline(points_.data(), pointCount());
}

void TransferCurveView::refresh(Canvas* canvas) {
  if (!repaintPending_) return;
  repaintPending_ = 0;
  paint(canvas);
}
