// The plug-in's editor in a real window of the host's, driven only through the
// system's mouse and keyboard input: what the host hears through its callback
// (automation and edits) and what the window shows.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProductEditor.h"
#include "platform/DynamicLibrary.h"
#include "platform/HostWindow.h"
#include "shell/EffectDescriptor.h"
#include "shell/Opcodes.h"

namespace {

using Edit = std::pair<std::int32_t, std::int32_t>;
using Change = std::pair<std::int32_t, float>;

constexpr int kWidth = 420;
constexpr int kHeight = 418;
constexpr std::int32_t kOnOff = 27;
// Virtual-key codes of the keys typed.
constexpr int kKeyMinus = 0xBD;
constexpr int kKeyReturn = 0x0D;
constexpr int kKeyEscape = 0x1B;

struct Box {
  int left, top, right, bottom;
  int x() const { return (left + right) / 2; }
  int y() const { return (top + bottom) / 2; }
};

// Where the editor puts its controls.
constexpr Box kStageSwitches[] = {{23, 15, 72, 29}, {23, 297, 72, 311}, {158, 15, 207, 29},
                                  {291, 15, 340, 29}, {291, 110, 340, 124}};
constexpr Box kPowerSwitch{375, 338, 400, 352};
constexpr Box kThresholdKnob{171, 223, 193, 245};  // tag 24, "CThresh"
constexpr Box kRatioKnob{230, 223, 252, 245};      // tag 25, "CRatio"
constexpr Box kGateModeFader{40, 85, 116, 92};     // tag 12, "AGMode"
constexpr Box kLevelModeFader{83, 307, 93, 351};   // tag 21, "ALMode"
constexpr Box kThresholdField{158, 252, 206, 263};
constexpr std::int32_t kCThresh = 18;
constexpr std::int32_t kCRatio = 19;
constexpr std::int32_t kAGMode = 11;
constexpr std::int32_t kALMode = 16;

// What the host heard, and what it does at the idle calls the editor makes
// while a control tracks the mouse: one step of a person's hand each.
std::vector<Change> gChanges;
std::vector<Edit> gEdits;
std::deque<std::function<void()>> gHandSteps;

XfpWord XFP_CALL hostCallback(EffectDescriptor*, std::int32_t opcode, std::int32_t index, XfpWord, void*,
                              float opt) {
  switch (opcode) {
    case kHostParameterChanged:
      gChanges.emplace_back(index, opt);
      return 0;
    case kHostVersion:
      return 2200;
    case kHostIdle:
      if (!gHandSteps.empty()) {
        auto step = gHandSteps.front();
        gHandSteps.pop_front();
        step();
      }
      return 0;
    case kHostBeginEdit:
    case kHostEndEdit:
      gEdits.emplace_back(opcode, index);
      return 1;
    default:
      return 0;
  }
}

using product_editor::Picture;

class EditorInputTest : public ::testing::Test {
 protected:
  // The factor the host asks the editor to draw at; the window and the input
  // are in device pixels, the editor's places in logical ones.
  explicit EditorInputTest(int factor = 1) : factor_(factor) {}

  int width() const { return kWidth * factor_; }
  int height() const { return kHeight * factor_; }

  void SetUp() override {
    gChanges.clear();
    gEdits.clear();
    gHandSteps.clear();
    effect_ = product_editor::open(library_, hostCallback);
    ASSERT_NE(effect_, nullptr);
    std::string error;
    dispatch(kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(kOpSetBlockSize, 0, 512);
    dispatch(kOpSetActive, 0, 1);
    if (factor_ != 1) {
      ASSERT_EQ(dispatch(kOpReserved50, kEditorScaleRequest, 0, nullptr, float(factor_)), 1);
    }
    window_ = platform::openHostWindow("editor input", width(), height(), error);
    ASSERT_NE(window_, nullptr) << error;
    ASSERT_NE(dispatch(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window_)), 0);
    platform::raiseHostWindow(window_);
    // The picture request paints what waits to be painted before it copies.
    ASSERT_TRUE(waitFor([this] { return picture().size() == std::size_t(width() * height()); }));
    gChanges.clear();
  }

  void TearDown() override {
    if (effect_) {
      if (window_) dispatch(kOpEditorClose);
      dispatch(kOpSetActive, 0, 0);
      dispatch(kOpClose);
    }
    if (window_) platform::closeHostWindow(window_);
    if (library_) platform::closeLibrary(library_);
  }

  XfpWord dispatch(std::int32_t opcode, std::int32_t index = 0, XfpWord value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
    return effect_->dispatch(effect_, opcode, index, value, ptr, opt);
  }
  float parameter(std::int32_t index) { return effect_->getParameter(effect_, index); }

  // The host's part between input events: its messages and the editor's idle.
  void settle(int ticks = 3) {
    for (int i = 0; i < ticks; ++i) {
      platform::pumpHostMessages();
      dispatch(kOpEditorIdle);
    }
    platform::pumpHostMessages();
  }

  // Polls, settling in between, for at most two seconds.
  bool waitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
      settle(1);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  Picture picture() {
    Picture pixels(std::size_t(width() * height()));
    if (dispatch(kOpReserved50, kEditorPictureRequest, XfpWord(pixels.size()), pixels.data()) != 1) return {};
    return pixels;
  }

  bool differs(const Picture& a, const Picture& b, const Box& box) const {
    for (int y = box.top * factor_; y < box.bottom * factor_; ++y)
      for (int x = box.left * factor_; x < box.right * factor_; ++x)
        if (a[std::size_t(y * width() + x)] != b[std::size_t(y * width() + x)]) return true;
    return false;
  }

  // The middle of the device pixels of a logical one.
  int device(int logical) const { return logical * factor_ + factor_ / 2; }
  bool pointerTo(int x, int y) { return platform::sendPointerTo(window_, device(x), device(y)); }

  static void expectSame(const Picture& expected, const Picture& actual, const char* what) {
    product_editor::expectSame(expected, actual, kWidth, kHeight, what);
  }

  // A click whose button is up again before the editor sees the press.
  void quickClick(int x, int y) {
    ASSERT_TRUE(pointerTo(x, y));
    settle(1);
    ASSERT_TRUE(platform::sendLeftButton(true));
    ASSERT_TRUE(platform::sendLeftButton(false));
    settle();
  }

  // A press at from, then the pointer through path, one point at each of the
  // editor's tracking idles, and the button let go at the end. The control's
  // loop runs inside the press message, so the hand moves from there.
  void drag(int x, int y, const std::vector<std::pair<int, int>>& path) {
    ASSERT_TRUE(pointerTo(x, y));
    settle(1);
    for (const auto& p : path) gHandSteps.push_back([this, p] { pointerTo(p.first, p.second); });
    gHandSteps.push_back([] {});
    gHandSteps.push_back([] { platform::sendLeftButton(false); });
    // A loop that never calls the host would hold the button for ever: after
    // three seconds another thread lets it go.
    std::atomic<bool> finished{false};
    std::thread watchdog([&finished] {
      for (int i = 0; i < 300 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!finished) platform::sendLeftButton(false);
    });
    const bool pressed = platform::sendLeftButton(true);
    settle();
    finished = true;
    watchdog.join();
    const bool tracked = gHandSteps.empty();
    // Whatever happened, no button stays down for the next test.
    if (!tracked) platform::sendLeftButton(false);
    gHandSteps.clear();
    settle();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(tracked) << "the press at " << x << "," << y << " was not tracked to its end";
  }

  const int factor_;
  void* library_ = nullptr;
  EffectDescriptor* effect_ = nullptr;
  platform::HostWindow* window_ = nullptr;
};

TEST_F(EditorInputTest, QuickClicksSwitchEachStageAndThePowerAndTheSwitchesShowIt) {
  for (std::int32_t stage = 1; stage <= 5; ++stage) {
    const Box& box = kStageSwitches[stage - 1];
    const Picture before = picture();
    gChanges.clear();
    quickClick(box.x(), box.y());
    EXPECT_EQ(parameter(stage), 1.0f) << stage;
    EXPECT_EQ(gChanges, (std::vector<Change>{{stage, 0.0f}, {stage, 1.0f}})) << stage;
    EXPECT_TRUE(differs(before, picture(), box)) << stage;
  }
  EXPECT_EQ(parameter(kOnOff), 1.0f);
  EXPECT_TRUE(gEdits.empty()) << "switches are no edits";

  const Picture on = picture();
  gChanges.clear();
  quickClick(kPowerSwitch.x(), kPowerSwitch.y());
  EXPECT_EQ(parameter(kOnOff), 0.0f);
  EXPECT_EQ(gChanges, (std::vector<Change>{{kOnOff, 0.0f}}));
  const Picture off = picture();
  EXPECT_TRUE(differs(on, off, kPowerSwitch));
  // Power off shows every stage off; the stages keep their values.
  for (const Box& box : kStageSwitches) EXPECT_TRUE(differs(on, off, box)) << box.left << "," << box.top;
  EXPECT_EQ(parameter(3), 1.0f);

  quickClick(kPowerSwitch.x(), kPowerSwitch.y());
  EXPECT_EQ(parameter(kOnOff), 1.0f);
  EXPECT_FALSE(differs(on, picture(), {0, 0, kWidth, kHeight})) << "all as it was";
}

TEST_F(EditorInputTest, KnobsFollowADragInEitherKnobModeAndTheWheelInOneEditEach) {
  // Circular: the press right of the centre is 5/6 of the sweep, straight up the middle.
  dispatch(kOpEditorKnobMode, 0, 0);
  Picture before = picture();
  drag(kThresholdKnob.right - 2, kThresholdKnob.y(), {{kThresholdKnob.x(), kThresholdKnob.top + 1}});
  EXPECT_NEAR(parameter(kCThresh), 0.5f, 0.02f);
  ASSERT_FALSE(gChanges.empty());
  EXPECT_EQ(gChanges.front().first, kCThresh);
  EXPECT_GT(gChanges.front().second, 0.75f) << "the press itself turned the knob";
  EXPECT_EQ(gEdits, (std::vector<Edit>{{kHostBeginEdit, kCThresh}, {kHostEndEdit, kCThresh}}));
  EXPECT_TRUE(differs(before, picture(), kThresholdKnob));

  // Linear: 50 pixels up is a quarter of the range.
  dispatch(kOpEditorKnobMode, 0, 2);
  gChanges.clear();
  gEdits.clear();
  const float start = parameter(kCThresh);
  before = picture();
  drag(kThresholdKnob.x(), kThresholdKnob.y(), {{kThresholdKnob.x(), kThresholdKnob.y() - 25},
                                                {kThresholdKnob.x(), kThresholdKnob.y() - 50}});
  EXPECT_NEAR(parameter(kCThresh), start + 0.25f, 0.02f);
  ASSERT_FALSE(gChanges.empty());
  EXPECT_EQ(gChanges.back().first, kCThresh);
  EXPECT_NEAR(gChanges.back().second, parameter(kCThresh), 1e-6f);
  EXPECT_EQ(gEdits, (std::vector<Edit>{{kHostBeginEdit, kCThresh}, {kHostEndEdit, kCThresh}}));
  EXPECT_TRUE(differs(before, picture(), kThresholdKnob));

  // One notch of the wheel over a knob is a tenth of its range, in an edit.
  gChanges.clear();
  gEdits.clear();
  const float ratio = parameter(kCRatio);
  before = picture();
  ASSERT_TRUE(pointerTo(kRatioKnob.x(), kRatioKnob.y()));
  settle(1);
  ASSERT_TRUE(platform::sendWheel(120));
  ASSERT_TRUE(waitFor([&] { return !gChanges.empty(); }));
  EXPECT_NEAR(parameter(kCRatio), ratio + 0.1f, 0.02f);
  ASSERT_EQ(gChanges.size(), 1u);
  EXPECT_EQ(gChanges[0].first, kCRatio);
  EXPECT_NEAR(gChanges[0].second, parameter(kCRatio), 1e-6f);
  EXPECT_EQ(gEdits, (std::vector<Edit>{{kHostBeginEdit, kCRatio}, {kHostEndEdit, kCRatio}}));
  EXPECT_TRUE(differs(before, picture(), kRatioKnob));
}

TEST_F(EditorInputTest, TheModeFadersFollowADragInOneEditAndTellTheHostOnlyOfChanges) {
  Picture before = picture();
  // The gate's selector is set without telling the host; the edit still shows the gesture.
  drag(kGateModeFader.left + 2, kGateModeFader.y(), {{kGateModeFader.x(), kGateModeFader.y()},
                                                      {kGateModeFader.right - 2, kGateModeFader.y()}});
  EXPECT_EQ(parameter(kAGMode), 1.0f);
  EXPECT_TRUE(gChanges.empty());
  EXPECT_EQ(gEdits, (std::vector<Edit>{{kHostBeginEdit, kAGMode}, {kHostEndEdit, kAGMode}}));
  EXPECT_TRUE(differs(before, picture(), kGateModeFader));

  gEdits.clear();
  before = picture();
  drag(kLevelModeFader.x(), kLevelModeFader.top, {{kLevelModeFader.x(), kLevelModeFader.top},
                                                   {kLevelModeFader.x(), kLevelModeFader.bottom}});
  EXPECT_EQ(parameter(kALMode), 0.0f);
  EXPECT_EQ(gChanges, (std::vector<Change>{{kALMode, 1.0f}, {kALMode, 0.0f}}));
  EXPECT_EQ(gEdits, (std::vector<Edit>{{kHostBeginEdit, kALMode}, {kHostEndEdit, kALMode}}));
  EXPECT_TRUE(differs(before, picture(), kLevelModeFader));
}

TEST_F(EditorInputTest, ANumericFieldTakesTypedTextWithEnterAndEscapeKeepsTheValue) {
  const Picture before = picture();
  quickClick(kThresholdField.x(), kThresholdField.y());
  for (int key : {kKeyMinus, int('3'), int('5'), kKeyReturn}) ASSERT_TRUE(platform::sendKey(key));
  ASSERT_TRUE(waitFor([] { return !gChanges.empty(); }));
  const float typed = parameter(kCThresh);
  EXPECT_EQ(gChanges, (std::vector<Change>{{kCThresh, typed}}));
  EXPECT_NEAR(typed, 25.0f / 60.0f, 0.001f) << "-35 dB of -60 to 0";
  const Picture entered = picture();
  EXPECT_TRUE(differs(before, entered, kThresholdField));
  EXPECT_TRUE(differs(before, entered, kThresholdKnob)) << "the knob follows the field";

  gChanges.clear();
  quickClick(kThresholdField.x(), kThresholdField.y());
  for (int key : {int('5'), kKeyEscape}) ASSERT_TRUE(platform::sendKey(key));
  settle();
  // The next click elsewhere has nothing left to commit.
  quickClick(10, 410);
  EXPECT_EQ(parameter(kCThresh), typed);
  EXPECT_TRUE(gChanges.empty());
  EXPECT_FALSE(differs(entered, picture(), {0, 0, kWidth, kHeight}));
}

// Some hosts never pass the minus key on: a threshold takes "33" as -33 dB.
TEST_F(EditorInputTest, ANumberTypedWithoutASignIntoAThresholdIsNegative) {
  quickClick(kThresholdField.x(), kThresholdField.y());
  for (int key : {int('3'), int('3'), kKeyReturn}) ASSERT_TRUE(platform::sendKey(key));
  ASSERT_TRUE(waitFor([] { return !gChanges.empty(); }));
  EXPECT_NEAR(parameter(kCThresh), 27.0f / 60.0f, 0.001f) << "-33 dB of -60 to 0";
}

// The screen, not only the window's own pixels: what a person sees.
TEST_F(EditorInputTest, WhatAWindowOrAMenuUncoversRepaintsExactlyAsTheWindowWasPainted) {
  const Picture painted = picture();
  Picture screen(painted.size());
  ASSERT_TRUE(platform::copyScreenOfHostWindow(window_, screen.data(), screen.size()));
  expectSame(painted, screen, "the screen shows the painted window");

  // Over plain panel, and across knobs, fields and the window's right and bottom edges.
  for (const Box& area : {Box{100, 100, 250, 220}, Box{150, 200, 283, 301}, Box{300, 330, 470, 460}}) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    platform::HostWindow* cover = platform::openCoveringWindow(window_, area.left, area.top, width, height);
    ASSERT_NE(cover, nullptr);
    settle();
    ASSERT_TRUE(platform::copyScreenOfHostWindow(window_, screen.data(), screen.size()));
    EXPECT_NE(screen, painted) << "covered";
    platform::closeHostWindow(cover);
    settle();
    expectSame(painted, picture(), "the window after uncovering");
    ASSERT_TRUE(platform::copyScreenOfHostWindow(window_, screen.data(), screen.size()));
    expectSame(painted, screen, "the screen after uncovering");
  }

  // A menu of the host's over the editor, closed with Escape once it shows.
  std::atomic<bool> menuShown{false};
  std::thread closer([&] {
    Picture during(painted.size());
    for (int i = 0; i < 200 && !menuShown; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const bool read = platform::copyScreenOfHostWindow(window_, during.data(), during.size());
      menuShown = read && during != painted;
    }
    platform::sendKey(kKeyEscape);
  });
  platform::showMenuInHostWindow(window_, 150, 150);
  closer.join();
  EXPECT_TRUE(menuShown);
  settle();
  expectSame(painted, picture(), "the window after the menu");
  ASSERT_TRUE(platform::copyScreenOfHostWindow(window_, screen.data(), screen.size()));
  expectSame(painted, screen, "the screen after the menu");
}

// The editor at 2, as a host on a screen of twice the density shows it: the
// same gestures made through the system's input at twice the distances land
// on the same controls and tell the host what they tell it at 1.
class EditorInputAtTwoTest : public EditorInputTest {
 protected:
  EditorInputAtTwoTest() : EditorInputTest(2) {}
};

TEST_F(EditorInputAtTwoTest, AClickAKnobDragAWheelNotchAndTypingLandOnTheirControls) {
  const Box& compressor = kStageSwitches[2];
  Picture before = picture();
  quickClick(compressor.x(), compressor.y());
  EXPECT_EQ(parameter(3), 1.0f);
  EXPECT_EQ(gChanges, (std::vector<Change>{{3, 0.0f}, {3, 1.0f}}));
  EXPECT_TRUE(differs(before, picture(), compressor));

  // Linear: 50 logical pixels up, 100 of the screen's, is a quarter of the range.
  dispatch(kOpEditorKnobMode, 0, 2);
  gChanges.clear();
  const float start = parameter(kCThresh);
  before = picture();
  drag(kThresholdKnob.x(), kThresholdKnob.y(), {{kThresholdKnob.x(), kThresholdKnob.y() - 25},
                                                {kThresholdKnob.x(), kThresholdKnob.y() - 50}});
  EXPECT_NEAR(parameter(kCThresh), start + 0.25f, 0.02f);
  ASSERT_FALSE(gChanges.empty());
  EXPECT_EQ(gChanges.back().first, kCThresh);
  EXPECT_EQ(gEdits, (std::vector<Edit>{{kHostBeginEdit, kCThresh}, {kHostEndEdit, kCThresh}}));
  EXPECT_TRUE(differs(before, picture(), kThresholdKnob));

  gChanges.clear();
  gEdits.clear();
  const float ratio = parameter(kCRatio);
  ASSERT_TRUE(pointerTo(kRatioKnob.x(), kRatioKnob.y()));
  settle(1);
  ASSERT_TRUE(platform::sendWheel(120));
  ASSERT_TRUE(waitFor([&] { return !gChanges.empty(); }));
  EXPECT_NEAR(parameter(kCRatio), ratio + 0.1f, 0.02f);
  ASSERT_EQ(gChanges.size(), 1u);
  EXPECT_EQ(gChanges[0].first, kCRatio);

  gChanges.clear();
  before = picture();
  quickClick(kThresholdField.x(), kThresholdField.y());
  for (int key : {kKeyMinus, int('3'), int('5'), kKeyReturn}) ASSERT_TRUE(platform::sendKey(key));
  ASSERT_TRUE(waitFor([] { return !gChanges.empty(); }));
  EXPECT_EQ(gChanges, (std::vector<Change>{{kCThresh, parameter(kCThresh)}}));
  EXPECT_NEAR(parameter(kCThresh), 25.0f / 60.0f, 0.001f) << "-35 dB of -60 to 0";
  EXPECT_TRUE(differs(before, picture(), kThresholdField));
}

}  // namespace
