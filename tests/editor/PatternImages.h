#pragma once

#include "platform/Graphics.h"
#include "platform/Module.h"
#ifdef _WIN32
// The linker's name for the start of this program's image, which is its module
// handle; the bitmaps are its resources (PatternImages.rc).
extern "C" char __ImageBase;
#else
#include <vector>

#include "platform/headless/HeadlessGraphics.h"
#endif

// Backdrop bitmaps of the editor's control tests, of the sizes the editor's own
// images have. Each repeats a block of 4 × 4 different colours, so a copy from
// the wrong place shows at the image's edges and a shift inside it shows
// everywhere; all of them have blue 220, which no handle, band or curve has.
// PatternImages.rc holds the same pixels for the Windows builds.
namespace pattern_images {

using platform::ColorRef;

constexpr int kStrip = 9401;  // 104 × 16, as the frequency range window
constexpr int kGrid = 9402;   // 90 × 76, as the curve grid

struct Size {
  int width;
  int height;
};

inline Size sizeOf(int id) {
  switch (id) {
    case kStrip: return {104, 16};
    case kGrid: return {90, 76};
    default: return {0, 0};
  }
}

inline ColorRef pixelOf(int x, int y) {
  return platform::colorRef(30 + 40 * (x % 4), 30 + 40 * (y % 4), 220);
}

// Makes the bitmaps loadable by ImageResource.
inline void install() {
#ifdef _WIN32
  platform::setModuleHandle(&__ImageBase);
#else
  for (int id : {kStrip, kGrid}) {
    const Size size = sizeOf(id);
    std::vector<ColorRef> pixels;
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) pixels.push_back(pixelOf(x, y));
    platform::headless::registerBitmapResource(id, size.width, size.height, pixels.data());
  }
#endif
}

}  // namespace pattern_images
