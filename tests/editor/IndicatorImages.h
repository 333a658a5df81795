#pragma once

#include "../gui/TestImages.h"

// Bitmaps for the mode faders, the lamp row and the gain-reduction bar, of the
// sizes of the editor's own images. Every pixel of an image has its own colour,
// so a block copied from the wrong place shows, and the lit images differ from
// the dark ones in blue alone. IndicatorImages.rc holds the same pixels for the
// Windows builds.
namespace indicator_images {

using platform::ColorRef;
using platform::colorRef;

constexpr ColorRef kKey = 0xFFFFFF;

// 10 × 7, with the key colour in the top-left and bottom-right corners.
constexpr int kHandle = 9501;
// 76 × 7, the horizontal mode fader's track.
constexpr int kTrack = 9502;
// 16 × 52, a backdrop the vertical mode fader repaints a part of.
constexpr int kPanel = 9503;
// The three lamps, 72 × 12.
constexpr int kLampsLit = 9504;
constexpr int kLampsDark = 9505;
// The twelve segments of the bar, 96 × 8.
constexpr int kBarLit = 9506;
constexpr int kBarDark = 9507;

using Size = TestImageSize;

inline Size sizeOf(int id) {
  switch (id) {
    case kHandle: return {10, 7};
    case kTrack: return {76, 7};
    case kPanel: return {16, 52};
    case kLampsLit:
    case kLampsDark: return {72, 12};
    case kBarLit:
    case kBarDark: return {96, 8};
    default: return {0, 0};
  }
}

inline ColorRef pixelOf(int id, int x, int y) {
  switch (id) {
    case kHandle:
      return (x == 0 && y == 0) || (x == 9 && y == 6) ? kKey : colorRef(250, 20 * x, 30 * y);
    case kTrack: return colorRef(3 * x, 30 * y, 100);
    case kPanel: return colorRef(12 * x, 4 * y, 60);
    case kLampsLit:
    case kBarLit: return colorRef(2 * x, 10 + 20 * y, 40);
    case kLampsDark:
    case kBarDark: return colorRef(2 * x, 10 + 20 * y, 160);
    default: return 0;
  }
}

constexpr int kAll[] = {kHandle, kTrack, kPanel, kLampsLit, kLampsDark, kBarLit, kBarDark};

// Makes the bitmaps loadable by ImageResource.
inline void install() { installTestImages(kAll, sizeof kAll / sizeof kAll[0], sizeOf, pixelOf); }

}  // namespace indicator_images
