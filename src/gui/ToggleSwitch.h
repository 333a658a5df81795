#pragma once

#include <cstdint>

#include "gui/ControlBase.h"

// A two-state button. Its image holds both states stacked vertically, off in
// the upper half and on in the lower half, so the image is twice as high as the
// control. A click flips the value between 0 and 1 and tells the listener.
class ToggleSwitch : public ControlBase {
 public:
  ToggleSwitch(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex, ImageResource* image);
  ~ToggleSwitch() override;

  void paint(Canvas* canvas) override;
  void handleMouseDown(Canvas* canvas, Point* where) override;
};
