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

#include "ScreenTest.h"
#include "Person.h"
#include "PluginHost.h"
#include "platform/HostWindow.h"
#include "platform/x11/X11Connection.h"
#include "shell/Opcodes.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

namespace {

using namespace screen_test;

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
    person_ = std::make_unique<Person>(
        ::Window(reinterpret_cast<std::uintptr_t>(platform::hostWindowHandle(editor_.window))));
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
                   &root, &parent, &children, &count) &&
        count == 1)
      found = children[0];
    if (children) XFree(children);
    return found;
  }

  bool idleUntil(const std::function<bool()>& done) {
    return screen_test::idleUntil([&] { editor_.idle(); }, done);
  }

  bool perform(std::function<void(Person&)> gesture, const std::function<bool()>& until) {
    return person_->perform(
        std::move(gesture), [&] { editor_.idle(); }, until);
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
    ASSERT_TRUE(
        perform([](Person& p) { p.drag(kRatioX, kRatioY, 5, -5, 6); }, [&] { return parameter(kCRatio) != before; }));
    EXPECT_TRUE(told(kCRatio));
  }

  void turnTheWheelOnTheThresholdKnob() {
    const float before = parameter(kCThresh);
    ASSERT_TRUE(
        perform([](Person& p) { p.click(kThreshX, kThreshY, 4); }, [&] { return parameter(kCThresh) > before; }));
    EXPECT_TRUE(told(kCThresh));
    ASSERT_TRUE(perform([](Person& p) { p.click(kThreshX, kThreshY, 5); },
                        [&] { return parameter(kCThresh) < before + 1e-6f; }));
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

// Where the minus key never reaches the box, "33" in the threshold is -33 dB.
TEST_F(EditorWindow, ANumberTypedWithoutASignIntoAThresholdIsNegative) {
  openTheThresholdField();
  ASSERT_TRUE(perform(
      [](Person& p) {
        for (KeySym key : {XK_3, XK_3, XK_Return}) p.type(key);
      },
      [&] { return editor_.host.text(kOpGetParameterDisplay, kCThresh).find("-33") != std::string::npos; }))
      << "CThresh shows " << editor_.host.text(kOpGetParameterDisplay, kCThresh);
}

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
  for (std::int32_t index = 0; index < kParameters; ++index) reference.host.setParameter(index, parameter(index));
  for (int tick = 0; tick < 5; ++tick) reference.idle();
  const Pixels expected = reference.drawn();
  ASSERT_EQ(expected.size(), shown.size());
  const Area different = differences(shown, expected, editor_.width);
  EXPECT_TRUE(empty(different)) << "the pictures differ from (" << different.left << ", " << different.top << ") to ("
                                << different.right << ", " << different.bottom << ")";
}

}  // namespace
