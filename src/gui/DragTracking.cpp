#include "gui/DragTracking.h"

#include "gui/Canvas.h"
#include "gui/ControlBase.h"
#include "gui/ControlListener.h"
#include "gui/FrameLink.h"

namespace {

void tellListener(ControlBase& control, Canvas* canvas) {
  if (control.listener()) control.listener()->controlChanged(canvas, &control);
}

}  // namespace

void trackDrag(ControlBase& control, Canvas* canvas, const Point& press, DragMapping& mapping,
               bool resettable) {
  if (!canvas || !control.acceptsMouse()) return;
  int state = canvas->pressState();
  if (!(state & kMouseLeft)) return;
  if (resettable && state == kMouseResetGesture) {
    // One edit, so that the host records the reset like any other change.
    frameNotifyBeginEdit(control.ownerFrame(), control.paramIndex());
    control.setValue(control.resetValue());
    if (control.needsRepaint()) tellListener(control, canvas);
    frameNotifyEndEdit(control.ownerFrame(), control.paramIndex());
    return;
  }
  mapping.beginDrag(press, state);
  // The first pass always computes: no pointer position equals this one.
  Point last{-1, -1};
  Point position = press;
  frameNotifyBeginEdit(control.ownerFrame(), control.paramIndex());
  do {
    state = canvas->pointerState();
    if (position != last) {
      last = position;
      mapping.dragTo(position, state);
      if (control.needsRepaint()) tellListener(control, canvas);
    }
    canvas->pointerPosition(position);
    control.pumpWhileTracking();
  } while (state & kMouseLeft);
  frameNotifyEndEdit(control.ownerFrame(), control.paramIndex());
}

void trackPlainDrag(ControlBase& control, Canvas* canvas, const Point& press, DragMapping& mapping) {
  if (!canvas || !control.acceptsMouse() || canvas->pressState() != kMouseLeft) return;
  Point position = press;
  // The edit begins with the first change, so a press that changes nothing
  // tells the host nothing.
  bool editing = false;
  do {
    const float before = control.value();
    mapping.dragTo(position, kMouseLeft);
    if (control.value() != before) {
      if (!editing) frameNotifyBeginEdit(control.ownerFrame(), control.paramIndex());
      editing = true;
      tellListener(control, canvas);
    }
    canvas->pointerPosition(position);
    control.pumpWhileTracking();
  } while (canvas->pointerState() == kMouseLeft);
  if (editing) frameNotifyEndEdit(control.ownerFrame(), control.paramIndex());
}
