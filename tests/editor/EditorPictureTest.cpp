// The editor drawn through real GDI in a window under Wine and drawn by the
// headless backend must be the same picture, except where text is drawn (the two
// backends have different fonts). Both are compared with one committed reference
// made by the headless backend: HD_WRITE_PICTURE=1 writes it anew.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../gui/FrameFixture.h"
#include "editor/DynamicsEditor.h"
#include "effect/DynamicsEffect.h"
#include "effect/DynamicsParameterTable.h"
#include "gui/RootFrame.h"
#include "gui/TextEntryField.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "shell/Opcodes.h"

namespace {

XfpWord XFP_CALL quietHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

std::string referencePath() { return std::string(HD_TEST_SOURCE_DIR) + "/EditorPictureTest.ppm"; }

class EditorPicture : public HostWindowTest {};

TEST_F(EditorPicture, WineAndTheHeadlessBackendDrawTheSameEditor) {
  DynamicsEffect effect(quietHost);
  effect.initialise();
  for (int id : {kParamOnOff, kParamAGOn, kParamCOn, kParamLOn}) effect.setParameter(id, 1.0f);
  auto* editor = static_cast<DynamicsEditor*>(effect.editor());
  ASSERT_EQ(editor->open(host_), 1);
  for (int tick = 0; tick < 20; ++tick) {
    editor->idle();
    pumpPaints();
  }
  editor->repaint();
  pumpPaints();

  RootFrame* frame = editor->frame();
  ASSERT_NE(frame, nullptr);
  std::vector<Rect> textAreas;
  for (std::int32_t i = 0; i < frame->viewCount(); ++i)
    if (auto* field = dynamic_cast<TextEntryField*>(frame->view(i))) textAreas.push_back(field->bounds());
  ASSERT_FALSE(textAreas.empty());

  std::vector<platform::ColorRef> drawn;
  platform::DrawContext context = platform::windowDrawContext(frame->window());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) drawn.push_back(platform::pixel(context, x, y) & 0xFFFFFF);
  platform::releaseWindowDrawContext(frame->window(), context);
  editor->close();

  const char* write = std::getenv("HD_WRITE_PICTURE");
  if (write && std::string(write) == "1") {
    std::FILE* f = std::fopen(referencePath().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    for (platform::ColorRef c : drawn) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                                    static_cast<unsigned char>(c >> 16)};
      std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
  }

  std::FILE* f = std::fopen(referencePath().c_str(), "rb");
  ASSERT_NE(f, nullptr) << referencePath();
  int w = 0, h = 0, max = 0;
  ASSERT_EQ(std::fscanf(f, "P6 %d %d %d", &w, &h, &max), 3);
  std::fgetc(f);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  ASSERT_EQ(std::fread(rgb.data(), 1, rgb.size(), f), rgb.size());
  std::fclose(f);

  int different = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool inText = false;
      for (const Rect& r : textAreas) inText = inText || r.contains({x, y});
      if (inText) continue;
      const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
      const platform::ColorRef expected = platform::colorRef(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
      if (drawn[i] != expected && ++different <= 10)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << drawn[i] << ", the reference has "
                      << expected;
    }
  EXPECT_EQ(different, 0);
}

}  // namespace
