#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Drop.h"
#include "platform/Window.h"

// Test controls of the headless backend's windows: the mouse as the system
// delivers it, the paint messages of the queue, the double-click time, and
// drops of made-up data objects. Windows get a surface of their own (see
// HeadlessGraphics.h) at their place on the screen.
namespace platform {
namespace headless {

enum class MouseButton { kLeft, kRight, kMiddle };

// Each moves the cursor to point (window coordinates in device pixels, which
// the messages carry in the window's logical ones), sets the button and the
// shift and control keys as a real press or release leaves them, and sends the
// window the message with keyState (kMouseKey bits; a press adds its button's
// bit, a release takes it away). Answers the window procedure's result.
MessageResult pressMouse(WindowHandle window, PixelPoint point, MouseButton button = MouseButton::kLeft,
                         std::uint32_t keyState = 0);
MessageResult moveMouse(WindowHandle window, PixelPoint point, std::uint32_t keyState = 0);
MessageResult releaseMouse(WindowHandle window, PixelPoint point, MouseButton button = MouseButton::kLeft,
                           std::uint32_t keyState = 0);
// A quick click, as a tap on a touchpad or injected input makes it: the button
// is up again by the time the window handles the press message, which still
// says it is down. The release message follows.
MessageResult tapMouse(WindowHandle window, PixelPoint point, std::uint32_t keyState = 0);
// Wheel messages carry the distance in the high word and the screen position.
MessageResult turnWheel(WindowHandle window, PixelPoint point, int distance, std::uint32_t keyState = 0);

// Invalidates (like invalidateWindow) so that a paint message waits in the queue.
void postInvalidation(WindowHandle window, const PixelRect* rect = nullptr);
// Windows waiting for a paint message, and dispatching every paint message
// until none is left; answers how many were dispatched.
int windowsNeedingPaint();
int pumpPaintMessages();

void setDoubleClickTime(std::uint32_t milliseconds);

// Windows created and not yet destroyed.
int liveWindows();

// A data object as another application offers it in a drag.
struct FakeDropContent {
  bool offersText = false;
  std::string text;
  bool offersFiles = false;
  std::vector<std::string> files;
  // Media handed out come with a release object instead of being freed by the taker.
  bool withReleaseObject = false;
};

struct FakeDropStats {
  int mediaTaken = 0;
  int mediaFreed = 0;
  int mediaReleasedThroughObject = 0;
  int locksHeld = 0;
};

DropData createFakeDropData(const FakeDropContent& content);
FakeDropStats fakeDropStats(DropData data);
void deleteFakeDropData(DropData data);

// The target registered for the window, or null.
DropTarget* registeredDropTarget(WindowHandle window);

// A drag of data over the window as the system runs it: the cursor moves to
// point (window coordinates), the target gets dragEnter and dragOver there
// with keyState, then drop when drop is true, dragLeave otherwise. Without a
// registered target nothing is called and every effect is none.
struct DragOutcome {
  bool targetFound = false;
  std::uint32_t enterEffect = kDropEffectNone;
  std::uint32_t overEffect = kDropEffectNone;
  std::uint32_t finalEffect = kDropEffectNone;
  ResultCode result = kResultOk;
};
DragOutcome dragOverWindow(WindowHandle window, DropData data, PixelPoint point, std::uint32_t keyState,
                           bool drop);

// Shortcut files known to resolveShortcut: the link's name (compared without
// regard to case) and the short path of its target.
void registerShortcut(const std::string& linkName, const std::string& targetShortPath);
void removeShortcuts();

}  // namespace headless
}  // namespace platform
