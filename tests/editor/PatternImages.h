#pragma once

#include "../gui/TestImages.h"

// Backdrop bitmaps of the editor's control tests, of the sizes the editor's own
// images have. Each repeats a block of 4 × 4 different colours, so a copy from
// the wrong place shows at the image's edges and a shift inside it shows
// everywhere; all of them have blue 220, which no handle, band or curve has.
// PatternImages.rc holds the same pixels for the Windows builds.
namespace pattern_images {

using platform::ColorRef;

constexpr int kStrip = 9401;  // 104 × 16, as the frequency range window
constexpr int kGrid = 9402;   // 90 × 76, as the curve grid

using Size = TestImageSize;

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
  static const int ids[] = {kStrip, kGrid};
  installTestImages(ids, 2, sizeOf, [](int, int x, int y) { return pixelOf(x, y); });
}

}  // namespace pattern_images
