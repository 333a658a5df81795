/*
 * Loads a bitmap from the module's resources and draws it either whole or with one colour left
 * out. A plain draw is a single copy through a temporary memory context; a keyed draw combines
 * image and background off screen, using a one-bit mask built the first time and reused. Both
 * select the shared bitmap, which GDI allows in only one context at a time, so each deselects it
 * before returning.
 */
#include "gui/ImageResource.h"

#include "gui/Canvas.h"
#include "platform/Module.h"

using namespace platform;

ImageResource::ImageResource(std::int32_t resourceId) : resourceId_(resourceId) {
  bitmap_ = loadBitmapResource(moduleHandle(), resourceId);
  if (bitmap_) {
    int width = 0;
    int height = 0;
    bitmapSize(bitmap_, width, height);
    width_ = width;
    height_ = height;
  }
}

ImageResource::~ImageResource() {
  if (bitmap_) deleteObject(bitmap_);
  if (mask_) deleteObject(mask_);
}

void ImageResource::addRef() { ++refCount_; }

void ImageResource::releaseRef() {
  // The last release deletes the object from inside its own method, so the caller must not touch
  // it afterwards.
  if (refCount_ <= 0) return;
  if (--refCount_ == 0) delete this;
}

bool ImageResource::blit(Canvas* canvas, const Rect& rect, const Point& source) {
  if (!bitmap_ || !canvas) return false;
  DrawContext target = canvas->deviceContext();
  DrawContext image = createMemoryDrawContext(target);
  DrawObject previous = selectObject(image, bitmap_);
  blockTransfer(target, rect.left, rect.top, rect.width(), rect.height(), image, source.x, source.y,
                RasterOp::kCopy);
  selectObject(image, previous);
  deleteDrawContext(image);
  return true;
}

// Needs bitmap_ set and mask_ empty, as blitKeyed checks: the new mask replaces the field without
// freeing an earlier one.
void ImageResource::makeMask(DrawContext target) {
  DrawContext a = createMemoryDrawContext(target);
  DrawObject previousA = selectObject(a, bitmap_);
  int width = 0;
  int height = 0;
  bitmapSize(bitmap_, width, height);
  PixelPoint size{width, height};
  deviceToLogical(a, size);

  DrawContext b = createMemoryDrawContext(target);
  mask_ = createMonochromeBitmap(size.x, size.y);
  DrawObject previousB = selectObject(b, mask_);

  setMapMode(a, mapMode(target));
  // Copying colour to monochrome turns the pixels of the background colour into
  // 1 and all others into 0.
  ColorRef background = setBackgroundColor(a, packedColor(kTransparentKey));
  blockTransfer(b, 0, 0, size.x, size.y, a, 0, 0, RasterOp::kCopy);
  setBackgroundColor(a, background);

  selectObject(a, previousA);
  selectObject(b, previousB);
  deleteDrawContext(a);
  deleteDrawContext(b);
}

bool ImageResource::blitKeyed(Canvas* canvas, const Rect& rect, const Point& source) {
  if (!bitmap_ || !canvas) return false;
  DrawContext target = canvas->deviceContext();
  // This has to come before image takes the bitmap, because makeMask selects the same bitmap into
  // a context of its own.
  if (!mask_) makeMask(target);
  const int w = width_;
  const int h = height_;

  DrawContext image = createMemoryDrawContext(target);
  DrawContext notMask = createMemoryDrawContext(target);
  DrawContext mask = createMemoryDrawContext(target);
  DrawContext work = createMemoryDrawContext(target);
  DrawContext save = createMemoryDrawContext(target);
  DrawObject notMaskBitmap = createMonochromeBitmap(w, h);
  DrawObject workBitmap = createCompatibleBitmap(target, w, h);
  DrawObject saveBitmap = createCompatibleBitmap(target, w, h);
  DrawObject previousImage = selectObject(image, bitmap_);
  DrawObject previousNotMask = selectObject(notMask, notMaskBitmap);
  DrawObject previousMask = selectObject(mask, mask_);
  DrawObject previousWork = selectObject(work, workBitmap);
  DrawObject previousSave = selectObject(save, saveBitmap);

  // The masking below blackens the key pixels in the shared bitmap itself, so its pixels are kept
  // here and copied back at the end for later draws.
  blockTransfer(save, 0, 0, w, h, image, 0, 0, RasterOp::kCopy);
  blockTransfer(notMask, 0, 0, w, h, mask, 0, 0, RasterOp::kInvertedCopy);
  // The background under the whole image, wherever the shown part of it lies.
  blockTransfer(work, 0, 0, w, h, target, rect.left - source.x, rect.top - source.y, RasterOp::kCopy);
  // Monochrome sources become black for 0 and white for 1 here (the memory
  // contexts keep their default text and background colours).
  blockTransfer(work, 0, 0, w, h, mask, 0, 0, RasterOp::kAnd);
  // Where the image has the key colour the mask is 1: work keeps the background, image turns black
  // and the OR gives the background. Elsewhere work is black, image keeps its colour and the OR
  // gives that colour.
  blockTransfer(image, 0, 0, w, h, notMask, 0, 0, RasterOp::kAnd);
  blockTransfer(work, 0, 0, w, h, image, 0, 0, RasterOp::kOr);
  // Work uses image coordinates: with rect.left 100 and source.x 20, its column 0 came from target
  // column 80, so column 20 lands back on 100.
  blockTransfer(target, rect.left, rect.top, rect.width(), rect.height(), work, source.x, source.y,
                RasterOp::kCopy);
  blockTransfer(image, 0, 0, w, h, save, 0, 0, RasterOp::kCopy);

  // GDI does not delete a bitmap that is still selected, so the temporary ones are deselected
  // first. mask_ is deselected too but kept for the next draw.
  selectObject(notMask, previousNotMask);
  selectObject(work, previousWork);
  selectObject(save, previousSave);
  deleteObject(notMaskBitmap);
  deleteObject(workBitmap);
  deleteObject(saveBitmap);
  selectObject(mask, previousMask);
  selectObject(image, previousImage);
  deleteDrawContext(image);
  deleteDrawContext(notMask);
  deleteDrawContext(mask);
  deleteDrawContext(work);
  deleteDrawContext(save);
  return true;
}
