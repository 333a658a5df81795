#include "platform/x11/X11Connection.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {
namespace x11 {
namespace {

// The handler is the process's, set while any thread's connection is open;
// errors of other connections go on to the one that was there before. A
// connection's errors are handled on the thread that reads its replies, which
// is the one thread that uses it.
std::mutex handlerLock;
int openConnections = 0;
std::atomic<XErrorHandler> previousHandler{nullptr};
thread_local Display* ourDisplay = nullptr;
thread_local int lastError = 0;

int onError(Display* display, XErrorEvent* event) {
  if (display == ourDisplay) {
    lastError = event->error_code;
    return 0;
  }
  const XErrorHandler previous = previousHandler.load(std::memory_order_relaxed);
  return previous ? previous(display, event) : 0;
}

// X resource ids have the top three bits clear.
constexpr std::uintptr_t kLargestId = 0x1FFFFFFF;

unsigned int fontCursor(CursorShape shape) {
  switch (shape) {
    case CursorShape::kWait:
      return XC_watch;
    case CursorShape::kSizeWestEast:
      return XC_sb_h_double_arrow;
    case CursorShape::kSizeNorthSouth:
      return XC_sb_v_double_arrow;
    case CursorShape::kSizeAll:
      return XC_fleur;
    case CursorShape::kSizeNortheastSouthwest:
      return XC_bottom_left_corner;
    case CursorShape::kSizeNorthwestSoutheast:
      return XC_bottom_right_corner;
    case CursorShape::kArrow:
      break;
  }
  return XC_left_ptr;
}

}  // namespace

X11Connection::~X11Connection() {
  if (!display_) return;
  for (Cursor c : cursors_)
    if (c) XFreeCursor(display_, c);
  XCloseDisplay(display_);
  ourDisplay = nullptr;
  // The handler goes with the last connection; one set after it stays.
  std::lock_guard<std::mutex> lock(handlerLock);
  if (--openConnections > 0) return;
  const XErrorHandler current = XSetErrorHandler(previousHandler.load(std::memory_order_relaxed));
  if (current != onError) XSetErrorHandler(current);
}

Display* X11Connection::open() {
  if (tried_) return display_;
  tried_ = true;
  display_ = openDisplay();
  if (!display_) return nullptr;
  ourDisplay = display_;
  {
    std::lock_guard<std::mutex> lock(handlerLock);
    if (openConnections++ == 0) previousHandler.store(XSetErrorHandler(onError), std::memory_order_relaxed);
  }
  sharedMemory_ = XShmQueryExtension(display_) == True;
  return display_;
}

bool X11Connection::isWindow(void* handle) {
  const auto id = reinterpret_cast<std::uintptr_t>(handle);
  if (id == 0 || id > kLargestId || !open()) return false;
  XWindowAttributes attributes;
  beginTrap();
  const bool found = XGetWindowAttributes(display_, ::Window(id), &attributes) != 0;
  return endTrap() && found;
}

void X11Connection::beginTrap() {
  XSync(display_, False);
  lastError = 0;
}

bool X11Connection::endTrap() {
  XSync(display_, False);
  const bool ok = lastError == 0;
  lastError = 0;
  return ok;
}

Cursor X11Connection::cursor(CursorShape shape) {
  const auto index = static_cast<std::size_t>(shape);
  if (!display_ || index >= sizeof cursors_ / sizeof cursors_[0]) return 0;
  if (!cursors_[index]) cursors_[index] = XCreateFontCursor(display_, fontCursor(shape));
  return cursors_[index];
}

X11Connection& connection() {
  static thread_local X11Connection instance;
  return instance;
}

}  // namespace x11
}  // namespace platform
