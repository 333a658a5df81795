// The drawing layer's own rules, which both backends must keep pixel for pixel.
#include <gtest/gtest.h>

#include "platform/Graphics.h"
#include "Surface.h"

using namespace platform;

namespace {

constexpr ColorRef kInk = 0xFFFFFF;
// A ColorRef keeps red in its lowest byte and blue in its third, the reverse of the usual RRGGBB
// notation.
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kBlue = 0xFF0000;

// Takes over the pen it is given and keeps it selected for the lifetime of the object. The context
// must outlive it, because the destructor selects into it again.
class WithPen {
 public:
  WithPen(DrawContext context, DrawObject pen)
      : context_(context), pen_(pen), previous_(selectObject(context, pen)) {}
  ~WithPen() {
    // The old pen goes back first, so that the pen being deleted is no longer in use by the
    // context.
    selectObject(context_, previous_);
    deleteObject(pen_);
  }

 private:
  DrawContext context_;
  DrawObject pen_;
  DrawObject previous_;
};

TEST(PlatformGraphics, LinesLeaveOutTheirEndAndBreakTiesTowardsSmallerCoordinates) {
  // Traced for (1, 4) to (5, 1): y falls by 0.75 per column, giving 4, 3.25, 2.5 and 1.75, drawn
  // as 4, 3, 2 and 2. The tie at 2.5 goes up to 2, and column 5 is left out as the end. Steep
  // lines settle ties in x the same way, towards the left. A line that ends where it starts draws
  // nothing.
  const struct {
    int x0, y0, x1, y1;
    const char* rows;  // of the 8 × 6 corner
  } cases[] = {
      {1, 1, 5, 1,
       "........\n.####...\n........\n........\n........\n........\n"},
      // Half-way cases: rising to the right and falling to the left both take the upper pixel.
      {1, 4, 5, 1,
       "........\n........\n...##...\n..#.....\n.#......\n........\n"},
      {5, 1, 1, 3,
       "........\n....##..\n..##....\n........\n........\n........\n"},
      {1, 1, 3, 5,
       "........\n.#......\n.#......\n..#.....\n..#.....\n........\n"},
      {3, 5, 1, 1,
       "........\n........\n.#......\n..#.....\n..#.....\n...#....\n"},
      {2, 2, 2, 2,
       "........\n........\n........\n........\n........\n........\n"},
  };
  for (const auto& c : cases) {
    Surface s(8, 6);
    WithPen pen(s.context(), createPen(PenStyle::kSolid, 1, kInk));
    moveTo(s.context(), c.x0, c.y0);
    lineTo(s.context(), c.x1, c.y1);
    EXPECT_EQ(s.rows(kInk, 0, 0, 8, 6), c.rows) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
  }
}

TEST(PlatformGraphics, DottedPensRestartTheirPatternWithEveryCall) {
  Surface s(24, 4);
  WithPen pen(s.context(), createPen(PenStyle::kDotted, 1, kInk));
  setBackgroundColor(s.context(), kRed);
  setBackgroundMode(s.context(), BackgroundMode::kTransparent);
  moveTo(s.context(), 0, 0);
  // The pattern is three pixels on and three off. Row 0 is one call of 20 pixels. In row 1 the
  // second call starts afresh at x = 4, so only one gap pixel separates the first two dashes. In
  // row 2 the polyline is a single call and carries the pattern through its middle point, which
  // gives the same result as row 0.
  lineTo(s.context(), 20, 0);
  moveTo(s.context(), 0, 1);
  lineTo(s.context(), 4, 1);
  lineTo(s.context(), 20, 1);
  const PixelPoint points[] = {{0, 2}, {4, 2}, {20, 2}};
  polyline(s.context(), points, 3);
  EXPECT_EQ(s.rows(kInk, 0, 0, 24, 3),
            "###...###...###...##....\n"
            "###.###...###...###.....\n"
            "###...###...###...##....\n");
  // With an opaque background the gaps take the background colour.
  setBackgroundMode(s.context(), BackgroundMode::kOpaque);
  moveTo(s.context(), 0, 3);
  lineTo(s.context(), 9, 3);
  EXPECT_EQ(s.rows(kRed, 0, 3, 12, 4), "...###......\n");
}

TEST(PlatformGraphics, RectangleOutlinesWithThePenAndShrinksWithoutOne) {
  Surface s(10, 12);
  DrawObject brush = createSolidBrush(kBlue);
  DrawObject previousBrush = selectObject(s.context(), brush);
  {
    WithPen pen(s.context(), createPen(PenStyle::kSolid, 1, kInk));
    // Right and bottom are exclusive once the corners are sorted: the outline covers columns 1 to
    // 5 and rows 1 to 4, leaving columns 2 to 4 of rows 2 and 3 to the brush.
    rectangle(s.context(), 6, 5, 1, 1);  // corners in any order
    rectangle(s.context(), 3, 3, 3, 9);  // no width: nothing
  }
  DrawObject previousPen = selectObject(s.context(), nullPen());
  // Without a pen the fill loses one more column and row at the right and bottom: 1 to 6 by 7 to
  // 11 fills columns 1 to 4 and rows 7 to 9, which is 4 × 3 instead of 5 × 4.
  rectangle(s.context(), 1, 7, 6, 11);
  selectObject(s.context(), previousPen);
  selectObject(s.context(), previousBrush);
  deleteObject(brush);
  EXPECT_EQ(s.rows(kInk, 0, 0, 8, 6), "........\n.#####..\n.#...#..\n.#...#..\n.#####..\n........\n");
  EXPECT_EQ(s.rows(kBlue, 0, 0, 8, 12),
            "........\n........\n..###...\n..###...\n........\n........\n"
            "........\n.####...\n.####...\n.####...\n........\n........\n");
}

TEST(PlatformGraphics, BlockTransfersConvertBetweenColourAndMonochrome) {
  Surface colour(3, 1);
  colour.set(0, 0, 0x123456);
  colour.set(1, 0, 0x00FF00);
  colour.set(2, 0, kInk);
  DrawContext monoContext = createMemoryDrawContext(colour.context());
  DrawObject mono = createMonochromeBitmap(3, 1);
  DrawObject previous = selectObject(monoContext, mono);

  // Colour to monochrome: the source's background colour becomes 1 (white).
  setBackgroundColor(colour.context(), 0x00FF00);
  // Only an exact match with the background colour gives 1. Brightness plays no part, so the white
  // third pixel becomes 0.
  blockTransfer(monoContext, 0, 0, 3, 1, colour.context(), 0, 0, RasterOp::kCopy);
  EXPECT_EQ(pixel(monoContext, 0, 0), 0u);
  EXPECT_EQ(pixel(monoContext, 1, 0), kInk);
  EXPECT_EQ(pixel(monoContext, 2, 0), 0u);

  // Monochrome to colour: 0 takes the target's text colour, 1 its background
  // colour, before the raster operation.
  Surface target(3, 1);
  setTextColor(target.context(), kRed);
  setBackgroundColor(target.context(), kBlue);
  blockTransfer(target.context(), 0, 0, 3, 1, monoContext, 0, 0, RasterOp::kCopy);
  EXPECT_EQ(target.at(0, 0), kRed);
  EXPECT_EQ(target.at(1, 0), kBlue);
  // The inversion works on the converted colours: red 0x0000FF becomes 0xFFFF00 and blue 0xFF0000
  // becomes 0x00FFFF. Inverting the bits first would merely have swapped red and blue.
  blockTransfer(target.context(), 0, 0, 3, 1, monoContext, 0, 0, RasterOp::kInvertedCopy);
  EXPECT_EQ(target.at(0, 0), 0xFFFF00u);
  EXPECT_EQ(target.at(1, 0), 0x00FFFFu);

  selectObject(monoContext, previous);
  deleteObject(mono);
  deleteDrawContext(monoContext);
}

TEST(PlatformGraphics, RasterOperationsAndBlocksReachingOutsideTheSource) {
  Surface source(4, 4);
  source.fillGradient();
  source.set(2, 2, 0x00FF00);
  Surface target(4, 4, 0x111111);
  // Starting at (2, 2), only 2 × 2 of the 4 × 4 block lies inside the source, and it lands on (1,
  // 1) to (2, 2). At (1, 1) the result is 0x00FF00 & 0x111111 = 0x001100.
  blockTransfer(target.context(), 1, 1, 4, 4, source.context(), 2, 2, RasterOp::kAnd);
  // Only the part that lies inside the source is touched.
  EXPECT_EQ(target.at(1, 1), 0x001100u);
  EXPECT_EQ(target.at(2, 2), source.at(3, 3) & 0x111111);
  EXPECT_EQ(target.at(3, 1), 0x111111u);
  EXPECT_EQ(target.at(1, 3), 0x111111u);
  EXPECT_EQ(target.at(0, 0), 0x111111u);
  blockTransfer(target.context(), 0, 0, 1, 1, source.context(), 1, 0, RasterOp::kOr);
  EXPECT_EQ(target.at(0, 0), source.at(1, 0) | 0x111111);
  // A copy onto itself reads everything before it writes.
  Surface overlap(4, 1);
  overlap.fillGradient();
  const std::vector<ColorRef> before = overlap.pixels();
  // Copying pixel by pixel from the left without a buffer would smear the first colour over the
  // whole row.
  blockTransfer(overlap.context(), 1, 0, 3, 1, overlap.context(), 0, 0, RasterOp::kCopy);
  EXPECT_EQ(overlap.pixels(), (std::vector<ColorRef>{before[0], before[0], before[1], before[2]}));
}

TEST(PlatformGraphics, BitmapsBelongToOneContextAndSelectedObjectsAreDeletedWhenLetGo) {
  Surface s(2, 2);
  DrawContext other = createMemoryDrawContext(s.context());
  DrawObject bitmap = currentObject(s.context(), ObjectKind::kBitmap);
  // The bitmap is still selected into the surface's context, so a second context refuses it and
  // returns null.
  EXPECT_EQ(selectObject(other, bitmap), nullptr);

  // A compatible bitmap of a fresh memory context is monochrome, like its bitmap.
  DrawObject small = createCompatibleBitmap(other, 2, 1);
  DrawObject previous = selectObject(other, small);
  // Writing to a monochrome bitmap picks the nearer of black and white: 0x808080 turns white,
  // 0x7F7F7F black.
  setPixel(other, 0, 0, 0x808080);
  setPixel(other, 1, 0, 0x7F7F7F);
  EXPECT_EQ(pixel(other, 0, 0), kInk);
  EXPECT_EQ(pixel(other, 1, 0), 0u);
  // The bitmap is only two pixels wide, so reading at x = 5 yields the invalid colour.
  EXPECT_EQ(pixel(other, 5, 0), kInvalidColor);
  selectObject(other, previous);
  deleteObject(small);

  DrawObject pen = createPen(PenStyle::kSolid, 1, kRed);
  DrawObject firstPen = selectObject(other, pen);
  // Deleting a selected pen succeeds but is put off: the context still hands back the same handle
  // when another pen replaces it. Only then is the pen gone, so the second deletion fails.
  EXPECT_TRUE(deleteObject(pen));
  moveTo(other, 0, 0);
  EXPECT_EQ(selectObject(other, firstPen), pen);
  EXPECT_FALSE(deleteObject(pen));
  // The stock null pen belongs to no caller, and asking to delete it still reports success.
  EXPECT_TRUE(deleteObject(nullPen()));
  deleteDrawContext(other);
}

}  // namespace
