#pragma once

#include "TestImages.h"

// The bitmaps of the control tests. Every pixel has its own colour, so that a
// block copied from the wrong place shows; ControlImages.rc holds the same
// pixels for the Windows builds.
namespace control_images {

using platform::ColorRef;
using platform::colorRef;

constexpr ColorRef kKey = 0xFFFFFF;

// 16 × 16: red grows to the right, green downwards.
constexpr int kGradient = 9101;
// 4 × 4, with the key colour in the top-left and bottom-right corners.
constexpr int kHandle = 9102;
// A horizontal meter of 100 × 1, lit and dark; red grows to the right.
constexpr int kLitRow = 9103;
constexpr int kDarkRow = 9104;
// A vertical meter of 1 × 100, lit and dark; blue grows downwards.
constexpr int kLitColumn = 9105;
constexpr int kDarkColumn = 9106;

using Size = TestImageSize;

inline Size sizeOf(int id) {
  switch (id) {
    case kGradient:
      return {16, 16};
    case kHandle:
      return {4, 4};
    case kLitRow:
    case kDarkRow:
      return {100, 1};
    case kLitColumn:
    case kDarkColumn:
      return {1, 100};
    default:
      return {0, 0};
  }
}

inline ColorRef pixelOf(int id, int x, int y) {
  switch (id) {
    case kGradient:
      return colorRef(15 * x, 15 * y, 60);
    case kHandle:
      return (x == 0 && y == 0) || (x == 3 && y == 3) ? kKey : colorRef(200, 40 * x, 40 * y);
    case kLitRow:
      return colorRef(2 * x, 200, 0);
    case kDarkRow:
      return colorRef(2 * x, 0, 200);
    case kLitColumn:
      return colorRef(0, 200, 2 * y);
    case kDarkColumn:
      return colorRef(200, 0, 2 * y);
    default:
      return 0;
  }
}

constexpr int kAll[] = {kGradient, kHandle, kLitRow, kDarkRow, kLitColumn, kDarkColumn};

// Makes the bitmaps loadable by ImageResource.
inline void install() { installTestImages(kAll, sizeof kAll / sizeof kAll[0], sizeOf, pixelOf); }

}  // namespace control_images
