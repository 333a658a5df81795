/*
 * Checks the window layer's rules on classes, subclassing, painting, destruction and mouse input,
 * using child windows of a host window. Each child belongs to a probe class whose procedure logs
 * every message before it handles it; a second, hooking procedure logs into the same list. The
 * tests clear that shared list just before the step they examine and then compare what arrived, in
 * order. The fixture registers the probe class before each test and removes it afterwards, so a
 * test that unregisters it must register it again.
 */
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "platform/Window.h"
#ifndef _WIN32
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessWindow.h"
#endif

using namespace platform;

namespace {

constexpr MessageId kProbeMessage = 0x0400;
const char* const kProbeClass = "HdProbeWindow";

// What the probe windows were sent: "procedure window message" in order.
struct Sent {
  std::string by;
  WindowHandle window;
  MessageId message;
  WordParam word;
  LongParam point;
};
// Shared by both procedures and never emptied by them. Creating a window may log messages too, so
// tests clear the list after setup and before the action they measure.
std::vector<Sent> sent;

// Keeps the order of arrival and tells the two procedures apart by name, since a hooked message is
// logged once by each.
std::vector<MessageId> messagesTo(WindowHandle window, const char* by) {
  std::vector<MessageId> out;
  for (const Sent& s : sent)
    if (s.window == window && s.by == by) out.push_back(s.message);
  return out;
}

// Paints properly, answers the probe message with 42, leaves the rest to the system.
MessageResult PLATFORM_WINDOW_CALL probeProcedure(WindowHandle window, MessageId message, WordParam w,
                                                  LongParam l) {
  sent.push_back({"probe", window, message, w, l});
  if (message == kMessagePaint) {
    // Beginning and ending the paint is what marks the area as valid. Without it the window would
    // stay due for painting and keep getting paint messages.
    PaintRecord paint;
    beginPaint(window, paint);
    endPaint(window, paint);
    return 0;
  }
  // Adding the word parameter makes the answer reveal what actually reached this procedure.
  if (message == kProbeMessage) return 42 + MessageResult(w);
  return defaultWindowProcedure(window, message, w, l);
}

// The procedure that the hook replaced. It has to be set before a message that the hook is to pass
// on is sent.
WindowProcedure hooked = nullptr;

MessageResult PLATFORM_WINDOW_CALL hookProcedure(WindowHandle window, MessageId message, WordParam w,
                                                 LongParam l) {
  sent.push_back({"hook", window, message, w, l});
  // The word parameter is raised by one, so the final answer shows that the message came through
  // here and was not delivered to the probe directly.
  return callWindowProcedure(hooked, window, message, w + 1, l);
}

class PlatformWindowTest : public HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
    sent.clear();
    WindowClassDescription probe;
    probe.name = kProbeClass;
    probe.module = moduleHandle();
    probe.style = kClassGlobal;
    probe.procedure = probeProcedure;
    ASSERT_TRUE(registerWindowClass(probe));
  }
  void TearDown() override {
    // The base fixture is torn down first, because a class cannot be unregistered while windows of
    // it remain.
    HostWindowTest::TearDown();
    unregisterWindowClass(kProbeClass, moduleHandle());
  }

  // Makes a visible probe window at a position relative to the parent. The result is null when the
  // system refuses the parent, so callers check it before use.
  WindowHandle child(WindowHandle parent, int x, int y, int width, int height) {
    WindowDescription d;
    d.className = kProbeClass;
    d.title = "probe";
    d.style = kWindowChild | kWindowVisible;
    d.x = x;
    d.y = y;
    d.width = width;
    d.height = height;
    d.parent = parent;
    d.module = moduleHandle();
    return createWindow(d);
  }
};

TEST_F(PlatformWindowTest, AClassIsRegisteredOnceAndStaysWhileItHasWindows) {
  WindowClassDescription again;
  again.name = kProbeClass;
  again.module = moduleHandle();
  again.style = kClassGlobal;
  again.procedure = probeProcedure;
  EXPECT_FALSE(registerWindowClass(again));
  WindowHandle window = child(host_, 0, 0, 10, 10);
  ASSERT_NE(window, nullptr);
  // A refused removal leaves the class fully registered. Once its last window is destroyed, the
  // same call succeeds.
  EXPECT_FALSE(unregisterWindowClass(kProbeClass, moduleHandle()));
  EXPECT_TRUE(isWindowClassRegistered(kProbeClass, moduleHandle()));
  destroyWindow(window);
  EXPECT_TRUE(unregisterWindowClass(kProbeClass, moduleHandle()));
  EXPECT_FALSE(isWindowClassRegistered(kProbeClass, moduleHandle()));
  EXPECT_TRUE(registerWindowClass(again));  // for TearDown
}

TEST_F(PlatformWindowTest, ASubclassSeesEveryMessageFirstAndPassesItOnThroughThePreviousProcedure) {
  WindowHandle window = child(host_, 0, 0, 10, 10);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(windowUserData(window), nullptr);
  int owner = 0;
  setWindowUserData(window, &owner);
  EXPECT_EQ(windowUserData(window), &owner);

  // Replacing the procedure returns the previous one, which the hook needs for passing messages
  // on.
  hooked = setWindowProcedure(window, hookProcedure);
  ASSERT_NE(hooked, nullptr);
  sent.clear();
  // The word goes in as 1, leaves the hook as 2 and comes back from the probe as 42 + 2 = 44.
  EXPECT_EQ(sendMessage(window, kProbeMessage, 1, 0), 44);  // the hook added one on the way
  EXPECT_EQ(messagesTo(window, "hook"), std::vector<MessageId>{kProbeMessage});
  EXPECT_EQ(messagesTo(window, "probe"), std::vector<MessageId>{kProbeMessage});
  // Putting the old procedure back returns the hook, and the next probe message gets the plain 42
  // because it no longer passes through the hook.
  EXPECT_EQ(setWindowProcedure(window, hooked), hookProcedure);
  EXPECT_EQ(sendMessage(window, kProbeMessage, 0, 0), 42);
  destroyWindow(window);
}

TEST_F(PlatformWindowTest, AnInvalidatedWindowIsPaintedOnceFromTheQueue) {
  WindowHandle window = child(host_, 10, 20, 50, 40);
  ASSERT_NE(window, nullptr);
  // A new visible window is due for painting. Working that off first means that the paint message
  // counted below can only come from the invalidation.
  pumpPaints();
  EXPECT_FALSE(windowUpdateRect(window, nullptr, false));
  sent.clear();

  PixelRect area{5, 6, 15, 16};
  EXPECT_TRUE(invalidateWindow(window, &area, false));
  PixelRect pending{};
  ASSERT_TRUE(windowUpdateRect(window, &pending, false));
  EXPECT_EQ(pending.left, 5);
  EXPECT_EQ(pending.top, 6);
  EXPECT_EQ(pending.right, 15);
  EXPECT_EQ(pending.bottom, 16);
  // Invalidating only records the area, in the window's own coordinates. Nothing is sent until the
  // queue is pumped.
  EXPECT_TRUE(messagesTo(window, "probe").empty());
  pumpPaints();
  EXPECT_EQ(messagesTo(window, "probe"), std::vector<MessageId>{kMessagePaint});
  EXPECT_FALSE(windowUpdateRect(window, nullptr, false));
  destroyWindow(window);
}

TEST_F(PlatformWindowTest, DestroyingAWindowTellsItThenEachOfItsChildren) {
  WindowHandle outer = child(host_, 0, 0, 100, 100);
  WindowHandle inner = child(outer, 10, 10, 20, 20);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(parentWindow(inner), outer);
  PixelPoint origin{};
  windowScreenOrigin(inner, origin);
  // The origins add up along the chain of parents: outer sits at (0, 0) in the host and inner at
  // (10, 10) in outer, so inner is 10 pixels from the host's origin on both axes.
  EXPECT_EQ(origin.x, kHostX + 10);
  EXPECT_EQ(origin.y, kHostY + 10);
  sent.clear();
  EXPECT_TRUE(destroyWindow(outer));
  EXPECT_FALSE(isWindow(inner));
  std::vector<WindowHandle> told;
  for (const Sent& s : sent)
    if (s.message == kMessageDestroy) told.push_back(s.window);
  // The parent hears of it before its child, so the child's handle is still listed after the
  // parent's.
  EXPECT_EQ(told, (std::vector<WindowHandle>{outer, inner}));
  // The handle is stale by now, and destroying it again fails instead of doing anything.
  EXPECT_FALSE(destroyWindow(outer));
}

TEST_F(PlatformWindowTest, TheDoubleClickTimeStartsAtTheSystemsDefault) {
  EXPECT_EQ(doubleClickTime(), 500u);
}

#ifndef _WIN32
// A host outside this backend hands over a window of its own window system: the
// child then stands alone at its offset. A parent of ours that is gone, or none,
// is refused as the system refuses it.
TEST_F(PlatformWindowTest, AChildOfAWindowOutsideTheBackendStandsAlone) {
  // The address of a local variable serves as a handle that this backend never gave out.
  int hostsOwnWindow = 0;
  WindowHandle window = child(&hostsOwnWindow, 10, 20, 30, 40);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(parentWindow(window), nullptr);
  PixelPoint origin{};
  // With no parent known to the backend, the offset itself is the screen position and no host
  // origin is added.
  windowScreenOrigin(window, origin);
  EXPECT_EQ(origin.x, 10);
  EXPECT_EQ(origin.y, 20);
  destroyWindow(window);

  WindowHandle gone = child(host_, 0, 0, 5, 5);
  ASSERT_NE(gone, nullptr);
  destroyWindow(gone);
  // A destroyed window of the backend's own must not be mistaken for a foreign one, so its handle
  // is refused just as null is.
  EXPECT_EQ(child(gone, 0, 0, 5, 5), nullptr);
  EXPECT_EQ(child(nullptr, 0, 0, 5, 5), nullptr);
}

TEST_F(PlatformWindowTest, TestMiceMoveTheCursorSetTheKeysAndDeliverThePointAndKeyState) {
  WindowHandle window = child(host_, 10, 20, 100, 100);
  sent.clear();
  headless::pressMouse(window, {5, 7}, headless::MouseButton::kRight, kMouseKeyShift);
  PixelPoint cursor{};
  cursorScreenPosition(cursor);
  // The child sits at (10, 20) in the host, so the point (5, 7) is 15 and 27 pixels from the
  // host's origin.
  EXPECT_EQ(cursor.x, kHostX + 15);
  EXPECT_EQ(cursor.y, kHostY + 27);
  EXPECT_TRUE(isKeyDown(Key::kRightButton));
  EXPECT_TRUE(isKeyDown(Key::kShift));
  EXPECT_FALSE(isKeyDown(Key::kLeftButton));
  // The key state passed along replaces the earlier one: it names only the right button, so Shift
  // counts as released.
  headless::moveMouse(window, {6, 7}, kMouseKeyRight);
  EXPECT_FALSE(isKeyDown(Key::kShift));
  headless::releaseMouse(window, {6, 8}, headless::MouseButton::kRight);
  EXPECT_FALSE(isKeyDown(Key::kRightButton));
  // As a 16-bit value the distance -120 is 0xFF88, which in the high word gives 0xFF880000 with no
  // keys in the low word. The point (1, 1) is sent as the host's origin plus (11, 21).
  headless::turnWheel(window, {1, 1}, -120);
  EXPECT_EQ(messagesTo(window, "probe"), (std::vector<MessageId>{kMessageRightButtonDown, kMessageMouseMove,
                                                                 kMessageRightButtonUp, kMessageMouseWheel}));
  ASSERT_EQ(sent.size(), 4u);
  // A press includes the button that just went down, whereas a release leaves out the one that
  // just went up, so the release below carries 0.
  EXPECT_EQ(sent[0].word, kMouseKeyRight | kMouseKeyShift);
  EXPECT_EQ(sent[0].point, pointParam(5, 7));
  EXPECT_EQ(sent[2].word, 0u);
  // Wheel messages: the distance in the high word, the position on the screen.
  EXPECT_EQ(sent[3].word, WordParam(0xFF880000u));
  EXPECT_EQ(sent[3].point, pointParam(kHostX + 11, kHostY + 21));

  // Works off paints still pending from the window's creation, so that the count below is due to
  // the posted invalidation alone.
  headless::pumpPaintMessages();
  headless::postInvalidation(window);
  EXPECT_EQ(headless::windowsNeedingPaint(), 1);
  EXPECT_EQ(headless::pumpPaintMessages(), 1);
  EXPECT_EQ(headless::windowsNeedingPaint(), 0);

  headless::setDoubleClickTime(250);
  EXPECT_EQ(doubleClickTime(), 250u);
  // The setting outlives this test, and the test of the default time expects 500 whatever order
  // the tests run in.
  headless::setDoubleClickTime(500);
  destroyWindow(window);
}
#endif

}  // namespace
