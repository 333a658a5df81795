#pragma once

#include <cstdint>

#include "gui/ControlBase.h"

// An invisible hot area that shows its image over the editor when clicked: the
// panel becomes the frame's overlay view and grows to openBounds, where it draws
// the image. While it is open the frame sends it every press inside openBounds,
// and the next one closes it, gives the panel its old bounds back and repaints
// the whole frame. The listener hears of every opening and closing.
class OverlayPanel : public ControlBase {
 public:
  // openBounds is in window coordinates; imageOrigin is the point of the image
  // drawn at its top-left corner. Takes a reference on image.
  OverlayPanel(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex, ImageResource* image,
               const Rect& openBounds, const Point& imageOrigin);
  ~OverlayPanel() override;

  void paint(Canvas* canvas) override;
  void handleMouseDown(Canvas* canvas, Point* where) override;

  bool isOpen() const { return value_ != 0.0f; }
  const Rect& openBounds() const { return openBounds_; }
  const Rect& closedBounds() const { return closedBounds_; }
  const Point& imageOrigin() const { return imageOrigin_; }

 protected:
  Rect openBounds_;
  Rect closedBounds_{0, 0, 0, 0};
  Point imageOrigin_;
};

// An overlay panel that also writes three lines over its image, left-aligned
// in font 3 at 10 pixels. The lines are shown only when all three are set.
class CaptionedOverlayPanel : public OverlayPanel {
 public:
  CaptionedOverlayPanel(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex,
                        ImageResource* image, const Rect& openBounds, const Point& imageOrigin);
  ~CaptionedOverlayPanel() override;

  void paint(Canvas* canvas) override;

  // The texts stay the caller's and must live as long as the panel shows them.
  void setCaptions(const char* text1, const char* text2, const char* text3, Rect rect1, Rect rect2,
                   Rect rect3);
  void setCaptionColor(const Color& color);

  static constexpr int kCaptionFont = 3;
  static constexpr int kCaptionHeight = 10;

 protected:
  const char* captions_[3] = {nullptr, nullptr, nullptr};
  Rect captionRects_[3] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  Color captionColor_{0, 0, 0, 0};
};
