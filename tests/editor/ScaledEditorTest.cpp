// The editor drawn at the factors 1.5 and 2: the window and the picture are as
// large as the factor makes them, the panel shows the bitmaps drawn for the
// factor, and input in device pixels lands on the controls it lands on at 1.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../gui/ReferencePicture.h"
#include "EditorWindowFixture.h"
#include "PngFile.h"
#include "gui/RootFrame.h"
#include "gui/TextEntryField.h"
#include "gui/ViewBase.h"
#include "platform/Graphics.h"
#include "platform/Module.h"
#include "platform/Window.h"
#include "shell/Opcodes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessWindow.h"
#endif

namespace {

constexpr std::int32_t kHostSizeWindow = 15;

std::vector<std::pair<std::int32_t, float>> gAutomation;
std::function<void()> gOnHostIdle;
platform::WindowHandle gHostWindow = nullptr;
std::pair<int, int> gSizeAsked{0, 0};

XfpWord XFP_CALL recordingHost(EffectDescriptor*, std::int32_t opcode, std::int32_t index, XfpWord value, void*,
                               float opt) {
  if (opcode == kHostVersion) return 2200;
  if (opcode == kHostParameterChanged) gAutomation.emplace_back(index, opt);
  if (opcode == kHostIdle && gOnHostIdle) gOnHostIdle();
  if (opcode == kHostSizeWindow) {
    gSizeAsked = {index, int(value)};
#ifdef _WIN32
    // As a host does: its window takes the size the editor asks for.
    SetWindowPos(static_cast<HWND>(gHostWindow), nullptr, 0, 0, index, int(value), SWP_NOMOVE | SWP_NOZORDER);
#endif
    return 1;
  }
  return 0;
}

// A bitmap resource of the module as it is stored, in its own pixels.
std::vector<std::uint32_t> resourcePixels(int resourceId, int& width, int& height) {
  std::vector<std::uint32_t> pixels;
  width = height = 0;
  platform::DrawObject bitmap = platform::loadBitmapResource(platform::moduleHandle(), resourceId);
  if (!bitmap || !platform::bitmapSize(bitmap, width, height)) return pixels;
  platform::DrawContext context = platform::createMemoryDrawContext(nullptr);
  platform::DrawObject previous = platform::selectObject(context, bitmap);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(platform::devicePixel(context, x, y) & 0xFFFFFF);
  platform::selectObject(context, previous);
  platform::deleteDrawContext(context);
  platform::deleteObject(bitmap);
  return pixels;
}

// The device pixels of the window's client area.
void deviceSize(platform::WindowHandle window, int& width, int& height) {
#ifdef _WIN32
  RECT r{};
  GetClientRect(static_cast<HWND>(window), &r);
  width = r.right;
  height = r.bottom;
#else
  platform::headless::windowPixels(window, width, height);
#endif
}

std::string referencePath() { return std::string(HD_TEST_SOURCE_DIR) + "/ScaledEditorTest-200.png"; }

class ScaledEditorTest : public EditorWindowFixture {
 protected:
  ScaledEditorTest() : EditorWindowFixture(recordingHost) {}

  void SetUp() override {
    gAutomation.clear();
    gOnHostIdle = nullptr;
    gSizeAsked = {0, 0};
    EditorWindowFixture::SetUp();
    gHostWindow = host_;
  }

  void TearDown() override {
    gOnHostIdle = nullptr;
#ifndef _WIN32
    platform::headless::releaseAllKeys();
#endif
    EditorWindowFixture::TearDown();
    gHostWindow = nullptr;
  }

  void openAt(double factor) {
    ASSERT_TRUE(editor->setScale(factor));
    openEditor();
    pumpPaints();
  }

  std::vector<std::uint32_t> picture(int width, int height) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    EXPECT_TRUE(editor->copyPicture(pixels.data(), std::int64_t(pixels.size())));
    return pixels;
  }
};

TEST_F(ScaledEditorTest, TheWindowAndItsPictureAreAsLargeAsTheFactorMakesThem) {
  const struct {
    double factor;
    int width, height;
  } cases[] = {{1.0, 420, 418}, {1.5, 630, 627}, {1.75, 735, 732}, {2.0, 840, 836}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    gSizeAsked = {0, 0};
    openAt(c.factor);
    EditorRect* rect = nullptr;
    ASSERT_EQ(effect->dispatch(kOpEditorGetRect, 0, 0, &rect, 0.0f), 1);
    EXPECT_EQ(rect->right - rect->left, c.width);
    EXPECT_EQ(rect->bottom - rect->top, c.height);
    // The host is asked for the device size; at 1 nothing changes.
    if (c.factor != 1.0)
      EXPECT_EQ(gSizeAsked, std::make_pair(c.width, c.height));
    else
      EXPECT_EQ(gSizeAsked, std::make_pair(0, 0));
    int width = 0, height = 0;
    // The toolkit keeps its logical size; the surface has the device's.
    platform::windowSize(editor->frame()->window(), width, height);
    EXPECT_EQ(width, 420);
    EXPECT_EQ(height, 418);
    deviceSize(editor->frame()->window(), width, height);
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
  const std::vector<std::uint32_t> panel = resourcePixels(21001, width, height);
  ASSERT_EQ(width, 840);
  ASSERT_EQ(height, 836);
  int oneWidth = 0, oneHeight = 0;
  const std::vector<std::uint32_t> atOne = resourcePixels(1001, oneWidth, oneHeight);
  ASSERT_EQ(oneWidth, 420);

  RootFrame* frame = editor->frame();
  std::vector<bool> covered(panel.size(), false);
  for (std::int32_t i = 0; i < frame->viewCount(); ++i) {
    const Rect r = frame->view(i)->bounds();
    for (int y = 2 * r.top; y < 2 * r.bottom && y < height; ++y)
      for (int x = 2 * r.left; x < 2 * r.right && x < width; ++x) covered[std::size_t(y) * width + x] = true;
  }
  const std::vector<std::uint32_t> shown = picture(width, height);
  int compared = 0, wrong = 0, unlikeEnlarged = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = std::size_t(y) * width + x;
      if (covered[at]) continue;
      ++compared;
      if (shown[at] != panel[at] && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " is " << shown[at] << ", not " << panel[at];
      if (shown[at] != atOne[std::size_t(y / 2) * oneWidth + x / 2]) ++unlikeEnlarged;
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
  deviceSize(editor->frame()->window(), width, height);
  ASSERT_EQ(width, 735);
  const std::vector<std::uint32_t> shown = picture(width, height);
  int panelWidth = 0, panelHeight = 0;
  const std::vector<std::uint32_t> panel = resourcePixels(21001, panelWidth, panelHeight);
  ASSERT_EQ(panelWidth, 840);
  // A corner of the logo area, away from every control: mostly flat colour, so
  // the drawn-down pixel and its source's nearest differ by little.
  int distant = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const std::uint32_t a = shown[std::size_t(y + 690) * width + x + 20];
      const std::uint32_t b = panel[std::size_t((y + 690) * 8 / 7) * panelWidth + (x + 20) * 8 / 7];
      for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 96) ++distant;
    }
  EXPECT_LT(distant, 40);
}

// The whole editor at 2, with stages on, as the headless backend draws it: a
// committed picture that GDI under Wine must match outside the text fields,
// whose fonts differ. HD_WRITE_PICTURE=1 writes it anew (natively).
TEST_F(ScaledEditorTest, AtTwoTheEditorIsTheSamePictureOnEveryBackendOutsideTheTextFields) {
  for (int id : {kParamOnOff, kParamAGOn, kParamCOn, kParamLOn}) effect->setParameter(id, 1.0f);
  effect->setSampleRate(44100.0f);
  effect->setBlockSize(512);
  effect->resume();
  openAt(2.0);
  for (int tick = 0; tick < 20; ++tick) {
    editor->idle();
    pumpPaints();
  }
  const int width = 840, height = 836;
  const std::vector<std::uint32_t> shown = picture(width, height);
  std::vector<Rect> textAreas;
  RootFrame* frame = editor->frame();
  for (std::int32_t i = 0; i < frame->viewCount(); ++i)
    if (auto* field = dynamic_cast<TextEntryField*>(frame->view(i))) {
      const Rect r = field->bounds();
      textAreas.push_back({2 * r.left, 2 * r.top, 2 * r.right + 1, 2 * r.bottom + 1});
    }
  ASSERT_FALSE(textAreas.empty());
#ifndef _WIN32
  if (reference_picture::rewriteRequested("HD_WRITE_PICTURE")) {
    std::string error;
    ASSERT_TRUE(writePngFile(referencePath(), width, height, shown.data(), error)) << error;
  }
#endif
  int w = 0, h = 0;
  std::vector<std::uint32_t> expected;
  std::string error;
  ASSERT_TRUE(readPngFile(referencePath(), w, h, expected, error)) << error;
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
  const std::vector<platform::ColorRef> drawn(shown.begin(), shown.end());
  const std::vector<platform::ColorRef> reference(expected.begin(), expected.end());
  EXPECT_EQ(reference_picture::differences(drawn, reference, width, textAreas, "at 2"), 0);
}

// A factor asked for while the window is open resizes it at once, asks the
// host for the new size, and the window then shows what it shows when opened
// at that factor: the knobs' masks, made at 1, are made anew at 2.
TEST_F(ScaledEditorTest, AFactorAskedForWhileOpenShowsWhatOpeningAtItShows) {
  openAt(2.0);
  const std::vector<std::uint32_t> opened = picture(840, 836);
  editor->close();
  openAt(1.0);
  gSizeAsked = {0, 0};
  ASSERT_TRUE(editor->setScale(2.0));
  pumpPaints();
  EXPECT_EQ(gSizeAsked, std::make_pair(840, 836));
  int width = 0, height = 0;
  deviceSize(editor->frame()->window(), width, height);
  EXPECT_EQ(width, 840);
  EXPECT_EQ(height, 836);
  const std::vector<std::uint32_t> changed = picture(840, 836);
  EXPECT_EQ(reference_picture::differences({changed.begin(), changed.end()}, {opened.begin(), opened.end()}, 840,
                                           {}, "after the change"),
            0);
}

#ifdef _WIN32
// The system's edit box of a field is drawn by the system at the screen's
// pixels: at 2 it lies over the field's device pixels, in a font twice the
// table's height.
TEST_F(ScaledEditorTest, AtTwoAFieldsEditBoxCoversTheFieldsDevicePixelsInAFontOfTwiceTheHeight) {
  openAt(2.0);
  RootFrame* frame = editor->frame();
  TextEntryField* field = nullptr;
  for (std::int32_t i = 0; i < frame->viewCount() && !field; ++i) {
    auto* f = dynamic_cast<TextEntryField*>(frame->view(i));
    if (f && f->bounds().contains({180, 257})) field = f;
  }
  ASSERT_NE(field, nullptr) << "the compressor's threshold field";
  frame->setEditingView(field);
  field->beginEditing(nullptr);
  auto box = static_cast<HWND>(field->editWindow());
  ASSERT_TRUE(IsWindow(box));
  RECT boxRect{}, frameRect{}, client{};
  GetWindowRect(box, &boxRect);
  GetWindowRect(static_cast<HWND>(frame->window()), &frameRect);
  GetClientRect(box, &client);
  const Rect r = field->bounds();
  EXPECT_EQ(boxRect.left - frameRect.left, 2 * r.left);
  EXPECT_EQ(boxRect.top - frameRect.top, 2 * r.top);
  EXPECT_EQ(boxRect.right - boxRect.left, 2 * (r.width() + 1));
  EXPECT_EQ(boxRect.bottom - boxRect.top, 2 * (r.height() + 1));
  // The toolkit still sees the field's own size.
  int width = 0, height = 0;
  platform::windowSize(field->editWindow(), width, height);
  EXPECT_EQ(width, r.width() + 1);
  EXPECT_EQ(height, r.height() + 1);

  platform::FontDescription asked{}, shown{};
  ASSERT_TRUE(platform::describeFont(field->editFont(), asked));
  auto font = reinterpret_cast<platform::DrawObject>(platform::sendMessage(field->editWindow(),
                                                                            platform::kMessageGetFont, 0, 0));
  ASSERT_TRUE(platform::describeFont(font, shown));
  EXPECT_EQ(shown.height, 2 * asked.height);
  EXPECT_STREQ(shown.faceName, asked.faceName);
  field->cancelEditing();
}
#endif

#ifndef _WIN32
namespace hl = platform::headless;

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
      editor = &static_cast<DynamicsEditor*>(effect->editor())->panel();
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
