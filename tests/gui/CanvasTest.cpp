/*
 * Draws through Canvas and OffscreenCanvas into small in-memory surfaces, then checks the pixels,
 * the selected drawing objects and the colour state that remain. Most tests put a canvas on a
 * surface's context and read a region back as rows of text, where # marks a pixel of the asked
 * colour and a dot marks another one. The comparison tests draw the same picture twice, once by
 * the call under test and once by simpler calls, and want equal pixels. Key, pointer and leak
 * checks use the headless layer's shared state, so they are left out on Windows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gui/Canvas.h"
#include "gui/OffscreenCanvas.h"
#include "platform/Graphics.h"
#include "Surface.h"
#ifndef _WIN32
#include "platform/headless/HeadlessGraphics.h"
#endif

using namespace platform;

namespace {

// A ColorRef holds red in its lowest byte and blue in its third, so 0x0000FF is red and 0xFF0000
// is blue.
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kBlue = 0xFF0000;

TEST(Canvas, GivesTheDeviceContextBackAsItFoundIt) {
  Surface s(8, 8);
  // These handles are the baseline: the same three must be selected again once the canvas has been
  // destroyed at the end of the inner scope.
  const DrawObject pen = currentObject(s.context(), ObjectKind::kPen);
  const DrawObject brush = currentObject(s.context(), ObjectKind::kBrush);
  const DrawObject font = currentObject(s.context(), ObjectKind::kFont);
#ifndef _WIN32
  // Counted after the surface exists, so what the surface itself holds is in both counts and only
  // objects left by the canvas can make them differ.
  const int objects = headless::liveDrawObjects();
#endif
  {
    Canvas canvas(nullptr, s.context(), nullptr);
    canvas.setPenColor(kColorRed);
    canvas.setPenStyle(1);
    canvas.setBrushColor(kColorBlue);
    // Two fonts in a row make the canvas replace one of its own, so a first font that is not freed
    // shows in the object count below.
    canvas.selectFont(2, 0, 0);
    canvas.selectFont(3, 0, 0);
    EXPECT_NE(currentObject(s.context(), ObjectKind::kPen), pen);
    EXPECT_EQ(currentObject(s.context(), ObjectKind::kFont), canvas.font());
    // The canvas draws text without a background unless asked.
    EXPECT_EQ(setBackgroundMode(s.context(), BackgroundMode::kTransparent), BackgroundMode::kTransparent);
  }
  EXPECT_EQ(currentObject(s.context(), ObjectKind::kPen), pen);
  EXPECT_EQ(currentObject(s.context(), ObjectKind::kBrush), brush);
  EXPECT_EQ(currentObject(s.context(), ObjectKind::kFont), font);
#ifndef _WIN32
  EXPECT_EQ(headless::liveDrawObjects(), objects);
#endif
}

TEST(Canvas, StartsWithAWhiteSolidPenAndBlackBrush) {
  // The red ground keeps both the white line and the black fill visible; on a black surface the
  // default brush would leave no trace.
  Surface s(8, 4, kRed);
  Canvas canvas(nullptr, s.context(), nullptr);
  // A line leaves out its end point: from x 0 to x 4 it sets columns 0 to 3. The fill of {0, 1, 4,
  // 3} starts one past left and top, so it covers columns 1 to 3 of row 2 and spares the line on
  // row 1.
  canvas.penMoveTo({0, 1});
  canvas.penLineTo({4, 1});
  canvas.fillRectInterior({0, 1, 4, 3});
  EXPECT_EQ(s.rows(kWhite, 0, 1, 8, 2), "####....\n");
  EXPECT_EQ(s.rows(0, 0, 0, 8, 4), "........\n........\n.###....\n........\n");
}

TEST(Canvas, StrokeRectIncludesAllFourEdgesAndTheFillLeavesThem) {
  Surface s(9, 8);
  Canvas canvas(nullptr, s.context(), nullptr);
  canvas.setPenColor(kColorRed);
  canvas.strokeRect({1, 1, 6, 5});
  canvas.setBrushColor(kColorBlue);
  // Filled after the stroke and with the same rectangle, so the red frame read below also proves
  // that the fill did not paint over it. The frame takes columns 1 to 6 and rows 1 to 5, the fill
  // columns 2 to 5 and rows 2 to 4.
  canvas.fillRectInterior({1, 1, 6, 5});
  EXPECT_EQ(s.rows(kRed, 0, 0, 9, 7),
            ".........\n.######..\n.#....#..\n.#....#..\n.#....#..\n.######..\n.........\n");
  EXPECT_EQ(s.rows(kBlue, 0, 0, 9, 7),
            ".........\n.........\n..####...\n..####...\n..####...\n.........\n.........\n");
}

TEST(Canvas, FillCoversFromOnePastLeftAndTopToRightAndBottomExclusive) {
  Surface s(8, 6);
  Canvas canvas(nullptr, s.context(), nullptr);
  canvas.setBrushColor(kColorGreen);
  canvas.fillRectInterior({2, 1, 6, 4});
  EXPECT_EQ(s.rows(0x00FF00, 0, 0, 8, 6), "........\n........\n...###..\n...###..\n........\n........\n");
  // The pen that was selected is selected again.
  canvas.penMoveTo({0, 5});
  canvas.penLineTo({3, 5});
  EXPECT_EQ(s.rows(kWhite, 0, 5, 8, 6), "###.....\n");
}

TEST(Canvas, PenStyleOneIsDottedAndAnyOtherSolid) {
  Surface s(14, 3);
  Canvas canvas(nullptr, s.context(), nullptr);
  const struct {
    int style;
    const char* row;
  } cases[] = {{1, "###...###...\n"}, {0, "############\n"}, {2, "############\n"}};
  for (int i = 0; i < 3; ++i) {
    canvas.setPenStyle(cases[i].style);
    // The style is kept as given, so 2 reads back as 2 although it draws the same solid line as 0.
    EXPECT_EQ(canvas.penStyle(), cases[i].style);
    canvas.penMoveTo({0, i});
    canvas.penLineTo({12, i});
    EXPECT_EQ(s.rows(kWhite, 0, i, 12, i + 1), cases[i].row) << "style " << cases[i].style;
  }
}

TEST(Canvas, BrushColourIsAlsoTheBackgroundColour) {
  Surface s(2, 2);
  Canvas canvas(nullptr, s.context(), nullptr);
  canvas.setBrushColor(Color{1, 2, 3, 99});
  // Setting a colour returns the one before it, so this call reads what the canvas had set. The
  // fourth component, 99, has no place in a ColorRef and is dropped.
  EXPECT_EQ(setBackgroundColor(s.context(), 0), colorRef(1, 2, 3));
  canvas.setTextColor(Color{4, 5, 6, 99});
  EXPECT_EQ(platform::setTextColor(s.context(), 0), colorRef(4, 5, 6));
}

TEST(Canvas, PolylinesOfAnyLengthDrawEverySegment) {
  for (int count : {2, 30, 31, 45}) {
    std::vector<Point> points;
    // A zigzag between rows 1 and 6, two pixels to the right per point; the longest, of 45 points,
    // ends at x 88 and so fits the width of 100.
    for (int i = 0; i < count; ++i) points.push_back({i * 2, i % 2 ? 6 : 1});
    Surface drawn(100, 8);
    Surface expected(100, 8);
    {
      Canvas canvas(nullptr, drawn.context(), nullptr);
      canvas.strokePolyline(points.data(), count);
      Canvas reference(nullptr, expected.context(), nullptr);
      reference.penMoveTo(points[0]);
      for (int i = 1; i < count; ++i) reference.penLineTo(points[i]);
    }
    EXPECT_EQ(drawn.pixels(), expected.pixels()) << count << " points";
    // The start of the last segment must be lit, since two surfaces that both lack the tail, or
    // are both blank, would still compare equal.
    EXPECT_EQ(drawn.at(points[count - 2].x, points[count - 2].y), kWhite) << count << " points";
  }
  Surface untouched(4, 4);
  Canvas canvas(nullptr, untouched.context(), nullptr);
  const Point one{1, 1};
  // One point or none makes no segment, so all 16 pixels stay as they were.
  canvas.strokePolyline(&one, 1);
  canvas.strokePolyline(&one, 0);
  EXPECT_EQ(untouched.pixels(), std::vector<ColorRef>(16, 0));
}

// A size of 0 takes the height that belongs to the font id, and another size replaces it: id 3
// with size 10 gets height 10. Ids outside the table, here 9 and -1, fall back to id 0, which is
// also the id the canvas then reports. Style 6 sets italic and underline together.
TEST(Canvas, SelectFontBuildsTheLogicalFontFromTheTable) {
  const struct {
    int id, size, style;
    const char* face;
    int height, weight;
    bool italic, underline;
    std::uint8_t family;
    int keptId;
  } cases[] = {
      {9, 0, 0, "Arial", 12, 700, false, false, 0x22, 0},
      {-1, 0, 0, "Arial", 12, 700, false, false, 0x22, 0},
      {7, 0, 1, "Symbol", 13, 700, false, false, 0x50, 7},
      {1, 0, 0, "Arial", 18, 400, false, false, 0x22, 1},
      {3, 10, 0, "Arial", 10, 400, false, false, 0x22, 3},
      {6, 0, 6, "Arial", 9, 400, true, true, 0x22, 6},
  };
  Surface s(2, 2);
  Canvas canvas(nullptr, s.context(), nullptr);
  for (const auto& c : cases) {
    canvas.selectFont(c.id, c.size, c.style);
    FontDescription d;
    // The description is read from the font selected in the context, not from the canvas's own
    // fields, so it proves that the new font is really in use.
    ASSERT_TRUE(describeFont(currentObject(s.context(), ObjectKind::kFont), d));
    EXPECT_STREQ(d.faceName, c.face) << c.id;
    // A negative height asks for the height of the characters without internal leading, so 18 in
    // the table becomes -18 here, while fontSize() keeps the positive number.
    EXPECT_EQ(d.height, -c.height) << c.id;
    EXPECT_EQ(d.weight, c.weight) << c.id;
    EXPECT_EQ(d.italic, c.italic) << c.id;
    EXPECT_EQ(d.underline, c.underline) << c.id;
    EXPECT_FALSE(d.strikeOut);
    EXPECT_EQ(d.pitchAndFamily, c.family) << c.id;
    EXPECT_EQ(d.charset, kCharsetAnsi);
    EXPECT_EQ(d.outPrecision, kOutStringPrecision);
    EXPECT_EQ(d.clipPrecision, kClipStrokePrecision);
    EXPECT_EQ(canvas.fontId(), c.keptId);
    EXPECT_EQ(canvas.fontSize(), c.height);
  }
}

// Draws "Hi" as the canvas does on one surface, and with the layer's own call at
// the given left edge on another, with the same font and colours.
void compareText(int alignment, bool opaque, int expectedLeft, unsigned format) {
  const Rect rect{6, 2, 56, 20};
  Surface byCanvas(64, 24);
  Surface byHand(64, 24);
  {
    Canvas canvas(nullptr, byCanvas.context(), nullptr);
    canvas.selectFont(2, 0, 0);
    canvas.setBrushColor(kColorBlue);
    canvas.drawText("Hi", rect, opaque, alignment);
    EXPECT_EQ(setBackgroundMode(byCanvas.context(), BackgroundMode::kTransparent),
              BackgroundMode::kTransparent);

    // This canvas only supplies the font and the colours; the text itself goes straight to the
    // platform call, with the expected edge and flags.
    Canvas reference(nullptr, byHand.context(), nullptr);
    reference.selectFont(2, 0, 0);
    reference.setBrushColor(kColorBlue);
    setBackgroundMode(byHand.context(), opaque ? BackgroundMode::kOpaque : BackgroundMode::kTransparent);
    platform::drawText(byHand.context(), "Hi", expectedLeft, rect.top, rect.right, rect.bottom,
                       format | kTextSingleLine | kTextVerticalCenter | kTextNoPrefix);
  }
  EXPECT_EQ(byCanvas.pixels(), byHand.pixels()) << "alignment " << alignment;
  // Equal surfaces could both be empty, so white text pixels must exist, and blue background
  // pixels must exist exactly when the text is opaque.
  int ink = 0;
  int background = 0;
  for (ColorRef p : byCanvas.pixels()) {
    ink += p == kWhite;
    background += p == kBlue;
  }
  EXPECT_GT(ink, 0) << "alignment " << alignment;
  EXPECT_EQ(background > 0, opaque) << "alignment " << alignment;
}

// The rectangle starts at x 6. Alignment 0, and also the unlisted 5, draws left-aligned from 7,
// while centred (1) and right-aligned (2) text keeps the edge at 6.
TEST(Canvas, DrawTextMovesLeftAlignedTextOnePixelRight) {
  compareText(0, false, 7, kTextLeft);
  compareText(5, true, 7, kTextLeft);
  compareText(1, true, 6, kTextCenter);
  compareText(2, false, 6, kTextRight);
}

TEST(Canvas, DrawTextIsVerticallyCentredAndStaysInItsRectangle) {
  Surface s(40, 40);
  Canvas canvas(nullptr, s.context(), nullptr);
  canvas.selectFont(1, 0, 0);
  canvas.drawText("Wg", {4, 10, 36, 30}, true, 1);
  // Start values outside the surface on the wrong sides, so that text without any ink leaves
  // bottom below top and stops at the assertion. The opaque background is black like the surface
  // and does not count as ink.
  int top = 40, bottom = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (s.at(x, y) != 0) {
        EXPECT_TRUE(x >= 4 && x < 36 && y >= 10 && y < 30) << x << "," << y;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(bottom, top);
  // Compares the free rows above and below the ink: ink on rows 13 to 27 leaves 3 and 2, a
  // difference of 1. Some slack is needed because glyphs do not fill their line evenly.
  EXPECT_LE(std::abs((top - 10) - (29 - bottom)), 3);
}

TEST(OffscreenCanvas, StartsClearedEdgeToEdgeAndCopiesABlock) {
  OffscreenCanvas off(nullptr, 6, 4, Color{10, 20, 30, 0});
  ASSERT_NE(off.bitmap(), nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(pixel(off.deviceContext(), x, y), colorRef(10, 20, 30)) << x << "," << y;
  EXPECT_EQ(off.penColor(), (Color{10, 20, 30, 0}));
  EXPECT_EQ(off.brushColor(), (Color{10, 20, 30, 0}));

  setPixel(off.deviceContext(), 2, 1, kRed);
  setPixel(off.deviceContext(), 3, 2, kBlue);
  Surface target(8, 8, kWhite);
  Canvas canvas(nullptr, target.context(), nullptr);
  // The 2 × 2 target block at (4, 5) is read from (2, 1) on, so the red pixel lands on (4, 5) and
  // the blue one, from (3, 2), on (5, 6). The white checks look just outside the right, bottom and
  // left edges.
  off.blitTo(&canvas, {4, 5, 6, 7}, {2, 1});
  EXPECT_EQ(target.at(4, 5), kRed);
  EXPECT_EQ(target.at(5, 6), kBlue);
  EXPECT_EQ(target.at(5, 5), colorRef(10, 20, 30));
  EXPECT_EQ(target.at(6, 5), kWhite);
  EXPECT_EQ(target.at(4, 7), kWhite);
  EXPECT_EQ(target.at(3, 5), kWhite);
}

#ifndef _WIN32
TEST(OffscreenCanvas, FreesItsContextAndBitmap) {
  const int contexts = headless::liveDrawContexts();
  const int objects = headless::liveDrawObjects();
  {
    OffscreenCanvas off(nullptr, 5, 5, kColorBlack);
    // Gives the canvas a font of its own, which must be gone with the context and the bitmap.
    off.selectFont(4, 0, 0);
    EXPECT_FALSE(headless::isMonochrome(off.bitmap()));
  }
  EXPECT_EQ(headless::liveDrawContexts(), contexts);
  EXPECT_EQ(headless::liveDrawObjects(), objects);
}

TEST(Canvas, PointerStateHasOneBitPerButtonAndModifier) {
  Surface s(1, 1);
  Canvas canvas(nullptr, s.context(), nullptr);
  const struct {
    Key key;
    int bit;
  } cases[] = {{Key::kLeftButton, 1}, {Key::kMiddleButton, 2}, {Key::kRightButton, 4},
               {Key::kShift, 8},      {Key::kControl, 16},     {Key::kAlt, 32}};
  // Key state is shared by the whole process, so the test starts from no keys held and leaves none
  // held for the next one.
  headless::releaseAllKeys();
  EXPECT_EQ(canvas.pointerState(), 0);
  for (const auto& c : cases) {
    headless::setKeyDown(c.key, true);
    EXPECT_EQ(canvas.pointerState(), c.bit);
    headless::setKeyDown(c.key, false);
  }
  headless::setKeyDown(Key::kLeftButton, true);
  headless::setKeyDown(Key::kControl, true);
  // Left button and Control add their bits, 1 + 16, to the state that the drag code takes as the
  // reset gesture.
  EXPECT_EQ(canvas.pointerState(), kMouseResetGesture);
  headless::releaseAllKeys();
}

TEST(Canvas, PointerPositionIsRelativeToTheWindow) {
  // Only the address of this variable matters: it serves as the window handle.
  int window = 0;
  headless::attachWindowSurface(&window, {100, 50}, 20, 20);
  // With the window at (100, 50), this gives (30, -5): a pointer above or left of the window has
  // negative coordinates and is not clamped.
  headless::setCursorScreenPosition({130, 45});
  DrawContext context = windowDrawContext(&window);
  {
    Canvas canvas(nullptr, context, &window);
    Point p;
    canvas.pointerPosition(p);
    EXPECT_EQ(p, (Point{30, -5}));
    canvas.setPenColor(kColorRed);
    canvas.penMoveTo({1, 2});
    canvas.penLineTo({3, 2});
  }
  // Released only after the canvas is destroyed, because its destructor still selects the former
  // objects back into this context.
  releaseWindowDrawContext(&window, context);
  EXPECT_EQ(headless::windowPixel(&window, 2, 2), kRed);
  Surface s(1, 1);
  // Without a window there is no origin to subtract, so the position stays in screen coordinates.
  Canvas withoutWindow(nullptr, s.context(), nullptr);
  Point p;
  withoutWindow.pointerPosition(p);
  EXPECT_EQ(p, (Point{130, 45}));
  headless::detachWindowSurface(&window);
}
#endif

}  // namespace
