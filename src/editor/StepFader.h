#pragma once

#include <cstdint>

#include "gui/LinearFader.h"

// A fader for a few fixed positions: a press anywhere on it puts the handle's
// leading edge under the pointer at once (snapped to the nearest step) and keeps
// following the pointer while the left button alone stays down. The handle is
// not grabbed, so there is no offset between pointer and handle.
class StepFader : public LinearFader {
 public:
  // The handle travels the whole length of the bounds.
  StepFader(const Rect& bounds, ControlListener* listener, std::int32_t tag, ImageResource* handleImage,
            ImageResource* trackImage, const Point& trackOffset, std::int32_t style, std::int32_t steps);
  ~StepFader() override;

  // Reports every pass to the listener, moved or not; no edit notifications.
  void handleMouseDown(Canvas* canvas, Point* where) override;
};
