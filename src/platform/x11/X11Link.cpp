// The native library's link from the headless backend to the X server: a frame
// whose parent is a real X window is shown in an X child window of it, and the
// events of that window become the messages the toolkit already handles.
// Everything else (other parents, no display) stays headless.

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Window.h"
#include "platform/headless/DisplayLink.h"
#include "platform/x11/XlibHeaders.h"
#include "platform/x11/PopupMenuWindow.h"
#include "platform/x11/ShownWindow.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Windows.h"

namespace platform {
namespace x11 {
namespace {

constexpr int kWheelNotch = 120;
constexpr std::size_t kNoButton = 3;

WordParam virtualKeyOf(KeySym key) {
  if (key >= XK_a && key <= XK_z) return WordParam('A' + (key - XK_a));
  if (key >= XK_A && key <= XK_Z) return WordParam('A' + (key - XK_A));
  if (key >= XK_0 && key <= XK_9) return WordParam('0' + (key - XK_0));
  if (key >= XK_KP_0 && key <= XK_KP_9) return WordParam(0x60 + (key - XK_KP_0));
  switch (key) {
    case XK_BackSpace:
      return kKeyBackspace;
    case XK_Tab:
      return 0x09;
    case XK_Return:
    case XK_KP_Enter:
      return kKeyReturn;
    case XK_Escape:
      return 0x1B;
    case XK_space:
      return 0x20;
    case XK_End:
      return 0x23;
    case XK_Home:
      return 0x24;
    case XK_Left:
      return 0x25;
    case XK_Up:
      return 0x26;
    case XK_Right:
      return 0x27;
    case XK_Down:
      return 0x28;
    case XK_Delete:
    case XK_KP_Delete:
      return 0x2E;
    case XK_KP_Add:
      return 0x6B;
    case XK_KP_Subtract:
      return 0x6D;
    case XK_KP_Decimal:
      return 0x6E;
    case XK_Shift_L:
    case XK_Shift_R:
      return 0x10;
    case XK_Control_L:
    case XK_Control_R:
      return 0x11;
    case XK_Alt_L:
    case XK_Alt_R:
      return 0x12;
    case XK_comma:
      return 0xBC;
    case XK_minus:
      return 0xBD;
    case XK_period:
      return 0xBE;
    default:
      return 0;
  }
}

// The key state of a mouse message from the state of an X event.
std::uint32_t mouseKeysOf(unsigned int state) {
  std::uint32_t keys = 0;
  if (state & Button1Mask) keys |= kMouseKeyLeft;
  if (state & Button2Mask) keys |= kMouseKeyMiddle;
  if (state & Button3Mask) keys |= kMouseKeyRight;
  if (state & ShiftMask) keys |= kMouseKeyShift;
  if (state & ControlMask) keys |= kMouseKeyControl;
  return keys;
}

std::size_t buttonIndex(unsigned int button) { return button >= 1 && button <= 3 ? button - 1 : kNoButton; }

const std::uint32_t kButtonKeys[3] = {kMouseKeyLeft, kMouseKeyMiddle, kMouseKeyRight};
const MessageId kPresses[3] = {kMessageLeftButtonDown, kMessageMiddleButtonDown, kMessageRightButtonDown};
const MessageId kReleases[3] = {kMessageLeftButtonUp, kMessageMiddleButtonUp, kMessageRightButtonUp};

// At a thread's end or at unload the connection may already be closed:
// windows still shown then are left to the server, which takes them with the
// connection.
struct ShownList : std::vector<std::unique_ptr<ShownWindow>> {
  ~ShownList() {
    for (auto& s : *this) s.release();
  }
};

class X11Link : public headless::DisplayLink {
 public:
  X11Link() { headless::setDisplayLink(this); }
  ~X11Link() { headless::setDisplayLink(nullptr); }

  void windowCreated(WindowHandle window, WindowHandle parent, bool foreignParent,
                     const WindowDescription& description) override {
    if (!foreignParent) {
      if (ShownWindow* s = shownHolding(parent)) s->addChild(window, parent, description.x, description.y);
      return;
    }
    X11Connection& c = connection();
    if (!(description.style & kWindowChild) || !c.isWindow(parent)) return;
    auto shown = std::make_unique<ShownWindow>(c.display(), window, ::Window(reinterpret_cast<std::uintptr_t>(parent)),
                                               description.width, description.height);
    if (!shown->isOpen()) return;
    shown_.push_back(std::move(shown));
    realTime_.store(true, std::memory_order_relaxed);
  }

  void windowScaled(WindowHandle window) override {
    for (auto& s : shown_)
      if (s->top() == window) s->rescale();
  }

  // The desktop's font resolution, Xft.dpi among the server's resources, over
  // the 96 of a factor of 1; read afresh each time, as the desktop may change it.
  bool desktopScale(WindowHandle window, double& factor) override {
    ShownWindow* s = shownHolding(window);
    Display* d = connection().display();
    if (!s || !d) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom resources = XInternAtom(d, "RESOURCE_MANAGER", True);
    if (resources == None ||
        XGetWindowProperty(d, DefaultRootWindow(d), resources, 0, 1 << 16, False, XA_STRING, &type, &format, &count,
                           &after, &data) != Success ||
        !data)
      return false;
    const std::string text(reinterpret_cast<char*>(data), count);
    XFree(data);
    double dpi = 0.0;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      if (line.compare(0, 8, "Xft.dpi:") != 0) continue;
      dpi = std::atof(line.c_str() + 8);
    }
    if (!(dpi > 0.0)) return false;
    // Steps of a quarter, as the bitmaps' sets and the ones drawn down from them go.
    factor = std::min(std::max(std::floor(dpi / 96.0 * 4.0 + 0.5) / 4.0, 1.0), 2.0);
    return true;
  }

  std::uintptr_t windowId(WindowHandle window) {
    for (auto& s : shown_)
      if (s->top() == window) return s->window();
    return 0;
  }

  void windowDestroyed(WindowHandle window) override {
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
      if ((*it)->top() == window) {
        if (current_ == it->get()) current_ = nullptr;
        shown_.erase(it);
        return;
      }
      if ((*it)->holds(window)) {
        (*it)->removeChild(window);
        return;
      }
    }
  }

  void windowDrawn(WindowHandle window) override {
    if (ShownWindow* s = shownHolding(window)) s->flush();
  }

  // The X focus is taken while a child window (an edit box) has the keyboard,
  // and given back to the host's window afterwards if it is still ours.
  void focusMoved(WindowHandle window) override {
    Display* d = connection().display();
    for (auto& s : shown_) {
      if (s->holds(window) && window != s->top()) {
        connection().beginTrap();
        XSetInputFocus(d, s->window(), RevertToParent, CurrentTime);
        connection().endTrap();
        continue;
      }
      ::Window focus = 0;
      int revert = 0;
      XGetInputFocus(d, &focus, &revert);
      if (focus != s->window()) continue;
      connection().beginTrap();
      XSetInputFocus(d, s->parent(), RevertToParent, CurrentTime);
      connection().endTrap();
    }
  }

  void cursorShown(CursorShape shape) override {
    if (shown_.empty()) return;
    Display* d = connection().display();
    for (auto& s : shown_) XDefineCursor(d, s->window(), connection().cursor(shape));
    XFlush(d);
  }

  // In the backend's screen coordinates: the shown window's own origin there
  // plus the pointer's position in the X window.
  bool cursorPosition(PixelPoint& position) override {
    ShownWindow* s = pointerWindow();
    if (!s) return false;
    Pointer p = queryPointer(*s);
    PixelPoint origin{0, 0};
    windowScreenOrigin(s->top(), origin);
    const double scale = s->scale();
    position = {origin.x + int(std::floor(p.x / scale)), origin.y + int(std::floor(p.y / scale))};
    return true;
  }

  // A press counts while it is handled even when the button is up again by
  // then, as after a quick tap; every later question asks the server.
  bool keyDown(Key key, bool& down) override {
    ShownWindow* s = pointerWindow();
    if (!s) return false;
    const std::size_t index = key == Key::kLeftButton     ? 0
                              : key == Key::kMiddleButton ? 1
                              : key == Key::kRightButton  ? 2
                                                          : kNoButton;
    if (index != kNoButton && index == latchedButton_) {
      latchedButton_ = kNoButton;
      down = true;
      return true;
    }
    const unsigned int state = queryPointer(*s).state;
    switch (key) {
      case Key::kLeftButton:
        down = state & Button1Mask;
        break;
      case Key::kMiddleButton:
        down = state & Button2Mask;
        break;
      case Key::kRightButton:
        down = state & Button3Mask;
        break;
      case Key::kShift:
        down = state & ShiftMask;
        break;
      case Key::kControl:
        down = state & ControlMask;
        break;
      case Key::kAlt:
        down = state & Mod1Mask;
        break;
    }
    return true;
  }

  bool clock(std::uint32_t& milliseconds) override {
    if (!realTime_.load(std::memory_order_relaxed)) return false;
    using namespace std::chrono;
    milliseconds =
        std::uint32_t(duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
    return true;
  }

  bool sleep(std::uint32_t milliseconds) override {
    if (!realTime_.load(std::memory_order_relaxed)) return false;
    timespec t{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    nanosleep(&t, nullptr);
    return true;
  }

  // Input is dispatched one event at a time and never from inside the
  // handling of another (a control's drag loop pumps through here): nested
  // calls only show the windows again.
  void dispatchEvents(bool paintOnly) override {
    Display* d = connection().display();
    if (!d || shown_.empty()) return;
    if (dispatching_) paintOnly = true;
    const bool outer = !dispatching_;
    dispatching_ = true;
    XEvent event;
    if (paintOnly) {
      while (XCheckMaskEvent(d, ExposureMask, &event)) handle(event);
    } else {
      while (XPending(d)) {
        XNextEvent(d, &event);
        handle(event);
      }
    }
    // What waits to be painted is painted, as a system's queue sends paint
    // messages once nothing else is waiting.
    for (std::size_t i = 0; i < shown_.size(); ++i) shown_[i]->paintWaiting();
    for (auto& s : shown_) s->flush();
    if (outer) dispatching_ = false;
  }

  bool popupMenu(WindowHandle window, PixelPoint point, const PopupMenuItem* items, int count,
                 int& picked) override {
    ShownWindow* s = shownHolding(window);
    Display* d = connection().display();
    if (!s || !d || s->top() != window) return false;
    const double scale = s->scale();
    picked = runPopupMenu(d, s->window(), int(point.x * scale + scale / 2), int(point.y * scale + scale / 2), scale,
                          items, count);
    return true;
  }

 private:
  struct Pointer {
    int x = 0;
    int y = 0;
    unsigned int state = 0;
  };

  Pointer queryPointer(const ShownWindow& s) {
    Pointer p;
    ::Window root = 0;
    ::Window child = 0;
    int rootX = 0;
    int rootY = 0;
    XQueryPointer(connection().display(), s.window(), &root, &child, &rootX, &rootY, &p.x, &p.y, &p.state);
    return p;
  }

  ShownWindow* pointerWindow() {
    if (current_) return current_;
    return shown_.empty() ? nullptr : shown_.front().get();
  }

  ShownWindow* shownHolding(WindowHandle window) {
    for (auto& s : shown_)
      if (s->holds(window)) return s.get();
    return nullptr;
  }

  ShownWindow* shownWith(::Window window) {
    for (auto& s : shown_)
      if (s->window() == window) return s.get();
    return nullptr;
  }

  void handle(XEvent& event) {
    ShownWindow* s = shownWith(event.xany.window);
    if (!s) return;
    switch (event.type) {
      case Expose:
        s->expose(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        break;
      case EnterNotify:
        current_ = s;
        break;
      case ButtonPress:
        current_ = s;
        press(*s, event.xbutton);
        break;
      case ButtonRelease:
        current_ = s;
        release(*s, event.xbutton);
        break;
      case MotionNotify: {
        current_ = s;
        // Only where the pointer is now matters.
        while (XCheckTypedWindowEvent(event.xany.display, s->window(), MotionNotify, &event)) {
        }
        PixelPoint at{event.xmotion.x, event.xmotion.y};
        WindowHandle target = s->windowAt(at);
        sendMessage(target, kMessageMouseMove, mouseKeysOf(event.xmotion.state), pointParam(at.x, at.y));
        break;
      }
      case KeyPress:
      case KeyRelease:
        key(*s, event.xkey);
        break;
      case FocusOut:
        focusLost(*s, event.xfocus);
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == s->window()) {
          // The host destroyed its window and ours with it: the frame hears
          // of it as it would from the system.
          s->forget();
          destroyWindow(s->top());
        }
        break;
      default:
        break;
    }
  }

  void press(ShownWindow& s, const XButtonEvent& e) {
    if (e.button == 4 || e.button == 5) {
      PixelPoint origin{0, 0};
      windowScreenOrigin(s.top(), origin);
      const int distance = e.button == 4 ? kWheelNotch : -kWheelNotch;
      const WordParam word = WordParam(std::uint32_t(distance & 0xFFFF) << 16 | mouseKeysOf(e.state));
      const double scale = s.scale();
      const PixelPoint at{int(std::floor(e.x / scale)), int(std::floor(e.y / scale))};
      sendMessage(s.top(), kMessageMouseWheel, word, pointParam(origin.x + at.x, origin.y + at.y));
      return;
    }
    const std::size_t index = buttonIndex(e.button);
    if (index == kNoButton) return;
    PixelPoint at{e.x, e.y};
    WindowHandle target = s.windowAt(at);
    latchedButton_ = index;
    sendMessage(target, kPresses[index], mouseKeysOf(e.state) | kButtonKeys[index], pointParam(at.x, at.y));
    latchedButton_ = kNoButton;
  }

  void release(ShownWindow& s, const XButtonEvent& e) {
    const std::size_t index = buttonIndex(e.button);
    if (index == kNoButton) return;
    PixelPoint at{e.x, e.y};
    WindowHandle target = s.windowAt(at);
    sendMessage(target, kReleases[index], mouseKeysOf(e.state) & ~kButtonKeys[index], pointParam(at.x, at.y));
  }

  // Keys go to the window with the keyboard focus when it is one of this
  // window's, to the frame otherwise: the virtual key first, then the
  // characters it types.
  void key(ShownWindow& s, XKeyEvent& e) {
    WindowHandle target = keyboardFocus();
    if (!target || !s.holds(target)) target = s.top();
    char typed[16] = {};
    KeySym symbol = NoSymbol;
    const int count = XLookupString(&e, typed, sizeof typed, &symbol, nullptr);
    const WordParam virtualKey = virtualKeyOf(symbol);
    if (e.type == KeyRelease) {
      sendMessage(target, kMessageKeyUp, virtualKey, 1);
      return;
    }
    sendMessage(target, kMessageKeyDown, virtualKey, 1);
    // The key may have closed the box it was typed into.
    for (int i = 0; i < count && isWindow(target); ++i)
      sendMessage(target, kMessageChar, WordParam(static_cast<unsigned char>(typed[i])), 1);
  }

  // Clicking elsewhere on the screen takes the focus from an open edit box,
  // which commits it.
  void focusLost(ShownWindow& s, const XFocusChangeEvent& e) {
    if (e.mode == NotifyGrab || e.mode == NotifyUngrab) return;
    if (e.detail == NotifyInferior || e.detail == NotifyPointer) return;
    WindowHandle focus = keyboardFocus();
    if (focus && focus != s.top() && s.holds(focus)) setKeyboardFocus(s.top());
  }

  // Each user-interface thread shows its own windows through its own
  // connection and takes only their events: no two threads share a
  // connection, a window or the state of a drag.
  static thread_local ShownList shown_;
  static thread_local ShownWindow* current_;
  static thread_local std::size_t latchedButton_;
  static thread_local bool dispatching_;
  std::atomic<bool> realTime_{false};
};

thread_local ShownList X11Link::shown_;
thread_local ShownWindow* X11Link::current_ = nullptr;
thread_local std::size_t X11Link::latchedButton_ = kNoButton;
thread_local bool X11Link::dispatching_ = false;

X11Link link;

}  // namespace

std::uintptr_t displayWindowId(WindowHandle window) { return link.windowId(window); }

}  // namespace x11
}  // namespace platform
