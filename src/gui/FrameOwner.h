#pragma once

#include "gui/Geometry.h"

// The editor a frame belongs to, as the frame and its views see it: while a
// control follows the mouse it keeps itself and its host alive.
class FrameOwner {
 public:
  // Called over and over during a drag, once per pass of its loop.
  virtual void pumpWhileTracking() = 0;
  // A right click on the panel where no view is: the editor's sizes, offered.
  virtual void offerScaleMenu(const Point& where) = 0;

 protected:
  ~FrameOwner() = default;
};
