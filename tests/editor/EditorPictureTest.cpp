// The editor drawn through real GDI in a window under Wine and drawn by the
// headless backend must be the same picture, except where text is drawn (the two
// backends have different fonts). Both are compared with one committed reference
// made by the headless backend: HD_WRITE_PICTURE=1 writes it anew. The reference
// host, which reaches the editor only through the plug-in library's entry, must
// show exactly what the editor draws.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../gui/FrameFixture.h"
#include "EditorCommand.h"
#include "PngFile.h"
#include "editor/DynamicsEditor.h"
#include "effect/DynamicsEffect.h"
#include "effect/DynamicsParameterTable.h"
#include "gui/RootFrame.h"
#include "gui/TextEntryField.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "shell/Opcodes.h"

namespace {

constexpr int kTicks = 20;

XfpWord XFP_CALL quietHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

std::string referencePath() { return std::string(HD_TEST_SOURCE_DIR) + "/EditorPictureTest.ppm"; }

void writeReference(const std::vector<platform::ColorRef>& drawn, int width, int height) {
  std::FILE* f = std::fopen(referencePath().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  for (platform::ColorRef c : drawn) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                                  static_cast<unsigned char>(c >> 16)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

std::vector<platform::ColorRef> readReference(int width, int height) {
  std::vector<platform::ColorRef> pixels;
  std::FILE* f = std::fopen(referencePath().c_str(), "rb");
  EXPECT_NE(f, nullptr) << referencePath();
  if (!f) return pixels;
  int w = 0, h = 0, max = 0;
  const bool header = std::fscanf(f, "P6 %d %d %d", &w, &h, &max) == 3 && w == width && h == height;
  std::fgetc(f);
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  const bool complete = header && std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
  std::fclose(f);
  EXPECT_TRUE(complete) << referencePath() << " is not a " << width << " x " << height << " picture";
  if (!complete) return pixels;
  for (std::size_t i = 0; i < rgb.size(); i += 3) pixels.push_back(platform::colorRef(rgb[i], rgb[i + 1], rgb[i + 2]));
  return pixels;
}

// Pixels of drawn that differ from expected, outside the areas given; the
// first few are reported.
int differences(const std::vector<platform::ColorRef>& drawn, const std::vector<platform::ColorRef>& expected,
                int width, const std::vector<Rect>& skipped, const char* what) {
  if (drawn.size() != expected.size()) {
    ADD_FAILURE() << what << ": " << drawn.size() << " pixels, expected " << expected.size();
    return -1;
  }
  int different = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const Point at{static_cast<std::int32_t>(i % width), static_cast<std::int32_t>(i / width)};
    bool inSkipped = false;
    for (const Rect& r : skipped) inSkipped = inSkipped || r.contains(at);
    if (inSkipped || drawn[i] == expected[i]) continue;
    if (++different <= 10)
      ADD_FAILURE() << what << ": pixel (" << at.x << ", " << at.y << ") is " << std::hex << drawn[i]
                    << ", expected " << expected[i];
  }
  return different;
}

class EditorPicture : public HostWindowTest {
 protected:
  // The editor with the power switch, the gate, the compressor and the limiter
  // on, opened in this program's window and idled: what it shows, and where its
  // text fields are.
  void drawInProcess(std::vector<platform::ColorRef>& drawn, std::vector<Rect>& textAreas) {
    DynamicsEffect effect(quietHost);
    effect.initialise();
    for (int id : {kParamOnOff, kParamAGOn, kParamCOn, kParamLOn}) effect.setParameter(id, 1.0f);
    // As a host starts the effect before it shows the editor.
    effect.setSampleRate(44100.0f);
    effect.setBlockSize(512);
    effect.resume();
    auto* editor = static_cast<DynamicsEditor*>(effect.editor());
    ASSERT_EQ(editor->open(host_), 1);
    for (int tick = 0; tick < kTicks; ++tick) {
      editor->idle();
      pumpPaints();
    }

    RootFrame* frame = editor->frame();
    ASSERT_NE(frame, nullptr);
    for (std::int32_t i = 0; i < frame->viewCount(); ++i)
      if (auto* field = dynamic_cast<TextEntryField*>(frame->view(i))) textAreas.push_back(field->bounds());
    ASSERT_FALSE(textAreas.empty());

    platform::DrawContext context = platform::windowDrawContext(frame->window());
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) drawn.push_back(platform::pixel(context, x, y) & 0xFFFFFF);
    platform::releaseWindowDrawContext(frame->window(), context);
    editor->close();
  }
};

TEST_F(EditorPicture, WineAndTheHeadlessBackendDrawTheSameEditor) {
  std::vector<platform::ColorRef> drawn;
  std::vector<Rect> textAreas;
  drawInProcess(drawn, textAreas);
  const char* write = std::getenv("HD_WRITE_PICTURE");
  if (write && std::string(write) == "1") writeReference(drawn, kWidth, kHeight);
  EXPECT_EQ(differences(drawn, readReference(kWidth, kHeight), kWidth, textAreas, "in a window"), 0);
}

TEST_F(EditorPicture, TheReferenceHostShowsWhatTheEditorDraws) {
  std::vector<platform::ColorRef> drawn;
  std::vector<Rect> textAreas;
  drawInProcess(drawn, textAreas);

  EditorOptions options;
  options.plugin = HD_PLUGIN_LIBRARY;
  options.png = "EditorPictureTest-host.png";
  options.ticks = kTicks;
  options.play = false;
  for (const char* name : {"onOff", "AGOn", "COn", "LOn"}) options.settings.settings.emplace_back(name, "1");
  EditorReport report;
  std::string error;
  ASSERT_TRUE(renderEditor(options, report, error)) << error;
  EXPECT_EQ(report.width, kWidth);
  EXPECT_EQ(report.height, kHeight);

  int width = 0, height = 0;
  std::vector<std::uint32_t> shown;
  ASSERT_TRUE(readPngFile(options.png, width, height, shown, error)) << error;
  ASSERT_EQ(width, kWidth);
  ASSERT_EQ(height, kHeight);
  const std::vector<platform::ColorRef> picture(shown.begin(), shown.end());
  EXPECT_EQ(differences(picture, drawn, kWidth, {}, "through the host"), 0);
  EXPECT_EQ(differences(picture, readReference(kWidth, kHeight), kWidth, textAreas, "against the reference"), 0);
}

}  // namespace
