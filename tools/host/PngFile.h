#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pictures as PNG files: 8-bit RGB, not interlaced. Pixels are 32-bit words
// 0x00BBGGRR, row by row from the top.

// On failure answers false with a message in error, and no file is left.
bool writePngFile(const std::string& path, int width, int height, const std::uint32_t* pixels,
                  std::string& error);
// Reads a file of the kind writePngFile writes.
bool readPngFile(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& pixels,
                 std::string& error);
