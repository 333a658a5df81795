// One scene of lines, fills, images and keyed images, drawn through the toolkit,
// must come out pixel for pixel as the committed reference image, whichever
// backend draws it. HD_WRITE_SCENE=1 writes the reference anew (native build).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlImages.h"
#include "ReferencePicture.h"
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

TEST(Scene, EveryBackendDrawsTheReferenceImage) {
  control_images::install();
  Surface surface(kWidth, kHeight, platform::colorRef(40, 40, 40));
  {
    Canvas canvas(nullptr, surface.context(), nullptr);
    drawScene(canvas);
  }
  const std::vector<platform::ColorRef> drawn = surface.pixels();
  if (reference_picture::rewriteRequested("HD_WRITE_SCENE"))
    reference_picture::write(referencePath(), kWidth, kHeight, drawn);
  const auto reference = reference_picture::read(referencePath(), kWidth, kHeight);
  EXPECT_EQ(reference_picture::differences(drawn, reference, kWidth, {}, "the scene"), 0);
}

}  // namespace
