#pragma once

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Window.h"
#include "platform/x11/XlibHeaders.h"

// One of the headless backend's windows shown on the display: an X child
// window of the host's window, the same size, that shows the window's surface
// with its child windows (the edit boxes) on top. Each flush sends only the
// blocks of rows that changed since the last one, each as wide as its changes;
// an exposed area is sent again from what was sent last. The pixels travel through shared memory where the
// server offers it, as a plain image otherwise.
namespace platform {
namespace x11 {

class ShownWindow {
 public:
  // Check isOpen afterwards: the parent may refuse a child of our format.
  ShownWindow(Display* display, WindowHandle top, ::Window parent, int width, int height);
  ~ShownWindow();
  ShownWindow(const ShownWindow&) = delete;
  ShownWindow& operator=(const ShownWindow&) = delete;

  bool isOpen() const { return window_ != 0 && image_ != nullptr; }
  WindowHandle top() const { return top_; }
  ::Window window() const { return window_; }
  ::Window parent() const { return parent_; }
  bool usesSharedMemory() const { return shared_; }

  // A child of top or of one of its children, at (x, y) of its parent.
  void addChild(WindowHandle child, WindowHandle parent, int x, int y);
  void removeChild(WindowHandle child);
  bool holds(WindowHandle window) const;
  // The visible window deepest under point (window coordinates of top), and
  // the point in its own coordinates.
  WindowHandle windowAt(PixelPoint& point) const;

  // Sends the paint message to each of the windows that waits for one.
  void paintWaiting();
  void flush();
  void expose(int x, int y, int width, int height);
  // The top window's scale factor changed: the X window and its image take
  // the new device size. Positions of events are device pixels, mapped to
  // the windows' logical ones.
  void rescale();
  double scale() const { return scale_; }
  // The server destroyed the window (with the host's); nothing is sent any more.
  void forget() { gone_ = true; }

 private:
  struct Child {
    WindowHandle window;
    WindowHandle parent;
    int x;
    int y;
  };

  bool createImage(Visual* visual, int depth);
  bool offsetOf(WindowHandle window, PixelPoint& offset) const;
  void compose();
  std::uint32_t pixelOf(ColorRef color) const;
  void send(int x, int y, int width, int height);

  Display* display_;
  WindowHandle top_;
  ::Window parent_;
  ::Window window_ = 0;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
  bool shared_ = false;
  bool gone_ = false;
  int width_;
  int height_;
  double scale_ = 1.0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  int redShift_ = 16;
  int greenShift_ = 8;
  int blueShift_ = 0;
  std::vector<Child> children_;
  std::vector<ColorRef> composed_;
  std::vector<ColorRef> sent_;
};

}  // namespace x11
}  // namespace platform
