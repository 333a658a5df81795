// One scene of lines, fills, images and keyed images, drawn through the toolkit,
// must come out pixel for pixel as the committed reference image, whichever
// backend draws it. HD_WRITE_SCENE=1 writes the reference anew (native build).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ControlImages.h"
#include "Surface.h"
#include "gui/Canvas.h"
#include "gui/ImageResource.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

void drawScene(Canvas& canvas) {
  canvas.setPenColor(kColorRed);
  canvas.penMoveTo({2, 2});
  canvas.penLineTo({60, 20});  // the end point is left out
  canvas.setPenStyle(1);
  canvas.setPenColor(kColorYellow);
  canvas.penMoveTo({2, 44});
  canvas.penLineTo({61, 30});
  canvas.setPenStyle(0);
  canvas.setPenColor(kColorGreen);
  const Point zigzag[] = {{4, 24}, {10, 14}, {16, 24}, {22, 14}, {28, 24}};
  canvas.strokePolyline(zigzag, 5);
  canvas.setPenColor(kColorCyan);
  canvas.strokeRect({34, 4, 58, 16});
  canvas.setBrushColor(kColorBlue);
  canvas.fillRectInterior({34, 4, 58, 16});

  // Images are reference counted: made with one reference, freed by the last release.
  auto* gradient = new ImageResource(control_images::kGradient);
  auto* handle = new ImageResource(control_images::kHandle);
  gradient->blit(&canvas, {40, 26, 55, 41}, {0, 0});
  gradient->blitKeyed(&canvas, {22, 30, 31, 39}, {4, 5});
  for (int i = 0; i < 4; ++i) handle->blitKeyed(&canvas, {4 + 6 * i, 30, 7 + 6 * i, 33}, {0, 0});
  handle->blitKeyed(&canvas, {56, 40, 59, 43}, {1, 1});
  gradient->releaseRef();
  handle->releaseRef();
}

std::string referencePath() { return std::string(HD_TEST_SOURCE_DIR) + "/SceneTest.ppm"; }

bool readReference(std::vector<platform::ColorRef>& pixels) {
  std::FILE* f = std::fopen(referencePath().c_str(), "rb");
  if (!f) return false;
  int w = 0, h = 0, max = 0;
  const bool header = std::fscanf(f, "P6 %d %d %d", &w, &h, &max) == 3 && std::fgetc(f) != EOF;
  bool ok = header && w == kWidth && h == kHeight && max == 255;
  for (int i = 0; ok && i < kWidth * kHeight; ++i) {
    unsigned char rgb[3];
    ok = std::fread(rgb, 1, 3, f) == 3;
    pixels.push_back(platform::colorRef(rgb[0], rgb[1], rgb[2]));
  }
  std::fclose(f);
  return ok;
}

void writeReference(const std::vector<platform::ColorRef>& pixels) {
  std::FILE* f = std::fopen(referencePath().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
  for (platform::ColorRef c : pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                                  static_cast<unsigned char>(c >> 16)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

TEST(Scene, EveryBackendDrawsTheReferenceImage) {
  control_images::install();
  Surface surface(kWidth, kHeight, platform::colorRef(40, 40, 40));
  {
    Canvas canvas(nullptr, surface.context(), nullptr);
    drawScene(canvas);
  }
  const std::vector<platform::ColorRef> drawn = surface.pixels();
  const char* write = std::getenv("HD_WRITE_SCENE");
  if (write && std::string(write) == "1") writeReference(drawn);

  std::vector<platform::ColorRef> reference;
  ASSERT_TRUE(readReference(reference)) << "cannot read " << referencePath();
  int different = 0;
  for (int i = 0; i < kWidth * kHeight; ++i)
    if (drawn[i] != reference[i] && ++different <= 10)
      ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << ") is " << std::hex << drawn[i]
                    << ", the reference has " << reference[i];
  EXPECT_EQ(different, 0);
}

}  // namespace
