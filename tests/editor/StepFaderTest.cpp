/*
 * Checks how a fader with three positions paints its handle and follows the mouse. The painting
 * tests compare a whole surface with the images pixel by pixel. In the mouse tests handleMouseDown
 * does not return until tracking ends, so the pointer and key changes have to be scripted
 * beforehand, through the onPump callback that runs on each pass of the loop. The listener
 * collects the reported values, and the headless key state is shared by all tests, which is why it
 * is reset around each one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../gui/ControlHarness.h"
#include "../gui/EditRecording.h"
#include "../gui/Surface.h"
#include "IndicatorImages.h"
#include "editor/StepFader.h"
#include "gui/Canvas.h"
#include "gui/ImageResource.h"

using platform::ColorRef;
namespace images = indicator_images;

namespace {

constexpr ColorRef kUntouched = 0x123456;

// Where and how the editor builds its two mode faders: the gate's on its own
// track image, the level stage's over a part of the panel (here (3, 4) of it).
constexpr Rect kGateBounds{40, 85, 116, 92};
// The handle is 7 pixels high, so of these 44 rows 37 are left for travel, 307 to 344. The gate's
// 76 columns less the handle's width of 10 leave 66, from 40 to 106.
constexpr Rect kLevelBounds{83, 307, 93, 351};
constexpr Point kLevelPanelOffset{3, 4};

using TestStepFader = PumpCounting<StepFader>;

class StepFaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { images::install(); }
  void SetUp() override {
    handle = new ImageResource(images::kHandle);
    track = new ImageResource(images::kTrack);
    panel = new ImageResource(images::kPanel);
  }
  void TearDown() override {
    for (ImageResource* image : {handle, track, panel}) image->releaseRef();
  }

  // The editor also sets the gate fader's handle origin to (0, 0), which it is
  // from the start.
  TestStepFader gateFader(ControlListener* listener = nullptr) {
    // Returned straight from the constructor call, so the fader is built in the caller's variable
    // and never copied along with its image references.
    return TestStepFader(kGateBounds, listener, 12, handle, track, {0, 0}, kFaderHorizontal, 3);
  }
  TestStepFader levelFader(ControlListener* listener = nullptr) {
    // 21 is the id under which the host edits of this fader are expected further down.
    return TestStepFader(kLevelBounds, listener, 21, handle, panel, kLevelPanelOffset, kFaderVertical, 3);
  }

  ImageResource* handle = nullptr;
  ImageResource* track = nullptr;
  ImageResource* panel = nullptr;
};

// Inside the bounds the background from its offset with the handle keyed over
// it at handleTopLeft; outside, nothing touched.
void expectPainted(const Surface& s, const Rect& bounds, int background, const Point& offset,
                   const Point& handleTopLeft) {
  int wrong = 0;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      ColorRef want = kUntouched;
      if (x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom)
        want = images::pixelOf(background, x - bounds.left + offset.x, y - bounds.top + offset.y);
      const int hx = x - handleTopLeft.x;
      const int hy = y - handleTopLeft.y;
      if (hx >= 0 && hx < 10 && hy >= 0 && hy < 7) {
        const ColorRef h = images::pixelOf(images::kHandle, hx, hy);
        // Pixels in the key colour are transparent: the background expected so far stays in place
        // there.
        if (h != images::kKey) want = h;
      }
      // Every wrong pixel is counted but only the first five are printed, which keeps a shifted
      // handle from flooding the output.
      if (s.at(x, y) != want && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0) << "handle at " << handleTopLeft.x << "," << handleTopLeft.y;
}

TEST_F(StepFaderTest, TheModeFadersRunTheirWholeLengthInThreeSteps) {
  TestStepFader gate = gateFader();
  EXPECT_TRUE(gate.horizontal());
  EXPECT_FALSE(gate.inverted());
  EXPECT_EQ(gate.minPos(), 40);
  EXPECT_EQ(gate.maxPos(), 106);
  TestStepFader level = levelFader();
  EXPECT_FALSE(level.horizontal());
  EXPECT_TRUE(level.inverted()) << "position 1 at the top";
  EXPECT_EQ(level.minPos(), 307);
  EXPECT_EQ(level.maxPos(), 344);
  // One reference belongs to the fixture and one to each of the two faders.
  EXPECT_EQ(handle->refCount(), 3);

  // The middle of 66 columns is 40 + 33 = 73. The middle of 37 rows falls on 325.5 and the handle
  // goes to 325. The level fader is inverted, so its pixel positions fall while the value rises.
  const struct {
    float position;
    std::int32_t gateLeft, levelTop;
  } cases[] = {{0.0f, 40, 344}, {0.5f, 73, 325}, {1.0f, 106, 307}};
  for (const auto& c : cases) {
    Surface g(120, 100, kUntouched);
    Canvas gc(nullptr, g.context(), nullptr);
    gate.setValue(c.position);
    gate.paint(&gc);
    EXPECT_EQ(gate.handlePos(), c.gateLeft) << c.position;
    expectPainted(g, kGateBounds, images::kTrack, {0, 0}, {c.gateLeft, 85});
    Surface l(100, 360, kUntouched);
    Canvas lc(nullptr, l.context(), nullptr);
    level.setValue(c.position);
    level.paint(&lc);
    EXPECT_EQ(level.handlePos(), c.levelTop) << c.position;
    expectPainted(l, kLevelBounds, images::kPanel, kLevelPanelOffset, {83, c.levelTop});
  }
}

#ifndef _WIN32
// These tests script the pointer and keys of the headless platform, so they are not built on
// Windows.
class StepFaderClickTest : public StepFaderTest {
 protected:
  void SetUp() override {
    StepFaderTest::SetUp();
    platform::headless::releaseAllKeys();
  }
  void TearDown() override {
    platform::headless::releaseAllKeys();
    StepFaderTest::TearDown();
  }

  // A press with the left button alone, let go once the first pass is done.
  void click(TestStepFader& fader, Point press, int keys = kMouseLeft) {
    // Cleared here so that values reported while a test prepares the fader do not count as results
    // of the click.
    listener.values.clear();
    fader.pumps = 0;
    holdKeys(keys);
    movePointer(press);
    // Has to be set before the press: handleMouseDown keeps looping while the button is held, and
    // nothing else would let it go.
    fader.onPump = [](int) { holdKeys(0); };
    fader.handleMouseDown(&canvas, &press);
  }

  void drag(TestStepFader& fader, Point press, const std::vector<Point>& moves) {
    listener.values.clear();
    dragThrough(fader, canvas, press, moves);
  }

  Surface surface{120, 360, kUntouched};
  Canvas canvas{nullptr, surface.context(), nullptr};
  Recorder listener;
};

TEST_F(StepFaderClickTest, AClickJumpsToTheNearestStepOfEitherOrientation) {
  // The borders lie a quarter and three quarters along the travel. For the gate these are 16.5 and
  // 49.5 pixels from x 40, so 56 still gives 0 and 57 gives 0.5. For the level they are 9.25 and
  // 27.75 from y 307, so 316 is the top step and 317 the middle one.
  const struct {
    bool horizontal;
    Point press;
    float position;
  } cases[] = {
      // 66 pixels of travel from x 40; the middle step takes 57 to 89.
      {true, {40, 88}, 0.0f},   {true, {56, 88}, 0.0f},  {true, {57, 85}, 0.5f},
      {true, {89, 92}, 0.5f},   {true, {90, 88}, 1.0f},  {true, {116, 88}, 1.0f},
      // 37 pixels of travel from y 307 downwards to position 0; the bottom edge
      // lies beyond the track's end.
      {false, {83, 307}, 1.0f}, {false, {88, 316}, 1.0f}, {false, {88, 317}, 0.5f},
      {false, {93, 334}, 0.5f}, {false, {88, 335}, 0.0f}, {false, {88, 351}, 0.0f},
  };
  for (const auto& c : cases) {
    TestStepFader fader = c.horizontal ? gateFader(&listener) : levelFader(&listener);
    // Start from the other end, so that the position cannot be left over.
    fader.setValue(c.position < 0.5f ? 1.0f : 0.0f);
    click(fader, c.press);
    EXPECT_EQ(listener.values, std::vector<float>{c.position}) << c.press.x << "," << c.press.y;
    EXPECT_EQ(fader.position(), c.position);
  }
}

TEST_F(StepFaderClickTest, APressMessageJumpsWhenTheButtonIsAlreadyUp) {
  TestStepFader fader = levelFader(&listener);
  Point press{88, 307};
  // No key is held in the platform's state; only the canvas carries the left button of the press.
  // The jump must still happen, and the loop ends after its first pass.
  canvas.holdPress(kMouseLeft);
  fader.handleMouseDown(&canvas, &press);
  EXPECT_EQ(listener.values, std::vector<float>{1.0f});
  EXPECT_EQ(fader.pumps, 1);
}

// One press held over many passes of the loop: the host hears one change, in
// one edit; a press that changes nothing edits nothing.
TEST_F(StepFaderClickTest, APressIsOneEditAroundTheChangesOnly) {
  EditRecordingFrame edits;
  EditingRecorder& editing = edits.listener;
  TestStepFader fader = levelFader(&editing);
  fader.setOwnerFrame(edits.frame);
  holdKeys(kMouseLeft);
  movePointer({88, 307});
  fader.onPump = [](int pump) {
    // 23 of 37 rows down is 0.62 of the travel, nearest to the middle step, so this move makes the
    // second change of the same press.
    if (pump == 5) movePointer({88, 330});
    if (pump == 10) holdKeys(0);
  };
  Point press{88, 307};
  fader.handleMouseDown(&canvas, &press);
  EXPECT_EQ(fader.pumps, 10);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{kHostBeginEdit, 21},
                                                                       {kHostEndEdit, 21}};
  EXPECT_EQ(hostEdits, expected);
  // The recorded count of host edits is 1 at both reports: the begin had already gone out and the
  // end had not.
  EXPECT_EQ(editing.editsAtReport, (std::vector<std::size_t>{1, 1})) << "to the top, then the middle";

  hostEdits.clear();
  fader.pumps = 0;
  holdKeys(kMouseLeft);
  fader.onPump = [](int pump) {
    if (pump == 3) holdKeys(0);
  };
  // The fader already stands in the middle, where y 330 puts it, so this press has no change to
  // open an edit for.
  press = {88, 330};
  fader.handleMouseDown(&canvas, &press);
  EXPECT_TRUE(hostEdits.empty());
  fader.setOwnerFrame(nullptr);
}

TEST_F(StepFaderClickTest, AClickAwayFromTheHandleMovesItThereAtOnce) {
  TestStepFader fader = gateFader(&listener);
  fader.setMinimum(0.0f);
  // With a range of 0 to 2 the reported value differs from the position: x 100 is 60 of 66 pixels,
  // which snaps to position 1 and is reported as 2.
  fader.setMaximum(2.0f);
  fader.paint(&canvas);
  ASSERT_EQ(fader.handlePos(), 40);
  // The listener repaints the fader as the editor does.
  click(fader, {100, 88});
  EXPECT_EQ(listener.values, std::vector<float>{2.0f}) << "reported in the control's range";
  EXPECT_EQ(fader.handlePos(), 106);
  // A fresh surface shows the final state alone, without what was painted during the click.
  Surface s(120, 100, kUntouched);
  Canvas c(nullptr, s.context(), nullptr);
  fader.paint(&c);
  expectPainted(s, kGateBounds, images::kTrack, {0, 0}, {106, 85});
}

TEST_F(StepFaderClickTest, TheHandleFollowsThePointerWithoutAGrabOffset) {
  TestStepFader fader = gateFader(&listener);
  fader.paint(&canvas);
  // Pressed 8 pixels into the handle: a grabbed handle would stay at 0 at x 57.
  drag(fader, {48, 88}, {{57, 88}, {57, 40}, {300, 88}, {-50, 88}, {73, 88}});
  // The press at 48 leaves the fader at 0 and reports nothing. Then 57 gives 0.5, the move to y 40
  // changes nothing as only x counts here, 300 is limited to 1, -50 to 0, and 73 is the middle
  // again.
  EXPECT_EQ(listener.values, (std::vector<float>{0.5f, 1.0f, 0.0f, 0.5f}))
      << "only changes are reported; off the bounds the pointer still counts";
  EXPECT_EQ(fader.pumps, 7);
}

// A press on the right or bottom edge counts as inside, although painting stops one pixel before
// it.
TEST_F(StepFaderClickTest, OnlyAPressInsideWithTheLeftButtonAloneMovesIt) {
  const struct {
    Point press;
    int keys;
    bool moves;
  } cases[] = {
      {{40, 85}, kMouseLeft, true},  {{116, 92}, kMouseLeft, true},  // edges included
      {{39, 88}, kMouseLeft, false}, {{117, 88}, kMouseLeft, false},
      {{60, 84}, kMouseLeft, false}, {{60, 93}, kMouseLeft, false},
      {{60, 88}, kMouseLeft | kMouseShift, false}, {{60, 88}, kMouseLeft | kMouseRight, false},
      {{60, 88}, kMouseRight, false},
  };
  for (const auto& c : cases) {
    TestStepFader fader = gateFader(&listener);
    // From the middle, a press at either end is a change: x 40 gives 0 and x 116 gives 1.
    fader.setValue(0.5f);
    click(fader, c.press, c.keys);
    EXPECT_EQ(!listener.values.empty(), c.moves) << c.press.x << "," << c.press.y << " keys " << c.keys;
    if (!c.moves) {
      EXPECT_EQ(fader.position(), 0.5f);
    }
  }
  TestStepFader fader = gateFader(&listener);
  fader.acceptMouse(false);
  // Starting at 0, an accepted press at x 60 would move the fader to the middle, since 20 of 66
  // pixels is past the first quarter.
  click(fader, {60, 88});
  EXPECT_TRUE(listener.values.empty()) << "mouse off";
  EXPECT_EQ(fader.position(), 0.0f);
}

TEST_F(StepFaderClickTest, AnyChangeOfTheMouseStateEndsTheTracking) {
  // 0 is the plain release; the others keep the left button down and add a key or a second button,
  // which ends the tracking just the same.
  for (int keys : {0, kMouseLeft | kMouseShift, kMouseLeft | kMouseControl, kMouseLeft | kMouseMiddle}) {
    TestStepFader fader = gateFader(&listener);
    listener.values.clear();
    holdKeys(kMouseLeft);
    movePointer({100, 88});
    fader.onPump = [keys](int pump) {
      // x 70 would be the middle step, but the keys change on the next pass and tracking ends
      // before this move is applied. The third entry is never reached, hence two pumps and the
      // single value 1.
      if (pump == 1) movePointer({70, 88});
      if (pump == 2) holdKeys(keys);
      if (pump == 3) movePointer({40, 88});
    };
    Point press{100, 88};
    fader.handleMouseDown(&canvas, &press);
    EXPECT_EQ(listener.values, (std::vector<float>{1.0f})) << keys;
    EXPECT_EQ(fader.position(), 1.0f) << keys;
    EXPECT_EQ(fader.pumps, 2) << keys;
  }
}
#endif

}  // namespace
