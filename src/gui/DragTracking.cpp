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
  int state = canvas->pointerState();
  if (!(state & kMouseLeft)) return;
  if (resettable && state == kMouseResetGesture) {
    control.setValue(control.resetValue());
    if (control.needsRepaint()) tellListener(control, canvas);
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
  if (!canvas || !control.acceptsMouse() || canvas->pointerState() != kMouseLeft) return;
  Point position = press;
  do {
    mapping.dragTo(position, kMouseLeft);
    tellListener(control, canvas);
    canvas->pointerPosition(position);
    control.pumpWhileTracking();
  } while (canvas->pointerState() == kMouseLeft);
}
