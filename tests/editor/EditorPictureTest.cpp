// The editor drawn through real GDI in a window under Wine and drawn by the
// headless backend must be the same picture, except where text is drawn (the two
// backends have different fonts). Both are compared with one committed reference
// made by the headless backend: HD_WRITE_PICTURE=1 writes it anew. The reference
// host, which reaches the editor only through the plug-in library's entry, must
// show exactly what the editor draws.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gui/FrameFixture.h"
#include "../gui/ReferencePicture.h"
#include "EditorCommand.h"
#include "PngFile.h"
#include "binding/DynamicsEditor.h"
#include "binding/DynamicsEffect.h"
#include "model/DynamicsParameterTable.h"
#include "gui/RootFrame.h"
#include "gui/TextEntryField.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "shell/Opcodes.h"

namespace {

using reference_picture::differences;

constexpr int kTicks = 20;

XfpWord XFP_CALL quietHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

std::string referencePath() { return std::string(HD_TEST_SOURCE_DIR) + "/EditorPictureTest.ppm"; }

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
  if (reference_picture::rewriteRequested("HD_WRITE_PICTURE"))
    reference_picture::write(referencePath(), kWidth, kHeight, drawn);
  EXPECT_EQ(differences(drawn, reference_picture::read(referencePath(), kWidth, kHeight), kWidth, textAreas,
                        "in a window"),
            0);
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
  EXPECT_EQ(differences(picture, reference_picture::read(referencePath(), kWidth, kHeight), kWidth, textAreas,
                        "against the reference"),
            0);
}

}  // namespace
