/*
 * Drives a level meter over small test images and reads back which pixels it drew. A level set
 * with setLevel selects an entry of the table, and refresh then copies just the pixels between the
 * bar end drawn last and the new one, while paint draws the whole bar. The tests therefore wipe
 * the surface between steps and depend on the order of those steps, since each strip starts where
 * the previous bar ended.
 */
#include <gtest/gtest.h>

#include "ControlImages.h"
#include "Surface.h"
#include "gui/Canvas.h"
#include "gui/ImageResource.h"
#include "gui/SegmentedMeter.h"

using platform::ColorRef;
namespace images = control_images;

namespace {

// Marks pixels the meter has not drawn. rowOf tests for it first, so an image pixel of this colour
// would wrongly read as '.'.
constexpr ColorRef kUntouched = 0x123456;

// dB levels and the bar lengths they light.
const MeterLevel kLevels[] = {{-1.0f, 100, 0}, {-6.0f, 60, 0}, {-20.0f, 20, 0}};

// The fixture holds one reference of its own on each image and gives it back in TearDown. A meter
// that is a local of the test is destroyed before that, so the images outlive it.
class SegmentedMeterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { images::install(); }
  // The images are made anew for each test, so the reference counts start at 1.
  void SetUp() override {
    litRow = new ImageResource(images::kLitRow);
    darkRow = new ImageResource(images::kDarkRow);
    litColumn = new ImageResource(images::kLitColumn);
    darkColumn = new ImageResource(images::kDarkColumn);
  }
  void TearDown() override {
    for (ImageResource* image : {litRow, darkRow, litColumn, darkColumn}) image->releaseRef();
  }
  // The 3 is the number of entries in kLevels and has to follow that table; -30 dB is the floor
  // below which nothing is lit.
  MeterConfig config(ImageResource* lit, ImageResource* dark) const {
    return {kLevels, -30.0f, 3, lit, dark};
  }

  ImageResource* litRow = nullptr;
  ImageResource* darkRow = nullptr;
  ImageResource* litColumn = nullptr;
  ImageResource* darkColumn = nullptr;
};

// What a horizontal meter at x = 5 of a one-pixel row shows: 'L' lit, 'D' dark,
// '.' untouched, each checked against the image's own pixel.
std::string rowOf(const Surface& s) {
  // The colour is compared with the image pixel of the same column, so a strip copied from the
  // wrong source offset shows as '?' and not as 'L' or 'D'.
  std::string text;
  for (int x = 0; x < s.width(); ++x) {
    const ColorRef c = s.at(x, 0);
    if (c == kUntouched)
      text += '.';
    else if (x >= 5 && x < 105 && c == images::pixelOf(images::kLitRow, x - 5, 0))
      text += 'L';
    else if (x >= 5 && x < 105 && c == images::pixelOf(images::kDarkRow, x - 5, 0))
      text += 'D';
    else
      text += '?';
  }
  return text;
}

// For example, run(5, 60, 40) covers 105 pixels, and five more dots complete the 110 of the
// surface.
std::string run(int untouched, int lit, int dark) {
  return std::string(std::size_t(untouched), '.') + std::string(std::size_t(lit), 'L') +
         std::string(std::size_t(dark), 'D');
}

TEST_F(SegmentedMeterTest, ALevelLightsTheFirstEntryAtOrBelowItDownToTheFloor) {
  SegmentedMeter meter({5, 0, 105, 1}, config(litRow, darkRow));
  ASSERT_TRUE(meter.ready());
  EXPECT_EQ(meter.orientation(), kMeterHorizontal);
  // For -3 the first entry at or below is -6, index 1, length 60. For -25 there is none, but it is
  // above the floor, so the last entry holds; -40 is below the floor and gives index 3, one past
  // the table, and no bar. The last case checks that the bar returns from there.
  const struct {
    float level;
    std::int16_t index;
    std::int16_t edge;
  } cases[] = {{0.0f, 0, 100},  {-1.0f, 0, 100}, {-3.0f, 1, 60}, {-6.0f, 1, 60},
               {-25.0f, 2, 20}, {-30.0f, 2, 20}, {-40.0f, 3, 0}, {-3.0f, 1, 60}};
  Surface s(110, 1, kUntouched);
  Canvas canvas(nullptr, s.context(), nullptr);
  for (const auto& c : cases) {
    meter.setLevel(c.level);
    EXPECT_EQ(meter.litIndex(), c.index) << c.level;
    meter.refresh(&canvas);
    EXPECT_EQ(meter.drawnEdge(), c.edge) << c.level;
    EXPECT_EQ(meter.lastIndex(), c.index) << c.level;
  }
}

TEST_F(SegmentedMeterTest, ARefreshCopiesOnlyTheStripBetweenTheOldAndTheNewBarEnd) {
  SegmentedMeter meter({5, 0, 105, 1}, config(litRow, darkRow));
  Surface s(110, 1, kUntouched);
  Canvas canvas(nullptr, s.context(), nullptr);
  meter.paint(&canvas);
  EXPECT_EQ(rowOf(s), run(5, 0, 100) + ".....") << "a full paint is dark";
  EXPECT_EQ(meter.drawnEdge(), 0);
  EXPECT_EQ(meter.lastIndex(), -1);

  // Each strip depends on the step before: -3 leaves the bar end at 60, so 0 dB adds only 60 to
  // 100. -4 still selects the -6 entry and moves nothing.
  const struct {
    float level;
    std::string strip;
  } steps[] = {
      {-3.0f, run(5, 60, 0) + std::string(45, '.')},            // 0 to 60 from the lit image
      {0.0f, run(65, 40, 0) + "....."},                         // 60 to 100: the 40 pixels alone
      {-3.0f, std::string(65, '.') + run(0, 0, 40) + "....."},  // back: the same strip, dark
      {-4.0f, std::string(110, '.')},                           // the same index: an empty strip
      {-40.0f, run(5, 0, 60) + std::string(45, '.')},
  };
  for (const auto& step : steps) {
    s.fillAll(kUntouched);
    meter.setLevel(step.level);
    meter.refresh(&canvas);
    EXPECT_EQ(rowOf(s), step.strip) << step.level;
  }
}

TEST_F(SegmentedMeterTest, AWindowPaintDrawsTheBarOfTheCurrentLevelAndTheNextRefreshNothingNew) {
  SegmentedMeter meter({5, 0, 105, 1}, config(litRow, darkRow));
  Surface s(110, 1, kUntouched);
  Canvas canvas(nullptr, s.context(), nullptr);
  meter.setLevel(-3.0f);
  meter.refresh(&canvas);
  s.fillAll(kUntouched);
  // The wiped surface stands for a window whose contents were lost, so paint must draw the 60 lit
  // and 40 dark pixels although the level has not changed.
  meter.paint(&canvas);
  EXPECT_EQ(rowOf(s), run(5, 60, 40) + ".....");
  s.fillAll(kUntouched);
  meter.refresh(&canvas);
  EXPECT_EQ(rowOf(s), std::string(110, '.'));
  meter.setLevel(0.0f);
  meter.refresh(&canvas);
  EXPECT_EQ(rowOf(s), run(65, 40, 0) + ".....");
}

TEST_F(SegmentedMeterTest, AVerticalMeterGrowsUpwardsFromItsBottomEdge) {
  // One pixel wide, 100 high, at (2, 3).
  SegmentedMeter meter({2, 3, 3, 103}, config(litColumn, darkColumn));
  EXPECT_EQ(meter.orientation(), kMeterVertical);
  Surface s(5, 106, kUntouched);
  Canvas canvas(nullptr, s.context(), nullptr);
  meter.paint(&canvas);
  for (int y = 3; y < 103; ++y) EXPECT_EQ(s.at(2, y), images::pixelOf(images::kDarkColumn, 0, y - 3)) << y;
  s.fillAll(kUntouched);
  meter.setLevel(-3.0f);
  meter.refresh(&canvas);
  for (int y = 0; y < 106; ++y)
    for (int x = 0; x < 5; ++x) {
      // The bar of 60 ends at 103 - 60 = 43. The source row is y - 3, so the image stays in place
      // and is uncovered from below.
      const bool lit = x == 2 && y >= 43 && y < 103;
      EXPECT_EQ(s.at(x, y), lit ? images::pixelOf(images::kLitColumn, 0, y - 3) : kUntouched)
          << x << "," << y;
    }
  s.fillAll(kUntouched);
  meter.setLevel(-25.0f);
  meter.refresh(&canvas);
  for (int y = 0; y < 106; ++y) {
    // At -25 the bar is 20 long and its top is 103 - 20 = 83, so rows 43 to 82 turn dark.
    const bool dark = y >= 43 && y < 83;
    EXPECT_EQ(s.at(2, y), dark ? images::pixelOf(images::kDarkColumn, 0, y - 3) : kUntouched) << y;
  }
}

TEST_F(SegmentedMeterTest, HoldsOneReferenceOnEachImageAndWithoutOneDrawsNothing) {
  SegmentedMeter* meter = new SegmentedMeter({5, 0, 105, 1}, config(litRow, darkRow));
  EXPECT_EQ(litRow->refCount(), 2);
  EXPECT_EQ(darkRow->refCount(), 2);
  meter->releaseRef();
  EXPECT_EQ(litRow->refCount(), 1);
  EXPECT_EQ(darkRow->refCount(), 1);

  // Lacks in turn the dark image, the lit image, the level table and its entries.
  const MeterConfig incomplete[] = {config(litRow, nullptr),
                                    config(nullptr, darkRow),
                                    {nullptr, -30.0f, 3, litRow, darkRow},
                                    {kLevels, -30.0f, 0, litRow, darkRow}};
  for (const MeterConfig& c : incomplete) {
    SegmentedMeter* broken = new SegmentedMeter({5, 0, 105, 1}, c);
    EXPECT_FALSE(broken->ready());
    EXPECT_EQ(litRow->refCount(), 1);
    Surface s(110, 1, kUntouched);
    Canvas canvas(nullptr, s.context(), nullptr);
    broken->setLevel(-3.0f);
    // A ready meter would give index 1 at -3 dB; this one stays at 0.
    EXPECT_EQ(broken->litIndex(), 0);
    broken->paint(&canvas);
    broken->refresh(&canvas);
    EXPECT_EQ(rowOf(s), std::string(110, '.'));
    broken->releaseRef();
  }
  EXPECT_EQ(litRow->refCount(), 1);
  EXPECT_EQ(darkRow->refCount(), 1);
}

}  // namespace
