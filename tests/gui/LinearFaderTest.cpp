#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ControlHarness.h"
#include "ControlImages.h"
#include "Surface.h"
#include "gui/Canvas.h"
#include "gui/ImageResource.h"
#include "gui/LinearFader.h"

using platform::ColorRef;
namespace images = control_images;

namespace {

class TestFader : public PumpCounting<LinearFader> {
 public:
  TestFader(const Rect& bounds, ImageResource* handle, ImageResource* track, std::int32_t style,
            std::int32_t steps = 0, std::int32_t minOffset = 0, std::int32_t maxOffset = 0,
            ControlListener* listener = nullptr, const Point& trackOffset = {0, 0})
      : PumpCounting(bounds, listener, 3, handle, track, trackOffset, style, steps, minOffset, maxOffset) {}
};

class LinearFaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { images::install(); }
  void SetUp() override {
    handle = new ImageResource(images::kHandle);
    track = new ImageResource(images::kGradient);
  }
  void TearDown() override {
    handle->releaseRef();
    track->releaseRef();
  }
  ImageResource* handle = nullptr;
  ImageResource* track = nullptr;
};

TEST_F(LinearFaderTest, StyleBitsOverrideTheOrientationOfTheBoundsInTheirOrder) {
  const Rect tall{0, 0, 4, 16};
  const Rect wide{0, 0, 16, 4};
  const Rect square{0, 0, 8, 8};
  const struct {
    Rect bounds;
    std::int32_t style;
    bool horizontal;
    bool inverted;
  } cases[] = {
      {tall, 0, false, true},  // the minimum at the bottom
      {wide, 0, true, false},
      {square, 0, false, true},
      {tall, kFaderTopToBottom, false, false},
      {tall, kFaderHorizontal, true, true},  // turns, keeps the inversion of the bounds
      {wide, kFaderVertical, false, false},
      {wide, kFaderRightToLeft, true, true},
      {tall, kFaderLeftToRight, true, false},
      {wide, kFaderBottomToTop, false, true},
      {tall, kFaderVertical | kFaderLeftToRight, true, false},
      {wide, kFaderHorizontal | kFaderTopToBottom, false, false},
      {wide, kFaderRightToLeft | kFaderTopToBottom, false, false},
      {tall, kFaderLeftToRight | kFaderBottomToTop, false, true},
  };
  for (const auto& c : cases) {
    TestFader fader(c.bounds, nullptr, nullptr, c.style);
    EXPECT_EQ(fader.horizontal(), c.horizontal)
        << c.bounds.width() << "x" << c.bounds.height() << " style " << c.style;
    EXPECT_EQ(fader.inverted(), c.inverted)
        << c.bounds.width() << "x" << c.bounds.height() << " style " << c.style;
  }
}

TEST_F(LinearFaderTest, TheTrackEndsLeaveRoomForTheHandleUnlessGiven) {
  const struct {
    Rect bounds;
    std::int32_t minOffset, maxOffset;
    std::int32_t minPos, maxPos;
  } cases[] = {
      {{10, 5, 26, 9}, 0, 0, 10, 22},  // horizontal: x, less the 4-pixel handle
      {{10, 5, 26, 9}, 2, 9, 12, 19},
      {{3, 20, 7, 36}, 0, 0, 20, 32},  // vertical: y
      {{3, 20, 7, 36}, 1, 0, 21, 32},
  };
  for (const auto& c : cases) {
    TestFader fader(c.bounds, handle, track, 0, 0, c.minOffset, c.maxOffset);
    EXPECT_EQ(fader.minPos(), c.minPos) << c.bounds.left << " " << c.minOffset;
    EXPECT_EQ(fader.maxPos(), c.maxPos) << c.bounds.left << " " << c.maxOffset;
  }
  EXPECT_EQ(handle->refCount(), 1);
  EXPECT_EQ(track->refCount(), 1);
}

TEST_F(LinearFaderTest, StoresThePositionAndMapsTheValueThroughTheRange) {
  TestFader fader({0, 0, 16, 4}, nullptr, nullptr, 0);
  fader.setMinimum(20.0f);
  fader.setMaximum(40.0f);
  fader.setValue(30.0f);
  EXPECT_EQ(fader.position(), 0.5f);
  EXPECT_EQ(fader.value(), 30.0f);
  fader.setValue(45.0f);
  EXPECT_EQ(fader.position(), 1.25f) << "no clamping";
  // Repaint detection works on the position.
  EXPECT_TRUE(fader.needsRepaint());
  fader.markForRepaint(false);
  EXPECT_EQ(fader.lastPaintedValue(), 1.25f);
}

// Everything inside the bounds is the track from its offset with the handle on
// top; nothing outside is touched.
void expectComposed(const Surface& s, const Rect& bounds, const Point& trackOffset, const Rect& handleRect,
                    bool keyed, ColorRef outside) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      ColorRef want = outside;
      if (x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom)
        want = images::pixelOf(images::kGradient, x - bounds.left + trackOffset.x,
                               y - bounds.top + trackOffset.y);
      if (x >= handleRect.left && x < handleRect.right && y >= handleRect.top && y < handleRect.bottom) {
        const ColorRef h = images::pixelOf(images::kHandle, x - handleRect.left, y - handleRect.top);
        if (!keyed || h != images::kKey) want = h;
      }
      EXPECT_EQ(s.at(x, y), want) << x << "," << y;
    }
}

TEST_F(LinearFaderTest, PaintsTrackAndHandleComposedAtThePosition) {
  const Rect bounds{2, 3, 18, 7};
  const Point trackOffset{0, 5};
  for (bool keyed : {true, false}) {
    TestFader fader(bounds, handle, track, 0, 0, 0, 0, nullptr, trackOffset);
    fader.setKeyedHandle(keyed);
    fader.setValue(0.5f);
    Surface s(20, 10, 0x123456);
    Canvas canvas(nullptr, s.context(), nullptr);
    fader.paint(&canvas);
#ifndef _WIN32
    // The first keyed draw made the handle's mask, which stays with the image.
    const int contexts = platform::headless::liveDrawContexts();
    const int objects = platform::headless::liveDrawObjects();
    fader.paint(&canvas);
    EXPECT_EQ(platform::headless::liveDrawContexts(), contexts) << "the off-screen canvas is gone";
    EXPECT_EQ(platform::headless::liveDrawObjects(), objects);
#endif
    // Half of the 12 pixels of travel from x = 2.
    EXPECT_EQ(fader.handlePos(), 8);
    EXPECT_EQ(fader.lastPaintedValue(), 0.5f);
    expectComposed(s, bounds, trackOffset, {8, 3, 12, 7}, keyed, 0x123456);
  }
}

TEST_F(LinearFaderTest, AVerticalFaderPutsItsMinimumAtTheBottomUnlessStyledOtherwise) {
  const Rect bounds{2, 1, 6, 17};
  const struct {
    std::int32_t style;
    float position;
    std::int32_t handleTop;
  } cases[] = {{0, 0.0f, 13},
               {0, 1.0f, 1},
               {0, 0.25f, 10},
               {kFaderTopToBottom, 0.0f, 1},
               {kFaderTopToBottom, 1.0f, 13},
               {kFaderTopToBottom, 0.25f, 4}};
  for (const auto& c : cases) {
    TestFader fader(bounds, handle, track, c.style);
    fader.setValue(c.position);
    Surface s(8, 18, 0x123456);
    Canvas canvas(nullptr, s.context(), nullptr);
    fader.paint(&canvas);
    EXPECT_EQ(fader.handlePos(), c.handleTop) << c.style << " " << c.position;
    expectComposed(s, bounds, {0, 0}, {2, c.handleTop, 6, c.handleTop + 4}, true, 0x123456);
  }
}

TEST_F(LinearFaderTest, TheHandleTravelsFromTheBoundsEdgeAndIsHeldAtTheTrackEnds) {
  // The travel, maxPos − minPos, counts from the bounds' edge plus the handle
  // origin; below minPos the handle is held there, and its far edge never goes
  // beyond maxPos plus its width.
  TestFader fader({0, 0, 16, 4}, handle, track, 0, 0, 3, 9);
  Surface s(16, 4);
  Canvas canvas(nullptr, s.context(), nullptr);
  const struct {
    float position;
    Point origin;
    std::int32_t handlePos;
  } cases[] = {{0.0f, {0, 0}, 3}, {0.5f, {0, 0}, 3}, {1.0f, {0, 0}, 6}, {1.0f, {5, 0}, 11}};
  for (const auto& c : cases) {
    fader.setValue(c.position);
    fader.setHandleOrigin(c.origin);
    fader.paint(&canvas);
    EXPECT_EQ(fader.handlePos(), c.handlePos) << c.position << " origin " << c.origin.x;
  }
  // The last one is cut off at 9 + 4: two of its columns show.
  EXPECT_EQ(s.at(12, 1), images::pixelOf(images::kHandle, 1, 1));
  EXPECT_EQ(s.at(13, 1), images::pixelOf(images::kGradient, 13, 1));
}

#ifndef _WIN32
class FaderDragTest : public LinearFaderTest {
 protected:
  void SetUp() override {
    LinearFaderTest::SetUp();
    platform::headless::releaseAllKeys();
  }
  void TearDown() override {
    platform::headless::releaseAllKeys();
    LinearFaderTest::TearDown();
  }

  void drag(TestFader& fader, Point press, const std::vector<Point>& moves) {
    listener.values.clear();
    dragThrough(fader, canvas, press, moves);
  }

  Surface surface{120, 120};
  Canvas canvas{nullptr, surface.context(), nullptr};
  Recorder listener;
};

TEST_F(FaderDragTest, FiveStepsSnapToQuartersAndOnlyChangesAreReported) {
  // 100 pixels of travel; the press is 2 pixels into the handle.
  TestFader fader({0, 0, 104, 4}, handle, track, 0, 5, 0, 0, &listener);
  fader.paint(&canvas);
  drag(fader, {2, 2}, {{52, 2}, {14, 0}, {15, 9}, {64, 2}, {65, 2}, {200, 2}, {-50, 2}});
  // The press itself leaves the handle where it was; then each move that
  // lands on another step.
  EXPECT_EQ(listener.values, (std::vector<float>{0.5f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.0f}));
}

// Far enough off the track the step count times the position leaves the
// integers: the handle still ends at the track's end the pointer is beyond.
TEST_F(FaderDragTest, APointerFarOffTheTrackEndsAtThatEndOfASteppedFader) {
  TestFader fader({0, 0, 104, 4}, handle, track, 0, 1000, 0, 0, &listener);
  fader.paint(&canvas);
  drag(fader, {2, 2}, {{1000000000, 2}, {-1000000000, 2}, {1000000000, 2}});
  EXPECT_EQ(listener.values, (std::vector<float>{1.0f, 0.0f, 1.0f}));
}

TEST_F(FaderDragTest, ContinuousDragKeepsTheGrabOffsetAndFollowsTheInversion) {
  TestFader fader({0, 0, 4, 104}, handle, track, 0, 0, 0, 0, &listener);
  fader.paint(&canvas);
  ASSERT_EQ(fader.handlePos(), 100) << "position 0 at the bottom";
  drag(fader, {1, 103}, {{1, 53}, {1, 28}, {1, 3}});
  EXPECT_EQ(listener.values, (std::vector<float>{0.5f, 0.75f, 1.0f}));
  fader.setMinimum(-10.0f);
  fader.setMaximum(10.0f);
  EXPECT_EQ(fader.value(), 10.0f);
  EXPECT_EQ(fader.position(), 1.0f);
}

TEST_F(FaderDragTest, OnlyAPressOnTheHandleWithTheLeftButtonAloneDrags) {
  TestFader fader({0, 0, 104, 4}, handle, track, 0, 0, 0, 0, &listener);
  const struct {
    Point press;
    int keys;
    bool drags;
  } cases[] = {
      {{50, 0}, kMouseLeft, true},   {{54, 4}, kMouseLeft, true},   // edges included
      {{49, 2}, kMouseLeft, false},  {{55, 2}, kMouseLeft, false},  // beside it
      {{20, 2}, kMouseLeft, false},  {{52, 5}, kMouseLeft, false}, {{52, 2}, kMouseLeft | kMouseShift, false},
      {{52, 2}, kMouseRight, false},
  };
  for (const auto& c : cases) {
    fader.setValue(0.5f);
    fader.paint(&canvas);
    ASSERT_EQ(fader.handlePos(), 50);
    movePointer(c.press);
    holdKeys(c.keys);
    listener.values.clear();
    fader.pumps = 0;
    fader.onPump = [](int pump) {
      if (pump == 2) holdKeys(0);
    };
    Point press = c.press;
    fader.handleMouseDown(&canvas, &press);
    EXPECT_EQ(fader.pumps > 0, c.drags) << c.press.x << "," << c.press.y << " keys " << c.keys;
    EXPECT_TRUE(listener.values.empty()) << "the grab leaves the handle where it is";
    EXPECT_EQ(fader.position(), 0.5f) << "the handle does not jump";
  }
  fader.acceptMouse(false);
  drag(fader, {52, 2}, {{80, 2}});
  EXPECT_TRUE(listener.values.empty());
}

TEST_F(FaderDragTest, AnyChangeOfTheMouseStateEndsTheDragAtTheLastPosition) {
  for (int keys : {kMouseLeft | kMouseShift, kMouseLeft | kMouseControl, kMouseLeft | kMouseRight, 0}) {
    TestFader fader({0, 0, 104, 4}, handle, track, 0, 0, 0, 0, &listener);
    fader.paint(&canvas);
    listener.values.clear();
    holdKeys(kMouseLeft);
    movePointer({2, 2});
    fader.onPump = [keys](int pump) {
      if (pump == 1) movePointer({27, 2});
      if (pump == 3) holdKeys(keys);
      if (pump == 4) movePointer({90, 2});
    };
    Point press{2, 2};
    fader.handleMouseDown(&canvas, &press);
    EXPECT_EQ(listener.values, (std::vector<float>{0.25f})) << keys;
    EXPECT_EQ(fader.position(), 0.25f);
    EXPECT_EQ(fader.pumps, 3);
  }
}
#endif

}  // namespace
