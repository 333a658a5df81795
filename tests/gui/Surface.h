#pragma once

#include <string>
#include <vector>

#include "gui/Geometry.h"
#include "platform/Graphics.h"

// A memory device context over a colour bitmap in the screen's format, to draw on
// and read back, the same way under either backend.
class Surface {
 public:
  Surface(int width, int height, platform::ColorRef fill = 0) : width_(width), height_(height) {
    platform::DrawContext screen = platform::windowDrawContext(nullptr);
    context_ = platform::createMemoryDrawContext(screen);
    bitmap_ = platform::createCompatibleBitmap(screen, width, height);
    previous_ = platform::selectObject(context_, bitmap_);
    platform::releaseWindowDrawContext(nullptr, screen);
    fillAll(fill);
  }
  ~Surface() {
    platform::selectObject(context_, previous_);
    platform::deleteDrawContext(context_);
    platform::deleteObject(bitmap_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  platform::DrawContext context() const { return context_; }
  int width() const { return width_; }
  int height() const { return height_; }

  platform::ColorRef at(int x, int y) const { return platform::pixel(context_, x, y); }
  void set(int x, int y, platform::ColorRef c) { platform::setPixel(context_, x, y, c); }
  void fillAll(platform::ColorRef c) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) set(x, y, c);
  }
  // A different colour at every pixel, so that a shifted copy shows.
  void fillGradient() {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) set(x, y, platform::colorRef(10 + 7 * x, 20 + 9 * y, 99));
  }
  std::vector<platform::ColorRef> pixels() const {
    std::vector<platform::ColorRef> all;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) all.push_back(at(x, y));
    return all;
  }
  // One character per pixel: '#' where the pixel has colour ink, '.' elsewhere.
  std::string rows(platform::ColorRef ink, int left, int top, int right, int bottom) const {
    std::string text;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) text += at(x, y) == ink ? '#' : '.';
      text += '\n';
    }
    return text;
  }

 private:
  int width_;
  int height_;
  platform::DrawContext context_;
  platform::DrawObject bitmap_;
  platform::DrawObject previous_;
};
