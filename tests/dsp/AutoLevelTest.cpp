#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "dsp/AutoLevel.h"
#include "StageRig.h"

namespace {

constexpr float kRate = 44100.0f;

// An auto level as the chain builds it.
class AutoLevelRig : public StageRig<dsp::AutoLevel> {
 public:
  explicit AutoLevelRig(int channels = 1, float rate = kRate) : StageRig(channels, rate, 10000.0f, 0.01f, 30, 0.8f) {}
};

// The 1000th decimated level after a reset arrives on sample index 30000.
constexpr long kFirstReaimIndex = 30000;

TEST(AutoLevel, ReaimsInSilenceOnlyWhenTheThresholdIsBelowTheFloorLevel) {
  const float aimedAtFloor = std::sqrt(dsp::AutoLevel::kTargetPower / 1e-6f);
  EXPECT_NEAR(aimedAtFloor, 501.19f, 0.01f);
  const struct {
    float threshold;
    float target;
  } cases[] = {{-5.0f, 1.0f}, {-60.0f, 1.0f}, {-61.0f, aimedAtFloor}, {-90.0f, aimedAtFloor}};
  for (const auto& c : cases) {
    AutoLevelRig rig;
    rig.stage.setThreshold(c.threshold);
    rig.dc(kFirstReaimIndex, 0.0f);
    EXPECT_EQ(rig.stage.level(), 1e-6f) << "silence sits at the floor";
    EXPECT_EQ(rig.stage.targetGain(), 1.0f) << c.threshold;
    rig.dc(1, 0.0f);
    EXPECT_EQ(rig.stage.targetGain(), c.target) << c.threshold;
    // Below the target power the gain catches up within a few samples.
    rig.dc(6, 0.0f);
    EXPECT_NEAR(rig.stage.gain() / c.target, 1.0f, 1e-5f) << c.threshold;
  }
}

TEST(AutoLevel, GainMovesWithTheFastOrSlowCoefficient) {
  // One sample after the re-aim the gain has covered (1 - c) of the way.
  const struct {
    float input;
    float slowMs;
    float coefficient;
  } cases[] = {
      {0.0f, 10000.0f, 0.1036f},      // level below -6 dB: fast, 0.01 ms
      {0.9f, 10000.0f, 0.99999773f},  // level above -6 dB: slow, as built
      {0.9f, 1000.0f, 0.9999773f},    // slow after setSlowTime(1000)
  };
  for (const auto& c : cases) {
    AutoLevelRig rig;
    rig.stage.setThreshold(-61.0f);
    rig.stage.setSlowTime(c.slowMs);
    rig.dc(kFirstReaimIndex + 1, c.input);
    const float target = rig.stage.targetGain();
    ASSERT_NE(target, 1.0f);
    const float before = rig.stage.gain();
    rig.dc(1, c.input);
    const double ratio = (static_cast<double>(rig.stage.gain()) - target) / (before - target);
    EXPECT_NEAR(ratio, c.coefficient, c.coefficient < 0.5f ? 1e-4 : 1e-6) << c.input << " " << c.slowMs;
  }
}

TEST(AutoLevel, ReaimTargetsTheHeldPeakAndWaitsForSignalAboveThreshold) {
  AutoLevelRig rig;
  rig.stage.setThreshold(-30.0f);
  // DC 0.03 is a level of -30.5 dB: never above the threshold, no re-aim even
  // long after 1000 steps.
  rig.dc(40000, 0.03f);
  EXPECT_NEAR(rig.stage.level(), 0.0009f, 1e-7f);
  EXPECT_EQ(rig.stage.targetGain(), 1.0f);
  // DC 0.04: the first level above -30 dB (index 40020) re-aims at once.
  rig.dc(20, 0.04f);
  EXPECT_EQ(rig.stage.targetGain(), 1.0f);
  rig.dc(1, 0.04f);
  const float first = rig.stage.targetGain();
  EXPECT_EQ(first, std::sqrt(dsp::AutoLevel::kTargetPower / rig.stage.heldPeak()));
  EXPECT_GT(first, 10.0f);
  // The next re-aim comes 1000 steps later, at index 70020.
  rig.dc(30000 - 1, 0.04f);
  EXPECT_EQ(rig.stage.targetGain(), first);
  rig.dc(1, 0.04f);
  EXPECT_NEAR(rig.stage.heldPeak(), 0.0016f, 1e-6f);
  EXPECT_NEAR(rig.stage.targetGain(), 12.53f, 0.01f);  // sqrt(0.2511890 / 0.0016)
  EXPECT_LT(std::fabs(rig.out(0)), 1.0f);
}

TEST(AutoLevel, HeldPeakDecayPerSecondFollowsTheDecayFactor) {
  const struct {
    float factor;
    float dbPerSecond;
    float tolerance;
  } cases[] = {{0.999998f, -0.013f, 0.001f}, {0.99994f, -0.38f, 0.005f}, {0.9998f, -1.28f, 0.005f}};
  for (const auto& c : cases) {
    AutoLevelRig rig;
    rig.stage.setDecayFactor(c.factor);
    rig.dc(3000, 0.5f);
    rig.dc(300, 0.01f);  // well below the held peak: it only decays now
    const float start = rig.stage.heldPeak();
    rig.dc(44100, 0.01f);  // 1470 decimated steps
    EXPECT_NEAR(10.0f * std::log10(rig.stage.heldPeak() / start), c.dbPerSecond, c.tolerance) << c.factor;
  }
}

TEST(AutoLevel, OnlyPositiveSamplesOfTheFirstChannelFeedTheAverage) {
  // Steady inputs: with the average frozen at 1e-6 only the peak-hold fifth of
  // the level follows the signal.
  const struct {
    float left, right;
    float level;
  } cases[] = {
      {0.5f, 0.0f, 0.25f},
      {-0.5f, 0.0f, 0.8f * 1e-6f + 0.2f * 0.25f},
      {-0.5f, 0.5f, 0.8f * 1e-6f + 0.2f * 0.25f},  // the right channel never opens it
      {0.1f, -0.5f, 0.25f},                        // the loudest channel is what is averaged
  };
  for (const auto& c : cases) {
    AutoLevelRig rig(2);
    rig.run(3001, [&c](int ch, long) { return ch == 0 ? c.left : c.right; });
    EXPECT_NEAR(rig.stage.level(), c.level, 1e-5f) << c.left << " " << c.right;
  }
}

TEST(AutoLevel, OutputBeyondFullScalePullsTheTargetDownAtOnce) {
  // One stereo impulse leaves the 440-slot delay line on index 439; each
  // channel's sample beyond +-1 scales the target by sqrt(0.7 / |sample|).
  const struct {
    float left, right;
    float target;
  } cases[] = {
      {2.0f, -4.0f, std::sqrt(0.7f / 2.0f) * std::sqrt(0.7f / 4.0f)},
      {1.0f, -1.0f, 1.0f},  // full scale itself is no overload
      {0.5f, -1.4f, std::sqrt(0.7f / 1.4f)},
  };
  for (const auto& c : cases) {
    AutoLevelRig rig(2);
    const auto impulse = [&c](int ch, long n) { return n == 0 ? (ch == 0 ? c.left : c.right) : 0.0f; };
    rig.run(439, impulse);
    EXPECT_EQ(rig.stage.targetGain(), 1.0f);
    rig.run(1, impulse);
    EXPECT_EQ(rig.out(0), c.left) << "the overloading sample itself is not corrected";
    EXPECT_EQ(rig.out(1), c.right);
    EXPECT_EQ(rig.stage.targetGain(), c.target) << c.left << " " << c.right;
  }
}

TEST(AutoLevel, DelaysByLengthMinusOneInPlaceAndResetClearsEverything) {
  const struct {
    float rate;
    int latency;
  } cases[] = {{44100.0f, 439}, {48000.0f, 478}, {22050.0f, 219}};
  for (const auto& c : cases) {
    dsp::AutoLevel stage(1, c.rate, 10000.0f, 0.01f, 30, 0.8f);
    EXPECT_EQ(stage.latency(), c.latency);
    std::vector<float> block(1024, 0.0f);
    block[3] = 0.25f;
    float* channels[] = {block.data()};
    stage.process(channels, channels, 1024);
    for (int i = 0; i < 1024; ++i) EXPECT_EQ(block[i], i == 3 + c.latency ? 0.25f : 0.0f) << i;

    // An overload, then a reset before the next impulse leaves the line.
    std::fill(block.begin(), block.end(), 0.0f);
    block[0] = 3.0f;
    stage.process(channels, channels, c.latency + 1);
    EXPECT_LT(stage.targetGain(), 1.0f);
    block[0] = 0.5f;
    stage.process(channels, channels, 1);
    stage.reset();
    EXPECT_EQ(stage.targetGain(), 1.0f);
    EXPECT_EQ(stage.gain(), 1.0f);
    EXPECT_EQ(stage.level(), 1e-6f);
    EXPECT_EQ(stage.heldPeak(), 1e-6f);
    std::fill(block.begin(), block.end(), 0.0f);
    stage.process(channels, channels, 1024);
    for (float y : block) EXPECT_EQ(y, 0.0f);
  }
}

}  // namespace
