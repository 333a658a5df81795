/*
 * Draws a knob and turns drags and wheel steps into values. Value and angle are tied by one linear
 * mapping, whose derived fields updateAngleMapping() computes from the range and the sweep;
 * handlePoint() goes from the value to a pixel and valueAtPoint() from a pixel back to a value. A
 * press picks one of two drag mappings, which is handed to trackDrag() and writes the knob's
 * value. The wheel changes the value directly and puts the listener's call between a begin and an
 * end of edit.
 */
#include "gui/RotaryControl.h"

#include <cmath>

#include "gui/Canvas.h"
#include "gui/ControlListener.h"
#include "gui/DragTracking.h"
#include "gui/FrameLink.h"
#include "gui/ImageResource.h"
#include "gui/KnobMode.h"

std::atomic<std::int32_t> gModuleKnobMode{0};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPi = float(2.0 * kPi);
constexpr float kDefaultSweepStart = float(5.0 * kPi / 4.0);
constexpr float kDefaultSweepExtent = float(-3.0 * kPi / 2.0);
constexpr std::int32_t kInsetWithoutImage = 3;
// The knob mode in which every drag is linear unless alt is held.
constexpr std::int32_t kLinearKnobMode = 2;
// Pixels of linear movement for the whole range, before the fine factor.
constexpr float kLinearPixels = 200.0f;
constexpr float kFineWheelFactor = 0.1f;

// The handle's centre stays this far inside the rim, so a wider image travels on a smaller circle.
// The cast drops the fraction: a width of 20 gives 12, a width of 21 gives 13.
std::int32_t insetFor(const ImageResource& image) { return std::int32_t(0.5 * image.width() + 2.5); }

Point relativeTo(const Point& p, const Rect& bounds) { return {p.x - bounds.left, p.y - bounds.top}; }

// Vertical and horizontal movement from the press change the value
// proportionally; pressing or releasing shift mid-drag changes the rate from the
// current position on, without a jump.
class LinearKnobDrag : public DragMapping {
 public:
  explicit LinearKnobDrag(RotaryControl& knob) : knob_(knob) {}

  void beginDrag(const Point& press, int state) override {
    range_ = knob_.maximum() - knob_.minimum();
    rate_ = rateFor(state);
    origin_ = press;
    base_ = knob_.value();
    entryState_ = state;
  }

  void dragTo(const Point& position, int state) override {
    // Screen y grows downwards, so its difference is reversed to make up positive: 30 pixels right
    // and 10 down give d = 20.
    const std::int32_t d = (position.x - origin_.x) + (origin_.y - position.y);
    if (state != entryState_) {
      const float newRate = rateFor(state);
      // Moves the base so that base_ + d * rate_ is the same before and after the switch. With a
      // range of 1, a fine factor of 1.5 and d = 100, pressing shift takes the rate from 1/200 to
      // 1/300; a base of 0 becomes 0.167, and 0.167 + 100/300 is still 0.5.
      base_ += float(d) * (rate_ - newRate);
      rate_ = newRate;
      entryState_ = state;
    }
    // Only the knob's value is clamped, not base_ or d: a drag 50 pixels past the end has to come
    // back those 50 pixels before the value moves again.
    knob_.setValue(base_ + float(d) * rate_);
    knob_.clampValue();
  }

 private:
  float rateFor(int state) {
    float pixels = kLinearPixels;
    if (state & kMouseShift) pixels *= knob_.fineFactor();
    return range_ / pixels;
  }

  RotaryControl& knob_;
  float range_ = 0.0f;
  float rate_ = 0.0f;
  float base_ = 0.0f;
  Point origin_{0, 0};
  int entryState_ = 0;
};

// The value follows the angle under the pointer. A step of more than half the
// range can only be a crossing of the dead zone: the value then stays at the end
// it came from until the pointer returns near the last accepted angle.
class CircularKnobDrag : public DragMapping {
 public:
  explicit CircularKnobDrag(RotaryControl& knob) : knob_(knob) {}

  void beginDrag(const Point& press, int) override {
    maxJump_ = 0.5f * (knob_.maximum() - knob_.minimum());
    previous_ = knob_.valueAtPoint(relativeTo(press, knob_.bounds()));
  }

  void dragTo(const Point& position, int) override {
    const float v = knob_.valueAtPoint(relativeTo(position, knob_.bounds()));
    // previous_ is left alone in the two end cases, which is what holds the value there. With a
    // range of 0 to 1 and previous_ at 0.95, an angle worth 0.1 gives the maximum, and so does
    // 0.3; 0.5 is within half the range again and is accepted.
    if (previous_ - v > maxJump_) {
      knob_.setValue(knob_.maximum());
    } else if (v - previous_ > maxJump_) {
      knob_.setValue(knob_.minimum());
    } else {
      knob_.setValue(v);
      previous_ = v;
    }
  }

 private:
  RotaryControl& knob_;
  float maxJump_ = 0.0f;
  float previous_ = 0.0f;
};

}  // namespace

RotaryControl::RotaryControl(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex,
                             ImageResource* backdrop, ImageResource* handleImage, const Point& sourceOffset)
    : ControlBase(bounds, listener, paramIndex, backdrop),
      sourceOffset_(sourceOffset),
      handleImage_(handleImage),
      handleInset_(handleImage ? insetFor(*handleImage) : kInsetWithoutImage),
      sweepStart_(kDefaultSweepStart),
      sweepExtent_(kDefaultSweepExtent),
      radius_(0.5f * float(bounds.width())) {
  if (handleImage_) handleImage_->addRef();
  // The setters fill the mapping fields. Both divide by sweepExtent_, so the initialisers above
  // must have given it a value before the first call.
  setSweepStart(kDefaultSweepStart);
  setSweepExtent(kDefaultSweepExtent);
}

RotaryControl::~RotaryControl() {
  if (handleImage_) handleImage_->releaseRef();
}

void RotaryControl::paint(Canvas* canvas) {
  if (backdrop_) {
    if (isTransparent())
      backdrop_->blitKeyed(canvas, bounds_, sourceOffset_);
    else
      backdrop_->blit(canvas, bounds_, sourceOffset_);
  }
  paintPointer(canvas);
  markForRepaint(false);
}

void RotaryControl::handleMouseDown(Canvas* canvas, Point* where) {
  if (!canvas || !where || !acceptsMouse()) return;
  const int state = canvas->pressState();
  const bool alt = (state & kMouseAlt) != 0;
  // Alt inverts the mode: in mode 2 a plain drag is linear and an alt drag circular, in other
  // modes the reverse. The mode is read once per press, so a change takes effect with the next
  // drag.
  if ((gModuleKnobMode.load(std::memory_order_relaxed) == kLinearKnobMode) != alt) {
    LinearKnobDrag drag(*this);
    trackDrag(*this, canvas, *where, drag, true);
  } else {
    CircularKnobDrag drag(*this);
    trackDrag(*this, canvas, *where, drag, true);
  }
}

bool RotaryControl::handleWheel(Canvas* canvas, Point*, float distance) {
  if (!acceptsMouse()) return false;
  // Without a canvas shift cannot be read, and the step is a full one.
  const bool fine = canvas && (canvas->pointerState() & kMouseShift);
  value_ += fine ? distance * kFineWheelFactor * wheelStep_ : distance * wheelStep_;
  clampValue();
  // A step that leaves nothing to repaint still counts as handled, but neither the listener nor
  // the host hears of it.
  if (!needsRepaint()) return true;
  // Each step is an edit of its own, so that hosts record it.
  frameNotifyBeginEdit(ownerFrame_, paramIndex_);
  if (listener_) listener_->controlChanged(canvas, this);
  frameNotifyEndEdit(ownerFrame_, paramIndex_);
  return true;
}

void RotaryControl::paintPointer(Canvas* canvas) {
  if (!canvas) return;
  Point p;
  handlePoint(p);
  const std::int32_t left = bounds_.left;
  const std::int32_t top = bounds_.top;
  if (handleImage_) {
    const std::int32_t w = handleImage_->width();
    const std::int32_t h = handleImage_->height();
    const std::int32_t x = left + p.x - w / 2;
    const std::int32_t y = top + p.y - h / 2;
    handleImage_->blitKeyed(canvas, {x, y, x + w, y + h}, {0, 0});
    return;
  }
  const std::int32_t cx = left + bounds_.width() / 2;
  const std::int32_t cy = top + bounds_.height() / 2;
  // The shadow runs one pixel to the left of the line, the line one pixel up.
  canvas->setPenColor(handleShadowColor_);
  canvas->penMoveTo({left + p.x - 1, top + p.y});
  canvas->penLineTo({cx - 1, cy});
  canvas->setPenColor(handleColor_);
  canvas->penMoveTo({left + p.x, top + p.y - 1});
  canvas->penLineTo({cx, cy - 1});
}

void RotaryControl::updateAngleMapping() {
  // The extent must not be zero, as the range is divided by it. For the default sweep and a range
  // of 0 to 1, the dead zone's half is pi/4, a radian is worth about -0.212 and angle 0 stands for
  // about 0.833.
  deadZoneHalf_ = (kTwoPi - std::fabs(sweepExtent_)) * 0.5f;
  valuePerRadian_ = (maximum_ - minimum_) / sweepExtent_;
  valueAtZeroAngle_ = minimum_ - valuePerRadian_ * sweepStart_;
}

void RotaryControl::setSweepStart(float angle) {
  sweepStart_ = angle;
  updateAngleMapping();
  markForRepaint(true);
}

float RotaryControl::sweepStart() { return sweepStart_; }

void RotaryControl::setSweepExtent(float angle) {
  sweepExtent_ = angle;
  updateAngleMapping();
  markForRepaint(true);
}

float RotaryControl::sweepExtent() { return sweepExtent_; }

Point& RotaryControl::handlePoint(Point& out) {
  // The mapping solved for the angle: with the default sweep and a range of 0 to 1, value 0.5
  // gives (0.5 - 0.833) / -0.212, about pi/2, so the handle stands at the top.
  const float angle = (value_ - valueAtZeroAngle_) / valuePerRadian_;
  const float reach = radius_ - float(handleInset_);
  // Adding 0.5 makes the cast round to the nearest pixel for positive coordinates.
  out.x = std::int32_t(0.5f + radius_ + std::cos(angle) * reach);
  out.y = std::int32_t(0.5f + radius_ - std::sin(angle) * reach);
  return out;
}

float RotaryControl::valueAtPoint(const Point& where) {
  const float r = radius_;
  const float f = deadZoneHalf_;
  const float s = sweepStart_;
  const float e = sweepExtent_;
  float alpha = std::atan2(r - float(where.y), float(where.x) - r);
  if (alpha < 0.0f) alpha += kTwoPi;
  // Corrects by one turn at most, which is enough while the sweep's ends lie within a turn of the
  // 0 to 2 pi range of alpha.
  auto wrapped = [](float c) { return c < 0.0f ? c + kTwoPi : (c > kTwoPi ? c - kTwoPi : c); };
  if (e >= 0.0f) {
    float c = alpha - s;
    const float w = wrapped(c);
    if (w > e + f) return minimum_;
    if (w > e) return maximum_;
    // The tests above used the wrapped copy, so c itself may still be a full turn off; the linear
    // formula needs the one inside the sweep.
    if (c > e + f)
      c -= kTwoPi;
    else if (c < -f)
      c += kTwoPi;
    return minimum_ + valuePerRadian_ * c;
  }
  // Clockwise: the angle is counted from the end of the sweep.
  float c = alpha - s - e;
  const float w = wrapped(c);
  // Default sweep, range 0 to 1: straight up is alpha = pi/2, so c = 3 pi/4 and the value is 1 -
  // 0.212 * 2.356 = 0.5. Beyond 3 pi/2 lies the dead zone, whose first half belongs to the minimum
  // and whose second half, from 7 pi/4 on, to the maximum.
  if (w > f - e) return maximum_;
  if (w > -e) return minimum_;
  if (c > f - e)
    c -= kTwoPi;
  else if (c < -f)
    c += kTwoPi;
  return maximum_ + valuePerRadian_ * c;
}

void RotaryControl::setHandleInset(std::int32_t inset) { handleInset_ = inset; }

void RotaryControl::setHandleShadowColor(const Color& color) {
  handleShadowColor_ = color;
  markForRepaint(true);
}

void RotaryControl::setHandleColor(const Color& color) {
  handleColor_ = color;
  markForRepaint(true);
}

void RotaryControl::setHandleImage(ImageResource* image) {
  if (handleImage_) handleImage_->releaseRef();
  handleImage_ = nullptr;
  if (!image) return;
  handleImage_ = image;
  handleImage_->addRef();
  handleInset_ = insetFor(*image);
}

void RotaryControl::setFineFactor(float factor) { fineFactor_ = factor; }
float RotaryControl::fineFactor() { return fineFactor_; }
