#pragma once

#include <cstdint>

#include "gui/ViewBase.h"

class ControlListener;
class ImageResource;

// A view that holds a value between a minimum and a maximum and reports every
// change the user makes to its listener. Virtual operations continue the view's
// slot order.
class ControlBase : public ViewBase {
 public:
  // Takes a reference on backdrop, if one is given.
  ControlBase(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex,
              ImageResource* backdrop);
  ~ControlBase() override;

  void paint(Canvas* canvas) override = 0;
  // True while the value differs from the one last painted.
  bool needsRepaint() override;
  void markForRepaint(bool flag) override;

  // Keeps the editor and the host alive; called once per pass of a drag loop.
  /* 23 */ virtual void pumpWhileTracking();
  // A plain store: no clamping, no repaint request.
  /* 24 */ virtual void setValue(float value);
  /* 25 */ virtual float value();
  /* 26 */ virtual void setMinimum(float minimum);
  /* 27 */ virtual float minimum();
  /* 28 */ virtual void setMaximum(float maximum);
  /* 29 */ virtual float maximum();
  /* 30 */ virtual void setLastPaintedValue(float value);
  /* 31 */ virtual float lastPaintedValue();
  /* 32 */ virtual void setResetValue(float value);
  /* 33 */ virtual float resetValue();
  /* 34 */ virtual void setParamIndex(std::int32_t index);
  /* 35 */ virtual ImageResource* setBackdrop(ImageResource* image);
  /* 36 */ virtual ImageResource* backdrop();
  /* 37 */ virtual void setWheelStep(float step);
  /* 38 */ virtual float wheelStep();
  // A value that is not a number ends at the minimum.
  /* 39 */ virtual void clampValue();

  ControlListener* listener() const { return listener_; }
  std::int32_t paramIndex() const { return paramIndex_; }

 protected:
  ControlListener* listener_;
  std::int32_t paramIndex_;
  float lastPaintedValue_ = 1.0f;
  float resetValue_ = 0.5f;
  float value_ = 0.0f;
  float minimum_ = 0.0f;
  float maximum_ = 1.0f;
  float wheelStep_ = 0.1f;
  ImageResource* backdrop_;
};
