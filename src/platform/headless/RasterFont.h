#pragma once

#include <cstdint>

// The headless backend's typeface: 5 × 8 cells (the last row below the
// baseline) for the printable ASCII characters, drawn with whole pixels at
// factor 1, and faces drawn at the size of the device's pixels for windows
// at a factor (tools/fonts/make-faces.py writes them).
namespace platform {
namespace headless {

constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 8;
constexpr int kGlyphBaselineRow = 7;

// Rows of the glyph from the top, bit 4 the leftmost column. Characters without
// a glyph of their own are shown as '?'.
const std::uint8_t* glyphRows(unsigned char character);

// A face in device pixels for one size of the raster font's logical pixel:
// every glyph is columns wide (the advance of the character, bold included)
// and rows high, with the baseline (the top of the raster font's last row)
// below the first baselineRow rows. Bit columns - 1 - x of a row is column x.
struct ScaledFace {
  int key;  // device pixels per logical pixel of the grid, in thousandths
  bool bold;
  int columns;
  int rows;
  int baselineRow;
  const std::uint32_t* glyphs;  // rows × the characters from ' ' to '~'

  const std::uint32_t* glyph(unsigned char character) const {
    if (character < 32 || character > 126) character = '?';
    return glyphs + (character - 32) * rows;
  }
};

// All the faces there are.
const ScaledFace* scaledFaces(int& count);
// The face of the largest size not above key (in thousandths), or null when
// the raster font itself is the nearest.
const ScaledFace* scaledFaceFor(int key, bool bold);

}  // namespace headless
}  // namespace platform
