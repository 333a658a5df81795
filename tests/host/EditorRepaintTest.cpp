// The plug-in's editor in a host that embeds it in a bordered child and asks
// for repaints one column and one row short of what was uncovered: no line of
// stale pixels may survive, from the first paint on.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ProductEditor.h"
#include "platform/DynamicLibrary.h"
#include "platform/HostWindow.h"
#include "shell/EffectDescriptor.h"
#include "shell/Opcodes.h"

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 418;
// What that host's window shows before the editor paints, and what a window
// that covered the editor leaves.
constexpr std::uint32_t kHostDark = 17 | 19 << 8 | 20 << 16;
constexpr std::uint32_t kCoverColour = 0xFF | 0x80 << 8 | 0x10 << 16;

XfpWord XFP_CALL hostCallback(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

using product_editor::Picture;

class EditorRepaintTest : public ::testing::Test {
 protected:
  // The factor the host asks the editor to draw at; the host's requests are
  // in the device pixels of the window.
  explicit EditorRepaintTest(int factor = 1) : factor_(factor), width_(kWidth * factor), height_(kHeight * factor) {}

  void SetUp() override {
    effect_ = product_editor::open(library_, hostCallback);
    ASSERT_NE(effect_, nullptr);
    std::string error;
    if (factor_ != 1) {
      ASSERT_EQ(effect_->dispatch(effect_, kOpReserved50, kEditorScaleRequest, 0, nullptr, float(factor_)), 1);
    }
    window_ = platform::openBorderedHostWindow("bordered host", width_, height_, error);
    ASSERT_NE(window_, nullptr) << error;
    ASSERT_NE(dispatch(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window_)), 0);
  }

  void TearDown() override {
    if (effect_) {
      if (window_) dispatch(kOpEditorClose);
      dispatch(kOpClose);
    }
    if (window_) platform::closeHostWindow(window_);
    if (library_) platform::closeLibrary(library_);
  }

  XfpWord dispatch(std::int32_t opcode, std::int32_t index = 0, XfpWord value = 0, void* ptr = nullptr) {
    return effect_->dispatch(effect_, opcode, index, value, ptr, 0.0f);
  }

  Picture picture() {
    Picture pixels(std::size_t(width_) * std::size_t(height_));
    if (dispatch(kOpReserved50, kEditorPictureRequest, XfpWord(pixels.size()), pixels.data()) != 1) return {};
    return pixels;
  }

  void expectSame(const Picture& expected, const Picture& actual, const std::string& what) const {
    product_editor::expectSame(expected, actual, width_, height_, what);
  }

  // The host's first request is the whole editor, short by its last column and
  // row; then areas that were covered, given in the editor's logical pixels.
  void checkShortRepaints() {
    ASSERT_TRUE(platform::exposeLikeBorderedHost(window_, 0, 0, width_, height_, kHostDark));
    const Picture first = picture();
    // A request one pixel larger each way covers all of it whatever the editor does.
    ASSERT_TRUE(platform::exposeLikeBorderedHost(window_, 0, 0, width_ + 1, height_ + 1, kCoverColour));
    const Picture painted = picture();
    expectSame(painted, first, "the first paint");

    struct Area {
      int x, y, width, height;
    };
    // Over plain panel as in that host's trace, across controls, and at the window's edges.
    for (const Area& a : {Area{107, 103, 186, 162}, Area{150, 200, 133, 101}, Area{300, 330, 120, 88}}) {
      ASSERT_TRUE(platform::exposeLikeBorderedHost(window_, a.x * factor_, a.y * factor_, a.width * factor_,
                                                   a.height * factor_, kCoverColour));
      expectSame(painted, picture(), "uncovered at " + std::to_string(a.x) + "," + std::to_string(a.y));
    }
  }

  const int factor_;
  const int width_;
  const int height_;
  void* library_ = nullptr;
  EffectDescriptor* effect_ = nullptr;
  platform::HostWindow* window_ = nullptr;
};

TEST_F(EditorRepaintTest, NoLineOfStalePixelsSurvivesTheFirstPaintOrAShortRepaintRequest) { checkShortRepaints(); }

// At 2 the host's requests fall short by one of the screen's pixels, half of
// one of the editor's.
class EditorRepaintAtTwoTest : public EditorRepaintTest {
 protected:
  EditorRepaintAtTwoTest() : EditorRepaintTest(2) {}
};

TEST_F(EditorRepaintAtTwoTest, NoLineOfStalePixelsSurvivesTheFirstPaintOrAShortRepaintRequest) {
  checkShortRepaints();
}

}  // namespace
