// The native library carries the editor's bitmaps as the DLL carries its
// resources, so the headless backend finds them by resource id.

#include <gtest/gtest.h>

#include <set>

#include "EditorBitmapSizes.h"
#include "platform/Graphics.h"
#include "platform/Module.h"

#if !defined(_WIN32)
namespace {

TEST(EmbeddedBitmaps, EveryEditorBitmapLoadsAtItsSize) {
  platform::DrawContext screen = platform::windowDrawContext(nullptr);
  platform::DrawContext context = platform::createMemoryDrawContext(screen);
  platform::releaseWindowDrawContext(nullptr, screen);
  for (const auto& b : kEditorBitmapSizes) {
    platform::DrawObject bitmap = platform::loadBitmapResource(platform::moduleHandle(), b.id);
    ASSERT_NE(bitmap, nullptr) << b.id;
    int width = 0, height = 0;
    EXPECT_TRUE(platform::bitmapSize(bitmap, width, height));
    EXPECT_EQ(width, b.width) << b.id;
    EXPECT_EQ(height, b.height) << b.id;
    // A picture, not a blank: the panel and the knob dot (8-bit, palettised) have many colours.
    platform::DrawObject previous = platform::selectObject(context, bitmap);
    std::set<platform::ColorRef> colours;
    for (int y = 0; y < height; y += 1 + height / 40)
      for (int x = 0; x < width; x += 1 + width / 40) colours.insert(platform::pixel(context, x, y));
    platform::selectObject(context, previous);
    if (b.id == 1001 || b.id == 1011) {
      EXPECT_GT(colours.size(), 3u) << b.id;
    }
    platform::deleteObject(bitmap);
  }
  EXPECT_EQ(platform::loadBitmapResource(platform::moduleHandle(), 1029), nullptr);
  platform::deleteDrawContext(context);
}

}  // namespace
#endif
