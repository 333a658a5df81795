#pragma once

#include "gui/Geometry.h"

class Canvas;
class ControlBase;

// The value mapping of a control that the user drags with the mouse.
class DragMapping {
 public:
  // The press: prepares the mapping from the press point (window coordinates),
  // the control's current value and the mouse state at the press.
  virtual void beginDrag(const Point& press, int state) = 0;
  // One pass of the loop: sets the control's value for the pointer at position,
  // with the mouse state read at the start of the pass.
  virtual void dragTo(const Point& position, int state) = 0;

 protected:
  ~DragMapping() = default;
};

// A drag as knobs do it: nothing unless the control takes the mouse and the left
// button is down (or the press message said so); control-click alone restores
// the reset value, inside one edit, when resettable; otherwise begin-edit, then
// passes until the left button is up, at least one (the value is computed
// whenever the pointer moved and the listener told when it changed; every pass
// pumps the editor), then end-edit. The control is not painted here: the
// listener repaints it.
void trackDrag(ControlBase& control, Canvas* canvas, const Point& press, DragMapping& mapping,
               bool resettable);

// The reduced drag of sliders: only with the left button and no modifier; every
// pass computes the value, at least one, and the drag ends as soon as the mouse
// state is anything but the left button alone. The listener hears only of
// changes, inside one edit from the first change to the end of the drag. No
// reset gesture.
void trackPlainDrag(ControlBase& control, Canvas* canvas, const Point& press, DragMapping& mapping);
