#include "editor/FrequencyRangeControl.h"

#include "gui/Canvas.h"
#include "gui/ControlListener.h"
#include "gui/FrameLink.h"
#include "gui/ImageResource.h"

namespace {

// The band leaves this many rows of the strip free above and below it.
constexpr std::int32_t kBandInsetTop = 6;
constexpr std::int32_t kBandInsetBottom = 5;

// A handle is six columns of its own shades, lit on the left and dark on the
// right, with its corners shaped by a few pixels in the top and bottom rows.
constexpr std::int32_t kHandleColumns = 6;
constexpr Color kHandleColumnColors[kHandleColumns] = {
    {204, 255, 255, 0}, {102, 153, 153, 0}, {102, 153, 153, 0},
    {68, 68, 68, 0},    {34, 34, 34, 0},    {51, 51, 102, 0},
};
constexpr Color kHandleLightCorner{153, 204, 204, 0};
constexpr Color kHandleDarkCorner{51, 51, 102, 0};

void strokeLine(Canvas* canvas, const Color& color, const Point& from, const Point& to) {
  canvas->setPenColor(color);
  canvas->penMoveTo(from);
  canvas->penLineTo(to);
}

}  // namespace

FrequencyRangeControl::FrequencyRangeControl(const Rect& bounds, ControlListener* listener,
                                             std::int32_t tag, std::int32_t handleCount,
                                             ImageResource* image, std::int32_t reserved1,
                                             std::int32_t reserved2)
    : ControlBase(bounds, listener, tag, nullptr),
      handleCount_(handleCount),
      hitTop_(bounds.top),
      hitBottom_(bounds.bottom),
      dragLeft_(bounds.left),
      dragTop_(bounds.top),
      dragRight_(bounds.right - 1),
      dragBottom_(bounds.bottom),
      image_(image),
      reserved1_(reserved1),
      reserved2_(reserved2) {
  if (image_) image_->addRef();
}

FrequencyRangeControl::~FrequencyRangeControl() {
  if (image_) image_->releaseRef();
}

void FrequencyRangeControl::configure(std::int32_t halfWidth) {
  halfWidth_ = halfWidth;
  edgeMap_.setRanges(static_cast<float>(bounds_.left), static_cast<float>(bounds_.right), 0.0f, 1.0f);
}

void FrequencyRangeControl::setPair(const float pair[2]) {
  lowEdge_ = edgeMap_.unmap(pair[0]);
  highEdge_ = edgeMap_.unmap(pair[1]);
  repaintPending_ = 1;
}

void FrequencyRangeControl::getPair(float out[2]) {
  out[0] = edgeMap_.map(lowEdge_);
  out[1] = edgeMap_.map(highEdge_);
}

void FrequencyRangeControl::paint(Canvas* canvas) {
  if (!canvas) return;
  if (image_) image_->blit(canvas, bounds_, {0, 0});
  const std::int32_t low = static_cast<std::int32_t>(lowEdge_);
  const std::int32_t high = static_cast<std::int32_t>(highEdge_);
  canvas->setBrushColor(bandColor_);
  canvas->fillRectInterior({low, bounds_.top + kBandInsetTop, high, bounds_.bottom - kBandInsetBottom});
  // The low handle starts at its edge, the high one ends just before it.
  paintHandle(canvas, low);
  paintHandle(canvas, static_cast<std::int32_t>(highEdge_ - kHandleColumns));
}

void FrequencyRangeControl::paintHandle(Canvas* canvas, std::int32_t x) {
  if (!canvas) return;
  const std::int32_t top = bounds_.top;
  const std::int32_t last = bounds_.bottom - 1;
  for (std::int32_t i = 0; i < kHandleColumns; ++i)
    strokeLine(canvas, kHandleColumnColors[i], {x + i, top}, {x + i, last});
  strokeLine(canvas, kHandleLightCorner, {x + 1, top}, {x + 3, top});
  strokeLine(canvas, kHandleDarkCorner, {x + 3, top}, {x + 5, top});
  strokeLine(canvas, kHandleLightCorner, {x, last}, {x + 1, last});
  strokeLine(canvas, kHandleLightCorner, {x + 5, last}, {x + 6, last});
}

void FrequencyRangeControl::refresh(Canvas* canvas) {
  if (!repaintPending_) return;
  repaintPending_ = 0;
  paint(canvas);
}

bool FrequencyRangeControl::inHitZone(const Point& p) const {
  return p.x >= hitLeft_ && p.x <= hitRight_ && p.y >= hitTop_ && p.y <= hitBottom_;
}

bool FrequencyRangeControl::inDragArea(const Point& p) const {
  return p.x >= dragLeft_ && p.x <= dragRight_ && p.y >= dragTop_ && p.y <= dragBottom_;
}

void FrequencyRangeControl::handleMouseDown(Canvas* canvas, Point* where) {
  if (!canvas || !where) return;
  const Point press = *where;
  // The low edge's zone reaches further to the right, over its whole handle,
  // and is tested first: where the two zones meet, the low edge wins.
  hitLeft_ = static_cast<std::int32_t>(lowEdge_ - halfWidth_);
  hitRight_ = hitLeft_ + 2 * halfWidth_ + 4;
  bool draggingLow = inHitZone(press);
  if (!draggingLow) {
    hitLeft_ = static_cast<std::int32_t>(highEdge_ - 4 - halfWidth_);
    hitRight_ = hitLeft_ + 2 * halfWidth_ + 1;
    if (!inHitZone(press)) return;
  }

  // A press the message reported counts even when the button is already up
  // again: that quick click takes one pass.
  if (!(canvas->pressState() & kMouseLeft)) return;
  frameNotifyBeginEdit(ownerFrame_, paramIndex_);
  Point last = press;
  do {
    Point p;
    canvas->pointerPosition(p);
    if (p != last && inDragArea(p)) {
      last = p;
      // The edge sits one column right of the pointer, so a pointer on the
      // last column inside the strip puts it on the strip's right edge.
      const float edge = static_cast<float>(p.x + 1);
      if (draggingLow)
        lowEdge_ = edge;
      else
        highEdge_ = edge;
      // The dragged edge gives way; the other one never moves.
      if (highEdge_ - lowEdge_ < minimumGap_) {
        if (draggingLow)
          lowEdge_ = highEdge_ - minimumGap_;
        else
          highEdge_ = lowEdge_ + minimumGap_;
      }
      repaintPending_ = 1;
      if (listener_) listener_->controlChanged(canvas, this);
    }
    pumpWhileTracking();
  } while (canvas->pointerState() & kMouseLeft);
  frameNotifyEndEdit(ownerFrame_, paramIndex_);
}
