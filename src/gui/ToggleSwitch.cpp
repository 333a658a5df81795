/*
 * Draws a button from one half of a stacked image; a left press flips the value and repaints
 * without waiting for a later refresh.
 */
#include "gui/ToggleSwitch.h"

#include "gui/Canvas.h"
#include "gui/ControlListener.h"
#include "gui/ImageResource.h"

ToggleSwitch::ToggleSwitch(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex,
                           ImageResource* image)
    : ControlBase(bounds, listener, paramIndex, image) {}

ToggleSwitch::~ToggleSwitch() = default;

void ToggleSwitch::paint(Canvas* canvas) {
  if (backdrop_) {
    // Any nonzero value selects the lower half: with an image 40 high, 0.7 reads from row 20.
    const Point source{0, value_ == 0.0f ? 0 : backdrop_->height() / 2};
    if (isTransparent())
      backdrop_->blitKeyed(canvas, bounds_, source);
    else
      backdrop_->blit(canvas, bounds_, source);
  }
  markForRepaint(false);
}

void ToggleSwitch::handleMouseDown(Canvas* canvas, Point*) {
  if (!canvas || !acceptsMouse() || !(canvas->pressState() & kMouseLeft)) return;
  // Any value whose integer part is 0 counts as off, so 0.7 switches on.
  value_ = std::int32_t(value_) == 0 ? 1.0f : 0.0f;
  paint(canvas);
  // Told last, so the listener finds the new value already stored and drawn.
  if (listener_) listener_->controlChanged(canvas, this);
}
