/*
 * Packs pixels into a PNG file and unpacks such a file again, with zlib doing the compression and
 * the checksums. The writer lays out unfiltered rows, compresses them as one stream and wraps
 * header and data in chunks. The reader walks the chunks, gathers the compressed data and accepts
 * only the layout the writer makes: 8-bit RGB, not interlaced, no row filters.
 */
#include "PngFile.h"

#include <zlib.h>

#include <cstring>

#include "Files.h"

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char kTrueColour = 2;

// Most significant byte first, as PNG wants it: 640 becomes 00 00 02 80.
void putWord(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

std::uint32_t word(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The length counts the data alone, while the checksum covers the type and the data. That is why
// start is taken after the length word and the checksum runs over size + 4 bytes.
void putChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, std::size_t size) {
  putWord(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  putWord(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(size + 4))));
}

}  // namespace

bool writePngFile(const std::string& path, int width, int height, const std::uint32_t* pixels,
                  std::string& error) {
  if (width <= 0 || height <= 0 || !pixels) {
    error = "no picture to write to '" + path + "'";
    return false;
  }
  // Each row starts with its filter type, 0: the bytes as they are.
  const std::size_t rowBytes = 1 + std::size_t(width) * 3;
  std::vector<unsigned char> rows(rowBytes * height);
  for (int y = 0; y < height; ++y) {
    unsigned char* row = &rows[rowBytes * y];
    *row++ = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = pixels[std::size_t(y) * width + x];
      *row++ = static_cast<unsigned char>(c);
      *row++ = static_cast<unsigned char>(c >> 8);
      *row++ = static_cast<unsigned char>(c >> 16);
    }
  }
  // Goes in as the room available, the worst case for this input, and comes back from compress2 as
  // the bytes really used; only that many go into the IDAT chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION) != Z_OK) {
    error = "cannot compress the picture for '" + path + "'";
    return false;
  }

  std::vector<unsigned char> file(kSignature, kSignature + sizeof kSignature);
  std::vector<unsigned char> header;
  putWord(header, static_cast<std::uint32_t>(width));
  putWord(header, static_cast<std::uint32_t>(height));
  // Bit depth 8 and the colour type, then compression, filter and interlace methods, all 0.
  header.insert(header.end(), {8, kTrueColour, 0, 0, 0});
  putChunk(file, "IHDR", header.data(), header.size());
  putChunk(file, "IDAT", packed.data(), packedSize);
  putChunk(file, "IEND", nullptr, 0);

  // The picture takes its final name only once it is complete, so a failed write does not touch a
  // file already at path.
  const std::string partial = partialPath(path);
  if (!writeWholeFile(partial, file.data(), file.size(), error)) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return replaceFile(partial, path, error);
}

bool readPngFile(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& pixels,
                 std::string& error) {
  std::vector<char> bytes;
  if (!readWholeFile(path, bytes, error)) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  if (size < sizeof kSignature || std::memcmp(p, kSignature, sizeof kSignature) != 0) {
    error = "'" + path + "' is not a PNG file";
    return false;
  }
  std::vector<unsigned char> packed;
  bool haveHeader = false;
  // A chunk has 12 bytes besides its data: length, type and checksum. The loop condition keeps
  // size - at - 12 from wrapping below zero, and comparing length with that remainder avoids a sum
  // that could overflow.
  for (std::size_t at = sizeof kSignature; at + 12 <= size;) {
    const std::uint32_t length = word(p + at);
    if (length > size - at - 12) break;
    const unsigned char* type = p + at + 4;
    const unsigned char* data = type + 4;
    if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
      width = static_cast<int>(word(data));
      height = static_cast<int>(word(data + 4));
      // The limit of 16384 each way keeps the row buffer to about 805 MB before anything is
      // allocated from the header's figures.
      haveHeader = data[8] == 8 && data[9] == kTrueColour && data[12] == 0 && width > 0 && height > 0 &&
                   width <= 1 << 14 && height <= 1 << 14;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // The compressed stream may be split over several IDAT chunks; joined in file order they are
      // one stream again.
      packed.insert(packed.end(), data, data + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    at += 12 + length;
  }
  if (!haveHeader) {
    error = "'" + path + "' is not an 8-bit RGB PNG file";
    return false;
  }
  const std::size_t rowBytes = 1 + std::size_t(width) * 3;
  std::vector<unsigned char> rows(rowBytes * height);
  uLongf rowsSize = static_cast<uLongf>(rows.size());
  // The stream must fill the rows exactly: one that unpacks to fewer bytes counts as damaged too.
  if (uncompress(rows.data(), &rowsSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rowsSize != rows.size()) {
    error = "the picture data of '" + path + "' is damaged";
    return false;
  }
  pixels.assign(std::size_t(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = &rows[rowBytes * y];
    if (row[0] != 0) {
      error = "'" + path + "' uses row filters, which this reader does not undo";
      return false;
    }
    for (int x = 0; x < width; ++x) {
      const unsigned char* rgb = row + 1 + 3 * x;
      // Red lands in the lowest byte: the bytes 10 20 30 (hex) give 0x00302010.
      pixels[std::size_t(y) * width + x] = rgb[0] | std::uint32_t(rgb[1]) << 8 | std::uint32_t(rgb[2]) << 16;
    }
  }
  return true;
}
