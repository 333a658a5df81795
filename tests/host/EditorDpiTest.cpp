// The editor follows the DPI of the host window's screen when neither the host
// nor the user asked for a factor, and asks the host to size its window to it.
// The DPI is the Wine prefix's: tests/host/wine-dpi runs these in a scratch
// copy of the prefix with the DPI it is given, in HD_DESKTOP_DPI; elsewhere
// they are skipped.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ProductEditor.h"
#include "platform/DynamicLibrary.h"
#include "platform/HostWindow.h"
#include "shell/EffectDescriptor.h"
#include "shell/Opcodes.h"

namespace {

constexpr std::int32_t kHostSizeWindow = 15;

std::vector<std::pair<int, int>> gSizesAsked;

XfpWord XFP_CALL hostCallback(EffectDescriptor*, std::int32_t opcode, std::int32_t index, XfpWord value, void*,
                              float) {
  if (opcode == kHostVersion) return 2200;
  if (opcode == kHostSizeWindow) {
    gSizesAsked.emplace_back(index, int(value));
    return 1;
  }
  return 0;
}

class EditorDpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dpi = std::getenv("HD_DESKTOP_DPI");
    if (!dpi) GTEST_SKIP() << "runs in a prefix of its own DPI (tests/host/wine-dpi)";
    dpi_ = std::atoi(dpi);
    // As hosts of today do: they see the screen's real DPI and draw at it.
    SetProcessDPIAware();
    gSizesAsked.clear();
    effect_ = product_editor::open(library_, hostCallback);
    ASSERT_NE(effect_, nullptr);
    std::string error;
    window_ = platform::openHostWindow("editor dpi", 420, 418, error);
    ASSERT_NE(window_, nullptr) << error;
  }

  void TearDown() override {
    if (effect_) {
      if (window_) dispatch(kOpEditorClose);
      dispatch(kOpClose);
    }
    if (window_) platform::closeHostWindow(window_);
    if (library_) platform::closeLibrary(library_);
  }

  XfpWord dispatch(std::int32_t opcode, std::int32_t index = 0, XfpWord value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
    return effect_->dispatch(effect_, opcode, index, value, ptr, opt);
  }

  std::pair<int, int> openedSize() {
    EXPECT_NE(dispatch(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window_)), 0);
    EditorRect* rect = nullptr;
    EXPECT_EQ(dispatch(kOpEditorGetRect, 0, 0, &rect), 1);
    if (!rect) return {0, 0};
    return {rect->right - rect->left, rect->bottom - rect->top};
  }

  // The size a factor gives the editor, as the host is asked for it.
  static std::pair<int, int> sizeAt(double factor) {
    return {int(420 * factor + 0.5), int(418 * factor + 0.5)};
  }

  int dpi_ = 96;
  void* library_ = nullptr;
  EffectDescriptor* effect_ = nullptr;
  platform::HostWindow* window_ = nullptr;
};

TEST_F(EditorDpiTest, WithoutAFactorAskedForTheEditorTakesTheScreensDpi) {
  // 96 is 1, in quarter steps up to 2.
  const double factor = dpi_ >= 192 ? 2.0 : dpi_ <= 96 ? 1.0 : int(dpi_ / 96.0 * 4.0 + 0.5) / 4.0;
  EXPECT_EQ(openedSize(), sizeAt(factor));
  if (factor == 1.0)
    EXPECT_TRUE(gSizesAsked.empty());
  else
    EXPECT_EQ(gSizesAsked, (std::vector<std::pair<int, int>>{sizeAt(factor)}));
  // The editor's picture has the device size, all of it drawn.
  const auto size = sizeAt(factor);
  std::vector<std::uint32_t> pixels(std::size_t(size.first) * std::size_t(size.second));
  EXPECT_EQ(dispatch(kOpReserved50, kEditorPictureRequest, XfpWord(pixels.size()), pixels.data()), 1);
}

TEST_F(EditorDpiTest, AFactorTheHostAsksForGoesBeforeTheScreensDpi) {
  ASSERT_EQ(dispatch(kOpReserved50, kEditorScaleRequest, 0, nullptr, 1.5f), 1);
  EXPECT_EQ(openedSize(), sizeAt(1.5));
  EXPECT_EQ(gSizesAsked, (std::vector<std::pair<int, int>>{sizeAt(1.5)}));
}

}  // namespace
