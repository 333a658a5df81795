#pragma once

class Canvas;
class ControlBase;

// Told when the user changed a control's value; it reads the value and the
// parameter index from the control.
class ControlListener {
 public:
  virtual void controlChanged(Canvas* canvas, ControlBase* control) = 0;

 protected:
  ~ControlListener() = default;
};
