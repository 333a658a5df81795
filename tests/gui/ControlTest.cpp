/*
 * Checks the value, repaint and backdrop state of ControlBase directly, then runs trackDrag and
 * trackPlainDrag with simulated keys and pointer. A drag call returns only when its loop ends, so
 * the tests act as the user from the control's onPump hook, which runs inside the loop. On each
 * pass that computes, StepMapping records the pointer and stores a value in the control; the
 * listener then notes the changed value and repaints, which is what keeps an equal value quiet on
 * the next pass. The drag tests need the headless layer and are left out on Windows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "ControlHarness.h"
#include "gui/Canvas.h"
#include "gui/ControlBase.h"
#include "gui/ControlListener.h"
#include "gui/DragTracking.h"
#include "gui/ImageResource.h"
#ifndef _WIN32
#include "platform/headless/HeadlessGraphics.h"
#endif

namespace {

class TestControl : public PumpCounting<ControlBase> {
 public:
  TestControl(ControlListener* listener = nullptr, ImageResource* backdrop = nullptr)
      : PumpCounting({10, 10, 40, 40}, listener, 7, backdrop) {}
  // Counts instead of drawing and ignores the canvas, which is why the tests can refresh with a
  // null one.
  void paint(Canvas*) override { ++paints; }

  int paints = 0;
};

TEST(ControlBase, StartsWithTheDocumentedValues) {
  TestControl control;
  EXPECT_EQ(control.value(), 0.0f);
  EXPECT_EQ(control.minimum(), 0.0f);
  EXPECT_EQ(control.maximum(), 1.0f);
  // Differs from the starting value of 0, so a new control is painted on its first refresh.
  EXPECT_EQ(control.lastPaintedValue(), 1.0f);
  EXPECT_EQ(control.resetValue(), 0.5f);
  EXPECT_EQ(control.wheelStep(), 0.1f);
  EXPECT_EQ(control.paramIndex(), 7);
  EXPECT_FALSE(control.isTransparent());
  EXPECT_TRUE(control.acceptsMouse());
  EXPECT_EQ(control.backdrop(), nullptr);
}

TEST(ControlBase, RepaintsWhenTheValueDiffersFromTheOnePainted) {
  TestControl control;
  control.refresh(nullptr);
  EXPECT_EQ(control.paints, 1);
  EXPECT_EQ(control.lastPaintedValue(), 0.0f);
  control.refresh(nullptr);
  EXPECT_EQ(control.paints, 1);
  // A plain store of the value is enough to be painted again.
  control.setValue(0.25f);
  EXPECT_TRUE(control.needsRepaint());
  control.refresh(nullptr);
  EXPECT_EQ(control.paints, 2);
  EXPECT_FALSE(control.needsRepaint());
  // So is the flag alone, even with the value unchanged.
  control.markForRepaint(true);
  control.setLastPaintedValue(0.25f);
  EXPECT_TRUE(control.needsRepaint());
}

// Marking stores -1 as the last painted value, or 0 when the value itself is -1, so the two differ
// in each case. Unmarking copies the value over: 0.5 goes to -1 and then back to 0.5.
TEST(ControlBase, MarkingForRepaintMovesTheLastPaintedValueAwayFromTheValue) {
  const struct {
    float value;
    float lastPainted;
  } cases[] = {{0.5f, -1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}};
  for (const auto& c : cases) {
    TestControl control;
    control.setValue(c.value);
    control.markForRepaint(true);
    EXPECT_EQ(control.lastPaintedValue(), c.lastPainted) << c.value;
    EXPECT_TRUE(control.needsRepaint());
    control.markForRepaint(false);
    EXPECT_EQ(control.lastPaintedValue(), c.value);
    EXPECT_FALSE(control.needsRepaint());
  }
}

TEST(ControlBase, ClampKeepsTheValueInItsLimits) {
  // Comparisons with NaN are false, so a clamp made of two plain comparisons would let it through;
  // it has to end at the minimum.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float value;
    float expected;
  } cases[] = {{0.5f, 0.5f}, {0.9f, 0.8f}, {0.1f, 0.2f}, {0.2f, 0.2f}, {0.8f, 0.8f}, {nan, 0.2f},
               {std::numeric_limits<float>::infinity(), 0.8f}};
  for (const auto& c : cases) {
    TestControl control;
    control.setMinimum(0.2f);
    control.setMaximum(0.8f);
    control.setValue(c.value);
    control.clampValue();
    EXPECT_EQ(control.value(), c.expected) << c.value;
  }
  TestControl control;
  control.setValue(3.0f);
  EXPECT_EQ(control.value(), 3.0f) << "a store does not clamp";
}

TEST(ControlBase, HoldsOneReferenceOnItsBackdrop) {
  ImageResource* first = new ImageResource(-1);
  ImageResource* second = new ImageResource(-2);
  ControlBase* control = new TestControl(nullptr, first);
  // One reference belongs to the creator and one to the control. Setting another backdrop moves
  // the control's reference from the first image to the second.
  EXPECT_EQ(first->refCount(), 2);
  EXPECT_EQ(control->setBackdrop(second), second);
  EXPECT_EQ(first->refCount(), 1);
  EXPECT_EQ(second->refCount(), 2);
  EXPECT_EQ(control->backdrop(), second);
  // Drops the control's last reference, which destroys it and gives back its hold on the second
  // image. The control is on the heap for this reason, and the creator's own references are
  // released afterwards.
  control->releaseRef();
  EXPECT_EQ(second->refCount(), 1);
  first->releaseRef();
  second->releaseRef();
}

#ifndef _WIN32
using platform::Key;
namespace headless = platform::headless;

// Inside this unnamed namespace the name hides the Recorder that ControlHarness.h declares.
class Recorder : public ControlListener {
 public:
  // Repaints the control as the editor does, so unchanged values stay quiet.
  void controlChanged(Canvas* canvas, ControlBase* control) override {
    values.push_back(control->value());
    control->refresh(canvas);
  }
  std::vector<float> values;
};

// What one dragTo call was given, kept so that a test can check the order of positions and key
// states.
struct Pass {
  Point position;
  int state;
};

class StepMapping : public DragMapping {
 public:
  explicit StepMapping(ControlBase& control) : control_(control) {}
  void beginDrag(const Point& press, int state) override {
    begun = true;
    beginPress = press;
    beginState = state;
  }
  // The value follows the pointer's x in steps of 10 pixels.
  void dragTo(const Point& position, int state) override {
    passes.push_back({position, state});
    // The integer division comes first, so x 47 and x 48 both give 0.4, which lets a test move the
    // pointer without changing the value.
    control_.setValue(float(position.x / 10) / 10.0f);
  }
  bool begun = false;
  Point beginPress{};
  int beginState = 0;
  std::vector<Pass> passes;

 private:
  ControlBase& control_;
};

class DragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keys and pointer are process-wide, so each test starts with none held and the pointer at
    // (20, 20). That point turns up in the drags below as the position read after the press.
    headless::releaseAllKeys();
    headless::setCursorScreenPosition({20, 20});
  }
  void TearDown() override { headless::releaseAllKeys(); }
  // Sets each of the three keys up or down to match the state, so press(0) lets all of them go.
  void press(int state) {
    headless::setKeyDown(Key::kLeftButton, state & kMouseLeft);
    headless::setKeyDown(Key::kShift, state & kMouseShift);
    headless::setKeyDown(Key::kControl, state & kMouseControl);
  }

  // The order of these members matters: the control is built with the listener's address and the
  // mapping with a reference to the control.
  Recorder listener;
  TestControl control{&listener};
  StepMapping mapping{control};
  Canvas canvas{nullptr, nullptr, nullptr};
};

TEST_F(DragTest, NeedsTheLeftButtonAndTheMouse) {
  // No button is held for this first call. The later calls hold it but the control refuses the
  // mouse, and neither kind may reach the loop.
  trackDrag(control, &canvas, {20, 20}, mapping, true);
  press(kMouseLeft);
  control.acceptMouse(false);
  trackDrag(control, &canvas, {20, 20}, mapping, true);
  trackPlainDrag(control, &canvas, {20, 20}, mapping);
  EXPECT_FALSE(mapping.begun);
  EXPECT_TRUE(mapping.passes.empty());
  EXPECT_EQ(control.pumps, 0);
}

TEST_F(DragTest, ControlClickRestoresTheResetValueWithoutDragging) {
  control.setValue(0.3f);
  // Makes 0.3 the painted value, so the reset to 0.5 counts as a change and is told once.
  control.refresh(nullptr);
  press(kMouseResetGesture);
  trackDrag(control, &canvas, {20, 20}, mapping, true);
  EXPECT_EQ(control.value(), 0.5f);
  EXPECT_EQ(listener.values, std::vector<float>{0.5f});
  EXPECT_FALSE(mapping.begun);
  EXPECT_EQ(control.pumps, 0);
  // Already at the reset value and painted so: nothing to tell.
  trackDrag(control, &canvas, {20, 20}, mapping, true);
  EXPECT_EQ(listener.values.size(), 1u);
}

TEST_F(DragTest, ControlClickDragsLikeAnyPressWhereThereIsNoReset) {
  press(kMouseResetGesture);
  control.onPump = [this](int) { press(0); };
  // The last argument turns the reset off, so the same gesture starts a drag. Both the press at x
  // 25 and the pointer at x 20 map to 0.2.
  trackDrag(control, &canvas, {25, 20}, mapping, false);
  EXPECT_TRUE(mapping.begun);
  EXPECT_EQ(mapping.beginState, kMouseResetGesture);
  EXPECT_EQ(control.value(), 0.2f);
}

TEST_F(DragTest, ComputesOnlyWhenThePointerMovedAndEndsAfterThePassWithoutTheButton) {
  press(kMouseLeft | kMouseShift);
  // The pointer set during one pump is used by the pass after it: 47, set in the second pump, is
  // the third position computed. State 9 in the expected passes is left button plus Shift, 1 + 8.
  control.onPump = [this](int pump) {
    if (pump == 2) headless::setCursorScreenPosition({47, 20});
    if (pump == 3) headless::setCursorScreenPosition({48, 20});
    if (pump == 4) press(0);
  };
  trackDrag(control, &canvas, {33, 21}, mapping, true);
  EXPECT_EQ(mapping.beginPress, (Point{33, 21}));
  EXPECT_EQ(mapping.beginState, kMouseLeft | kMouseShift);
  // The first pass uses the press point, later ones the pointer as read at the end
  // of the pass before; the pass that finds the button up still computes, since
  // the pointer moved, and is the last.
  const std::vector<Pass> expected = {
      {{33, 21}, 9}, {{20, 20}, 9}, {{47, 20}, 9}, {{48, 20}, 0}};
  ASSERT_EQ(mapping.passes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(mapping.passes[i].position, expected[i].position) << i;
    EXPECT_EQ(mapping.passes[i].state, expected[i].state) << i;
  }
  // The loop pumps once more than it computes.
  EXPECT_EQ(control.pumps, 5);
  // 48 gives the same value as 47: the listener hears nothing of it.
  EXPECT_EQ(listener.values, (std::vector<float>{0.3f, 0.2f, 0.4f}));
}

TEST_F(DragTest, PlainDragTellsOnlyChangesAndStopsAtAnyOtherState) {
  // A plain drag wants the left button alone, so Shift held at the press keeps it from starting,
  // and Shift added later ends it.
  press(kMouseLeft | kMouseShift);
  trackPlainDrag(control, &canvas, {20, 20}, mapping);
  EXPECT_TRUE(mapping.passes.empty());

  press(kMouseLeft);
  control.onPump = [this](int pump) {
    if (pump == 3) press(kMouseLeft | kMouseShift);
  };
  trackPlainDrag(control, &canvas, {31, 20}, mapping);
  ASSERT_EQ(mapping.passes.size(), 3u);
  EXPECT_EQ(mapping.passes[0].position, (Point{31, 20}));
  // The pointer never moves from (20, 20) during this drag; the first pass differs because it uses
  // the press point. Three passes yield two values, as a repeated value is not told.
  EXPECT_EQ(mapping.passes[2].position, (Point{20, 20}));
  // trackPlainDrag goes straight to dragTo, so a mapping used with it cannot rely on beginDrag to
  // prepare its state.
  EXPECT_FALSE(mapping.begun);
  EXPECT_EQ(listener.values, (std::vector<float>{0.3f, 0.2f}));
}
#endif

}  // namespace
