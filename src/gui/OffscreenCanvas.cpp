/*
 * Creates a memory context and a bitmap matching the frame's window, clears the bitmap to one
 * colour and later copies blocks of it to another canvas.
 */
#include "gui/OffscreenCanvas.h"

#include "gui/FrameLink.h"

using namespace platform;

OffscreenCanvas::OffscreenCanvas(RootFrame* frame, int width, int height, const Color& clearColor)
    : Canvas(frame, nullptr, nullptr), height_(height), width_(width) {
  void* frameWin = frameWindow(frame);
  DrawContext windowContext = windowDrawContext(frameWin);
  deviceContext_ = createMemoryDrawContext(windowContext);
  // The bitmap is made from the window's context because a new memory context holds a monochrome
  // bitmap and would yield another one.
  DrawObject bitmap = createCompatibleBitmap(windowContext, width, height);
  window_ = bitmap;
  selectObject(deviceContext_, bitmap);
  releaseWindowDrawContext(frameWin, windowContext);
  setPenColor(clearColor);
  setBrushColor(clearColor);
  Rect all{0, 0, width, height};
  fillRectInterior(all);
  strokeRect(all);
}

OffscreenCanvas::~OffscreenCanvas() {
  // The context goes first, since the bitmap is still selected into it and could not be deleted
  // before.
  if (deviceContext_) deleteDrawContext(deviceContext_);
  if (ownsBitmap_ && window_) deleteObject(bitmap());
  deviceContext_ = nullptr;
  window_ = nullptr;
}

void OffscreenCanvas::blitTo(Canvas* target, const Rect& rect, const Point& source) {
  if (!target) return;
  blockTransfer(target->deviceContext(), rect.left, rect.top, rect.width(), rect.height(), deviceContext_,
                source.x, source.y, RasterOp::kCopy);
}
