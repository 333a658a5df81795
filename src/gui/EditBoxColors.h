#pragma once

#include "gui/Geometry.h"
#include "platform/Graphics.h"

// Implemented by a view that opens a native edit box over itself. While it is
// the frame's editing view, the frame's window answers the box's request for
// colours from it: text in the label colour on the field colour, with a brush
// that the view keeps (the frame replaces it on every request).
class EditBoxColors {
 public:
  virtual Color editBoxTextColor() = 0;
  virtual Color editBoxFieldColor() = 0;
  virtual platform::DrawObject& editBoxBrush() = 0;

 protected:
  ~EditBoxColors() = default;
};
