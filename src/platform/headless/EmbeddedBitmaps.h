#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The bitmaps the Windows DLL carries as resources are built into the native
// library as the same BMP files; the headless backend reads them on demand.
namespace platform {
namespace headless {

// Decodes an uncompressed BMP file of 24 bits, or 8 bits with a palette, into
// pixels (ColorRef, rows from the top); false when it is not one.
bool decodeBitmapFile(const unsigned char* data, std::size_t size, int& width, int& height,
                      std::vector<std::uint32_t>& pixels);

// Scale factors in thousandths that the library carries bitmap sets of beside
// the one at 1, smallest first; a set's ids are those at 1 plus an offset.
constexpr int kScaledSetKeys[] = {1500, 2000};
constexpr int scaledResourceId(int resourceId, int key) {
  return key == 1500 ? resourceId + 10000 : key == 2000 ? resourceId + 20000 : resourceId;
}
// The factor in thousandths, as a plane of a bitmap is known by.
inline int scaleKeyOf(double scale) { return scale > 0.0 ? int(scale * 1000.0 + 0.5) : 1000; }

// Decodes the built-in bitmap with this resource id into pixels (ColorRef,
// rows from the top); false when there is none.
bool embeddedBitmap(int resourceId, int& width, int& height, std::vector<std::uint32_t>& pixels);

}  // namespace headless
}  // namespace platform
