#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/Limiter.h"

namespace {

// The chain passes LThresh - 0.025 dB; with LThresh at 0 dB this is the ceiling.
constexpr float kThreshold = 0.0f - 0.025f;
constexpr float kCeiling = 0.997126f;
// ceiling / 2: the gain that brings a peak of 2.0 to the ceiling.
constexpr double kHalfCeiling = 0.49856;

// A limiter as the chain builds it at 44100 Hz.
struct Fixture {
  explicit Fixture(int channels = 1, float rate = 44100.0f) : limiter(channels, rate, 1.0f) {
    limiter.setThreshold(kThreshold);
  }
  // Runs one sample through channel 0 and answers the output.
  float step(float x) {
    float sample = x;
    float* channel[] = {&sample};
    limiter.process(channel, channel, 1);
    return sample;
  }
  dsp::Limiter limiter;
};

TEST(Limiter, LatencyAndCeiling) {
  const struct {
    float rate;
    int latency;
  } cases[] = {{22050.0f, 43}, {44100.0f, 87}, {48000.0f, 95}, {96000.0f, 191}};
  for (const auto& c : cases) EXPECT_EQ(dsp::Limiter(2, c.rate, 1.0f).latency(), c.latency) << c.rate;

  Fixture f;
  // The nearest float to 10^(-0.025 / 20), in every build.
  const float ceiling = f.limiter.ceiling();
  std::uint32_t bits = 0;
  std::memcpy(&bits, &ceiling, sizeof bits);
  EXPECT_EQ(bits, 0x3F7F43A5u);
  EXPECT_NEAR(ceiling, kCeiling, 5e-7f);
  f.limiter.setThreshold(-6.0f);
  EXPECT_NEAR(f.limiter.ceiling(), 0.501187f, 5e-7f);
}

TEST(Limiter, FullScaleSquareWaveComesOutAtTheCeiling) {
  Fixture f;
  for (int i = 0; i < 2000; ++i) {
    const float y = f.step((i / 50) % 2 ? -1.0f : 1.0f);
    if (i < 87)
      EXPECT_EQ(y, 0.0f) << i;
    else
      EXPECT_EQ(std::fabs(y), f.limiter.ceiling()) << i;
  }
}

// Steady 0.1 with a single sample of 2.0 at kPeak, at 44100 Hz (L = 88).
TEST(Limiter, SinglePeakRampsHoldsAndReleases) {
  constexpr int kPeak = 300;
  constexpr int kL = 88;
  Fixture f;
  std::vector<float> out;
  std::vector<double> gain, target;
  for (int i = 0; i < kPeak + 400; ++i) {
    out.push_back(f.step(i == kPeak ? 2.0f : 0.1f));
    gain.push_back(f.limiter.gain());
    target.push_back(f.limiter.targetGain());
  }
  for (int i = 0; i < kPeak; ++i) ASSERT_EQ(gain[i], 1.0) << i;

  // The ramp is linear and arrives after L - 2 samples, one before the peak leaves.
  EXPECT_NEAR(target[kPeak], kHalfCeiling, 5e-6);
  const double step = (1.0 - target[kPeak]) / (kL - 2);
  for (int j = 0; j < kL - 2; ++j) EXPECT_NEAR(gain[kPeak + j], 1.0 - (j + 1) * step, 1e-12) << j;
  EXPECT_GT(gain[kPeak + kL - 4], target[kPeak]);
  EXPECT_NEAR(gain[kPeak + kL - 3], target[kPeak], 1e-11);

  // The peak leaves the delay line L - 1 samples later, brought to the ceiling.
  EXPECT_NEAR(out[kPeak + kL - 1], 0.99713f, 5e-6f);
  EXPECT_LE(out[kPeak + kL - 1], f.limiter.ceiling());
  EXPECT_NEAR(out[kPeak + kL - 2], 0.1 * kHalfCeiling, 5e-6);

  // About L samples after the peak its hold window ends and the next sample
  // sets the target back to 1.0; the gain holds for L samples, then releases.
  const struct {
    int offset;
    double target;
    bool gainHeld;
  } timeline[] = {
      {kL, kHalfCeiling, true},      {kL + 1, 1.0, true},           {kL + 1 + kL - 1, 1.0, true},
      {kL + 1 + kL, 1.0, false},
  };
  for (const auto& t : timeline) {
    EXPECT_NEAR(target[kPeak + t.offset], t.target, 5e-6) << t.offset;
    if (t.gainHeld)
      EXPECT_NEAR(gain[kPeak + t.offset], target[kPeak], 1e-11) << t.offset;
    else
      EXPECT_GT(gain[kPeak + t.offset], target[kPeak] + 1e-6) << t.offset;
  }
  // The release brings the gain back to 1.
  for (int i = 0; i < 30000; ++i) f.step(0.1f);
  EXPECT_NEAR(f.limiter.gain(), 1.0, 1e-9);
  EXPECT_NEAR(f.step(0.1f), 0.1f, 1e-7f);
}

TEST(Limiter, PeakInSilenceKeepsItsGainUntilALouderSampleArrives) {
  Fixture f;
  f.step(2.0f);
  for (int i = 0; i < 5000; ++i) f.step(0.0f);
  EXPECT_NEAR(f.limiter.gain(), kHalfCeiling, 5e-6);

  // Below -60 dBFS the power never exceeds the hold's floor of 1e-6...
  for (int i = 0; i < 5000; ++i) f.step(i % 2 ? -0.0009f : 0.0009f);
  EXPECT_NEAR(f.limiter.gain(), kHalfCeiling, 5e-6);
  EXPECT_NEAR(f.limiter.targetGain(), kHalfCeiling, 5e-6);

  // ...while anything above renews it and lets the gain recover.
  for (int i = 0; i < 50000; ++i) f.step(0.002f);
  EXPECT_NEAR(f.limiter.gain(), 1.0, 1e-9);
}

TEST(Limiter, OutputNeverExceedsTheCeiling) {
  Fixture f(2);
  std::vector<float> left(4096), right(4096);
  unsigned seed = 1;
  for (int i = 0; i < 4096; ++i) {
    seed = seed * 1664525u + 1013904223u;
    left[i] = (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) * 8.0f;
    right[i] = -left[i] * 0.5f;
  }
  float* channels[] = {left.data(), right.data()};
  f.limiter.process(channels, channels, 4096);
  for (int i = 0; i < 4096; ++i) {
    EXPECT_LE(std::fabs(left[i]), f.limiter.ceiling()) << i;
    EXPECT_LE(std::fabs(right[i]), f.limiter.ceiling()) << i;
  }
}

TEST(Limiter, LouderChannelSetsTheGainOfBoth) {
  Fixture stereo(2), mono(1);
  constexpr int kFrames = 600;
  std::vector<float> left(kFrames, 0.1f), right(kFrames, 0.1f);
  right[200] = 2.0f;
  std::vector<float> monoBlock = right;
  float* channels[] = {left.data(), right.data()};
  float* monoChannel[] = {monoBlock.data()};
  stereo.limiter.process(channels, channels, kFrames);
  mono.limiter.process(monoChannel, monoChannel, kFrames);
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(right[i], monoBlock[i]) << i;
    EXPECT_EQ(left[i], i == 200 + 87 ? monoBlock[i - 1] : monoBlock[i]) << i;
  }
  EXPECT_NEAR(left[200 + 87], 0.1 * kHalfCeiling, 5e-6);
}

TEST(Limiter, BlockSizeDoesNotChangeTheOutput) {
  constexpr int kFrames = 3000;
  std::vector<float> signal(kFrames);
  for (int i = 0; i < kFrames; ++i)
    signal[i] = 1.5f * std::sin(0.01f * i) * (i % 700 < 300 ? 1.0f : 0.2f);

  for (bool automatic : {true, false}) {
    Fixture whole, single;
    whole.limiter.setAutoRelease(automatic);
    single.limiter.setAutoRelease(automatic);
    std::vector<float> a = signal;
    float* channel[] = {a.data()};
    whole.limiter.process(channel, channel, kFrames);
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(single.step(signal[i]), a[i]) << i << automatic;
    EXPECT_EQ(single.limiter.currentReleaseTime(), whole.limiter.currentReleaseTime());
  }
}

TEST(Limiter, ActiveFlagOnlyForPeaksAboveTheThreshold) {
  Fixture f;
  f.step(0.99f);
  EXPECT_EQ(f.limiter.takeActiveFlag(), 0);
  f.step(1.0f);
  EXPECT_EQ(f.limiter.takeActiveFlag(), 1);
  EXPECT_EQ(f.limiter.takeActiveFlag(), 0);
}

// The automatic release time is 0.2 ms per sample during which limiting was
// wanted (the target below 1), kept between 10 and 50 ms. A single peak in a
// steady signal wants limiting for L + 1 samples, until its hold window ends.
TEST(Limiter, AutomaticReleaseTimeFollowsTheLengthOfLimiting) {
  const struct {
    float rate;
    int loudSamples;
    int wanted;  // samples with the target below 1
    float milliseconds;
  } cases[] = {
      {8000.0f, 1, 17, 10.0f},      // L = 16: raised to 50 samples
      {49500.0f, 1, 100, 20.0f},    // L = 99
      {44100.0f, 1, 89, 17.8f},     // L = 88
      {44100.0f, 1000, 1068, 50.0f},  // clamped to 250 samples
  };
  for (const auto& c : cases) {
    Fixture f(1, c.rate);
    const float before = f.limiter.currentReleaseTime();
    EXPECT_NEAR(before, 1.0f, 1e-3f);
    for (int i = 0; i < 100; ++i) f.step(0.1f);
    int wanted = 0;
    int i = 0;
    // Run until the gain starts to hold below a target of 1.
    for (; i < 20000; ++i) {
      f.step(i < c.loudSamples ? 2.0f : 0.1f);
      if (f.limiter.targetGain() < 1.0) ++wanted;
      if (f.limiter.targetGain() == 1.0 && f.limiter.gain() < 1.0) break;
    }
    EXPECT_EQ(wanted, c.wanted) << c.rate << " " << c.loudSamples;
    EXPECT_NEAR(f.limiter.currentReleaseTime(), c.milliseconds, 0.01f) << c.rate << " " << c.loudSamples;

    // Switching the automatic release off keeps the time it computed last.
    f.limiter.setAutoRelease(false);
    for (int k = 0; k < 2000; ++k) f.step(k < c.loudSamples ? 2.0f : 0.1f);
    EXPECT_NEAR(f.limiter.currentReleaseTime(), c.milliseconds, 0.01f);
  }
}

TEST(Limiter, FixedReleaseTimeConstant) {
  const float rate = 44100.0f;
  Fixture f(1, rate);
  f.limiter.setAutoRelease(false);
  f.limiter.setReleaseTime(50.0f);
  EXPECT_NEAR(f.limiter.currentReleaseTime(), 50.0f, 0.01f);

  f.step(2.0f);
  // Release starts after the peak's hold window (L + 1 samples) and the hold (L).
  int i = 1;
  double held = f.limiter.gain();
  for (; i < 1000; ++i) {
    f.step(0.1f);
    if (f.limiter.gain() > held + 1e-9) break;
    held = f.limiter.gain();
  }
  EXPECT_EQ(i, 88 + 1 + 88);
  EXPECT_NEAR(held, kHalfCeiling, 5e-6);
  for (int k = 0; k < static_cast<int>(rate * 0.05f); ++k) f.step(0.1f);
  // One time constant after the release began, 1/e of the distance is left.
  EXPECT_NEAR((1.0 - f.limiter.gain()) / (1.0 - held), std::exp(-1.0), 1e-3);
  EXPECT_NEAR(f.limiter.currentReleaseTime(), 50.0f, 0.01f);
}

TEST(Limiter, ResetRestoresUnityGainAndEmptiesTheDelay) {
  Fixture f;
  for (int i = 0; i < 200; ++i) f.step(2.0f);
  EXPECT_EQ(f.limiter.takeActiveFlag(), 1);
  f.step(2.0f);
  f.limiter.reset();
  EXPECT_EQ(f.limiter.takeActiveFlag(), 0);
  EXPECT_EQ(f.limiter.gain(), 1.0);
  EXPECT_EQ(f.limiter.targetGain(), 1.0);
  for (int i = 0; i < 87; ++i) EXPECT_EQ(f.step(0.5f), 0.0f) << i;
  EXPECT_EQ(f.step(0.5f), 0.5f);
}

}  // namespace
