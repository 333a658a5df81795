#include "platform/HostWindow.h"
#include "platform/x11/X11Connection.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Two kinds of window. The first has no window system behind it: the native
// plug-in draws its editor on its own headless backend, which takes the host's
// handle for a window outside it; the handle only has to be something that
// backend never handed out (an address, far above any X window id). The second
// is a top-level window on the X display, whose id is the handle, and into
// which the plug-in puts a child window of its own.
struct platform::HostWindow {
  int width;
  int height;
  ::Window window = 0;
  bool closed = false;
  Display* display = nullptr;
};

namespace platform {
namespace {

// The host's own connection, opened with a thread's first window on the
// screen: each thread has its own and its own windows on it, as each thread of
// a host has its own message queue.
struct ThreadDisplay {
  Display* display = nullptr;
  ~ThreadDisplay() {
    if (display) XCloseDisplay(display);
  }
};
thread_local ThreadDisplay threadDisplay;
thread_local Atom deleteAtom = 0;
thread_local std::vector<HostWindow*> screenWindows;

void setFixedSize(HostWindow* w) {
  Display* display = w->display;
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = w->width;
  hints->min_height = hints->max_height = w->height;
  XSetWMNormalHints(display, w->window, hints);
  XFree(hints);
}

}  // namespace

HostWindow* openHostWindow(const char*, int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "the window needs a positive size";
    return nullptr;
  }
  return new HostWindow{width, height};
}

HostWindow* openScreenHostWindow(const char* title, int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "the window needs a positive size";
    return nullptr;
  }
  Display*& display = threadDisplay.display;
  if (!display) display = x11::openDisplay();
  if (!display) {
    error = "cannot open the X display (is DISPLAY set?)";
    return nullptr;
  }
  deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  const int screen = DefaultScreen(display);
  auto* w = new HostWindow{width, height};
  w->display = display;
  w->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width), unsigned(height), 0,
                                  BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, w->window, title ? title : "");
  XSetWMProtocols(display, w->window, &deleteAtom, 1);
  XSelectInput(display, w->window, StructureNotifyMask);
  setFixedSize(w);
  XMapWindow(display, w->window);
  // Shown once the server has mapped it, so that a child appears at once.
  XEvent event;
  do XWindowEvent(display, w->window, StructureNotifyMask, &event);
  while (event.type != MapNotify);
  screenWindows.push_back(w);
  return w;
}

bool hostWindowClosed(HostWindow* window) { return !window || window->closed; }

void closeHostWindow(HostWindow* window) {
  if (!window) return;
  if (window->window) {
    screenWindows.erase(std::remove(screenWindows.begin(), screenWindows.end(), window), screenWindows.end());
    XDestroyWindow(window->display, window->window);
    XSync(window->display, False);
  }
  delete window;
}

bool resizeHostWindow(HostWindow* window, int width, int height) {
  if (!window || width <= 0 || height <= 0) return false;
  window->width = width;
  window->height = height;
  if (window->window) {
    setFixedSize(window);
    XResizeWindow(window->display, window->window, unsigned(width), unsigned(height));
    XSync(window->display, False);
  }
  return true;
}

void* hostWindowHandle(const HostWindow* window) {
  if (window && window->window) return reinterpret_cast<void*>(std::uintptr_t(window->window));
  return const_cast<HostWindow*>(window);
}

bool readHostWindowPixels(HostWindow* window, std::uint32_t* pixels, std::int64_t capacity) {
  if (!window || !window->window || !pixels || std::int64_t(window->width) * window->height > capacity) return false;
  Display* display = window->display;
  XSync(display, False);
  XImage* image =
      XGetImage(display, window->window, 0, 0, unsigned(window->width), unsigned(window->height), AllPlanes, ZPixmap);
  if (!image) return false;
  for (int y = 0; y < window->height; ++y)
    for (int x = 0; x < window->width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const auto channel = [p](unsigned long mask) {
        if (!mask) return 0u;
        int shift = 0;
        while (!(mask >> shift & 1)) ++shift;
        return unsigned((p & mask) >> shift & 0xFF);
      };
      *pixels++ = channel(image->red_mask) | channel(image->green_mask) << 8 | channel(image->blue_mask) << 16;
    }
  XDestroyImage(image);
  return true;
}

void pumpHostMessages() {
  Display* display = threadDisplay.display;
  if (!display) return;
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == DestroyNotify) {
      for (HostWindow* w : screenWindows)
        if (w->window == event.xdestroywindow.window) w->closed = true;
      continue;
    }
    if (event.type != ClientMessage || Atom(event.xclient.data.l[0]) != deleteAtom) continue;
    for (HostWindow* w : screenWindows)
      if (w->window == event.xclient.window) w->closed = true;
  }
}

bool clickInHostWindow(HostWindow*, int, int) { return false; }

}  // namespace platform
