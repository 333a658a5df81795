#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "PluginHost.h"
#include "platform/HostWindow.h"
#include "shell/Opcodes.h"

// What the X window tests share: pictures, where the editor's controls are, and
// the product plug-in opened as a host opens it.
namespace screen_test {

using Pixels = std::vector<std::uint32_t>;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kCOn = 3;
constexpr std::int32_t kCThresh = 18;
constexpr std::int32_t kCRatio = 19;
constexpr std::int32_t kOnOff = 27;
constexpr std::int32_t kParameters = 29;

// The compressor's switch (49 x 14 at (158, 15)), the middles of its ratio and
// threshold knobs (22 x 22 at (230, 223) and (171, 223)), and its threshold field.
constexpr int kSwitchX = 158 + 24;
constexpr int kSwitchY = 15 + 7;
constexpr int kRatioX = 230 + 11;
constexpr int kRatioY = 223 + 11;
constexpr int kThreshX = 171 + 11;
constexpr int kThreshY = 223 + 11;
constexpr int kFieldLeft = 158;
constexpr int kFieldTop = 252;
constexpr int kFieldRight = 206;
constexpr int kFieldBottom = 263;

struct Area {
  int left, top, right, bottom;  // right and bottom exclusive
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The bounds of the pixels in which two pictures of width differ; empty when none.
inline Area differences(const Pixels& a, const Pixels& b, int width) {
  Area area{width, int(a.size()) / width, 0, 0};
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    const int x = int(i % std::size_t(width));
    const int y = int(i / std::size_t(width));
    area = {std::min(area.left, x), std::min(area.top, y), std::max(area.right, x + 1), std::max(area.bottom, y + 1)};
  }
  return area;
}

inline bool empty(const Area& a) { return a.left >= a.right; }

// A plug-in instance with its editor open in a window, started as a host starts it.
struct Instance {
  PluginHost host;
  platform::HostWindow* window = nullptr;
  int width = 0;
  int height = 0;

  // At a factor other than 1 the editor is asked to draw at it before its size is asked.
  bool open(bool onScreen, std::string& error, float scale = 1.0f) {
    if (!host.load(HD_PLUGIN_LIBRARY, error)) return false;
    host.dispatch(kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
    host.dispatch(kOpSetBlockSize, 0, 512);
    host.dispatch(kOpSetActive, 0, 1);
    window = onScreen ? platform::openScreenHostWindow("x11 editor test", 320, 240, error)
                      : platform::openHostWindow("x11 editor test", 320, 240, error);
    if (!window) return false;
    host.setEditorWindow(window);
    if (host.dispatch(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window)) == 0) {
      error = "the editor did not open";
      return false;
    }
    if (scale != 1.0f && host.dispatch(kOpReserved50, kEditorScaleRequest, 0, nullptr, scale) != 1) {
      error = "the editor does not draw at the factor";
      return false;
    }
    EditorRect* rect = nullptr;
    host.dispatch(kOpEditorGetRect, 0, 0, &rect);
    if (!rect) {
      error = "the editor has no size";
      return false;
    }
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return platform::resizeHostWindow(window, width, height);
  }

  ~Instance() {
    if (window) {
      host.dispatch(kOpEditorClose);
      host.setEditorWindow(nullptr);
      platform::closeHostWindow(window);
      host.dispatch(kOpSetActive, 0, 0);
    }
  }

  void idle() {
    host.dispatch(kOpEditorIdle);
    platform::pumpHostMessages();
  }

  // What the editor drew, as the plug-in hands it out.
  Pixels drawn() {
    Pixels pixels(std::size_t(width) * std::size_t(height));
    if (host.dispatch(kOpReserved50, kEditorPictureRequest, XfpWord(pixels.size()), pixels.data()) != 1) pixels.clear();
    return pixels;
  }

  // What the server shows in the window.
  Pixels shown() {
    Pixels pixels(std::size_t(width) * std::size_t(height));
    if (!platform::readHostWindowPixels(window, pixels.data(), std::int64_t(pixels.size()))) pixels.clear();
    return pixels;
  }
};

// Calls idle every 10 ms until done holds; false after milliseconds.
inline bool idleUntil(const std::function<void()>& idle, const std::function<bool()>& done, int milliseconds = 5000) {
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < end) {
    idle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace screen_test
