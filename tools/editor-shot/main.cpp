// editor-shot: opens the plug-in's editor on the headless backend, as a host
// would in a window of 420 × 418, and writes what the window shows as a PNG.
//
//   editor-shot OUT.png [--resources DIR] [--chunk FILE] [--ticks N]
//
// The editor's bitmaps are the ones the library carries, or those of DIR. Without --chunk the power switch and the gate,
// compressor and limiter are switched on; a chunk file of 556 bytes (one
// program) or 5560 bytes (the bank) replaces those settings.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editor/DynamicsEditor.h"
#include "effect/DynamicsEffect.h"
#include "effect/DynamicsParameterTable.h"
#include "gui/RootFrame.h"
#include "platform/Graphics.h"
#include "platform/Module.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "platform/headless/EmbeddedBitmaps.h"
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessSystem.h"
#include "shell/Opcodes.h"

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 418;
constexpr std::int32_t kProgramChunkBytes = 556;
constexpr std::int32_t kBankChunkBytes = 5560;
// The editor's idle rate as a host calls it, about 20 times a second.
constexpr std::uint32_t kTickMilliseconds = 50;

XfpWord XFP_CALL quietHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

bool readFile(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// One of the editor's bitmaps from a folder, in place of the one built in.
bool registerBmp(const std::string& dir, int id, std::string& error) {
  const std::string path = dir + "/" + std::to_string(id) + ".bmp";
  std::vector<unsigned char> f;
  if (!readFile(path, f)) {
    error = "cannot read " + path;
    return false;
  }
  int width = 0, height = 0;
  std::vector<platform::ColorRef> pixels;
  if (!platform::headless::decodeBitmapFile(f.data(), f.size(), width, height, pixels)) {
    error = path + " is not an uncompressed 24-bit or 8-bit BMP file";
    return false;
  }
  platform::headless::registerBitmapResource(id, width, height, pixels.data());
  return true;
}

bool writePng(const std::string& path, platform::WindowHandle window, std::string& error) {
  std::vector<png_byte> rgb;
  rgb.reserve(std::size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const platform::ColorRef c = platform::headless::windowPixel(window, x, y);
      rgb.push_back(png_byte(c & 0xFF));
      rgb.push_back(png_byte(c >> 8 & 0xFF));
      rgb.push_back(png_byte(c >> 16 & 0xFF));
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    return false;
  }
  return true;
}

int usage() {
  std::fprintf(stderr, "usage: editor-shot OUT.png [--resources DIR] [--chunk FILE] [--ticks N]\n");
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "editor-shot: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::string resources;
  std::string chunkPath;
  int ticks = 40;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--resources" && hasValue)
      resources = argv[++i];
    else if (arg == "--chunk" && hasValue)
      chunkPath = argv[++i];
    else if (arg == "--ticks" && hasValue)
      ticks = std::atoi(argv[++i]);
    else if (!arg.empty() && arg[0] != '-' && out.empty())
      out = arg;
    else
      return usage();
  }
  if (out.empty() || ticks < 0) return usage();

  std::string error;
  // The library carries its bitmaps; a folder given replaces them, for trying
  // out new artwork without a build. The set reserves more ids than there are
  // bitmaps; the editor draws nothing for those, so only the background must exist.
  if (!resources.empty())
    for (int id = kEditorBackgroundBitmapId; id < kEditorFirstBitmapId + kEditorBitmapCount; ++id) {
      const bool present = std::ifstream(resources + "/" + std::to_string(id) + ".bmp").good();
      if ((present || id == kEditorBackgroundBitmapId) && !registerBmp(resources, id, error)) return fail(error);
    }

  std::vector<unsigned char> chunk;
  if (!chunkPath.empty()) {
    if (!readFile(chunkPath, chunk)) return fail("cannot read " + chunkPath);
    if (chunk.size() != std::size_t(kProgramChunkBytes) && chunk.size() != std::size_t(kBankChunkBytes))
      return fail(chunkPath + " has " + std::to_string(chunk.size()) + " bytes: a program chunk has " +
                  std::to_string(kProgramChunkBytes) + ", a bank chunk " + std::to_string(kBankChunkBytes));
  }

  platform::beginOleUse();
  platform::WindowDescription host;
  host.className = "STATIC";
  host.title = "editor-shot";
  host.style = platform::kWindowPopup | platform::kWindowVisible;
  host.width = kWidth;
  host.height = kHeight;
  host.module = platform::moduleHandle();
  platform::WindowHandle hostWindow = platform::createWindow(host);
  if (!hostWindow) return fail("cannot create the host window");

  int result = 0;
  {
    auto effect = std::make_unique<DynamicsEffect>(quietHost);
    if (!effect->initialise()) return fail("the effect did not initialise");
    if (!chunk.empty()) {
      const bool program = chunk.size() == std::size_t(kProgramChunkBytes);
      effect->loadChunk(chunk.data(), std::int32_t(chunk.size()), program);
    } else {
      for (std::int32_t id : {kParamOnOff, kParamAGOn, kParamCOn, kParamLOn}) effect->setParameter(id, 1.0f);
    }

    auto* editor = static_cast<DynamicsEditor*>(effect->editor());
    if (!editor || editor->open(hostWindow) != 1 || !editor->frame()) {
      result = fail("the editor did not open");
    } else {
      for (int tick = 0; tick < ticks; ++tick) {
        platform::headless::advanceClock(kTickMilliseconds);
        editor->idle();
      }
      for (int n = 0; n < 100 && platform::dispatchOnePaintMessage(); ++n) {
      }
      if (!writePng(out, editor->frame()->window(), error)) result = fail(error);
      editor->close();
    }
  }
  platform::destroyWindow(hostWindow);
  platform::endOleUse();
  return result;
}
