/*
 * Checks that a two-state switch shows the image half that matches its value, and that a press
 * flips the value, reports it to the listener and repaints. Each test puts a switch over the
 * fixture's shared image, drives it through a canvas and compares surface pixels or recorded
 * values. The press tests depend on the process-wide key state, so they set it first; they are
 * left out on Windows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ControlHarness.h"
#include "ControlImages.h"
#include "Surface.h"
#include "gui/Canvas.h"
#include "gui/ImageResource.h"
#include "gui/ToggleSwitch.h"

using platform::ColorRef;
namespace images = control_images;

namespace {

// The 16 × 16 gradient as a two-state image: off is its upper half.
const Rect kBounds{1, 2, 17, 10};

class ToggleSwitchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { images::install(); }
  void SetUp() override { image = new ImageResource(images::kGradient); }
  void TearDown() override { image->releaseRef(); }

  // Whether the surface shows the lower (on) half of the image in the bounds.
  static bool showsHalf(const Surface& s, int sourceTop) {
    // Right and bottom are excluded here, so 16 by 8 pixels are compared. With sourceTop 8,
    // surface row 2 must show image row 8 and surface row 9 image row 15.
    for (int y = kBounds.top; y < kBounds.bottom; ++y)
      for (int x = kBounds.left; x < kBounds.right; ++x)
        if (s.at(x, y) != images::pixelOf(images::kGradient, x - kBounds.left, y - kBounds.top + sourceTop))
          return false;
    return s.at(0, 0) == 0x123456u && s.at(kBounds.right, kBounds.bottom) == 0x123456u;
  }

  ImageResource* image = nullptr;
};

TEST_F(ToggleSwitchTest, PaintsTheUpperHalfForZeroAndTheLowerHalfOtherwise) {
  const struct {
    float value;
    int sourceTop;
  } cases[] = {{0.0f, 0}, {1.0f, 8}, {0.7f, 8}, {-1.0f, 8}};
  // Painting treats every value but zero as on, so 0.7 shows the lower half although a click still
  // counts it as off.
  for (const auto& c : cases) {
    ToggleSwitch toggle(kBounds, nullptr, 1, image);
    toggle.setValue(c.value);
    Surface s(20, 12, 0x123456);
    Canvas canvas(nullptr, s.context(), nullptr);
    toggle.paint(&canvas);
    EXPECT_TRUE(showsHalf(s, c.sourceTop)) << c.value;
    EXPECT_FALSE(toggle.needsRepaint());
  }
}

#ifndef _WIN32
TEST_F(ToggleSwitchTest, AClickSwitchesOnWhenTheIntegerPartIsZeroAndOffOtherwise) {
  const struct {
    float before;
    float after;
  } cases[] = {{0.0f, 1.0f}, {0.7f, 1.0f}, {-0.5f, 1.0f}, {1.0f, 0.0f}, {1.5f, 0.0f}, {-1.0f, 0.0f}};
  platform::headless::releaseAllKeys();
  // Shift is held as well, to show that a modifier does not stop a left press.
  holdKeys(kMouseLeft | kMouseShift);
  for (const auto& c : cases) {
    Recorder listener;
    ToggleSwitch* toggle = new ToggleSwitch(kBounds, &listener, 1, image);
    toggle->setValue(c.before);
    Surface s(20, 12, 0x123456);
    Canvas canvas(nullptr, s.context(), nullptr);
    Point where{5, 5};
    toggle->handleMouseDown(&canvas, &where);
    EXPECT_EQ(toggle->value(), c.after) << c.before;
    EXPECT_EQ(listener.values, std::vector<float>{c.after}) << c.before;
    // No paint call comes before this check, so the handler itself must have drawn the new state.
    EXPECT_TRUE(showsHalf(s, c.after == 0.0f ? 0 : 8)) << "painted at once: " << c.before;
    toggle->releaseRef();
  }
  platform::headless::releaseAllKeys();
}

TEST_F(ToggleSwitchTest, APressMessageSwitchesItWhenTheButtonIsAlreadyUp) {
  platform::headless::releaseAllKeys();
  Recorder listener;
  ToggleSwitch toggle(kBounds, &listener, 1, image);
  Canvas canvas(nullptr, nullptr, nullptr);
  Point where{5, 5};
  // No key is down now, so the press can come only from what the canvas holds.
  canvas.holdPress(kMouseLeft);
  toggle.handleMouseDown(&canvas, &where);
  EXPECT_EQ(toggle.value(), 1.0f);
  canvas.holdPress(kMouseRight);
  toggle.handleMouseDown(&canvas, &where);
  EXPECT_EQ(listener.values, std::vector<float>{1.0f}) << "a right press is none";
}

TEST_F(ToggleSwitchTest, IgnoresPressesWithoutTheLeftButtonOrTheMouse) {
  Recorder listener;
  ToggleSwitch toggle(kBounds, &listener, 1, image);
  Canvas canvas(nullptr, nullptr, nullptr);
  Point where{5, 5};
  platform::headless::releaseAllKeys();
  holdKeys(kMouseRight);
  toggle.handleMouseDown(&canvas, &where);
  // With the left button down, refusing the mouse is what must stop this second press.
  holdKeys(kMouseLeft);
  toggle.acceptMouse(false);
  toggle.handleMouseDown(&canvas, &where);
  EXPECT_EQ(toggle.value(), 0.0f);
  EXPECT_TRUE(listener.values.empty());
  platform::headless::releaseAllKeys();
}
#endif

}  // namespace
