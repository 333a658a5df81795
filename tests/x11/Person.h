#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ScreenTest.h"
#include "platform/x11/X11Connection.h"

#include <X11/extensions/XTest.h>

// A person at the screen, on a thread and a connection of its own: while it
// holds a button on a knob the editor stays in its drag loop, inside the idle
// call the test's thread is making.
class Person {
 public:
  explicit Person(::Window window) : display_(platform::x11::openDisplay()) {
    ::Window child = 0;
    if (display_)
      XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &originX_, &originY_, &child);
  }
  ~Person() {
    finish();
    if (display_) XCloseDisplay(display_);
  }

  bool ready() const { return display_ != nullptr; }
  void start(std::function<void(Person&)> gesture) {
    finish();
    done_ = false;
    thread_ = std::thread([this, gesture] {
      gesture(*this);
      done_ = true;
    });
  }
  bool done() const { return done_; }
  // Makes the gesture while idle is called every 10 ms on this thread, until
  // the gesture is done and until holds; false after a few seconds.
  bool perform(std::function<void(Person&)> gesture, const std::function<void()>& idle,
               const std::function<bool()>& until) {
    start(std::move(gesture));
    const bool reached = screen_test::idleUntil(idle, [&] { return done() && until(); });
    finish();
    return reached;
  }
  void finish() {
    if (thread_.joinable()) thread_.join();
  }

  // Window coordinates of the host's window.
  void moveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, originX_ + x, originY_ + y, CurrentTime);
    XSync(display_, False);
    pause(20);
  }
  void button(unsigned int button, bool down) {
    XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
    XSync(display_, False);
    pause(40);
  }
  // Holds the left button from (x, y) over steps moves of (stepX, stepY).
  void drag(int x, int y, int stepX, int stepY, int steps) {
    moveTo(x, y);
    button(1, true);
    for (int step = 1; step <= steps; ++step) moveTo(x + stepX * step, y + stepY * step);
    button(1, false);
  }
  void click(int x, int y, unsigned int which = 1) {
    moveTo(x, y);
    button(which, true);
    button(which, false);
  }
  // Press and release at once, as a touchpad's tap: both are waiting before
  // the editor sees the press.
  void tap(int x, int y) {
    moveTo(x, y);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
  }
  // Another program's window over part of the host's for a moment.
  void cover(int x, int y, int width, int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    ::Window w = XCreateWindow(display_, DefaultRootWindow(display_), originX_ + x, originY_ + y, unsigned(width),
                               unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, w);
    XSync(display_, False);
    pause(100);
    XDestroyWindow(display_, w);
    XSync(display_, False);
  }
  // Another program takes the keyboard.
  void takeFocus() {
    XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }
  void type(KeySym key) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
    pause(20);
  }
  static void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

 private:
  Display* display_;
  int originX_ = 0;
  int originY_ = 0;
  std::thread thread_;
  std::atomic<bool> done_{true};
};

// The editor's size menu on the screen, found by its window's name; 0 while
// there is none.
inline ::Window findSizeMenu(Display* d, XWindowAttributes& attributes) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  ::Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (std::string(name) == "Halvorn Dynamics menu" && XGetWindowAttributes(d, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// A right click at the corner of the panel's background of the editor in
// host, then a click on the menu's third item of four ("200 %"); the height
// of the menu that came up, 0 when none did.
inline int pickTwoHundredPercent(Person& p, ::Window host) {
  p.click(5, 5, 3);
  Display* own = platform::x11::openDisplay();
  XWindowAttributes menu{};
  for (int i = 0; i < 200 && !findSizeMenu(own, menu); ++i) Person::pause(10);
  if (menu.height > 0) {
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(own, DefaultRootWindow(own), host, menu.x, menu.y, &x, &y, &child);
    p.click(x + menu.width / 2, y + menu.height * 5 / 8);
  }
  XCloseDisplay(own);
  return menu.height;
}
