/*
 * Keeps a control's value, its range and the value last painted, and derives from them whether a
 * repaint is due. Setters only store; a caller that needs the value in range calls clampValue
 * afterwards. The backdrop is reference counted, with one reference held for as long as the
 * control keeps the image.
 */
#include "gui/ControlBase.h"

#include "gui/FrameLink.h"
#include "gui/ImageResource.h"
#include "gui/FrameOwner.h"

ControlBase::ControlBase(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex,
                         ImageResource* backdrop)
    : ViewBase(bounds), listener_(listener), paramIndex_(paramIndex), backdrop_(backdrop) {
  setTransparent(false);
  acceptMouse(true);
  if (backdrop_) backdrop_->addRef();
}

ControlBase::~ControlBase() {
  if (backdrop_) backdrop_->releaseRef();
}

// trackDrag asks this after each computed value to decide whether to tell the listener. Setting
// the last painted value alone does not clear the flag; markForRepaint(false) settles both.
bool ControlBase::needsRepaint() { return value_ != lastPaintedValue_ || needsRepaint_; }

void ControlBase::markForRepaint(bool flag) {
  needsRepaint_ = flag;
  // The last painted value is made to differ from the current one: 0.3 gets -1, and a value of -1
  // gets 0.
  if (flag)
    lastPaintedValue_ = value_ == -1.0f ? 0.0f : -1.0f;
  else
    lastPaintedValue_ = value_;
}

void ControlBase::pumpWhileTracking() {
  if (!ownerFrame_) return;
  if (FrameOwner* editor = frameEditor(ownerFrame_)) editor->pumpWhileTracking();
}

void ControlBase::setValue(float value) { value_ = value; }
float ControlBase::value() { return value_; }
void ControlBase::setMinimum(float minimum) { minimum_ = minimum; }
float ControlBase::minimum() { return minimum_; }
void ControlBase::setMaximum(float maximum) { maximum_ = maximum; }
float ControlBase::maximum() { return maximum_; }
void ControlBase::setLastPaintedValue(float value) { lastPaintedValue_ = value; }
float ControlBase::lastPaintedValue() { return lastPaintedValue_; }
void ControlBase::setResetValue(float value) { resetValue_ = value; }
float ControlBase::resetValue() { return resetValue_; }
void ControlBase::setParamIndex(std::int32_t index) { paramIndex_ = index; }

// The returned pointer carries no reference of its own for the caller.
ImageResource* ControlBase::setBackdrop(ImageResource* image) {
  if (backdrop_) backdrop_->releaseRef();
  backdrop_ = image;
  if (backdrop_) backdrop_->addRef();
  return backdrop_;
}

ImageResource* ControlBase::backdrop() { return backdrop_; }
void ControlBase::setWheelStep(float step) { wheelStep_ = step; }
float ControlBase::wheelStep() { return wheelStep_; }

// Not-a-number fails every comparison, so the negated test is what catches it; a plain value_ <
// minimum_ would let it through.
void ControlBase::clampValue() {
  if (value_ > maximum_)
    value_ = maximum_;
  else if (!(value_ >= minimum_))
    value_ = minimum_;
}
