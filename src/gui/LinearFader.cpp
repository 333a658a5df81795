/*
 * Draws a handle at the place its value gives along a track, and turns a drag of that handle back
 * into a value. The constructor settles axis, direction and travel limits; paint derives the
 * handle's place from them and leaves it in handlePos_, which the press handler uses for its hit
 * test and as the start of the drag. The drag writes straight into value_ through a reference,
 * after dragPosition has snapped, limited and, if needed, reversed the position.
 */
#include "gui/LinearFader.h"

#include "gui/Canvas.h"
#include "gui/DragTracking.h"
#include "gui/ImageResource.h"
#include "gui/OffscreenCanvas.h"

namespace {

// Keeps the distance between the press and the handle's leading edge, so the
// handle does not jump under the pointer.
class FaderDrag : public DragMapping {
 public:
  FaderDrag(LinearFader& fader, std::int32_t grab, std::int32_t start, float& position)
      : fader_(fader), grab_(grab), start_(start), position_(position) {}

  void beginDrag(const Point&, int) override {}

  void dragTo(const Point& pointer, int) override {
    const std::int32_t c = fader_.horizontal() ? pointer.x : pointer.y;
    // A handle at 50 pressed at 57 and pulled to 87 has its leading edge at 87 + 50 - 57 = 80;
    // with travel from 20 to 120 that gives t = 0.6.
    position_ = fader_.dragPosition(float(c + start_ - grab_ - fader_.minPos()) /
                                    float(fader_.maxPos() - fader_.minPos()));
  }

 private:
  LinearFader& fader_;
  std::int32_t grab_;
  std::int32_t start_;
  float& position_;
};

}  // namespace

LinearFader::LinearFader(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex,
                         ImageResource* handleImage, ImageResource* trackImage, const Point& trackOffset,
                         std::int32_t style, std::int32_t steps, std::int32_t minOffset,
                         std::int32_t maxOffset)
    : ControlBase(bounds, listener, paramIndex, nullptr),
      handleImage_(handleImage),
      trackImage_(trackImage),
      trackOffset_(trackOffset),
      steps_(steps),
      style_(style) {
  if (handleImage_) {
    handleImage_->addRef();
    handleWidth_ = handleImage_->width();
    handleHeight_ = handleImage_->height();
  }
  if (trackImage_) trackImage_->addRef();

  const std::int32_t w = bounds.width();
  const std::int32_t h = bounds.height();
  horizontal_ = w > h;
  // The two plain axis bits below change horizontal_ alone and leave this choice as the bounds
  // made it; the four direction bits set both fields.
  inverted_ = !horizontal_;
  if (style & kFaderHorizontal) horizontal_ = true;
  if (style & kFaderVertical) horizontal_ = false;
  if (style & kFaderLeftToRight) horizontal_ = true, inverted_ = false;
  if (style & kFaderRightToLeft) horizontal_ = true, inverted_ = true;
  if (style & kFaderTopToBottom) horizontal_ = false, inverted_ = false;
  if (style & kFaderBottomToTop) horizontal_ = false, inverted_ = true;

  // For a horizontal fader with left 10, width 110, a handle 10 wide and both offsets 0, the
  // travel runs from 10 to 110.
  const std::int32_t edge = horizontal_ ? bounds.left : bounds.top;
  minPos_ = edge + minOffset;
  if (maxOffset != 0)
    maxPos_ = edge + maxOffset;
  else
    maxPos_ = horizontal_ ? edge + w - handleWidth_ : edge + h - handleHeight_;
}

LinearFader::~LinearFader() {
  if (handleImage_) handleImage_->releaseRef();
  if (trackImage_) trackImage_->releaseRef();
}

void LinearFader::paint(Canvas* canvas) {
  const std::int32_t w = bounds_.width();
  const std::int32_t h = bounds_.height();
  OffscreenCanvas offscreen(ownerFrame_, w, h, kColorBlack);
  // An inverted fader counts from the far end, so 0.25 is drawn at 0.75 of the travel;
  // dragPosition makes the same reversal on the way back.
  const float q = inverted_ ? 1.0f - value_ : value_;
  if (trackImage_) trackImage_->blit(&offscreen, {0, 0, w, h}, trackOffset_);

  std::int32_t pos = std::int32_t(float(maxPos_ - minPos_) * q);
  pos += horizontal_ ? handleOrigin_.x + bounds_.left : handleOrigin_.y + bounds_.top;
  if (pos < minPos_) pos = minPos_;
  Rect handle;
  if (horizontal_) {
    handle.left = pos;
    // The far edge stops at maxPos_ plus the handle's width, so a position beyond maxPos_ makes
    // the drawn rect narrower.
    handle.right = pos + handleWidth_ < maxPos_ + handleWidth_ ? pos + handleWidth_ : maxPos_ + handleWidth_;
    handle.top = bounds_.top + handleOrigin_.y;
    handle.bottom = handle.top + handleHeight_;
  } else {
    handle.top = pos;
    handle.bottom =
        pos + handleHeight_ < maxPos_ + handleHeight_ ? pos + handleHeight_ : maxPos_ + handleHeight_;
    handle.left = bounds_.left + handleOrigin_.x;
    handle.right = handle.left + handleWidth_;
  }
  handlePos_ = pos;

  if (handleImage_) {
    // The handle was placed in window coordinates, but the offscreen canvas has its origin at the
    // control's own corner.
    const Rect local{handle.left - bounds_.left, handle.top - bounds_.top, handle.right - bounds_.left,
                     handle.bottom - bounds_.top};
    if (keyedHandle_)
      handleImage_->blitKeyed(&offscreen, local, {0, 0});
    else
      handleImage_->blit(&offscreen, local, {0, 0});
  }
  offscreen.blitTo(canvas, bounds_, {0, 0});
  lastPaintedValue_ = value_;
}

void LinearFader::handleMouseDown(Canvas* canvas, Point* where) {
  if (!where) return;
  const Point& p = *where;
  bool onHandle;
  if (horizontal_)
    onHandle = p.x >= handlePos_ && p.x <= handlePos_ + handleWidth_ && p.y >= bounds_.top &&
               p.y <= bounds_.top + handleHeight_;
  else
    onHandle = p.x >= bounds_.left && p.x <= bounds_.left + handleWidth_ && p.y >= handlePos_ &&
               p.y <= handlePos_ + handleHeight_;
  if (!onHandle) return;
  FaderDrag drag(*this, horizontal_ ? p.x : p.y, handlePos_, value_);
  trackPlainDrag(*this, canvas, p, drag);
}

// With a minimum of -12 and a maximum of 12, 6 is stored as 18 / 24 = 0.75, and value gives back
// -12 + 24 * 0.75 = 6.
void LinearFader::setValue(float value) { value_ = (value - minimum_) / (maximum_ - minimum_); }
float LinearFader::value() { return minimum_ + (maximum_ - minimum_) * value_; }

void LinearFader::setKeyedHandle(bool keyed) { keyedHandle_ = keyed; }
// Snapping keeps 0 and 1 where they are and never reverses the order, so a t
// outside 0..1 ends at the same end whether snapped or not; leaving it out there
// keeps the integer conversion defined for a pointer far off the track.
float LinearFader::dragPosition(float t) const {
  // The steps include both ends, hence the - 1: with 5 steps, t = 0.6 becomes int(2.4 + 0.5) = 2
  // and then 2 / 4 = 0.5.
  if (steps_ > 0 && t >= 0.0f && t <= 1.0f) t = float(std::int32_t(t * float(steps_ - 1) + 0.5f)) / float(steps_ - 1);
  // The negated test also catches NaN, which a step count of 1 produces above as 0 / 0, and turns
  // it into 0.
  if (!(t >= 0.0f))
    t = 0.0f;
  else if (t > 1.0f)
    t = 1.0f;
  return inverted_ ? 1.0f - t : t;
}

void LinearFader::setHandleOrigin(const Point& origin) { handleOrigin_ = origin; }
void LinearFader::setSteps(std::int32_t steps) { steps_ = steps; }
