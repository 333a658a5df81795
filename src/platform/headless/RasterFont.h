#pragma once

#include <cstdint>

// The headless backend's one typeface: 5 × 8 cells (the last row below the
// baseline) for the printable ASCII characters, scaled by whole pixels.
namespace platform {
namespace headless {

constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 8;
constexpr int kGlyphBaselineRow = 7;

// Rows of the glyph from the top, bit 4 the leftmost column. Characters without
// a glyph of their own are shown as '?'.
const std::uint8_t* glyphRows(unsigned char character);

}  // namespace headless
}  // namespace platform
