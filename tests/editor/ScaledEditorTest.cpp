// The editor drawn at the factors 1.5 and 2: the window and the picture are as
// large as the factor makes them, the panel shows the bitmaps drawn for the
// factor, and input in device pixels lands on the controls it lands on at 1.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EditorWindowFixture.h"
#include "gui/RootFrame.h"
#include "gui/ViewBase.h"
#include "platform/Graphics.h"
#include "platform/Window.h"
#include "shell/Opcodes.h"

#ifndef _WIN32
#include "platform/headless/EmbeddedBitmaps.h"
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessWindow.h"
#endif

namespace {

std::vector<std::pair<std::int32_t, float>> gAutomation;
std::function<void()> gOnHostIdle;

XfpWord XFP_CALL recordingHost(EffectDescriptor*, std::int32_t opcode, std::int32_t index, XfpWord, void*,
                               float opt) {
  if (opcode == kHostVersion) return 2200;
  if (opcode == kHostParameterChanged) gAutomation.emplace_back(index, opt);
  if (opcode == kHostIdle && gOnHostIdle) gOnHostIdle();
  return 0;
}

class ScaledEditorTest : public EditorWindowFixture {
 protected:
  ScaledEditorTest() : EditorWindowFixture(recordingHost) {}

  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows backend draws the editor at factor 1";
#endif
    gAutomation.clear();
    gOnHostIdle = nullptr;
    EditorWindowFixture::SetUp();
  }

  void TearDown() override {
    gOnHostIdle = nullptr;
#ifndef _WIN32
    platform::headless::releaseAllKeys();
#endif
    EditorWindowFixture::TearDown();
  }

  void openAt(double factor) {
    ASSERT_TRUE(editor->setScale(factor));
    openEditor();
    pumpPaints();
  }
};

#ifndef _WIN32
namespace hl = platform::headless;

TEST_F(ScaledEditorTest, TheWindowAndItsPictureAreAsLargeAsTheFactorMakesThem) {
  const struct {
    double factor;
    int width, height;
  } cases[] = {{1.0, 420, 418}, {1.5, 630, 627}, {1.75, 735, 732}, {2.0, 840, 836}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    openAt(c.factor);
    EditorRect* rect = nullptr;
    ASSERT_EQ(editor->queryRect(&rect), 1);
    EXPECT_EQ(rect->right - rect->left, c.width);
    EXPECT_EQ(rect->bottom - rect->top, c.height);
    int width = 0, height = 0;
    // The toolkit keeps its logical size; the surface has the device's.
    platform::windowSize(editor->frame()->window(), width, height);
    EXPECT_EQ(width, 420);
    EXPECT_EQ(height, 418);
    hl::windowPixels(editor->frame()->window(), width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    std::vector<std::uint32_t> picture(std::size_t(c.width) * c.height);
    EXPECT_TRUE(editor->copyPicture(picture.data(), std::int64_t(picture.size())));
    EXPECT_FALSE(editor->copyPicture(picture.data(), std::int64_t(picture.size()) - 1));
    editor->close();
  }
}

// Outside the controls the window shows the panel itself, and at 2 that is the
// set drawn at 2, pixel for pixel, not the set at 1 enlarged.
TEST_F(ScaledEditorTest, AtTwoThePanelOutsideTheControlsIsTheSetDrawnAtTwo) {
  openAt(2.0);
  int width = 0, height = 0;
  std::vector<std::uint32_t> panel;
  ASSERT_TRUE(hl::embeddedBitmap(hl::scaledResourceId(1001, 2000), width, height, panel));
  ASSERT_EQ(width, 840);
  ASSERT_EQ(height, 836);
  std::vector<std::uint32_t> small;
  int smallWidth = 0, smallHeight = 0;
  ASSERT_TRUE(hl::embeddedBitmap(1001, smallWidth, smallHeight, small));

  RootFrame* frame = editor->frame();
  std::vector<bool> covered(panel.size(), false);
  for (std::int32_t i = 0; i < frame->viewCount(); ++i) {
    const Rect r = frame->view(i)->bounds();
    for (int y = 2 * r.top; y < 2 * r.bottom && y < height; ++y)
      for (int x = 2 * r.left; x < 2 * r.right && x < width; ++x) covered[std::size_t(y) * width + x] = true;
  }
  const platform::ColorRef* shown = hl::windowPixels(frame->window(), width, height);
  ASSERT_NE(shown, nullptr);
  int compared = 0, wrong = 0, unlikeEnlarged = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = std::size_t(y) * width + x;
      if (covered[at]) continue;
      ++compared;
      if (shown[at] != panel[at]) ++wrong;
      if (shown[at] != small[std::size_t(y / 2) * smallWidth + x / 2]) ++unlikeEnlarged;
    }
  EXPECT_GT(compared, width * height / 2);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(unlikeEnlarged, 1000);
}

// Between the sets the next larger one is drawn down: at 1.75 the panel's
// pixels are those of the set at 2 averaged, close to it everywhere.
TEST_F(ScaledEditorTest, BetweenTheSetsTheLargerOneIsDrawnDownSmoothly) {
  openAt(1.75);
  int width = 0, height = 0;
  const platform::ColorRef* shown = hl::windowPixels(editor->frame()->window(), width, height);
  ASSERT_NE(shown, nullptr);
  std::vector<std::uint32_t> panel;
  int panelWidth = 0, panelHeight = 0;
  ASSERT_TRUE(hl::embeddedBitmap(hl::scaledResourceId(1001, 2000), panelWidth, panelHeight, panel));
  // A corner of the logo area, away from every control: mostly flat colour, so
  // the drawn-down pixel and its source's nearest differ by little.
  int far = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const platform::ColorRef a = shown[std::size_t(y + 690) * width + x + 20];
      const platform::ColorRef b = panel[std::size_t((y + 690) * 8 / 7) * panelWidth + (x + 20) * 8 / 7];
      for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 96) ++far;
    }
  EXPECT_LT(far, 40);
}

// What a person does, in the window's logical pixels; each gesture is made at
// a factor in device pixels, and must tell the host the same as at 1.
struct Gesture {
  const char* name;
  std::function<void(platform::WindowHandle, double)> make;
};

platform::PixelPoint at(int x, int y, double factor) {
  return {int(x * factor + factor / 2), int(y * factor + factor / 2)};
}

const Gesture kGestures[] = {
    {"a click on the compressor's switch",
     [](platform::WindowHandle w, double f) { hl::tapMouse(w, at(182, 22, f)); }},
    {"a wheel notch over the ratio knob",
     [](platform::WindowHandle w, double f) { hl::turnWheel(w, at(241, 234, f), 120); }},
    {"a drag up and to the right on the ratio knob",
     [](platform::WindowHandle w, double f) {
       int idles = 0;
       gOnHostIdle = [w, f, &idles]() {
         ++idles;
         if (idles == 2) hl::moveMouse(w, at(251, 214, f), platform::kMouseKeyLeft);
         if (idles == 4) hl::setKeyDown(platform::Key::kLeftButton, false);
       };
       hl::pressMouse(w, at(241, 234, f));
       hl::releaseMouse(w, at(251, 214, f));
       gOnHostIdle = nullptr;
     }},
    {"-12 typed into the compressor's threshold",
     [](platform::WindowHandle w, double f) {
       hl::pressMouse(w, at(180, 257, f));
       hl::releaseMouse(w, at(180, 257, f));
       platform::WindowHandle box = platform::keyboardFocus();
       for (char c : std::string("-12")) platform::sendMessage(box, platform::kMessageChar, c, 1);
       platform::sendMessage(box, platform::kMessageKeyDown, platform::kKeyReturn, 1);
     }},
};

TEST_F(ScaledEditorTest, ClicksDragsWheelAndTypingAtTwoLandOnTheControlsTheyLandOnAtOne) {
  for (const Gesture& g : kGestures) {
    SCOPED_TRACE(g.name);
    std::vector<std::pair<std::int32_t, float>> heard[2];
    for (int i = 0; i < 2; ++i) {
      effect = std::make_unique<DynamicsEffect>(recordingHost);
      effect->initialise();
      editor = static_cast<DynamicsEditor*>(effect->editor());
      store = effect->parameters();
      const double factor = i == 0 ? 1.0 : 2.0;
      openAt(factor);
      gAutomation.clear();
      g.make(editor->frame()->window(), factor);
      heard[i] = gAutomation;
      hl::releaseAllKeys();
      editor->close();
    }
    EXPECT_FALSE(heard[0].empty());
    EXPECT_EQ(heard[1], heard[0]);
  }
}
#endif

}  // namespace
