#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/DynamicsParameterTable.h"
#include "model/ProcessingChain.h"

namespace {

using dsp::ProcessingChain;

// Runs a chain the way the effect does: apply parameters, then process, over a
// whole signal cut into host blocks of one size.
struct Runner {
  Runner(int channels, double rate = 44100.0) : chain(channels, rate, channels), channels(channels) {
    store.markAllChanged();
    chain.applyParameters(store);
  }

  // Processes in place through the same arrays, as the accumulating path does.
  std::vector<std::vector<float>> run(const std::vector<std::vector<float>>& input, int hostBlock) {
    std::vector<std::vector<float>> output = input;
    const int total = static_cast<int>(input[0].size());
    for (int start = 0; start < total; start += hostBlock) {
      const int n = std::min(hostBlock, total - start);
      std::vector<float*> ptrs;
      for (auto& o : output) ptrs.push_back(o.data() + start);
      chain.applyParameters(store);
      chain.process(ptrs.data(), ptrs.data(), n);
    }
    return output;
  }

  void set(int id, float value) { store.setValue(id, value); }

  DynamicsParameterTable store;
  ProcessingChain chain;
  int channels;
};

std::vector<std::vector<float>> noise(int channels, int frames, float amplitude, unsigned seed = 1) {
  std::vector<std::vector<float>> x(channels, std::vector<float>(frames));
  unsigned s = seed;
  for (auto& ch : x)
    for (float& v : ch) {
      s = s * 1664525u + 1013904223u;
      v = amplitude * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
    }
  return x;
}

// The frame delay by which output follows input, or -1 when no delay fits exactly.
int exactDelay(const std::vector<std::vector<float>>& in, const std::vector<std::vector<float>>& out, int delay) {
  for (std::size_t c = 0; c < in.size(); ++c)
    for (std::size_t i = 0; i < in[c].size(); ++i) {
      const float expected = i >= static_cast<std::size_t>(delay) ? in[c][i - delay] : 0.0f;
      if (out[c][i] != expected) return -1;
    }
  return delay;
}

TEST(ProcessingChain, LatencySumsEveryDelayingStageAndTheBlock) {
  EXPECT_EQ(ProcessingChain(2, 44100.0, 2).latency(), 1212);
  EXPECT_EQ(ProcessingChain(2, 48000.0, 2).latency(), 1275);
  EXPECT_EQ(ProcessingChain(1, 44100.0, 0).latency(), 1212);
}

// Whatever runs, the output follows the input by exactly the reported latency,
// so a host that compensates it lines the plug-in up with its other tracks.
TEST(ProcessingChain, UnprocessedPathsDelayByTheReportedLatencyForEveryHostBlock) {
  for (int channels : {1, 2}) {
    const auto input = noise(channels, 5000, 0.9f);
    for (int hostBlock : {1, 511, 512, 513, 4096}) {
      struct Case {
        const char* what;
        int id;
        float value;
      };
      for (const Case& c : {Case{"all stages off", kParamOnOff, 1.0f}, Case{"onOff off", kParamOnOff, 0.0f},
                            Case{"bypass", kParamBypass, 1.0f}}) {
        Runner r(channels);
        for (int id : {kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn})
          r.set(id, c.id == kParamOnOff && c.value == 1.0f ? 0.0f : 1.0f);
        r.set(kParamOnOff, 1.0f);
        r.set(c.id, c.value);
        EXPECT_EQ(exactDelay(input, r.run(input, hostBlock), 1212), 1212)
            << c.what << ", " << channels << " channels, host block " << hostBlock;
      }
    }
  }
}

TEST(ProcessingChain, TheDelayIsTheReportedLatencyWhicheverStagesRun) {
  // Quiet enough that no stage changes the gain: gate open, nothing to compress or limit.
  const auto input = noise(2, 6000, 0.1f);
  Runner r(2);
  r.set(kParamOnOff, 1.0f);
  r.set(kParamAGOn, 1.0f);
  r.set(kParamAGThresh, -60.0f);
  r.set(kParamAGMode, 0.0f);
  r.set(kParamLOn, 1.0f);
  EXPECT_EQ(exactDelay(input, r.run(input, 300), 1212), 1212);
  EXPECT_EQ(r.chain.latency(), 1212);
}

// Rates at which some look-ahead lines would be shorter than one frame (below
// 500 Hz, and below 100 Hz for the auto level's), at which the limiter's line
// is too short for a ramp (below 1500 Hz), and ordinary ones; 0 Hz is what a
// rate below 1 Hz becomes when the effect takes whole hertz.
const double kOddRates[] = {0.0, 0.5, 1.0, 100.0, 499.0, 500.0, 1000.0, 1499.0, 1500.0, 8000.0, 44100.0, 384000.0};

void switchEverything(Runner& r, float stages) {
  for (int id : {kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn}) r.set(id, stages);
  r.set(kParamOnOff, 1.0f);
  r.set(kParamAGMode, 1.0f);
}

TEST(ProcessingChain, AnImpulseComesOutAfterTheReportedLatencyAtAnyRate) {
  for (double rate : kOddRates)
    for (float stages : {0.0f, 1.0f}) {
      Runner r(2, rate);
      switchEverything(r, stages);
      const int latency = r.chain.latency();
      std::vector<std::vector<float>> input(2, std::vector<float>(static_cast<std::size_t>(latency) + 1024, 0.0f));
      input[0][0] = input[1][0] = 0.5f;
      const auto out = r.run(input, 512);
      std::vector<int> sounding;
      for (std::size_t i = 0; i < out[0].size(); ++i)
        if (out[0][i] != 0.0f || out[1][i] != 0.0f) sounding.push_back(static_cast<int>(i));
      EXPECT_EQ(sounding, std::vector<int>{latency}) << rate << " Hz, stages " << stages;
    }
}

TEST(ProcessingChain, LoudNoiseStaysFiniteAndWithinFullScaleAtAnyRate) {
  const auto input = noise(2, 6000, 4.0f);
  for (double rate : kOddRates)
    for (float mode : {1.0f, 2.0f}) {
      Runner r(2, rate);
      switchEverything(r, 1.0f);
      r.set(kParamAGMode, mode);
      const auto out = r.run(input, 700);
      for (const auto& ch : out)
        for (float v : ch) ASSERT_TRUE(std::fabs(v) <= 1.0f) << rate << " Hz, key mode " << mode << " gives " << v;
    }
}

TEST(ProcessingChain, MonoAndStereoChainsAgreeOnIdenticalChannels) {
  const auto mono = noise(1, 8000, 1.2f);
  const std::vector<std::vector<float>> stereo = {mono[0], mono[0]};
  // The auto level corrects an overload once per channel that overloads, so it
  // alone treats two equal channels differently from one.
  Runner m(1), s(2);
  for (Runner* r : {&m, &s})
    for (int id : {kParamOnOff, kParamAGOn, kParamCOn, kParamSCOn, kParamLOn, kParamAGMode})
      r->set(id, 1.0f);
  const auto a = m.run(mono, 700);
  const auto b = s.run(stereo, 333);
  for (std::size_t i = 0; i < a[0].size(); ++i) {
    ASSERT_EQ(a[0][i], b[0][i]) << "frame " << i;
    ASSERT_EQ(b[0][i], b[1][i]) << "frame " << i;
  }
}

TEST(ProcessingChain, OnOffOffPassesTheDelayedInputFromTheNextBlock) {
  const auto input = noise(2, 4096, 1.0f);
  Runner r(2);
  for (int id : {kParamOnOff, kParamCOn, kParamSCOn, kParamLOn}) r.set(id, 1.0f);
  r.run(input, 512);
  r.set(kParamOnOff, 0.0f);
  const auto out = r.run(input, 512);
  // The first 512 output frames still come from the block processed before the
  // switch, the next ones are the processed audio still in the stages' lines,
  // and from then on the output is the input, delayed.
  for (int c = 0; c < 2; ++c)
    for (int i = 1212; i < 4096; ++i) ASSERT_EQ(out[c][i], input[c][i - 1212]) << c << " " << i;
}

TEST(ProcessingChain, ValuesOutsideTheirRangeAreLimitedBeforeTheyReachAStage) {
  const float cases[] = {-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  for (float n : cases) {
    Runner r(2);
    for (int id = 0; id < kHostParameterCount; ++id) r.store.setNormalised(id, n);
    for (int id : {kParamOnOff, kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn}) r.set(id, 1.0f);
    r.set(kParamBypass, 0.0f);
    const auto out = r.run(noise(2, 20000, 1.0f), 1000);
    for (const auto& ch : out)
      for (float v : ch) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f) << "normalised " << n << " gives " << v;
  }
}

TEST(ProcessingChain, AReleaseOutsideItsRangeIsTakenAtTheNearestEnd) {
  const struct {
    float normalised;
    float milliseconds;
  } cases[] = {{-1.0f, 10.0f}, {2.0f, 1000.0f}, {std::numeric_limits<float>::quiet_NaN(), 30.0f}};  // NaN: the default stays
  for (const auto& c : cases) {
    Runner r(1);
    r.set(kParamAGAuto, 0.0f);
    r.store.setNormalised(kParamAGRelease, c.normalised);
    r.chain.applyParameters(r.store);
    // Shown only while the automatic release is on; set without a change flag so
    // the gate keeps the release it was given.
    r.store.setValueSilently(kParamAGAuto, 1.0f);
    r.chain.updateMeters(r.store);
    EXPECT_NEAR(r.store.readouts().get(ChainReadouts::kGateRelease), c.milliseconds, c.milliseconds * 5e-3f)
        << c.normalised;
  }
}

TEST(ProcessingChain, CalibrationSetsTheGateThresholdFromTheLoudestKey) {
  Runner r(2);
  r.set(kParamOnOff, 1.0f);
  r.set(kParamAGOn, 1.0f);
  r.set(kParamAGMode, 0.0f);
  r.set(kParamAGThresh, -30.0f);
  r.set(kParamAGCalib, 1.0f);
  std::vector<std::vector<float>> key(2, std::vector<float>(2048, 0.0f));
  key[1][100] = 0.5f;  // frame 100 is measured (every fourth frame)
  r.run(key, 512);
  EXPECT_TRUE(r.chain.calibrating());
  r.set(kParamAGCalib, 0.0f);
  r.chain.applyParameters(r.store);
  const float expected = 10.0f * std::log10(0.8f * 0.25f);
  // The store shows it on the threshold's step of 0.5 dB.
  const float shown = -7.0f;
  EXPECT_FLOAT_EQ(r.chain.gateThreshold(), expected);

  // Written back on two successive meter updates, then left to the editor.
  for (int call = 0; call < 3; ++call) {
    r.store.setValueSilently(kParamAGThresh, -1.0f);
    r.chain.updateMeters(r.store);
    EXPECT_EQ(r.store.peekValue(kParamAGThresh), call < 2 ? shown : -1.0f) << call;
    EXPECT_FALSE(r.store.isChanged(kParamAGThresh));
  }
}

TEST(ProcessingChain, CalibrationOnSilenceKeepsTheThreshold) {
  Runner r(1);
  r.set(kParamOnOff, 1.0f);
  r.set(kParamAGOn, 1.0f);
  r.set(kParamAGThresh, -30.0f);
  r.set(kParamAGCalib, 1.0f);
  r.run({std::vector<float>(2048, 0.0f)}, 512);
  r.set(kParamAGCalib, 0.0f);
  r.chain.applyParameters(r.store);
  EXPECT_EQ(r.chain.gateThreshold(), -30.0f);
}

TEST(ProcessingChain, ReleaseChangedWhileAutomaticWaitsUntilAutomaticIsOff) {
  Runner r(1);
  ASSERT_NE(r.store.peekValue(kParamCAuto), 0.0f);
  r.set(kParamCRelease, 500.0f);
  r.chain.applyParameters(r.store);
  EXPECT_TRUE(r.store.isChanged(kParamCRelease));
  r.chain.applyParameters(r.store);
  EXPECT_TRUE(r.store.isChanged(kParamCRelease));
  r.set(kParamCAuto, 0.0f);
  r.chain.applyParameters(r.store);
  EXPECT_FALSE(r.store.isChanged(kParamCRelease));
  r.set(kParamCAuto, 1.0f);
  r.chain.applyParameters(r.store);
  r.chain.updateMeters(r.store);
  // The display now steps from 0 towards the stage's release time of 500 ms.
  EXPECT_NEAR(r.store.readouts().get(ChainReadouts::kCompressorRelease), 500.0f, 0.2f);
}

// The meter values, the data block and a waiting release stay changed for
// good; a change beside them must still be taken.
TEST(ProcessingChain, AChangeArrivesBesideTheChangesTheChainLeavesAlone) {
  Runner r(2);
  r.store.setValue(kParamCVu, -3.0f);
  r.set(kParamCRelease, 500.0f);  // waits: the automatic release is on
  r.chain.applyParameters(r.store);
  const int left = r.store.changedCount();
  ASSERT_GT(left, 1);
  for (int id : {kParamCMakeUp, kParamAGOn, kParamBypass}) {
    r.set(id, 1.0f);
    r.chain.applyParameters(r.store);
    EXPECT_FALSE(r.store.isChanged(id)) << id;
    EXPECT_EQ(r.store.changedCount(), left) << id;
  }
}

TEST(ProcessingChain, AutoLevelModeOtherThanItsThreeStepsChangesNothing) {
  const auto input = noise(1, 30000, 0.05f);
  Runner a(1), b(1);
  for (Runner* r : {&a, &b}) {
    r->set(kParamOnOff, 1.0f);
    r->set(kParamALOn, 1.0f);
    r->set(kParamALMode, 1.0f);
    r->chain.applyParameters(r->store);
  }
  b.set(kParamALMode, 0.25f);  // not a step: the store keeps it, the stage ignores it
  EXPECT_EQ(a.run(input, 512), b.run(input, 512));
}

TEST(ProcessingChain, MetersAreWrittenWithoutMarkingThemChanged) {
  Runner r(2);
  for (int id : {kParamOnOff, kParamAGOn, kParamCOn, kParamSCOn, kParamLOn}) r.set(id, 1.0f);
  r.set(kParamCThresh, -40.0f);
  r.set(kParamLThresh, -12.0f);
  r.run(noise(2, 8192, 1.0f), 512);
  bool changedBefore[kDynamicsParameterCount];
  for (int id = 0; id < kDynamicsParameterCount; ++id) changedBefore[id] = r.store.isChanged(id);
  const int countBefore = r.store.changedCount();
  float settings[kDynamicsParameterCount];
  for (int id = 0; id < kDynamicsParameterCount; ++id) settings[id] = r.store.peekValue(id);
  r.chain.updateMeters(r.store);
  const ChainReadouts& shown = r.store.readouts();
  EXPECT_LT(shown.get(ChainReadouts::kCompressorGain), 0.0f);
  EXPECT_GT(shown.get(ChainReadouts::kSoftClipPeak), 0.0f);
  EXPECT_EQ(shown.get(ChainReadouts::kLimiterActive), 1.0f);
  EXPECT_GE(shown.get(ChainReadouts::kLimiterRelease), 10.0f);  // the parameter's range
  for (int id : {kParamAGVu, kParamCVu, kParamSoftClip, kParamLimit, kParamAGRelease, kParamCRelease, kParamLRelease})
    EXPECT_EQ(r.store.isChanged(id), changedBefore[id]) << id;
  EXPECT_EQ(r.store.changedCount(), countBefore);
  // The readouts are apart from the settings: no setting moved.
  for (int id = 0; id < kDynamicsParameterCount; ++id) EXPECT_EQ(r.store.peekValue(id), settings[id]) << id;
}

// A signal with a silent gap, and the same with a burst of samples that no
// stage can take inside the gap.
struct Burst {
  static constexpr int kGap = 44100;
  static constexpr int kBurst = kGap + 300;
  static constexpr int kBurstLength = 400;

  Burst() : clean(noise(2, 3 * 44100, 0.5f)) {
    for (auto& ch : clean) std::fill(ch.begin() + kGap, ch.begin() + kGap + 2000, 0.0f);
    wild = clean;
    const float inf = std::numeric_limits<float>::infinity();
    const float kinds[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f, 3e19f};
    for (std::size_t c = 0; c < wild.size(); ++c)
      for (int i = 0; i < kBurstLength; ++i) wild[c][kBurst + i] = kinds[(i / 7 + c) % 6];
  }
  std::vector<std::vector<float>> clean;
  std::vector<std::vector<float>> wild;
};

TEST(ProcessingChain, ABurstOfWildSamplesLeavesTheOutputFiniteAndNoTrace) {
  const Burst b;
  for (int mode : {0, 1, 2, -1}) {
    Runner reference(2), burst(2);
    for (Runner* r : {&reference, &burst}) {
      switchEverything(*r, 1.0f);
      if (mode >= 0) r->set(kParamAGMode, static_cast<float>(mode));
      if (mode < 0) r->set(kParamBypass, 1.0f);
    }
    const auto expected = reference.run(b.clean, 333);
    const auto out = burst.run(b.wild, 333);
    for (std::size_t c = 0; c < out.size(); ++c)
      for (std::size_t i = 0; i < out[c].size(); ++i) {
        ASSERT_TRUE(std::isfinite(out[c][i])) << "key mode " << mode << ", frame " << i << ": " << out[c][i];
        if (i >= Burst::kBurst + Burst::kBurstLength + 44100u) {
          ASSERT_EQ(out[c][i], expected[c][i]) << "key mode " << mode << ", frame " << i;
        }
      }
  }
}

// The first frame of a run of two exact zeros after the output started, or -1.
int zeroRun(const std::vector<std::vector<float>>& out, int from) {
  for (const auto& ch : out)
    for (std::size_t i = static_cast<std::size_t>(from) + 1; i < ch.size(); ++i)
      if (ch[i] == 0.0f && ch[i - 1] == 0.0f) return static_cast<int>(i - 1);
  return -1;
}

TEST(ProcessingChain, SwitchingNeitherInsertsSilenceNorSkipsAudio) {
  struct Switch {
    const char* what;
    std::vector<int> ids;
    float off;
    bool unprocessed;  // whether the path is unprocessed while switched
  };
  const Switch switches[] = {
      {"AGOn", {kParamAGOn}, 0.0f, false},  {"ALOn", {kParamALOn}, 0.0f, false},
      {"COn", {kParamCOn}, 0.0f, false},    {"SCOn", {kParamSCOn}, 0.0f, false},
      {"LOn", {kParamLOn}, 0.0f, false},    {"onOff", {kParamOnOff}, 0.0f, true},
      {"bypass", {kParamBypass}, 1.0f, true},
      {"every stage", {kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn}, 0.0f, true}};
  const auto input = noise(2, 12000, 0.5f);
  for (const Switch& s : switches)
    for (int offset : {0, 1, 300, 511}) {
      const int away = 2048 + offset;
      const int back = away + 3000 + offset;
      Runner r(2);
      switchEverything(r, 1.0f);
      const int latency = r.chain.latency();
      std::vector<std::vector<float>> out = input;
      auto runTo = [&](int from, int to) {
        for (int start = from; start < to; start += 512) {
          std::vector<float*> ptrs;
          for (auto& ch : out) ptrs.push_back(ch.data() + start);
          r.chain.applyParameters(r.store);
          r.chain.process(ptrs.data(), ptrs.data(), std::min(512, to - start));
        }
      };
      runTo(0, away);
      for (int id : s.ids) r.set(id, s.off);
      runTo(away, back);
      for (int id : s.ids) r.set(id, s.off == 0.0f ? 1.0f : 0.0f);
      runTo(back, static_cast<int>(input[0].size()));

      EXPECT_EQ(zeroRun(out, latency), -1) << s.what << " at offset " << offset;
      if (!s.unprocessed) continue;
      for (std::size_t c = 0; c < out.size(); ++c)
        for (int i = away + 512 + latency; i < back; ++i)
          ASSERT_EQ(out[c][i], input[c][i - latency]) << s.what << " at offset " << offset << ", frame " << i;
    }
}

}  // namespace
