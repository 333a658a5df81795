#pragma once

#include "platform/Window.h"
#include "platform/x11/XlibHeaders.h"

#include <chrono>
#include <cstdlib>
#include <thread>

// The plug-in's own connection to the X server, one for each user-interface
// thread, shared by all the windows that thread shows and opened the first
// time one is shown. Errors on it never end the process: they are noted, and
// the calls that can fail look for them in a trap.
namespace platform {
namespace x11 {

// The display named by the environment, or null. A server busy with clients
// coming and going now and then drops a new connection during its handshake;
// a few tries a moment apart get one.
inline Display* openDisplay() {
  constexpr int kTries = 10;
  for (int attempt = 0;; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    if (attempt + 1 == kTries || !std::getenv("DISPLAY")) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class X11Connection {
 public:
  ~X11Connection();

  // Opens the connection to the display named by the environment once; null
  // when there is none.
  Display* open();
  Display* display() const { return display_; }
  // Whether handle names a window on the display: X window ids are small
  // numbers, far below any address the other backends hand out.
  bool isWindow(void* handle);

  // Everything sent between beginTrap and endTrap is answered before endTrap
  // returns, which tells whether any of it failed.
  void beginTrap();
  bool endTrap();

  Cursor cursor(CursorShape shape);
  bool offersSharedMemory() const { return sharedMemory_; }

 private:
  Display* display_ = nullptr;
  bool tried_ = false;
  bool sharedMemory_ = false;
  Cursor cursors_[7] = {};
};

// The calling thread's connection.
X11Connection& connection();

}  // namespace x11
}  // namespace platform
