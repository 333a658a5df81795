#pragma once

#include <functional>
#include <vector>

#include "gui/Canvas.h"
#include "gui/ControlBase.h"
#include "gui/ControlListener.h"
#ifndef _WIN32
#include "platform/headless/HeadlessGraphics.h"
#endif

// Takes the values the user sets and repaints the control as the editor does,
// so that a value that did not change is not reported twice.
class Recorder : public ControlListener {
 public:
  void controlChanged(Canvas* canvas, ControlBase* control) override {
    values.push_back(control->value());
    control->refresh(canvas);
  }
  std::vector<float> values;
};

// A control whose drag loop counts its passes and lets a test act at each one
// (move the pointer, press keys, let the button go).
template <typename Control>
class PumpCounting : public Control {
 public:
  using Control::Control;
  void pumpWhileTracking() override {
    ++pumps;
    if (onPump) onPump(pumps);
  }
  int pumps = 0;
  std::function<void(int)> onPump;
};

#ifndef _WIN32
// Presses exactly the buttons and keys of a mouse state.
inline void holdKeys(int state) {
  using platform::Key;
  platform::headless::setKeyDown(Key::kLeftButton, state & kMouseLeft);
  platform::headless::setKeyDown(Key::kMiddleButton, state & kMouseMiddle);
  platform::headless::setKeyDown(Key::kRightButton, state & kMouseRight);
  platform::headless::setKeyDown(Key::kShift, state & kMouseShift);
  platform::headless::setKeyDown(Key::kControl, state & kMouseControl);
  platform::headless::setKeyDown(Key::kAlt, state & kMouseAlt);
}

inline void movePointer(const Point& p) { platform::headless::setCursorScreenPosition({p.x, p.y}); }

// A drag with the left button from press: the pointer goes through moves one
// pass of the control's drag loop after another, and the button is let go once
// the pass of the last one is done.
template <typename Control>
void dragThrough(PumpCounting<Control>& control, Canvas& canvas, Point press, const std::vector<Point>& moves) {
  control.pumps = 0;
  holdKeys(kMouseLeft);
  movePointer(press);
  const int n = int(moves.size());
  control.onPump = [&moves, n](int pump) {
    if (pump <= n) movePointer(moves[pump - 1]);
    if (pump == n + 2) holdKeys(0);
  };
  control.handleMouseDown(&canvas, &press);
}
#endif
