/*
 * Checks how many columns of a segmented level bar light up, by painting the bar onto an in-memory
 * surface and reading the pixels back. The tests set a level with setLevel, draw with paint or
 * refresh, and let bar turn the result into one letter per column for comparison with the string
 * from expected. Neighbouring columns of the test bitmaps differ in colour, so a block copied from
 * the wrong offset reads as a question mark. One surface serves all the draws of a test, so it has
 * to be refilled before a draw whose effect is to be seen alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../gui/Surface.h"
#include "IndicatorImages.h"
#include "editor/GainReductionMeter.h"
#include "gui/Canvas.h"
#include "gui/ImageResource.h"

using platform::ColorRef;
namespace images = indicator_images;

namespace {

// None of its channels, 0x12, 0x34 and 0x56, is 40 or 160, the blues of the two bar images, so an
// undrawn pixel cannot pass for a drawn one.
constexpr ColorRef kUntouched = 0x123456;

// Where the editor puts the bar: 96 pixels for twelve segments.
constexpr Rect kBounds{159, 168, 255, 176};

class GainReductionMeterTest : public ::testing::Test {
 protected:
  // Has to come before the first SetUp, which creates the images from the ids installed here.
  static void SetUpTestSuite() { images::install(); }
  void SetUp() override {
    lit = new ImageResource(images::kBarLit);
    dark = new ImageResource(images::kBarDark);
  }
  void TearDown() override {
    lit->releaseRef();
    dark->releaseRef();
  }

  // One letter per column of the bar, expecting its last litWidth columns lit:
  // 'D' the dark image's column from the same place, 'L' the lit image's
  // column counted from the start of the lit part, '.' untouched, '?' anything
  // else. A '!' is added when anything outside the bounds was touched.
  std::string bar(const Rect& bounds, int litWidth) const {
    std::string text;
    // With 40 lit columns in kBounds this is 255 - 40 = 215, and surface column 215 must then
    // match column 0 of the lit image, not column 56.
    const int litStart = bounds.right - litWidth;
    for (int x = bounds.left; x < bounds.right; ++x) {
      bool isLit = true, isDark = true, isUntouched = true;
      for (int y = bounds.top; y < bounds.bottom; ++y) {
        const ColorRef c = surface.at(x, y);
        isLit = isLit && x >= litStart && c == images::pixelOf(images::kBarLit, x - litStart, y - bounds.top);
        isDark = isDark && c == images::pixelOf(images::kBarDark, x - bounds.left, y - bounds.top);
        isUntouched = isUntouched && c == kUntouched;
      }
      // A letter needs every row of the column to agree, so a column drawn over only part of its
      // height comes out as a question mark.
      text += isLit ? 'L' : isDark ? 'D' : isUntouched ? '.' : '?';
    }
    for (int y = 0; y < surface.height(); ++y)
      for (int x = 0; x < surface.width(); ++x)
        if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom)
          if (surface.at(x, y) != kUntouched) return text + '!';
    return text;
  }

  // litWidth must not exceed width: a negative difference would become a huge unsigned length.
  static std::string expected(int width, int litWidth) {
    return std::string(std::size_t(width - litWidth), 'D') + std::string(std::size_t(litWidth), 'L');
  }

  ImageResource* lit = nullptr;
  ImageResource* dark = nullptr;
  // Declared before canvas, whose initialiser takes this surface's context; members are built in
  // declaration order.
  Surface surface{260, 180, kUntouched};
  Canvas canvas{nullptr, surface.context(), nullptr};
};

TEST_F(GainReductionMeterTest, OneSegmentFromTheRightPerThresholdAtOrAboveTheLevel) {
  GainReductionMeter meter(kBounds, lit, dark, 12);
  ASSERT_TRUE(meter.ready());
  EXPECT_EQ(meter.cellWidth(), 8);
  EXPECT_EQ(meter.litIndex(), -1);
  // Neighbouring levels close in on a threshold: the first lies between -0.66666 and -0.7, the
  // last between -17.98 and -17.99. NaN counts as no reduction and gives -1.
  const struct {
    float level;
    std::int16_t index;
  } cases[] = {
      {0.0f, -1},    {-0.66666f, -1}, {-0.7f, 0},    {-0.8f, 0},   {-0.99f, 1},  {-1.0f, 1},
      {-3.5f, 3},    {-5.0f, 5},      {-6.0f, 6},    {-8.0f, 7},   {-17.98f, 11}, {-17.99f, 12},
      {-20.0f, 12},  {-90.0f, 12},    {NAN, -1},     {-2.0f, 2},
  };
  for (const auto& c : cases) {
    surface.fillAll(kUntouched);
    meter.setLevel(c.level);
    EXPECT_EQ(meter.litIndex(), c.index) << c.level;
    meter.refresh(&canvas);
    // Indices -1 and 0 both mean a bar without lit columns. Index 3, from level -3.5, means 3 × 8
    // = 24 lit columns after 72 dark ones.
    EXPECT_EQ(bar(kBounds, 8 * (c.index > 0 ? c.index : 0)), expected(96, 8 * (c.index > 0 ? c.index : 0)))
        << c.level;
    EXPECT_EQ(meter.lastIndex(), c.index) << c.level;
  }
}

TEST_F(GainReductionMeterTest, EveryPaintAndRefreshDrawsTheWholeBar) {
  GainReductionMeter meter(kBounds, lit, dark, 12);
  meter.setLevel(-5.0f);
  meter.paint(&canvas);
  EXPECT_EQ(bar(kBounds, 40), expected(96, 40)) << "a window paint shows the bar at once";
  EXPECT_EQ(meter.lastIndex(), 5) << "the current level was the last drawn";
  // The level stays the same over both rounds, so a refresh that skipped an unchanged level would
  // leave the refilled surface showing dots.
  for (int i = 0; i < 2; ++i) {
    surface.fillAll(kUntouched);
    meter.refresh(&canvas);
    EXPECT_EQ(bar(kBounds, 40), expected(96, 40)) << "refresh " << i;
  }
}

TEST_F(GainReductionMeterTest, TheSegmentsShareTheWidthOfTheBounds) {
  // The count is capped at twelve before the width is divided: twenty segments give 96 / 12 = 8
  // pixels, not 96 / 20 = 4. In the 90-pixel case the 41 lit columns are 5 × 7 plus the 6 pixels
  // that 12 × 7 leaves over.
  const struct {
    Rect bounds;
    std::int16_t count;
    std::int16_t cellWidth;
    std::int16_t meterCount;
    int litAtMinus5;
  } cases[] = {
      {{159, 168, 255, 176}, 6, 16, 6, 80},  // five of six 16-pixel segments
      {{159, 168, 249, 176}, 12, 7, 12, 41},  // 90 pixels: the leftmost segment is 13 wide
      {{159, 168, 255, 176}, 20, 8, 12, 40},  // the table has no more than twelve levels
  };
  for (const auto& c : cases) {
    surface.fillAll(kUntouched);
    GainReductionMeter meter(c.bounds, lit, dark, c.count);
    EXPECT_EQ(meter.count(), c.meterCount) << c.count;
    EXPECT_EQ(meter.cellWidth(), c.cellWidth) << c.count;
    meter.setLevel(-5.0f);
    meter.refresh(&canvas);
    EXPECT_EQ(bar(c.bounds, c.litAtMinus5), expected(c.bounds.width(), c.litAtMinus5)) << c.count;
  }
}

TEST_F(GainReductionMeterTest, HoldsOneReferenceOnEachImageAndWithoutOneDrawsNothing) {
  auto* meter = new GainReductionMeter(kBounds, lit, dark, 12);
  EXPECT_EQ(lit->refCount(), 2);
  EXPECT_EQ(dark->refCount(), 2);
  meter->releaseRef();
  EXPECT_EQ(lit->refCount(), 1);

  auto* broken = new GainReductionMeter(kBounds, nullptr, dark, 12);
  EXPECT_FALSE(broken->ready());
  broken->setLevel(-5.0f);
  // A ready meter reads 5 at this level; without both images the level is not turned into an
  // index.
  EXPECT_EQ(broken->litIndex(), 0);
  broken->paint(&canvas);
  broken->refresh(&canvas);
  // The dark image alone is not drawn either, so all 96 columns stay untouched.
  EXPECT_EQ(bar(kBounds, 0), std::string(96, '.'));
  broken->releaseRef();
  EXPECT_EQ(dark->refCount(), 1);
}

}  // namespace
