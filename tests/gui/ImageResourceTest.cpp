#include <gtest/gtest.h>

#include <vector>

#include "gui/Canvas.h"
#include "gui/ImageResource.h"
#include "platform/Graphics.h"
#include "platform/Module.h"
#include "Surface.h"
#ifdef _WIN32
// The linker's name for the start of this program's image, which is its module
// handle; the bitmaps are in its resources (ImageResourceTest.rc).
extern "C" char __ImageBase;
#else
#include "platform/headless/HeadlessGraphics.h"
#endif

using namespace platform;

namespace {

constexpr ColorRef K = 0xFFFFFF;  // the transparency key
constexpr ColorRef R = 0x0000FF;
constexpr ColorRef G = 0x00FF00;
constexpr ColorRef B = 0xFF0000;
constexpr ColorRef Y = 0x00FFFF;
constexpr ColorRef C = 0xFFFF00;
constexpr ColorRef N = 0x000000;

// Two frames of 3 × 2 side by side, as a film strip.
constexpr int kStrip = 9001;
const ColorRef kStripPixels[] = {R, K, G, B, K, K,  //
                                 K, Y, K, N, C, K};
constexpr int kAllKey = 9002;
const ColorRef kAllKeyPixels[] = {K, K, K, K, K, K, K, K, K};
constexpr int kMissing = 9999;

class ImageResourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
#ifdef _WIN32
    setModuleHandle(&__ImageBase);
#else
    headless::registerBitmapResource(kStrip, 6, 2, kStripPixels);
    headless::registerBitmapResource(kAllKey, 3, 3, kAllKeyPixels);
#endif
  }

  // The image's own pixels, read back through an opaque draw.
  static std::vector<ColorRef> imagePixels(ImageResource* image) {
    Surface s(image->width(), image->height(), 0x123456);
    Canvas canvas(nullptr, s.context(), nullptr);
    image->blit(&canvas, {0, 0, image->width(), image->height()}, {0, 0});
    return s.pixels();
  }
};

TEST_F(ImageResourceTest, LoadsByIdentifierWithItsSize) {
  ImageResource* image = new ImageResource(kStrip);
  ASSERT_NE(image->bitmap(), nullptr);
  EXPECT_EQ(image->width(), 6);
  EXPECT_EQ(image->height(), 2);
  EXPECT_EQ(image->resourceId(), kStrip);
  EXPECT_EQ(imagePixels(image), std::vector<ColorRef>(std::begin(kStripPixels), std::end(kStripPixels)));
  EXPECT_EQ(image->mask(), nullptr);
  image->releaseRef();
}

TEST_F(ImageResourceTest, AMissingResourceHasNoSizeAndDrawsNothing) {
  ImageResource* image = new ImageResource(kMissing);
  EXPECT_EQ(image->bitmap(), nullptr);
  EXPECT_EQ(image->width(), 0);
  EXPECT_EQ(image->height(), 0);
  Surface s(4, 4, 0x123456);
  Canvas canvas(nullptr, s.context(), nullptr);
  EXPECT_FALSE(image->blit(&canvas, {0, 0, 4, 4}, {0, 0}));
  EXPECT_FALSE(image->blitKeyed(&canvas, {0, 0, 4, 4}, {0, 0}));
  EXPECT_EQ(s.pixels(), std::vector<ColorRef>(16, 0x123456));
  image->releaseRef();
}

TEST_F(ImageResourceTest, ReferencesKeepTheImageUntilTheLastRelease) {
  Surface s(6, 2);
  Canvas canvas(nullptr, s.context(), nullptr);
#ifndef _WIN32
  const int objects = headless::liveDrawObjects();
#endif
  ImageResource* image = new ImageResource(kStrip);
  EXPECT_EQ(image->refCount(), 1);
  image->addRef();
  image->releaseRef();
  EXPECT_EQ(image->refCount(), 1);
  EXPECT_EQ(image->width(), 6);
  // Drawn keyed once, so that the mask has to go with it as well.
  image->blitKeyed(&canvas, {0, 0, 6, 2}, {0, 0});
#ifndef _WIN32
  EXPECT_EQ(headless::liveDrawObjects(), objects + 2);
  image->releaseRef();
  EXPECT_EQ(headless::liveDrawObjects(), objects);
#else
  image->releaseRef();
#endif
}

TEST_F(ImageResourceTest, BlitCopiesTheBlockAtTheSourcePoint) {
  ImageResource* image = new ImageResource(kStrip);
  Surface s(8, 5, 0x123456);
  Canvas canvas(nullptr, s.context(), nullptr);
  EXPECT_TRUE(image->blit(&canvas, {4, 2, 6, 4}, {3, 0}));
  EXPECT_EQ(s.at(4, 2), B);
  EXPECT_EQ(s.at(5, 2), K);
  EXPECT_EQ(s.at(4, 3), N);
  EXPECT_EQ(s.at(5, 3), C);
  EXPECT_EQ(s.at(6, 2), 0x123456u);
  EXPECT_EQ(s.at(3, 2), 0x123456u);
  EXPECT_EQ(s.at(4, 4), 0x123456u);
  image->releaseRef();
}

TEST_F(ImageResourceTest, KeyedDrawOfAnImageAllOfTheKeyLeavesTargetAndImageAlone) {
  ImageResource* image = new ImageResource(kAllKey);
  Surface s(7, 7);
  s.fillGradient();
  const std::vector<ColorRef> before = s.pixels();
  Canvas canvas(nullptr, s.context(), nullptr);
  EXPECT_TRUE(image->blitKeyed(&canvas, {2, 2, 5, 5}, {0, 0}));
  EXPECT_EQ(s.pixels(), before);
  EXPECT_EQ(imagePixels(image), std::vector<ColorRef>(9, K));
  image->releaseRef();
}

TEST_F(ImageResourceTest, KeyedDrawShowsTheBackgroundThroughKeyPixelsOnly) {
  ImageResource* image = new ImageResource(kStrip);
  Surface s(10, 6);
  s.fillGradient();
  const std::vector<ColorRef> before = s.pixels();
  auto old = [&](int x, int y) { return before[std::size_t(y * 10 + x)]; };
  Canvas canvas(nullptr, s.context(), nullptr);
  image->blitKeyed(&canvas, {2, 1, 8, 3}, {0, 0});
  const ColorRef expected[2][6] = {{R, old(3, 1), G, B, old(6, 1), old(7, 1)},
                                   {old(2, 2), Y, old(4, 2), N, C, old(7, 2)}};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      bool inside = x >= 2 && x < 8 && y >= 1 && y < 3;
      EXPECT_EQ(s.at(x, y), inside ? expected[y - 1][x - 2] : old(x, y)) << x << "," << y;
    }
  // The mask is made once and kept; the image itself is as it was.
  platform::DrawObject mask = image->mask();
  EXPECT_NE(mask, nullptr);
  image->blitKeyed(&canvas, {2, 1, 8, 3}, {0, 0});
  EXPECT_EQ(image->mask(), mask);
  EXPECT_EQ(imagePixels(image), std::vector<ColorRef>(std::begin(kStripPixels), std::end(kStripPixels)));
  image->releaseRef();
}

TEST_F(ImageResourceTest, KeyedDrawAtASourceOffsetShowsOnlyTheRectangle) {
  const struct {
    Rect rect;
    Point source;
  } cases[] = {
      {{5, 3, 8, 5}, {3, 0}},  // the second frame
      {{1, 1, 3, 2}, {4, 1}},  // a corner of it, near the target's edge
      {{0, 0, 3, 2}, {3, 0}},  // the background for the whole image would start off the target
  };
  for (const auto& c : cases) {
    ImageResource* image = new ImageResource(kStrip);
    Surface s(10, 6);
    s.fillGradient();
    const std::vector<ColorRef> before = s.pixels();
    Canvas canvas(nullptr, s.context(), nullptr);
    image->blitKeyed(&canvas, c.rect, c.source);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) {
        ColorRef old = before[std::size_t(y * 10 + x)];
        ColorRef want = old;
        if (x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom) {
          ColorRef p = kStripPixels[(y - c.rect.top + c.source.y) * 6 + (x - c.rect.left + c.source.x)];
          want = p == K ? old : p;
        }
        EXPECT_EQ(s.at(x, y), want) << "rect left " << c.rect.left << ": " << x << "," << y;
      }
    EXPECT_EQ(imagePixels(image), std::vector<ColorRef>(std::begin(kStripPixels), std::end(kStripPixels)));
    image->releaseRef();
  }
}

#ifndef _WIN32
TEST_F(ImageResourceTest, KeyedDrawGivesBackEverythingButTheMask) {
  ImageResource* image = new ImageResource(kStrip);
  Surface s(10, 6);
  Canvas canvas(nullptr, s.context(), nullptr);
  image->blitKeyed(&canvas, {0, 0, 6, 2}, {0, 0});
  const int contexts = headless::liveDrawContexts();
  const int objects = headless::liveDrawObjects();
  image->blitKeyed(&canvas, {0, 0, 3, 2}, {3, 0});
  image->blit(&canvas, {0, 0, 3, 2}, {3, 0});
  EXPECT_EQ(headless::liveDrawContexts(), contexts);
  EXPECT_EQ(headless::liveDrawObjects(), objects);
  EXPECT_TRUE(headless::isMonochrome(image->mask()));
  image->releaseRef();
}
#endif

}  // namespace
