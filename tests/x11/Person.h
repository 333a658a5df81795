#pragma once

#include <atomic>
#include <chrono>
#include <functional>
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
