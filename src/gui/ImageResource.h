#pragma once

#include <cstdint>

#include "gui/Geometry.h"
#include "platform/Graphics.h"

class Canvas;

// A bitmap of the module's resources, shared by reference counting: created with
// one reference, freed at the last release. An image that cannot be loaded has
// no bitmap and size 0 × 0 and draws nothing.
class ImageResource {
 public:
  explicit ImageResource(std::int32_t resourceId);
  ImageResource(const ImageResource&) = delete;
  ImageResource& operator=(const ImageResource&) = delete;

  void addRef();
  void releaseRef();
  std::int32_t refCount() const { return refCount_; }

  std::int32_t resourceId() const { return resourceId_; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  platform::DrawObject bitmap() const { return bitmap_; }
  // Made on the first keyed draw and kept: 1 where the image has the key colour.
  platform::DrawObject mask() const { return mask_; }

  // Copies a rect-sized block from source of the image to rect of the canvas.
  bool blit(Canvas* canvas, const Rect& rect, const Point& source);
  // The same, leaving out the pixels of kTransparentKey.
  bool blitKeyed(Canvas* canvas, const Rect& rect, const Point& source);

 private:
  ~ImageResource();
  void makeMask(platform::DrawContext target);

  std::int32_t resourceId_;
  std::int32_t refCount_ = 1;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  platform::DrawObject bitmap_ = nullptr;
  platform::DrawObject mask_ = nullptr;
};
