// The native plug-in's editor at the factor 2 in a real X window: the window
// is twice as large each way, shows what the editor drew, and a click, a knob
// drag, a wheel notch and typing through the server's test extension, in
// device pixels, land on the controls under them.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Person.h"
#include "PluginHost.h"
#include "ScreenTest.h"
#include "platform/HostWindow.h"
#include "platform/x11/X11Connection.h"
#include "shell/Opcodes.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace screen_test;

constexpr std::int32_t kCOn = 3;
constexpr std::int32_t kCThresh = 18;
constexpr std::int32_t kCRatio = 19;
// Centres of the controls in the editor's logical pixels.
constexpr int kSwitchX = 182, kSwitchY = 22;
constexpr int kRatioX = 241, kRatioY = 234;
constexpr int kThreshX = 182, kThreshY = 234;
constexpr int kFieldX = 178, kFieldY = 257;

// A logical point's device pixel at the factor 2.
constexpr int at(int v) { return 2 * v + 1; }

class ScaledEditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = platform::x11::openDisplay();
    ASSERT_NE(display_, nullptr) << "no X display: run the test through scripts/with-display";
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display_, &event, &error, &major, &minor)) << "the X server has no test extension";
    std::string message;
    ASSERT_TRUE(editor_.open(true, message, 2.0f)) << message;
    person_ = std::make_unique<Person>(
        ::Window(reinterpret_cast<std::uintptr_t>(platform::hostWindowHandle(editor_.window))));
    ASSERT_TRUE(person_->ready());
    ASSERT_TRUE(idleUntil([&] { return showsWhatItDrew(); })) << "the editor never appeared in its window";
  }

  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  bool idleUntil(const std::function<bool()>& done) {
    return screen_test::idleUntil([&] { editor_.idle(); }, done);
  }

  bool perform(std::function<void(Person&)> gesture, const std::function<bool()>& until) {
    return person_->perform(std::move(gesture), [&] { editor_.idle(); }, until);
  }

  bool showsWhatItDrew() {
    const Pixels shown = editor_.shown();
    return !shown.empty() && shown == editor_.drawn();
  }

  float parameter(std::int32_t index) { return editor_.host.getParameter(index); }

  Display* display_ = nullptr;
  Instance editor_;
  std::unique_ptr<Person> person_;
};

TEST_F(ScaledEditorWindow, TheWindowIsTwiceAsLargeAndShowsWhatTheEditorDrew) {
  EXPECT_EQ(editor_.width, 840);
  EXPECT_EQ(editor_.height, 836);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(
      display_, ::Window(reinterpret_cast<std::uintptr_t>(platform::hostWindowHandle(editor_.window))), &attributes));
  EXPECT_EQ(attributes.width, 840);
  EXPECT_EQ(attributes.height, 836);
}

TEST_F(ScaledEditorWindow, AClickADragAWheelNotchAndTypingLandOnTheirControls) {
  ASSERT_TRUE(perform([](Person& p) { p.click(at(kSwitchX), at(kSwitchY)); },
                      [&] { return parameter(kCOn) == 1.0f; }));

  const float ratio = parameter(kCRatio);
  ASSERT_TRUE(perform([](Person& p) { p.drag(at(kRatioX), at(kRatioY), 10, -10, 6); },
                      [&] { return parameter(kCRatio) != ratio; }));

  const float threshold = parameter(kCThresh);
  ASSERT_TRUE(perform([](Person& p) { p.click(at(kThreshX), at(kThreshY), 4); },
                      [&] { return parameter(kCThresh) > threshold; }));

  ASSERT_TRUE(perform(
      [](Person& p) {
        p.click(at(kFieldX), at(kFieldY));
        for (KeySym key : {XK_minus, XK_3, XK_0, XK_Return}) p.type(key);
      },
      [&] { return editor_.host.text(kOpGetParameterDisplay, kCThresh).find("-30") != std::string::npos; }))
      << "CThresh shows " << editor_.host.text(kOpGetParameterDisplay, kCThresh);
  // Nothing else moved: the ratio kept what the drag gave it.
  EXPECT_NE(parameter(kCRatio), ratio);
  EXPECT_TRUE(idleUntil([&] { return showsWhatItDrew(); })) << "the window does not show what the editor drew";
}

// Without a factor of the host's the editor follows the desktop's font
// resolution, Xft.dpi among the server's resources, in quarter steps from 1 to 2.
class DesktopScale : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = platform::x11::openDisplay();
    ASSERT_NE(display_, nullptr) << "no X display: run the test through scripts/with-display";
    resources_ = XInternAtom(display_, "RESOURCE_MANAGER", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), resources_, 0, 1 << 16, False, XA_STRING, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
      had_ = true;
      before_.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
  }

  // Every other test of the display must see the resources as they were.
  void TearDown() override {
    if (!display_) return;
    if (had_)
      setResources(before_);
    else
      XDeleteProperty(display_, DefaultRootWindow(display_), resources_);
    XSync(display_, False);
    XCloseDisplay(display_);
  }

  void setResources(const std::string& text) {
    XChangeProperty(display_, DefaultRootWindow(display_), resources_, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    XSync(display_, False);
  }

  Display* display_ = nullptr;
  Atom resources_ = 0;
  bool had_ = false;
  std::string before_;
};

TEST_F(DesktopScale, TheEditorFollowsXftDpiUnlessTheHostAsksForAFactor) {
  const struct {
    const char* resources;
    float requested;
    int width, height;
  } cases[] = {
      {"Xft.antialias:\t1\nXft.dpi:\t192\n", 1.0f, 840, 836},
      {"Xft.dpi: 144\n", 1.0f, 630, 627},
      {"Xft.dpi:\t96\n", 1.0f, 420, 418},
      {"Xft.dpi:\t400\n", 1.0f, 840, 836},
      {"Xft.dpi:\t72\n", 1.0f, 420, 418},
      {"Xft.rgba:\trgb\n", 1.0f, 420, 418},
      // The host's factor wins over the desktop's.
      {"Xft.dpi:\t192\n", 1.5f, 630, 627},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resources);
    setResources(c.resources);
    Instance editor;
    std::string message;
    ASSERT_TRUE(editor.open(true, message, c.requested)) << message;
    EXPECT_EQ(editor.width, c.width);
    EXPECT_EQ(editor.height, c.height);
  }
}

}  // namespace
