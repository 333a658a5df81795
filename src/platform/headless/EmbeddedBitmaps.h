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

// Decodes the built-in bitmap with this resource id into pixels (ColorRef,
// rows from the top); false when there is none.
bool embeddedBitmap(int resourceId, int& width, int& height, std::vector<std::uint32_t>& pixels);

}  // namespace headless
}  // namespace platform
