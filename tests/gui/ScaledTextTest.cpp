// Text in a window drawn at a factor: glyphs drawn at the size of the device's
// pixels, not the factor-1 glyphs enlarged, in the room the text takes at 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Graphics.h"

#ifndef _WIN32
#include "platform/headless/HeadlessGraphics.h"
#endif

using namespace platform;

namespace {

#ifndef _WIN32
constexpr ColorRef kInk = 0x0000FF;
constexpr ColorRef kPaper = 0xFFFFFF;

struct Ink {
  int width = 0;
  int height = 0;
  std::vector<bool> at;
  int count() const { return int(std::count(at.begin(), at.end(), true)); }
  bool operator()(int x, int y) const { return at[std::size_t(y) * width + x]; }
};

// The text drawn as the toolkit draws a field's text, in a window of the
// logical size 80 x 20 at the factor; the device pixels of the ink.
Ink drawn(double factor, const char* text, unsigned alignment, bool bold = false, int left = 0, int right = 80) {
  int window = 0;
  headless::attachWindowSurface(&window, {0, 0}, 80, 20, factor);
  DrawContext context = windowDrawContext(&window);
  DrawObject paper = createSolidBrush(kPaper);
  DrawObject oldBrush = selectObject(context, paper);
  DrawObject oldPen = selectObject(context, nullPen());
  rectangle(context, 0, 0, 81, 21);
  FontDescription description;
  description.height = -9;
  description.weight = bold ? kFontWeightBold : kFontWeightNormal;
  std::strcpy(description.faceName, "Arial");
  DrawObject font = createFont(description);
  DrawObject oldFont = selectObject(context, font);
  setBackgroundMode(context, BackgroundMode::kTransparent);
  setTextColor(context, kInk);
  drawText(context, text, left, 4, right, 15, alignment | kTextVerticalCenter | kTextSingleLine | kTextNoPrefix);
  selectObject(context, oldFont);
  selectObject(context, oldPen);
  selectObject(context, oldBrush);
  deleteObject(font);
  deleteObject(paper);
  releaseWindowDrawContext(&window, context);
  Ink ink;
  const ColorRef* pixels = headless::windowPixels(&window, ink.width, ink.height);
  for (int i = 0; i < ink.width * ink.height; ++i) {
    EXPECT_TRUE(pixels[i] == kInk || pixels[i] == kPaper) << "one colour, no smoothing";
    ink.at.push_back(pixels[i] == kInk);
  }
  headless::detachWindowSurface(&window);
  return ink;
}

struct Box {
  int left, top, right, bottom;
};

Box bounds(const Ink& ink) {
  Box b{ink.width, ink.height, -1, -1};
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x)
      if (ink(x, y)) b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
  return b;
}

// Whether every run of ink in every row and column starts and ends on the
// factor's block grid, as the factor-1 glyphs enlarged would.
bool onlyWholeBlocks(const Ink& ink, int block) {
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x) {
      const bool here = ink(x, y);
      if (x % block && here != ink(x - 1, y)) return false;
      if (y % block && here != ink(x, y - 1)) return false;
    }
  return true;
}

TEST(ScaledText, AtTwoAndOneAndAHalfTheGlyphsAreDrawnAtTheDevicesSize) {
  const Ink one = drawn(1.0, "-12.5 dB", kTextCenter);
  const Box atOne = bounds(one);
  ASSERT_GT(one.count(), 0);
  const struct {
    double factor;
  } cases[] = {{1.5}, {2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    const Ink ink = drawn(c.factor, "-12.5 dB", kTextCenter);
    const Box box = bounds(ink);
    ASSERT_GT(ink.count(), 0);
    EXPECT_FALSE(onlyWholeBlocks(ink, 2)) << "not the factor-1 glyphs enlarged";
    // The text keeps its place: centred where it is centred at 1, and no
    // wider than the room it takes there.
    const double centre = (box.left + box.right + 1) / 2.0;
    const double centreAtOne = (atOne.left + atOne.right + 1) / 2.0 * c.factor;
    EXPECT_NEAR(centre, centreAtOne, 2.0 * c.factor);
    EXPECT_LE(box.right - box.left + 1, int((atOne.right - atOne.left + 2) * c.factor + c.factor));
    // Capitals and digits stand about as high as the factor makes them.
    EXPECT_NEAR(box.bottom - box.top + 1, (atOne.bottom - atOne.top + 1) * c.factor, 2.0 * c.factor);
  }
}

TEST(ScaledText, BoldIsHeavierAndTheClipHoldsAtTheFactor) {
  const Ink regular = drawn(2.0, "Auto", kTextLeft);
  const Ink bold = drawn(2.0, "Auto", kTextLeft, true);
  EXPECT_GT(bold.count(), regular.count() * 23 / 20);
  // Text wider than its rectangle is cut at the rectangle's device edges.
  const Ink clipped = drawn(2.0, "Predict Predict", kTextLeft, false, 10, 30);
  const Box box = bounds(clipped);
  EXPECT_GE(box.left, 20);
  EXPECT_LT(box.right, 60);
  EXPECT_GT(box.right, 50) << "the text goes on to the edge";
}
#endif

}  // namespace
