/*
 * Finds a built-in BMP file by resource id and unpacks it into one ColorRef per pixel, top row
 * first, whichever way the file stores its rows.
 */
#include "platform/headless/EmbeddedBitmaps.h"

#include <cstddef>

struct EmbeddedFile {
  int id;
  const unsigned char* data;
  std::size_t size;
};
// Generated at build time from the editor's BMP files.
extern const EmbeddedFile kEmbeddedBitmaps[];

namespace platform {
namespace headless {
namespace {

// Lowest byte first: 0x36, 0x04 reads as 0x0436. At most four bytes fit the result.
std::uint32_t little(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

bool decodeBitmapFile(const unsigned char* data, std::size_t size, int& width, int& height,
                      std::vector<std::uint32_t>& pixels) {
  // 54 bytes are the 14-byte file header and the 40-byte info header, which hold all the fields
  // read below.
  if (size < 54 || data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t offset = little(data + 10, 4);
  const std::uint32_t headerSize = little(data + 14, 4);
  const auto w = static_cast<std::int32_t>(little(data + 18, 4));
  const auto h = static_cast<std::int32_t>(little(data + 22, 4));
  const std::uint32_t bits = little(data + 28, 2);
  const std::uint32_t compression = little(data + 30, 4);
  if (w <= 0 || h == 0 || compression != 0 || (bits != 24 && bits != 8)) return false;
  const bool bottomUp = h > 0;
  const int rows = bottomUp ? h : -h;
  // Rows are padded to four bytes: 5 pixels of 24 bits need 15 bytes and take 16.
  const std::size_t stride = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
  if (offset + stride * rows > size) return false;
  const unsigned char* palette = data + 14 + headerSize;
  std::uint32_t colours = little(data + 46, 4);
  // A count of zero stands for the full palette.
  if (bits == 8 && colours == 0) colours = 256;
  width = w;
  height = rows;
  pixels.assign(static_cast<std::size_t>(w) * rows, 0);
  for (int y = 0; y < rows; ++y) {
    const unsigned char* row = data + offset + stride * (bottomUp ? rows - 1 - y : y);
    for (int x = 0; x < w; ++x) {
      const unsigned char* bgr = row + 3 * x;
      if (bits == 8) {
        const unsigned index = row[x];
        // The outputs have been written to by now, so a caller must ignore them when the result is
        // false.
        if (index >= colours) return false;
        bgr = palette + 4 * index;
      }
      // The file stores blue, green, red, while ColorRef has red lowest: 0x10, 0x20, 0x30 becomes
      // 0x102030.
      pixels[static_cast<std::size_t>(y) * w + x] =
          std::uint32_t(bgr[2]) | std::uint32_t(bgr[1]) << 8 | std::uint32_t(bgr[0]) << 16;
    }
  }
  return true;
}

bool embeddedBitmap(int resourceId, int& width, int& height, std::vector<std::uint32_t>& pixels) {
  // An entry with null data ends the table.
  for (const EmbeddedFile* f = kEmbeddedBitmaps; f->data; ++f)
    if (f->id == resourceId) return decodeBitmapFile(f->data, f->size, width, height, pixels);
  return false;
}

}  // namespace headless
}  // namespace platform
