#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "EditRecording.h"
#include "ControlHarness.h"
#include "ControlImages.h"
#include "Surface.h"
#include "gui/Canvas.h"
#include "gui/ImageResource.h"
#include "gui/RotaryControl.h"
#include "gui/KnobMode.h"
#ifndef _WIN32
#include "gui/RootFrame.h"
#include "shell/EffectBase.h"
#include "shell/Opcodes.h"
#endif

using platform::ColorRef;
namespace images = control_images;

namespace {

constexpr float kTolerance = 1e-5f;
constexpr double kPi = 3.14159265358979323846;

// 40 × 40 at (10, 20): the radius is 20 and the centre at (30, 40).
const Rect kKnobBounds{10, 20, 50, 60};

class TestKnob : public PumpCounting<RotaryControl> {
 public:
  explicit TestKnob(ControlListener* listener = nullptr, ImageResource* backdrop = nullptr,
                    ImageResource* handle = nullptr, const Rect& bounds = kKnobBounds,
                    const Point& sourceOffset = {0, 0})
      : PumpCounting(bounds, listener, 12, backdrop, handle, sourceOffset) {}
};

class RotaryControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { images::install(); }
};

TEST_F(RotaryControlTest, AnglesMapOntoTheSweepFromLowerLeftClockwiseToLowerRight) {
  TestKnob knob;
  // Points relative to the knob's top-left corner.
  const struct {
    Point at;
    float value;
    const char* where;
  } cases[] = {
      {{40, 20}, 5.0f / 6.0f, "right of the centre"},
      {{20, 0}, 0.5f, "straight up"},
      {{0, 20}, 1.0f / 6.0f, "left of the centre"},
      {{6, 34}, 0.0f, "the lower-left end"},
      {{34, 34}, 1.0f, "the lower-right end"},
      {{19, 40}, 0.0f, "a little left of straight down"},
      {{21, 40}, 1.0f, "a little right of straight down"},
      {{10, 39}, 0.0f, "in the dead zone left of the split"},
      {{30, 39}, 1.0f, "in the dead zone right of the split"},
  };
  for (const auto& c : cases) EXPECT_NEAR(knob.valueAtPoint(c.at), c.value, kTolerance) << c.where;
}

TEST_F(RotaryControlTest, ACounterClockwiseSweepSplitsItsDeadZoneTheSameWay) {
  TestKnob knob;
  // From the lower right counter-clockwise to the lower left: the mirror image.
  knob.setSweepStart(float(-kPi / 4));
  knob.setSweepExtent(float(3 * kPi / 2));
  const struct {
    Point at;
    float value;
  } cases[] = {{{40, 20}, 1.0f / 6.0f}, {{20, 0}, 0.5f},  {{0, 20}, 5.0f / 6.0f},
               {{21, 40}, 0.0f},        {{19, 40}, 1.0f}, {{34, 34}, 0.0f}};
  for (const auto& c : cases)
    EXPECT_NEAR(knob.valueAtPoint(c.at), c.value, kTolerance) << c.at.x << "," << c.at.y;
}

TEST_F(RotaryControlTest, TheHandleSitsOnTheCircleInsideTheRim) {
  TestKnob knob;
  EXPECT_EQ(knob.handleInset(), 3);
  // The handle circle has radius 17 around (20, 20); coordinates are truncated
  // after adding one half.
  const struct {
    float value;
    Point expected;
  } cases[] = {{0.0f, {8, 32}}, {0.5f, {20, 3}}, {1.0f, {32, 32}}, {5.0f / 6.0f, {37, 20}}};
  for (const auto& c : cases) {
    knob.setValue(c.value);
    Point p;
    EXPECT_EQ(knob.handlePoint(p), c.expected) << c.value;
  }
  knob.setHandleInset(10);
  knob.setValue(0.5f);
  Point p;
  EXPECT_EQ(knob.handlePoint(p), (Point{20, 10}));
}

TEST_F(RotaryControlTest, ARangeChangedLaterKeepsTheOldAngleMappingUntilTheSweepIsSet) {
  TestKnob knob;
  knob.setMaximum(2.0f);
  knob.setValue(1.0f);
  Point p;
  EXPECT_EQ(knob.handlePoint(p), (Point{32, 32})) << "1 still at the end of the sweep";
  knob.setSweepExtent(knob.sweepExtent());
  EXPECT_EQ(knob.handlePoint(p), (Point{20, 3})) << "1 is now the middle of 0..2";
  EXPECT_NEAR(knob.valueAtPoint({40, 20}), 5.0f / 3.0f, kTolerance);
}

TEST_F(RotaryControlTest, HoldsOneReferenceOnItsHandleImage) {
  ImageResource* handle = new ImageResource(images::kHandle);
  ImageResource* other = new ImageResource(images::kGradient);
  TestKnob* knob = new TestKnob(nullptr, nullptr, handle);
  EXPECT_EQ(handle->refCount(), 2);
  EXPECT_EQ(knob->handleInset(), 4) << "half of 4 pixels plus 2.5, truncated";
  knob->setHandleInset(7);
  knob->setHandleImage(nullptr);
  EXPECT_EQ(handle->refCount(), 1);
  EXPECT_EQ(knob->handleImage(), nullptr);
  EXPECT_EQ(knob->handleInset(), 7) << "no image leaves the inset";
  knob->setHandleImage(other);
  EXPECT_EQ(knob->handleInset(), 10);
  EXPECT_EQ(other->refCount(), 2);
  knob->releaseRef();
  EXPECT_EQ(other->refCount(), 1);
  handle->releaseRef();
  other->releaseRef();
}

TEST_F(RotaryControlTest, WithoutHandleImageALineAndItsShadowRunFromTheHandleToTheCentre) {
  Surface s(60, 70, 0x000000);
  Canvas canvas(nullptr, s.context(), nullptr);
  TestKnob knob;
  knob.setValue(0.5f);
  knob.paint(&canvas);
  EXPECT_FALSE(knob.needsRepaint());
  // The handle point is (20, 3): the shadow from (29, 23) down to (29, 40), the
  // line from (30, 22) down to (30, 39), both without their end points.
  const ColorRef grey = packedColor(kColorGrey);
  const ColorRef white = packedColor(kColorWhite);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 60; ++x) {
      ColorRef want = 0;
      if (x == 29 && y >= 23 && y < 40) want = grey;
      if (x == 30 && y >= 22 && y < 39) want = white;
      EXPECT_EQ(s.at(x, y), want) << x << "," << y;
    }

  knob.setHandleColor(kColorRed);
  EXPECT_TRUE(knob.needsRepaint());
  knob.setHandleShadowColor(kColorBlue);
  knob.paint(&canvas);
  EXPECT_EQ(s.at(30, 30), packedColor(kColorRed));
  EXPECT_EQ(s.at(29, 30), packedColor(kColorBlue));
}

TEST_F(RotaryControlTest, PaintsTheBackdropSectionAndTheHandleImageKeyedAroundTheHandlePoint) {
  ImageResource* backdrop = new ImageResource(images::kGradient);
  ImageResource* handle = new ImageResource(images::kHandle);
  const Point offset{3, 5};
  // 10 × 10: radius 5, inset 4, so the handle point of 0.5 is (5, 4).
  TestKnob knob(nullptr, backdrop, handle, {4, 4, 14, 14}, offset);
  knob.setValue(0.5f);
  Surface s(18, 18, 0x123456);
  Canvas canvas(nullptr, s.context(), nullptr);
  knob.paint(&canvas);
  // The 4 × 4 handle is centred there: (7, 6) to (11, 10).
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 18; ++x) {
      ColorRef want = 0x123456;
      if (x >= 4 && x < 14 && y >= 4 && y < 14)
        want = images::pixelOf(images::kGradient, x - 4 + 3, y - 4 + 5);
      if (x >= 7 && x < 11 && y >= 6 && y < 10) {
        ColorRef h = images::pixelOf(images::kHandle, x - 7, y - 6);
        if (h != images::kKey) want = h;
      }
      EXPECT_EQ(s.at(x, y), want) << x << "," << y;
    }
  backdrop->releaseRef();
  handle->releaseRef();
}

#ifndef _WIN32
// A press and what follows, pass by pass: each move puts the pointer somewhere
// with some keys held (the left button among them); after the last move the
// button is released where the pointer is.
struct Move {
  Point at;
  int keys;
};

class KnobDragTest : public RotaryControlTest {
 protected:
  void SetUp() override {
    platform::headless::releaseAllKeys();
    gModuleKnobMode = 0;
  }
  void TearDown() override {
    platform::headless::releaseAllKeys();
    gModuleKnobMode = 0;
  }

  // The loop reads the keys at the start of a pass and the pointer at its end,
  // so a move's keys are held one pump after its pointer position: then each
  // pass computes one move with its own keys.
  void drag(Point press, int pressKeys, const std::vector<Move>& moves) {
    knob.refresh(&canvas);
    listener.values.clear();
    knob.pumps = 0;
    holdKeys(pressKeys);
    movePointer(press);
    const int n = int(moves.size());
    knob.onPump = [&moves, n](int pump) {
      if (pump <= n) movePointer(moves[pump - 1].at);
      if (pump >= 2 && pump <= n + 1) holdKeys(moves[pump - 2].keys);
      if (pump == n + 2 || (n == 0 && pump == 1)) holdKeys(0);
    };
    knob.handleMouseDown(&canvas, &press);
  }

  Surface surface{60, 70};
  Canvas canvas{nullptr, surface.context(), nullptr};
  Recorder listener;
  TestKnob knob{&listener};
};

Point at(Point relative) { return {kKnobBounds.left + relative.x, kKnobBounds.top + relative.y}; }

void expectValues(const std::vector<float>& actual, const std::vector<float>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], kTolerance) << i;
}

TEST_F(KnobDragTest, CircularDragJumpsToThePressAndPinsTheEndItCameFromAcrossTheDeadZone) {
  const Point nearMaximum = at({38, 30});
  const Point upRight = at({30, 0});
  knob.setValue(0.2f);
  const float start = knob.valueAtPoint({38, 30});
  const float back = knob.valueAtPoint({30, 0});
  ASSERT_NEAR(start, 0.941f, 0.001f);
  ASSERT_NEAR(back, 0.598f, 0.001f);
  drag(nearMaximum, kMouseLeft,
       {{at({21, 40}), kMouseLeft},  // just right of straight down: the maximum
        {at({19, 40}), kMouseLeft},  // across the split: stays at the maximum
        {at({2, 30}), kMouseLeft},   // low values, still too far from the last one
        {at({0, 20}), kMouseLeft},   // 1/6
        {upRight, kMouseLeft},       // within half the range of 1 again: follows
        {nearMaximum, kMouseLeft}});
  // Unchanged values are not reported.
  expectValues(listener.values, {start, 1.0f, back, start});
  EXPECT_NEAR(knob.value(), start, kTolerance);
}

// A press message whose button is up by the time it is handled: one pass.
TEST_F(KnobDragTest, AQuickClickTakesOnePassAndAQuickControlClickResets) {
  Point press = at({40, 20});
  knob.setValue(0.2f);
  knob.refresh(&canvas);
  listener.values.clear();
  canvas.holdPress(kMouseLeft);
  knob.handleMouseDown(&canvas, &press);
  expectValues(listener.values, {5.0f / 6.0f});
  EXPECT_EQ(knob.pumps, 1);

  knob.pumps = 0;
  canvas.holdPress(kMouseResetGesture);
  knob.handleMouseDown(&canvas, &press);
  EXPECT_EQ(knob.value(), 0.5f);
  EXPECT_EQ(knob.pumps, 0);
}

TEST_F(KnobDragTest, LinearDragCoversTheRangeInTwoHundredPixelsOrThreeHundredWithShift) {
  gModuleKnobMode = 2;
  const Point press{30, 40};
  const struct {
    float start;
    int keys;
    Point delta;  // right and down
    float expected;
  } cases[] = {
      {0.0f, kMouseLeft, {0, -200}, 1.0f},
      {0.0f, kMouseLeft, {200, 0}, 1.0f},
      {0.0f, kMouseLeft, {0, -100}, 0.5f},
      {0.0f, kMouseLeft, {60, -40}, 0.5f},
      {0.5f, kMouseLeft, {0, 100}, 0.0f},
      {0.25f, kMouseLeft, {-50, 0}, 0.0f},
      {0.0f, kMouseLeft | kMouseShift, {0, -300}, 1.0f},
      {0.0f, kMouseLeft | kMouseShift, {0, -150}, 0.5f},
      {0.5f, kMouseLeft, {0, -400}, 1.0f},  // clamped
      {0.5f, kMouseLeft, {0, 400}, 0.0f},
  };
  for (const auto& c : cases) {
    knob.setValue(c.start);
    drag(press, c.keys, {{{press.x + c.delta.x, press.y + c.delta.y}, c.keys}});
    EXPECT_NEAR(knob.value(), c.expected, kTolerance) << c.delta.x << "," << c.delta.y << " keys " << c.keys;
  }
}

TEST_F(KnobDragTest, ShiftMidDragChangesTheRateFromThereOnWithoutAJump) {
  gModuleKnobMode = 2;
  const Point press{30, 40};
  auto up = [&](int d) { return Point{press.x, press.y - d}; };
  drag(press, kMouseLeft,
       {{up(100), kMouseLeft},
        {up(130), kMouseLeft | kMouseShift},
        {up(160), kMouseLeft | kMouseShift},
        {up(190), kMouseLeft},
        {up(210), kMouseLeft}});
  // Each move goes on from the value before at the rate of the keys it sees:
  // 1/200 per pixel up to 130, 1/300 up to 190 with shift, 1/200 again.
  expectValues(listener.values, {0.5f, 0.65f, 0.75f, 0.85f, 0.95f});
}

TEST_F(KnobDragTest, AltTogglesBetweenTheKnobModesDragStyles) {
  // From the top of the knob 40 pixels right: circularly the angle of
  // (40, 0) from the centre, linearly 40/200 more than the start.
  const Point press = at({20, 0});
  const Point end = at({60, 0});
  const float circular = knob.valueAtPoint({60, 0});
  const float linear = 0.1f + 0.2f;
  const struct {
    int mode;
    bool alt;
    float expected;
  } cases[] = {{0, false, circular}, {0, true, linear}, {2, false, linear},
               {2, true, circular},  {1, true, linear}, {1, false, circular}};
  for (const auto& c : cases) {
    gModuleKnobMode = c.mode;
    knob.setValue(0.1f);
    const int keys = kMouseLeft | (c.alt ? kMouseAlt : 0);
    drag(press, keys, {{end, keys}});
    EXPECT_NEAR(knob.value(), c.expected, kTolerance) << "mode " << c.mode << " alt " << c.alt;
  }
}

TEST_F(KnobDragTest, ControlClickRestoresTheResetValueWithoutATrackingLoop) {
  for (int mode : {0, 2}) {
    gModuleKnobMode = mode;
    knob.setValue(0.3f);
    drag(at({40, 20}), kMouseResetGesture, {});
    EXPECT_EQ(knob.value(), 0.5f) << mode;
    EXPECT_EQ(listener.values, std::vector<float>{0.5f}) << mode;
    EXPECT_EQ(knob.pumps, 0) << mode;
  }
  // Control with shift is no reset: it drags.
  gModuleKnobMode = 0;
  drag(at({40, 20}), kMouseResetGesture | kMouseShift, {});
  EXPECT_NEAR(knob.value(), 5.0f / 6.0f, kTolerance);
  EXPECT_GT(knob.pumps, 0);
}


TEST_F(KnobDragTest, ADragAResetAndEachWheelStepAreEachOneHostEditAroundTheirValues) {
  EditRecordingFrame edits;
  EditingRecorder& editing = edits.listener;
  TestKnob* edited = new TestKnob(&editing);
  edited->setOwnerFrame(edits.frame);
  edited->setValue(0.3f);
  holdKeys(kMouseResetGesture);
  Point press = at({20, 0});
  edited->handleMouseDown(&canvas, &press);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{kHostBeginEdit, 12},
                                                                       {kHostEndEdit, 12}};
  EXPECT_EQ(hostEdits, expected) << "reset";
  EXPECT_EQ(editing.editsAtReport, std::vector<std::size_t>{1});

  hostEdits.clear();
  editing.editsAtReport.clear();
  holdKeys(kMouseLeft);
  movePointer(press);
  edited->onPump = [&](int pump) {
    if (pump == 1) movePointer(at({40, 20}));
    if (pump == 3) holdKeys(0);
  };
  edited->handleMouseDown(&canvas, &press);
  EXPECT_EQ(hostEdits, expected) << "drag";
  EXPECT_EQ(editing.editsAtReport, (std::vector<std::size_t>{1, 1})) << "every value inside the edit";

  hostEdits.clear();
  editing.editsAtReport.clear();
  holdKeys(0);
  edited->setValue(0.5f);
  edited->refresh(&canvas);
  // This listener does not repaint the knob as the editor does; the test does.
  edited->handleWheel(&canvas, &press, 1.0f);
  edited->refresh(&canvas);
  edited->handleWheel(&canvas, &press, -1.0f);
  const std::vector<std::pair<std::int32_t, std::int32_t>> twice = {
      {kHostBeginEdit, 12}, {kHostEndEdit, 12}, {kHostBeginEdit, 12}, {kHostEndEdit, 12}};
  EXPECT_EQ(hostEdits, twice) << "wheel";
  EXPECT_EQ(editing.editsAtReport, (std::vector<std::size_t>{1, 3}));
  // A step against the end changes nothing and edits nothing.
  hostEdits.clear();
  edited->setValue(1.0f);
  edited->refresh(&canvas);
  edited->handleWheel(&canvas, &press, 1.0f);
  EXPECT_TRUE(hostEdits.empty());

  edited->setOwnerFrame(nullptr);
  edited->releaseRef();
}

TEST_F(KnobDragTest, TheWheelStepsTheValueAndShiftMakesTheStepsTenTimesFiner) {
  const struct {
    float start;
    float distance;
    bool shift;
    float expected;
  } cases[] = {{0.5f, 1.0f, false, 0.6f},  {0.5f, 1.0f, true, 0.51f},  {0.5f, -2.0f, false, 0.3f},
               {0.5f, -1.0f, true, 0.49f}, {0.95f, 1.0f, false, 1.0f}, {0.05f, -1.0f, false, 0.0f}};
  for (const auto& c : cases) {
    knob.setValue(c.start);
    knob.refresh(&canvas);
    listener.values.clear();
    holdKeys(c.shift ? kMouseShift : 0);
    Point where = at({20, 20});
    EXPECT_TRUE(knob.handleWheel(&canvas, &where, c.distance));
    EXPECT_NEAR(knob.value(), c.expected, kTolerance) << c.start << " " << c.distance << " " << c.shift;
    EXPECT_EQ(listener.values.size(), 1u);
  }
  // Already at the end: clamped back, nothing to report.
  knob.setValue(1.0f);
  knob.refresh(&canvas);
  listener.values.clear();
  holdKeys(0);
  Point where = at({20, 20});
  EXPECT_TRUE(knob.handleWheel(&canvas, &where, 1.0f));
  EXPECT_TRUE(listener.values.empty());
  knob.acceptMouse(false);
  EXPECT_FALSE(knob.handleWheel(&canvas, &where, -1.0f));
  EXPECT_EQ(knob.value(), 1.0f);
}
#endif

}  // namespace
