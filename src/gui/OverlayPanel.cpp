/*
 * Toggles an image over the editor with successive left presses, using value_ as the open flag.
 * Opening registers the panel as the frame's overlay and enlarges bounds_, which the frame tests
 * when it routes later presses; closing restores the bounds, unregisters the panel and has the
 * frame paint over the image. The captioned variant adds its text after the base class has drawn
 * the image.
 */
#include "gui/OverlayPanel.h"

#include "gui/Canvas.h"
#include "gui/ControlListener.h"
#include "gui/ImageResource.h"
#include "gui/RootFrame.h"

OverlayPanel::OverlayPanel(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex,
                           ImageResource* image, const Rect& openBounds, const Point& imageOrigin)
    : ControlBase(bounds, listener, paramIndex, image), openBounds_(openBounds), imageOrigin_(imageOrigin) {}

OverlayPanel::~OverlayPanel() = default;

void OverlayPanel::paint(Canvas* canvas) {
  if (value_ != 0.0f && backdrop_) {
    if (isTransparent())
      backdrop_->blitKeyed(canvas, openBounds_, imageOrigin_);
    else
      backdrop_->blit(canvas, openBounds_, imageOrigin_);
  }
  markForRepaint(false);
}

void OverlayPanel::handleMouseDown(Canvas* canvas, Point*) {
  if (!canvas || !acceptsMouse() || !(canvas->pressState() & kMouseLeft)) return;
  value_ = value_ == 0.0f ? 1.0f : 0.0f;
  if (value_ != 0.0f) {
    // Without a frame, or refused by one that shows another overlay, the
    // panel keeps its bounds and only its value says open.
    if (ownerFrame_ && ownerFrame_->setOverlayView(this)) {
      // The old bounds must be saved before they are overwritten, as closing takes them from here.
      closedBounds_ = bounds_;
      bounds_ = openBounds_;
      paint(canvas);
      if (listener_) listener_->controlChanged(canvas, this);
    }
  } else {
    bounds_ = closedBounds_;
    if (ownerFrame_) {
      // The overlay is removed before the frame paints, because the frame draws its current
      // overlay last, over the other views.
      ownerFrame_->setOverlayView(nullptr);
      ownerFrame_->paint(canvas);
    }
    if (listener_) listener_->controlChanged(canvas, this);
  }
  // Painting on opening has just cleared the mark, so it is set again here for the next refresh.
  markForRepaint(true);
}

CaptionedOverlayPanel::CaptionedOverlayPanel(const Rect& bounds, ControlListener* listener,
                                             std::int32_t paramIndex, ImageResource* image,
                                             const Rect& openBounds, const Point& imageOrigin)
    : OverlayPanel(bounds, listener, paramIndex, image, openBounds, imageOrigin) {}

CaptionedOverlayPanel::~CaptionedOverlayPanel() = default;

void CaptionedOverlayPanel::paint(Canvas* canvas) {
  if (value_ == 0.0f) return;
  OverlayPanel::paint(canvas);
  // One missing text suppresses all three, while the image is already drawn by then.
  if (!captions_[0] || !captions_[1] || !captions_[2]) return;
  canvas->selectFont(kCaptionFont, kCaptionHeight, 0);
  canvas->setTextColor(captionColor_);
  for (int i = 0; i < 3; ++i) canvas->drawText(captions_[i], captionRects_[i], false, kAlignLeft);
}

// Only stores the pointers and rectangles; it requests no repaint, so a panel already open shows
// the new lines at its next paint.
void CaptionedOverlayPanel::setCaptions(const char* text1, const char* text2, const char* text3, Rect rect1,
                                        Rect rect2, Rect rect3) {
  captions_[0] = text1;
  captions_[1] = text2;
  captions_[2] = text3;
  captionRects_[0] = rect1;
  captionRects_[1] = rect2;
  captionRects_[2] = rect3;
}

void CaptionedOverlayPanel::setCaptionColor(const Color& color) { captionColor_ = color; }
