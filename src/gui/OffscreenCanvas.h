#pragma once

#include "gui/Canvas.h"

// A canvas over a memory bitmap of its own, for composing a picture before it
// goes to the window in one copy. The bitmap is kept in the window field.
class OffscreenCanvas : public Canvas {
 public:
  OffscreenCanvas(RootFrame* frame, int width, int height, const Color& clearColor);
  ~OffscreenCanvas() override;

  // Copies a rect-sized block from source of the bitmap to rect of target.
  void blitTo(Canvas* target, const Rect& rect, const Point& source);

  platform::DrawObject bitmap() const { return static_cast<platform::DrawObject>(window_); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  bool ownsBitmap_ = true;
  int height_;
  int width_;
};
