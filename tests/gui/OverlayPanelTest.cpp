/*
 * Checks overlay panels in two ways: by painting them straight onto an off-screen surface and
 * comparing pixels and, except on Windows, by clicking them inside a frame in a headless window. A
 * panel's value carries its state: 0 is closed and paints nothing, 1 is open and paints the image
 * at the open bounds. In the window tests a press that opens the panel also makes it the frame's
 * overlay view, switches its bounds and reports to the listener, and closing undoes this. Both
 * fixtures install the control images before the first ImageResource is made.
 */
#include <vector>

#include "ControlHarness.h"
#include "ControlImages.h"
#include "FrameFixture.h"
#include "Surface.h"
#include "gui/Canvas.h"
#include "gui/ImageResource.h"
#include "gui/OverlayPanel.h"
#ifndef _WIN32
#include "platform/headless/HeadlessWindow.h"
#endif

using platform::ColorRef;
namespace images = control_images;

namespace {

constexpr ColorRef kPaper = 0x123456;
// Lies outside both paint surfaces (12 × 12 and 120 × 40) and apart from kOpen, so a click at
// (105, 105) can only hit the closed bounds.
const Rect kClosed{100, 100, 110, 110};
// The 4 × 4 handle image, whose top-left and bottom-right pixels have the key colour.
const Rect kOpen{4, 4, 8, 8};

// Whether the surface shows the handle image at kOpen, keyed or not.
bool showsHandle(const Surface& s, bool keyed) {
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      ColorRef c = images::pixelOf(images::kHandle, x, y);
      // A keyed blit leaves key-coloured pixels alone, so the paper must still show there: image
      // pixel (0, 0) has the key colour, so surface pixel (4, 4) must be 0x123456.
      if (keyed && c == images::kKey) c = kPaper;
      if (s.at(kOpen.left + x, kOpen.top + y) != c) return false;
    }
  return true;
}

bool untouched(const Surface& s) {
  for (ColorRef c : s.pixels())
    if (c != kPaper) return false;
  return true;
}

class OverlayPanelPaint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { images::install(); }
  // The fixture keeps its own reference until TearDown, so the image outlives the panels, which
  // are locals of the test bodies.
  void SetUp() override { image = new ImageResource(images::kHandle); }
  void TearDown() override { image->releaseRef(); }
  ImageResource* image = nullptr;
};

TEST_F(OverlayPanelPaint, ClosedItDrawsNothingAndOpenItDrawsTheImageIntoOpenBounds) {
  for (bool transparent : {false, true}) {
    OverlayPanel panel(kClosed, nullptr, 0, image, kOpen, {0, 0});
    panel.setTransparent(transparent);
    Surface s(12, 12, kPaper);
    Canvas canvas(nullptr, s.context(), nullptr);
    panel.paint(&canvas);
    EXPECT_TRUE(untouched(s));
    // Painting counts as done even when a closed panel draws nothing.
    EXPECT_FALSE(panel.needsRepaint());
    // Setting the value is enough to open the panel for painting; neither a frame nor a click is
    // needed.
    panel.setValue(1.0f);
    panel.paint(&canvas);
    EXPECT_TRUE(showsHandle(s, transparent)) << transparent;
  }
}

TEST_F(OverlayPanelPaint, ACaptionedPanelWritesItsLinesOnlyWhenAllThreeAreSet) {
  const char* line = "Version 1.0.6";
  // The first two captions are empty and get one-pixel boxes, so only the third can leave visible
  // pixels.
  const Rect rects[3] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {10, 20, 110, 32}};
  // Builds the reference by making the drawing calls directly on a canvas, so the comparison does
  // not depend on how the font looks. The font, colour and order here must match what the panel
  // uses.
  auto expected = [&](bool withCaptions) {
    Surface s(120, 40, kPaper);
    Canvas canvas(nullptr, s.context(), nullptr);
    image->blit(&canvas, kOpen, {0, 0});
    if (withCaptions) {
      canvas.selectFont(3, 10, 0);
      canvas.setTextColor(kColorCyan);
      canvas.drawText("", rects[0], false, kAlignLeft);
      canvas.drawText("", rects[1], false, kAlignLeft);
      canvas.drawText(line, rects[2], false, kAlignLeft);
    }
    return s.pixels();
  };
  // An empty string counts as a set caption, a null pointer does not. One null is enough to
  // suppress all three, even the version line that is set.
  const struct {
    const char* first;
    bool captioned;
  } cases[] = {{"", true}, {nullptr, false}};
  for (const auto& c : cases) {
    CaptionedOverlayPanel panel(kClosed, nullptr, 0, image, kOpen, {0, 0});
    panel.setCaptions(c.first, "", line, rects[0], rects[1], rects[2]);
    panel.setCaptionColor(kColorCyan);
    Surface s(120, 40, kPaper);
    Canvas canvas(nullptr, s.context(), nullptr);
    panel.paint(&canvas);
    EXPECT_TRUE(untouched(s)) << "closed";
    panel.setValue(1.0f);
    panel.paint(&canvas);
    EXPECT_EQ(s.pixels(), expected(c.captioned)) << c.captioned;
  }
}

#ifndef _WIN32
// Clicks need the left button down, which the headless mouse provides.
class OverlayPanelTest : public HostWindowTest {
 protected:
  static void SetUpTestSuite() { images::install(); }
  // The panel is appended after the view that fills the frame, so it lies on top. Pumping the
  // paints last lets a test start from a window that already shows the backdrop.
  void SetUp() override {
    HostWindowTest::SetUp();
    platform::headless::releaseAllKeys();
    image = new ImageResource(images::kHandle);
    backdrop = new ImageResource(images::kGradient);
    frame = makeFrame();
    frame->setBackdrop(backdrop);
    below = new RecordingView("below", {0, 0, 419, 417});
    frame->appendView(below);
    panel = new OverlayPanel(kClosed, &listener, 3, image, kOpen, {0, 0});
    frame->appendView(panel);
    pumpPaints();
  }
  void TearDown() override {
    // The frame goes first, while the fixture still holds its references to the images that the
    // frame and its panel use.
    frame->releaseRef();
    image->releaseRef();
    backdrop->releaseRef();
    HostWindowTest::TearDown();
  }

  void click(int x, int y) {
    platform::headless::pressMouse(frame->window(), {x, y});
    platform::headless::releaseMouse(frame->window(), {x, y});
  }

  // Compares the key-coloured pixels too, since this panel is never made transparent.
  bool windowShowsHandle() {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        if (platform::headless::windowPixel(frame->window(), kOpen.left + x, kOpen.top + y) !=
            images::pixelOf(images::kHandle, x, y))
          return false;
    return true;
  }

  // Window and gradient coordinates coincide, so window pixel (4, 4) must equal gradient pixel (4,
  // 4).
  bool windowShowsBackdrop() {
    for (int y = kOpen.top; y < kOpen.bottom; ++y)
      for (int x = kOpen.left; x < kOpen.right; ++x)
        if (platform::headless::windowPixel(frame->window(), x, y) != images::pixelOf(images::kGradient, x, y))
          return false;
    return true;
  }

  ImageResource* image = nullptr;
  ImageResource* backdrop = nullptr;
  RootFrame* frame = nullptr;
  RecordingView* below = nullptr;
  OverlayPanel* panel = nullptr;
  Recorder listener;
};

TEST_F(OverlayPanelTest, AClickOpensThePanelOverTheFrameAndAClickInsideItClosesItWithAFullRepaint) {
  ASSERT_TRUE(windowShowsBackdrop());
  click(105, 105);
  EXPECT_EQ(frame->overlayView(), panel);
  EXPECT_EQ(panel->bounds(), kOpen);
  EXPECT_EQ(panel->closedBounds(), kClosed);
  EXPECT_TRUE(windowShowsHandle());
  EXPECT_EQ(listener.values, std::vector<float>{1.0f});
  // The image is already on the screen, yet a panel that is open goes on asking for repaints.
  EXPECT_TRUE(panel->needsRepaint());

  // Outside the open panel nothing happens, not even on the view below.
  click(200, 200);
  EXPECT_EQ(panel->value(), 1.0f);
  EXPECT_EQ(below->presses, 0);
  EXPECT_EQ(listener.values.size(), 1u);

  const int paintsBefore = below->paints;
  // The point (8, 8) is one past the last image pixel (7, 7) but still closes the panel, so the
  // right and bottom edges count as inside.
  click(kOpen.right, kOpen.bottom);
  EXPECT_EQ(panel->value(), 0.0f);
  EXPECT_EQ(frame->overlayView(), nullptr);
  EXPECT_EQ(panel->bounds(), kClosed);
  // The view below is painted exactly once more, which shows that closing redraws what the panel
  // had covered.
  EXPECT_EQ(below->paints, paintsBefore + 1);
  EXPECT_TRUE(windowShowsBackdrop());
  EXPECT_EQ(listener.values, (std::vector<float>{1.0f, 0.0f}));
}

TEST_F(OverlayPanelTest, ASecondPanelCannotOpenWhileTheFirstIsOpen) {
  auto* second = new OverlayPanel({200, 100, 210, 110}, &listener, 4, image, {0, 0, 20, 20}, {0, 0});
  frame->appendView(second);
  click(105, 105);
  ASSERT_EQ(frame->overlayView(), panel);

  // The frame sends presses only to the open panel...
  click(205, 105);
  EXPECT_EQ(second->value(), 0.0f);
  // ...and refuses the second one as overlay when it is pressed all the same.
  platform::headless::setKeyDown(platform::Key::kLeftButton, true);
  Canvas canvas(frame, nullptr, nullptr);
  Point where{205, 105};
  // Calling the handler directly bypasses the frame's routing, which would never deliver this
  // press to the second panel.
  second->handleMouseDown(&canvas, &where);
  platform::headless::releaseAllKeys();
  // The refused press still leaves the value at 1, but the bounds stay closed and the listener
  // hears nothing: its one entry comes from the first panel.
  EXPECT_EQ(second->value(), 1.0f);
  EXPECT_EQ(second->bounds(), (Rect{200, 100, 210, 110}));
  EXPECT_EQ(frame->overlayView(), panel);
  EXPECT_EQ(listener.values, std::vector<float>{1.0f});
}

TEST_F(OverlayPanelTest, APressWithoutTheLeftButtonOrOnAPanelNotTakingTheMouseDoesNothing) {
  platform::headless::pressMouse(frame->window(), {105, 105}, platform::headless::MouseButton::kRight);
  platform::headless::releaseMouse(frame->window(), {105, 105}, platform::headless::MouseButton::kRight);
  EXPECT_EQ(frame->overlayView(), nullptr);
  // With the left button down and the handler called directly, acceptMouse(false) is the only
  // thing left to stop the press.
  platform::headless::setKeyDown(platform::Key::kLeftButton, true);
  Canvas canvas(frame, nullptr, nullptr);
  Point where{105, 105};
  panel->acceptMouse(false);
  panel->handleMouseDown(&canvas, &where);
  platform::headless::releaseAllKeys();
  EXPECT_EQ(panel->value(), 0.0f);
  EXPECT_TRUE(listener.values.empty());
}
#endif

}  // namespace
