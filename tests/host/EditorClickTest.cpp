// A person's click in the plug-in's editor, in a real window of the host's: the
// mouse goes through the system's input, the editor turns the compressor on and
// the power switch with it, and the host hears of it through its callback.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PluginHost.h"
#include "platform/HostWindow.h"
#include "shell/Opcodes.h"

namespace {

constexpr std::int32_t kCOn = 3;
constexpr std::int32_t kOnOff = 27;
// The middle of the compressor's switch, 49 x 14 pixels at (158, 15).
constexpr int kSwitchX = 158 + 24;
constexpr int kSwitchY = 15 + 7;

void idle(PluginHost& host, int ticks) {
  for (int i = 0; i < ticks; ++i) {
    host.dispatch(kOpEditorIdle);
    platform::pumpHostMessages();
  }
}

TEST(EditorClick, AClickOnTheCompressorsSwitchTurnsItAndThePowerOnAndTellsTheHost) {
  PluginHost host;
  std::string error;
  ASSERT_TRUE(host.load(HD_PRODUCT_PLUGIN, error)) << error;
  host.dispatch(kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
  host.dispatch(kOpSetBlockSize, 0, 512);
  host.dispatch(kOpSetActive, 0, 1);
  ASSERT_EQ(host.getParameter(kCOn), 0.0f);
  ASSERT_EQ(host.getParameter(kOnOff), 0.0f);

  platform::HostWindow* window = platform::openHostWindow("editor click", 420, 418, error);
  ASSERT_NE(window, nullptr) << error;
  ASSERT_NE(host.dispatch(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window)), 0);
  idle(host, 5);

  EXPECT_TRUE(platform::clickInHostWindow(window, kSwitchX, kSwitchY));
  idle(host, 5);

  EXPECT_EQ(host.getParameter(kCOn), 1.0f);
  EXPECT_EQ(host.getParameter(kOnOff), 1.0f);
  // The switch tells its old state first, then the new one.
  const std::vector<std::pair<std::int32_t, float>> expected = {{kCOn, 0.0f}, {kCOn, 1.0f}};
  EXPECT_EQ(host.reportedChanges(), expected);

  host.dispatch(kOpEditorClose);
  platform::closeHostWindow(window);
  host.dispatch(kOpSetActive, 0, 0);
}

}  // namespace
