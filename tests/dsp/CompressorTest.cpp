#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "dsp/Compressor.h"
#include "StageRig.h"
#include "dsp/DspMath.h"

namespace {

constexpr float kRate = 44100.0f;

// A compressor as the chain builds it.
class CompressorRig : public StageRig<dsp::Compressor> {
 public:
  explicit CompressorRig(int channels = 1, float rate = kRate) : StageRig(channels, rate, 10.0f, 100.0f, 30, 0.8f) {}
};

float amplitudeOf(float decibels) { return std::pow(10.0f, decibels / 20.0f); }

TEST(Compressor, GainChangeOfSteadyLevels) {
  const struct {
    float threshold, ratio;
    float levelDb;
    float gainChangeDb;
  } cases[] = {
      {-20.0f, 2.0f, -10.0f, -5.0f},
      {-20.0f, 2.0f, 0.0f, -10.0f},
      {-20.0f, 2.0f, 6.0f, -10.0f},  // above 0 dB the reduction stops growing
      {-20.0f, 2.0f, -19.9f, -0.05f},
      {-20.0f, 2.0f, -30.0f, 0.0f},
      {-30.0f, 4.0f, -10.0f, -15.0f},
      {-60.0f, 8.0f, -0.5f, -52.0625f},
      {-20.0f, 1.0f, -10.0f, 0.0f},  // ratio 1: no compression at all
      {0.0f, 2.0f, -3.0f, 0.0f},     // threshold 0 dB: nothing to do, at any level
      {0.0f, 2.0f, 6.0f, 0.0f},
  };
  for (const auto& c : cases) {
    CompressorRig rig;
    rig.stage.setThreshold(c.threshold);
    rig.stage.setRatio(c.ratio);
    EXPECT_EQ(rig.stage.topReduction(), (1.0f - 1.0f / c.ratio) * c.threshold);
    rig.dc(3000, amplitudeOf(c.levelDb));
    EXPECT_NEAR(rig.stage.gainChange(), c.gainChangeDb, 1e-3) << c.threshold << " " << c.ratio << " " << c.levelDb;
    EXPECT_NEAR(20.0f * std::log10(rig.stage.targetGain()), c.gainChangeDb, 1e-3f);
    if (c.levelDb < c.threshold) {
      EXPECT_EQ(rig.stage.targetGain(), 1.0f) << "exactly unity below the threshold";
    }
  }
}

TEST(Compressor, SettingsCombineInEitherOrder) {
  dsp::Compressor a(1, kRate, 10.0f, 100.0f, 30, 0.8f);
  EXPECT_EQ(a.topReduction(), -10.0f);  // as built: -20 dB, 2:1
  a.setRatio(4.0f);
  a.setThreshold(-30.0f);
  dsp::Compressor b(1, kRate, 10.0f, 100.0f, 30, 0.8f);
  b.setThreshold(-30.0f);
  b.setRatio(4.0f);
  EXPECT_EQ(a.topReduction(), -22.5f);
  EXPECT_EQ(b.topReduction(), -22.5f);
}

TEST(Compressor, HoldsForOneAndAHalfDelayLengthsThenReleases) {
  const struct {
    float rate;
    int hold;
    int latency;
  } cases[] = {{44100.0f, 132, 87}, {48000.0f, 144, 95}, {22050.0f, 66, 43}};
  for (const auto& c : cases) {
    CompressorRig rig(1, c.rate);
    EXPECT_EQ(rig.stage.holdSamples(), c.hold);
    EXPECT_EQ(rig.stage.latency(), c.latency);
    rig.stage.setAutoRelease(false);
    rig.dc(2000, 0.5f);
    ASSERT_LT(rig.stage.gain(), 0.7f);
    // Quiet from here: run until the gain stops falling, then count the
    // samples it stays held.
    float held = rig.stage.gain();
    for (int guard = 0; guard < 1000; ++guard) {
      held = rig.stage.gain();
      rig.dc(1, 0.001f);
      if (rig.stage.gain() == held) break;
    }
    int heldFor = 1;
    while (heldFor < 1000) {
      rig.dc(1, 0.001f);
      if (rig.stage.gain() != held) break;
      ++heldFor;
    }
    EXPECT_EQ(heldFor, c.hold) << c.rate;
    EXPECT_EQ(rig.stage.targetGain(), 1.0f);
    EXPECT_GT(rig.stage.gain(), held);
    // One release time (100 ms) later the distance to unity has shrunk by 1/e.
    rig.dc(static_cast<long>(c.rate * 0.1f) - 1, 0.001f);
    EXPECT_NEAR((1.0f - rig.stage.gain()) / (1.0f - held), std::exp(-1.0f), 1e-3f) << c.rate;
    // The float one-pole settles a hair below unity: within 0.002 dB.
    rig.dc(static_cast<long>(c.rate * 2.0f), 0.001f);
    EXPECT_LE(rig.stage.gain(), 1.0f);
    EXPECT_GT(rig.stage.gainMeterDb(), -0.002f);
  }
}

TEST(Compressor, MakeUpScalesTheDelayedSignal) {
  const struct {
    float makeUpDb;
    float factor;
  } cases[] = {{0.0f, 1.0f}, {6.0f, 1.9953f}, {24.0f, 15.849f}};
  for (const auto& c : cases) {
    dsp::Compressor stage(2, kRate, 10.0f, 100.0f, 30, 0.8f);
    stage.setMakeUp(c.makeUpDb);
    EXPECT_NEAR(stage.makeUp(), c.factor, 1e-3f);
    // A quiet stereo signal, processed in place in one block of 512.
    std::vector<float> left(512), right(512), inLeft(512), inRight(512);
    for (int i = 0; i < 512; ++i) {
      inLeft[i] = left[i] = 0.01f * std::sin(0.05f * i);
      inRight[i] = right[i] = -0.005f * std::cos(0.03f * i);
    }
    float* channels[] = {left.data(), right.data()};
    stage.process(channels, channels, 512);
    for (int i = 0; i < 512; ++i) {
      const float l = i < 87 ? 0.0f : stage.makeUp() * inLeft[i - 87];
      const float r = i < 87 ? 0.0f : stage.makeUp() * inRight[i - 87];
      ASSERT_EQ(left[i], l) << c.makeUpDb << " at " << i;
      ASSERT_EQ(right[i], r) << c.makeUpDb << " at " << i;
    }
    EXPECT_EQ(stage.gain(), 1.0f);
  }
}

TEST(Compressor, ChannelsShareOneGainFromTheLouderChannel) {
  CompressorRig rig(2);
  rig.run(3000, [](int ch, long) { return ch == 0 ? 0.01f : -1.0f; });
  EXPECT_NEAR(rig.stage.gainChange(), -10.0, 1e-3);
  EXPECT_EQ(rig.out(0), rig.stage.gain() * 0.01f);
  EXPECT_EQ(rig.out(1), rig.stage.gain() * -1.0f);
}

// The release time in force once a burst of full-scale DC has ended, with the
// threshold at -3 dB: each decimated level of the burst (and its 30-sample
// tail) counts once.
float releaseAfterBurst(CompressorRig& rig, long burst) {
  rig.stage.setThreshold(-3.0f);
  rig.dc(burst, 1.0f);
  rig.dc(600, 0.0f);
  return rig.stage.currentReleaseTime();
}

float releaseShownFor(float milliseconds) {
  return dsp::coefficientToMilliseconds(dsp::timeCoefficient(milliseconds, kRate), kRate);
}

TEST(Compressor, AutomaticReleaseTimeGrowsWithTheLoudPassage) {
  const struct {
    long burst;
    bool automatic;
    float releaseMs;
  } cases[] = {
      {3000, true, 1000.0f},  // 100 levels above the threshold
      {60, true, 50.0f},      // 2 levels: raised to the 5-level minimum
      {600, true, 200.0f},    // 20 levels
      {45000, true, 10000.0f},  // far more than 1000 levels: the maximum
      {3000, false, 100.0f},  // the fixed release keeps its time
  };
  for (const auto& c : cases) {
    CompressorRig rig;
    EXPECT_TRUE(rig.stage.autoRelease()) << "built with the automatic release";
    rig.stage.setAutoRelease(c.automatic);
    const float shown = releaseAfterBurst(rig, c.burst);
    EXPECT_EQ(shown, releaseShownFor(c.releaseMs)) << c.burst << " " << c.automatic;
    EXPECT_NEAR(shown, c.releaseMs, c.releaseMs * 0.015f);
  }
}

TEST(Compressor, FixedReleaseKeepsCountingForALaterAutomaticRelease) {
  // The fixed release counts levels above the threshold but never consumes the
  // count. The automatic release consumes it when a hold begins and clears it
  // on every release sample, so what survives a switch to automatic depends on
  // whether the gain is falling or releasing at that moment.
  enum Switch { kAutomaticThroughout, kSwitchWhileLoud, kSwitchWhileReleasing, kResetThenSwitchWhileLoud };
  const struct {
    Switch when;
    float releaseMs;
  } cases[] = {
      {kAutomaticThroughout, 1000.0f},       // only the last burst's 100 levels
      {kSwitchWhileLoud, 10000.0f},          // over 2000 levels since the count began: the maximum
      {kSwitchWhileReleasing, 1000.0f},      // the first release sample dropped the old count
      {kResetThenSwitchWhileLoud, 1000.0f},  // reset cleared the count
  };
  for (const auto& c : cases) {
    CompressorRig rig;
    rig.stage.setThreshold(-3.0f);
    rig.stage.setAutoRelease(c.when == kAutomaticThroughout);
    for (int burst = 0; burst < 20; ++burst) {
      rig.dc(3000, 1.0f);
      rig.dc(3000, 0.0f);
    }
    if (c.when == kAutomaticThroughout) {
      EXPECT_NEAR(rig.stage.currentReleaseTime(), 1000.0f, 50.0f);
    } else {
      EXPECT_EQ(rig.stage.currentReleaseTime(), releaseShownFor(100.0f));
    }
    if (c.when == kSwitchWhileReleasing) rig.stage.setAutoRelease(true);
    if (c.when == kResetThenSwitchWhileLoud) rig.stage.reset();
    rig.dc(1500, 1.0f);
    if (c.when == kSwitchWhileLoud || c.when == kResetThenSwitchWhileLoud) rig.stage.setAutoRelease(true);
    // A burst that starts while the gain is still releasing counts only from
    // the level that makes it fall again, so the 100-level burst may show a
    // few levels less.
    const float shown = releaseAfterBurst(rig, 1500);
    EXPECT_NEAR(shown, c.releaseMs, c.releaseMs * 0.05f) << c.when;
    if (c.releaseMs == 10000.0f) {
      EXPECT_EQ(shown, releaseShownFor(10000.0f));
    }
  }
}

TEST(Compressor, GainMeterShowsTheReductionAtTheMoment) {
  dsp::Compressor idle(1, kRate, 10.0f, 100.0f, 30, 0.8f);
  EXPECT_EQ(idle.gainMeterDb(), 0.0f);

  // +6 dB in, 2:1 above -12.04 dB: the gain settles at 0.5.
  CompressorRig rig;
  rig.stage.setThreshold(-12.0412f);
  rig.dc(20000, 2.0f);
  EXPECT_NEAR(rig.stage.gain(), 0.5f, 1e-4f);
  EXPECT_NEAR(rig.stage.gainMeterDb(), -6.02f, 0.005f);
  rig.stage.reset();
  EXPECT_EQ(rig.stage.gainMeterDb(), 0.0f);
  EXPECT_EQ(rig.stage.gainChange(), 0.0);
  EXPECT_EQ(rig.stage.targetGain(), 1.0f);
  // reset empties the delay line too.
  rig.dc(100, 0.0f);
  EXPECT_EQ(rig.out(0), 0.0f);
}

}  // namespace
