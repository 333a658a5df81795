// The native plug-in's editor in a real X window: opened through the library's
// entry inside a host window on the display, driven through the server's test
// extension as a person drives it (pointer, buttons, wheel, keyboard), and read
// back from the server. The window must show exactly what the editor drew, and
// that must be what the headless backend draws for the same parameters.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "PluginHost.h"
#include "platform/HostWindow.h"
#include "platform/x11/X11Connection.h"
#include "shell/Opcodes.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

namespace {

using Pixels = std::vector<std::uint32_t>;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kCOn = 3;
constexpr std::int32_t kCThresh = 18;
constexpr std::int32_t kCRatio = 19;
constexpr std::int32_t kOnOff = 27;
constexpr std::int32_t kParameters = 29;

// The compressor's switch (49 x 14 at (158, 15)), the middles of its ratio and
// threshold knobs (22 x 22 at (230, 223) and (171, 223)), and its threshold field.
constexpr int kSwitchX = 158 + 24;
constexpr int kSwitchY = 15 + 7;
constexpr int kRatioX = 230 + 11;
constexpr int kRatioY = 223 + 11;
constexpr int kThreshX = 171 + 11;
constexpr int kThreshY = 223 + 11;
constexpr int kFieldLeft = 158;
constexpr int kFieldTop = 252;
constexpr int kFieldRight = 206;
constexpr int kFieldBottom = 263;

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

// A plug-in instance with its editor open in a window, started as a host starts it.
struct Instance {
  PluginHost host;
  platform::HostWindow* window = nullptr;
  int width = 0;
  int height = 0;

  bool open(bool onScreen, std::string& error) {
    if (!host.load(HD_PLUGIN_LIBRARY, error)) return false;
    host.dispatch(kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
    host.dispatch(kOpSetBlockSize, 0, 512);
    host.dispatch(kOpSetActive, 0, 1);
    window = onScreen ? platform::openScreenHostWindow("x11 editor test", 320, 240, error)
                      : platform::openHostWindow("x11 editor test", 320, 240, error);
    if (!window) return false;
    if (host.dispatch(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window)) == 0) {
      error = "the editor did not open";
      return false;
    }
    EditorRect* rect = nullptr;
    host.dispatch(kOpEditorGetRect, 0, 0, &rect);
    if (!rect) {
      error = "the editor has no size";
      return false;
    }
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return platform::resizeHostWindow(window, width, height);
  }

  ~Instance() {
    if (window) {
      host.dispatch(kOpEditorClose);
      platform::closeHostWindow(window);
      host.dispatch(kOpSetActive, 0, 0);
    }
  }

  void idle() {
    host.dispatch(kOpEditorIdle);
    platform::pumpHostMessages();
  }

  // What the editor drew, as the plug-in hands it out.
  Pixels drawn() {
    Pixels pixels(std::size_t(width) * std::size_t(height));
    if (host.dispatch(kOpReserved50, kEditorPictureRequest, XfpWord(pixels.size()), pixels.data()) != 1)
      pixels.clear();
    return pixels;
  }

  // What the server shows in the window.
  Pixels shown() {
    Pixels pixels(std::size_t(width) * std::size_t(height));
    if (!platform::readHostWindowPixels(window, pixels.data(), std::int64_t(pixels.size()))) pixels.clear();
    return pixels;
  }
};

struct Area {
  int left, top, right, bottom;  // right and bottom exclusive
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The bounds of the pixels in which two pictures of width differ; empty when none.
Area differences(const Pixels& a, const Pixels& b, int width) {
  Area area{width, int(a.size()) / width, 0, 0};
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    const int x = int(i % std::size_t(width));
    const int y = int(i / std::size_t(width));
    area = {std::min(area.left, x), std::min(area.top, y), std::max(area.right, x + 1), std::max(area.bottom, y + 1)};
  }
  return area;
}

bool empty(const Area& a) { return a.left >= a.right; }

// The areas drawn into a window, as the server's damage extension reports them.
class DamageWatch {
 public:
  explicit DamageWatch(::Window window) : display_(platform::x11::openDisplay()) {
    int error = 0;
    if (!display_ || !XDamageQueryExtension(display_, &eventBase_, &error)) return;
    damage_ = XDamageCreate(display_, window, XDamageReportRawRectangles);
    XSync(display_, False);
    areas();
  }
  ~DamageWatch() {
    if (damage_) XDamageDestroy(display_, damage_);
    if (display_) XCloseDisplay(display_);
  }
  bool ready() const { return damage_ != 0; }

  // The areas reported since the last call.
  std::vector<XRectangle> areas() {
    std::vector<XRectangle> found;
    XSync(display_, False);
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == eventBase_ + XDamageNotify)
        found.push_back(reinterpret_cast<XDamageNotifyEvent*>(&event)->area);
    }
    return found;
  }

 private:
  Display* display_;
  int eventBase_ = 0;
  Damage damage_ = 0;
};

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = platform::x11::openDisplay();
    ASSERT_NE(display_, nullptr) << "no X display: run the test through scripts/with-display";
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display_, &event, &error, &major, &minor)) << "the X server has no test extension";

    std::string message;
    ASSERT_TRUE(editor_.open(true, message)) << message;
    person_ = std::make_unique<Person>(::Window(reinterpret_cast<std::uintptr_t>(platform::hostWindowHandle(editor_.window))));
    ASSERT_TRUE(person_->ready());
    // Shown once the first paint has reached the server.
    ASSERT_TRUE(idleUntil([&] { return showsWhatItDrew(); })) << "the editor never appeared in its window";
  }

  // The editor's own window, the host window's only child.
  ::Window editorWindow() {
    ::Window root = 0, parent = 0, found = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, ::Window(reinterpret_cast<std::uintptr_t>(platform::hostWindowHandle(editor_.window))),
                   &root, &parent, &children, &count) && count == 1)
      found = children[0];
    if (children) XFree(children);
    return found;
  }

  bool idleUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
      editor_.idle();
      if (done()) return true;
      Person::pause(10);
    }
    return false;
  }

  // The gesture is made while the editor is idled, until the person is done
  // and until holds.
  bool perform(std::function<void(Person&)> gesture, const std::function<bool()>& until) {
    person_->start(std::move(gesture));
    const bool reached = idleUntil([&] { return person_->done() && until(); });
    person_->finish();
    return reached;
  }

  bool showsWhatItDrew() {
    const Pixels shown = editor_.shown();
    return !shown.empty() && shown == editor_.drawn();
  }

  bool told(std::int32_t index) const {
    for (const auto& change : editor_.host.reportedChanges())
      if (change.first == index) return true;
    return false;
  }

  float parameter(std::int32_t index) { return editor_.host.getParameter(index); }

  void clickTheCompressorSwitch() {
    ASSERT_EQ(parameter(kCOn), 0.0f);
    ASSERT_TRUE(perform([](Person& p) { p.click(kSwitchX, kSwitchY); }, [&] { return parameter(kCOn) == 1.0f; }));
    EXPECT_EQ(parameter(kOnOff), 1.0f);
    EXPECT_TRUE(told(kCOn));
  }

  void dragTheRatioKnob() {
    const float before = parameter(kCRatio);
    ASSERT_TRUE(perform(
        [](Person& p) {
          p.moveTo(kRatioX, kRatioY);
          p.button(1, true);
          for (int step = 1; step <= 6; ++step) p.moveTo(kRatioX + 5 * step, kRatioY - 5 * step);
          p.button(1, false);
        },
        [&] { return parameter(kCRatio) != before; }));
    EXPECT_TRUE(told(kCRatio));
  }

  void turnTheWheelOnTheThresholdKnob() {
    const float before = parameter(kCThresh);
    ASSERT_TRUE(perform([](Person& p) { p.click(kThreshX, kThreshY, 4); }, [&] { return parameter(kCThresh) > before; }));
    EXPECT_TRUE(told(kCThresh));
    ASSERT_TRUE(perform([](Person& p) { p.click(kThreshX, kThreshY, 5); }, [&] { return parameter(kCThresh) < before + 1e-6f; }));
    EXPECT_FLOAT_EQ(parameter(kCThresh), before);
  }

  void openTheThresholdField() {
    // The click opens the edit box over the field: the window shows it on top
    // of what the editor drew, there and nowhere else.
    ASSERT_TRUE(perform([](Person& p) { p.click(kFieldLeft + 20, kFieldTop + 5); },
                        [&] { return !empty(differences(editor_.shown(), editor_.drawn(), editor_.width)); }));
    const Area box = differences(editor_.shown(), editor_.drawn(), editor_.width);
    EXPECT_TRUE(Area({kFieldLeft, kFieldTop, kFieldRight + 2, kFieldBottom + 2}).contains(box.left, box.top) &&
                box.right <= kFieldRight + 2 && box.bottom <= kFieldBottom + 2)
        << "the box spans (" << box.left << ", " << box.top << ") to (" << box.right << ", " << box.bottom << ")";
  }

  void typeIntoTheThresholdField() {
    openTheThresholdField();
    ASSERT_TRUE(perform(
        [](Person& p) {
          for (KeySym key : {XK_minus, XK_3, XK_0, XK_Return}) p.type(key);
        },
        [&] { return editor_.host.text(kOpGetParameterDisplay, kCThresh).find("-30") != std::string::npos; }))
        << "CThresh shows " << editor_.host.text(kOpGetParameterDisplay, kCThresh);
    EXPECT_TRUE(idleUntil([&] { return showsWhatItDrew(); })) << "the edit box stayed on the screen";
  }

  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  Display* display_ = nullptr;
  Instance editor_;
  std::unique_ptr<Person> person_;
};

TEST_F(EditorWindow, AClickOnAStageSwitchTurnsTheStageAndThePowerOn) { clickTheCompressorSwitch(); }

TEST_F(EditorWindow, ADragOnAKnobMovesItsParameterAndTellsTheHost) { dragTheRatioKnob(); }

TEST_F(EditorWindow, AWheelNotchStepsAKnobAndTheOppositeNotchStepsItBack) { turnTheWheelOnTheThresholdKnob(); }

TEST_F(EditorWindow, TypingIntoAFieldAndEnterSetsItsParameter) { typeIntoTheThresholdField(); }

// A wheel notch on the threshold knob changes the knob, its field and the
// transfer curve, all in the compressor's column: what is sent to the server
// stays there, a small part of the window.
TEST_F(EditorWindow, OnlyTheChangedAreaIsSent) {
  const ::Window window = editorWindow();
  ASSERT_NE(window, 0u);
  DamageWatch watch(window);
  ASSERT_TRUE(watch.ready()) << "the X server has no damage extension";
  const float before = parameter(kCThresh);
  ASSERT_TRUE(perform([](Person& p) { p.click(kThreshX, kThreshY, 4); }, [&] { return parameter(kCThresh) > before; }));
  ASSERT_TRUE(idleUntil([&] { return showsWhatItDrew(); }));
  const std::vector<XRectangle> areas = watch.areas();
  ASSERT_FALSE(areas.empty());
  long sent = 0;
  for (const XRectangle& r : areas) {
    sent += long(r.width) * r.height;
    EXPECT_TRUE(r.x >= 150 && r.x + r.width <= 285) << "an area at x " << r.x << ", " << r.width << " wide";
  }
  EXPECT_LT(sent, long(editor_.width) * editor_.height / 4);
}

TEST_F(EditorWindow, AQuickTapOnAStageSwitchCountsAsAClick) {
  ASSERT_TRUE(perform([](Person& p) { p.tap(kSwitchX, kSwitchY); }, [&] { return parameter(kCOn) == 1.0f; }));
}

TEST_F(EditorWindow, AFieldCommitsWhatWasTypedWhenAnotherProgramTakesTheKeyboard) {
  openTheThresholdField();
  ASSERT_TRUE(perform(
      [](Person& p) {
        for (KeySym key : {XK_minus, XK_2, XK_5}) p.type(key);
        p.takeFocus();
      },
      [&] { return editor_.host.text(kOpGetParameterDisplay, kCThresh).find("-25") != std::string::npos; }))
      << "CThresh shows " << editor_.host.text(kOpGetParameterDisplay, kCThresh);
  EXPECT_TRUE(idleUntil([&] { return showsWhatItDrew(); }));
}

TEST_F(EditorWindow, AnUncoveredPartOfTheWindowShowsTheEditorAgain) {
  ASSERT_TRUE(perform([](Person& p) { p.cover(100, 100, 200, 150); }, [&] { return showsWhatItDrew(); }));
}

// A host may destroy its window before it closes the editor: the editor's
// window goes with it, and closing the editor afterwards is safe.
TEST_F(EditorWindow, TheHostsWindowMayGoBeforeTheEditorCloses) {
  platform::closeHostWindow(editor_.window);
  editor_.window = nullptr;
  EXPECT_TRUE(idleUntil([&] { return editor_.drawn().empty(); })) << "the editor's window outlived the host's";
  editor_.host.dispatch(kOpEditorClose);
  editor_.host.dispatch(kOpSetActive, 0, 0);
}

// After every kind of gesture the window shows exactly what the editor drew,
// and that is the headless drawing of an editor given the same parameters.
TEST_F(EditorWindow, TheWindowShowsTheHeadlessDrawingOfTheSameState) {
  clickTheCompressorSwitch();
  dragTheRatioKnob();
  turnTheWheelOnTheThresholdKnob();
  typeIntoTheThresholdField();
  ASSERT_TRUE(idleUntil([&] { return showsWhatItDrew(); }));
  const Pixels shown = editor_.shown();

  Instance reference;
  std::string message;
  ASSERT_TRUE(reference.open(false, message)) << message;
  for (std::int32_t index = 0; index < kParameters; ++index)
    reference.host.setParameter(index, parameter(index));
  for (int tick = 0; tick < 5; ++tick) reference.idle();
  const Pixels expected = reference.drawn();
  ASSERT_EQ(expected.size(), shown.size());
  const Area different = differences(shown, expected, editor_.width);
  EXPECT_TRUE(empty(different)) << "the pictures differ from (" << different.left << ", " << different.top << ") to ("
                                << different.right << ", " << different.bottom << ")";
}

}  // namespace
