/*
 * Draws a row of three lamps onto an in-memory surface and reads the pixels back as a short
 * string, so that one comparison tells both which lamp is lit and whether anything was drawn. A
 * test sets a level, calls refresh or paint, and lamps() compares the row's pixels with the two
 * images. Filling the surface again before a step is what lets a row that was not drawn read as
 * dots. The fixture keeps its own reference on both images until TearDown.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "../gui/Surface.h"
#include "IndicatorImages.h"
#include "editor/StateLampRow.h"
#include "gui/Canvas.h"
#include "gui/ImageResource.h"

using platform::ColorRef;
namespace images = indicator_images;

namespace {

constexpr ColorRef kUntouched = 0x123456;

// Where the editor puts the gate's lamps.
constexpr Rect kBounds{40, 111, 112, 123};

class StateLampRowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { images::install(); }
  void SetUp() override {
    lit = new ImageResource(images::kLampsLit);
    dark = new ImageResource(images::kLampsDark);
  }
  void TearDown() override {
    lit->releaseRef();
    dark->releaseRef();
  }

  // One letter per lamp: 'L' lit, 'D' dark, each all of its pixels from the
  // same place of its image; '.' untouched; '?' anything else. A '!' is added
  // when anything outside the row was touched.
  std::string lamps() const {
    std::string text;
    for (int cell = 0; cell < 3; ++cell) {
      int litPixels = 0, darkPixels = 0, untouched = 0;
      for (int y = kBounds.top; y < kBounds.bottom; ++y)
        for (int x = kBounds.left + 24 * cell; x < kBounds.left + 24 * (cell + 1); ++x) {
          const ColorRef c = surface.at(x, y);
          // The offset counts from the left of the whole row, not of the cell, so the second lamp
          // is compared with columns 24 to 47 of the images.
          const int ix = x - kBounds.left, iy = y - kBounds.top;
          litPixels += c == images::pixelOf(images::kLampsLit, ix, iy);
          darkPixels += c == images::pixelOf(images::kLampsDark, ix, iy);
          untouched += c == kUntouched;
        }
      // 24 by 12 pixels make 288; a single pixel that differs is enough to turn the cell into '?'.
      const int all = 24 * kBounds.height();
      text += litPixels == all ? 'L' : darkPixels == all ? 'D' : untouched == all ? '.' : '?';
    }
    for (int y = 0; y < surface.height(); ++y)
      for (int x = 0; x < surface.width(); ++x)
        if (x < kBounds.left || x >= kBounds.right || y < kBounds.top || y >= kBounds.bottom)
          if (surface.at(x, y) != kUntouched) return text + '!';
    return text;
  }

  ImageResource* lit = nullptr;
  ImageResource* dark = nullptr;
  // Reaches beyond the row on every side (112 of 120 columns, 123 of 128 rows), so drawing too far
  // is seen. It must stay declared before the canvas, which is initialised from its context.
  Surface surface{120, 128, kUntouched};
  Canvas canvas{nullptr, surface.context(), nullptr};
};

TEST_F(StateLampRowTest, TheTruncatedLevelLightsOneLampFromTheLeft) {
  {
    StateLampRow row(kBounds, lit, dark);
    ASSERT_TRUE(row.ready());
    EXPECT_EQ(row.litIndex(), 2) << "open, before any level";
    row.refresh(&canvas);
    EXPECT_EQ(lamps(), "DDL");
  }
  // 1.9 and 0.99 tell truncation from rounding, which would give 2 and 1 instead of 1 and 0.
  const struct {
    float level;
    std::int16_t index;
    const char* lamps;
  } cases[] = {
      {0.0f, 0, "LDD"}, {1.0f, 1, "DLD"}, {2.0f, 2, "DDL"}, {1.9f, 1, "DLD"}, {0.99f, 0, "LDD"},
      // An index off the row lights nothing, and nothing is drawn beside it.
      {3.0f, 3, "DDD"},
  };
  for (const auto& c : cases) {
    surface.fillAll(kUntouched);
    StateLampRow row(kBounds, lit, dark);
    row.setLevel(c.level);
    EXPECT_EQ(row.litIndex(), c.index) << c.level;
    row.refresh(&canvas);
    EXPECT_EQ(lamps(), c.lamps) << c.level;
  }
}

TEST_F(StateLampRowTest, ARefreshDrawsTheRowOnlyWhenTheLitLampChangedAWindowPaintAlways) {
  // One row lives through all the steps, because the outcome depends on the lamp it drew last; the
  // steps cannot be reordered. Level 1.5 truncates to index 1, which is already on show, so that
  // refresh draws nothing.
  StateLampRow row(kBounds, lit, dark);
  const struct {
    const char* step;
    // When empty, setLevel is not called at all.
    std::optional<float> level;  // set before the step
    bool windowPaint;
    const char* lamps;
  } steps[] = {
      {"first refresh", 1.0f, false, "DLD"},
      {"refresh, nothing changed", std::nullopt, false, "..."},
      {"same lamp", 1.5f, false, "..."},
      // The panel under the row has no lamps: a window paint always draws them.
      {"window paint, nothing changed", std::nullopt, true, "DLD"},
      {"window paint after a change", 0.0f, true, "LDD"},
      // The window paint drew the current lamp last: nothing left for a refresh.
      {"refresh after the window paint", std::nullopt, false, "..."},
      {"refresh after a change", 2.0f, false, "DDL"},
      {"a level left of the row", -1.5f, false, "DDD"},
  };
  for (const auto& step : steps) {
    surface.fillAll(kUntouched);
    if (step.level) row.setLevel(*step.level);
    if (step.windowPaint)
      row.paint(&canvas);
    else
      row.refresh(&canvas);
    EXPECT_EQ(lamps(), step.lamps) << step.step;
  }
}

TEST_F(StateLampRowTest, HoldsOneReferenceOnEachImageAndWithoutOneDrawsNothing) {
  auto* row = new StateLampRow(kBounds, lit, dark);
  EXPECT_EQ(lit->refCount(), 2);
  EXPECT_EQ(dark->refCount(), 2);
  // Drops the only reference to the row, which must in turn give back the one it took on each
  // image: 2 goes back to the fixture's own 1.
  row->releaseRef();
  EXPECT_EQ(lit->refCount(), 1);
  EXPECT_EQ(dark->refCount(), 1);

  for (auto images : {std::make_pair(lit, static_cast<ImageResource*>(nullptr)),
                      std::make_pair(static_cast<ImageResource*>(nullptr), dark)}) {
    auto* broken = new StateLampRow(kBounds, images.first, images.second);
    EXPECT_FALSE(broken->ready());
    // Level 1 selects a lamp within the row, so only the missing image is left as a reason for
    // drawing nothing.
    broken->setLevel(1.0f);
    broken->paint(&canvas);
    broken->refresh(&canvas);
    EXPECT_EQ(lamps(), "...");
    broken->releaseRef();
  }
  EXPECT_EQ(lit->refCount(), 1);
  EXPECT_EQ(dark->refCount(), 1);
}

}  // namespace
