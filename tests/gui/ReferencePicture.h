#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/Geometry.h"
#include "platform/Graphics.h"

// Committed reference pictures as binary PPM files, and comparing drawings
// with them. Setting the environment variable named by a test to 1 writes its
// reference anew from what was drawn.
namespace reference_picture {

inline bool rewriteRequested(const char* variable) {
  const char* value = std::getenv(variable);
  return value && std::string(value) == "1";
}

inline void write(const std::string& path, int width, int height, const std::vector<platform::ColorRef>& pixels) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  for (platform::ColorRef c : pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                                  static_cast<unsigned char>(c >> 16)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

// The picture, or nothing (and a failure) when the file is missing or not of
// this size.
inline std::vector<platform::ColorRef> read(const std::string& path, int width, int height) {
  std::vector<platform::ColorRef> pixels;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr) << "cannot read " << path;
  if (!f) return pixels;
  int w = 0, h = 0, max = 0;
  bool ok = std::fscanf(f, "P6 %d %d %d", &w, &h, &max) == 3 && std::fgetc(f) != EOF && w == width &&
            h == height && max == 255;
  for (int i = 0; ok && i < width * height; ++i) {
    unsigned char rgb[3];
    ok = std::fread(rgb, 1, 3, f) == 3;
    pixels.push_back(platform::colorRef(rgb[0], rgb[1], rgb[2]));
  }
  std::fclose(f);
  EXPECT_TRUE(ok) << path << " is not a " << width << " x " << height << " picture";
  if (!ok) pixels.clear();
  return pixels;
}

// How many pixels of drawn differ from expected outside the areas skipped; the
// first few are reported as failures, named by what.
inline int differences(const std::vector<platform::ColorRef>& drawn, const std::vector<platform::ColorRef>& expected,
                       int width, const std::vector<Rect>& skipped, const char* what) {
  if (drawn.size() != expected.size()) {
    ADD_FAILURE() << what << ": " << drawn.size() << " pixels, expected " << expected.size();
    return -1;
  }
  int different = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const Point at{static_cast<std::int32_t>(i % width), static_cast<std::int32_t>(i / width)};
    bool inSkipped = false;
    for (const Rect& r : skipped) inSkipped = inSkipped || r.contains(at);
    if (inSkipped || drawn[i] == expected[i]) continue;
    if (++different <= 10)
      ADD_FAILURE() << what << ": pixel (" << at.x << ", " << at.y << ") is " << std::hex << drawn[i]
                    << ", expected " << expected[i];
  }
  return different;
}

}  // namespace reference_picture
