// A host that automates the stages without ever opening the editor: the power
// follows the stage switches, so a stage switched on processes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "shell/Opcodes.h"

namespace {

constexpr std::int32_t kCOn = 3;
constexpr std::int32_t kCThresh = 18;
constexpr std::int32_t kOnOff = 27;
constexpr int kBlock = 512;
constexpr double kPi = 3.14159265358979323846;

// The loudest output sample of one second of a full-scale 1 kHz sine.
float loudestOutput(PluginHost& host) {
  std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
  float* inputs[] = {left.data(), right.data()};
  float* outputs[] = {outLeft.data(), outRight.data()};
  float loudest = 0.0f;
  for (int block = 0, n = 0; block < 44100 / kBlock; ++block) {
    for (int i = 0; i < kBlock; ++i, ++n)
      left[i] = right[i] = float(std::sin(2.0 * kPi * 1000.0 * n / 44100.0));
    host.descriptor()->processOverwriting(host.descriptor(), inputs, outputs, kBlock);
    // The first half second lets the compressor settle.
    if (block > 44100 / kBlock / 2)
      for (float s : outLeft) loudest = std::fmax(loudest, std::fabs(s));
  }
  return loudest;
}

TEST(PowerCoupling, AStageSwitchedOnByTheHostWithTheEditorClosedTurnsThePowerOnAndProcesses) {
  PluginHost host;
  std::string error;
  ASSERT_TRUE(host.load(HD_PRODUCT_PLUGIN, error)) << error;
  host.dispatch(kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
  host.dispatch(kOpSetBlockSize, 0, kBlock);
  host.dispatch(kOpSetActive, 0, 1);
  ASSERT_EQ(host.getParameter(kOnOff), 0.0f);

  host.setParameter(kCOn, 1.0f);
  host.setParameter(kCThresh, 0.5f);  // -30 dB
  EXPECT_EQ(host.getParameter(kOnOff), 1.0f);
  EXPECT_LT(loudestOutput(host), 0.5f);
  // A write-back like the automatic releases: the host is not told.
  EXPECT_TRUE(host.reportedChanges().empty());

  host.setParameter(kCOn, 0.0f);
  EXPECT_EQ(host.getParameter(kOnOff), 0.0f);
  EXPECT_GT(loudestOutput(host), 0.99f);

  // Typed, as the reference host's --set does it.
  char on[] = "1";
  ASSERT_EQ(host.dispatch(kOpSetParameterText, kCOn, 0, on), 1);
  EXPECT_EQ(host.getParameter(kOnOff), 1.0f);
  EXPECT_LT(loudestOutput(host), 0.5f);
  char off[] = "0";
  host.dispatch(kOpSetParameterText, kCOn, 0, off);
  EXPECT_EQ(host.getParameter(kOnOff), 0.0f);
  EXPECT_TRUE(host.reportedChanges().empty());
  host.dispatch(kOpSetActive, 0, 0);
}

}  // namespace
