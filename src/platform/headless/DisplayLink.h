#pragma once

#include <cstdint>

#include "platform/Graphics.h"
#include "platform/PopupMenu.h"
#include "platform/Window.h"

// A window system that shows the backend's windows on a real display and feeds
// them real input. Without one (the default) everything stays in memory. The
// backend tells the link what happens to its windows, and asks it first what
// it would otherwise answer from its own cursor, keys and clock.
namespace platform {
namespace headless {

class DisplayLink {
 public:
  // A window was made. parent is the window it was asked to be a child of:
  // one of the backend's, or, when foreignParent is true, a window of the
  // host's own window system (or none).
  virtual void windowCreated(WindowHandle window, WindowHandle parent, bool foreignParent,
                             const WindowDescription& description) = 0;
  // The window's scale factor changed: its surface has the new device size.
  virtual void windowScaled(WindowHandle window) = 0;
  // The window is about to be forgotten.
  virtual void windowDestroyed(WindowHandle window) = 0;
  // Drawing through a device context of the window has ended.
  virtual void windowDrawn(WindowHandle window) = 0;
  virtual void focusMoved(WindowHandle window) = 0;
  virtual void cursorShown(CursorShape shape) = 0;
  // The factor the display's desktop asks for the window, 1 to 2; false when
  // it asks none.
  virtual bool desktopScale(WindowHandle window, double& factor) = 0;
  // Each answers false to leave the question to the backend.
  virtual bool cursorPosition(PixelPoint& position) = 0;
  virtual bool keyDown(Key key, bool& down) = 0;
  virtual bool clock(std::uint32_t& milliseconds) = 0;
  virtual bool sleep(std::uint32_t milliseconds) = 0;
  // Takes the display's events for the backend's windows and dispatches them;
  // with paintOnly, only what shows the windows again, no input.
  virtual void dispatchEvents(bool paintOnly) = 0;
  // Shows a menu over the window (point in its logical coordinates) and runs
  // it until it is done, picked the chosen item's id or 0; false when the
  // window is not on the display.
  virtual bool popupMenu(WindowHandle, PixelPoint, const PopupMenuItem*, int, int&) { return false; }

 protected:
  ~DisplayLink() = default;
};

void setDisplayLink(DisplayLink* link);
DisplayLink* displayLink();

}  // namespace headless
}  // namespace platform
