#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/BlockOps.h"
#include "dsp/DelayLine.h"
#include "dsp/DspMath.h"
#include "dsp/LevelDetector.h"
#include "dsp/RangeMap.h"
#include "dsp/SlewLimiter.h"

namespace {

TEST(DelayLine, LengthPerSampleRate) {
  const struct {
    float rate;
    int shortLength;
    int longLength;
  } cases[] = {{22050, 44, 220}, {32000, 64, 319}, {44100, 88, 440},
               {48000, 96, 479}, {88200, 176, 881}, {96000, 192, 959}};
  for (const auto& c : cases) {
    dsp::DelayLine a, b;
    a.allocate(2, c.rate, 0.002f);
    b.allocate(2, c.rate, 0.01f);
    EXPECT_EQ(a.length(), c.shortLength) << c.rate;
    EXPECT_EQ(b.length(), c.longLength) << c.rate;
    EXPECT_EQ(a.latency(), c.shortLength - 1);
  }
}

TEST(DelayLine, ImpulseComesOutAfterLengthMinusOne) {
  dsp::DelayLine line;
  line.allocate(1, 44100.0f, 0.002f);
  // One step at a time.
  std::vector<float> x(200, 0.0f), y(200, 0.0f);
  x[0] = 1.0f;
  int seenAt = -1;
  for (int i = 0; i < 200; ++i) {
    const float* in[] = {x.data() + i};
    float* out[] = {y.data() + i};
    line.delay(in, out, 1, 1);
    if (y[static_cast<std::size_t>(i)] != 0.0f) {
      EXPECT_EQ(seenAt, -1);
      seenAt = i;
    }
  }
  EXPECT_EQ(seenAt, 87);
}

// Samples that tell lanes apart: both signs, zeros of both signs, tiny and
// huge magnitudes, infinities and a value that is not a number, at irregular
// places.
std::vector<float> awkwardSamples(int n, std::uint32_t seed) {
  const float special[] = {0.0f, -0.0f, 1e-40f, -3e38f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::nanf(""), 1.0f, -4.0f, 4.0f};
  std::vector<float> x(static_cast<std::size_t>(n));
  for (float& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = (seed >> 28) == 0 ? special[(seed >> 8) % 10] : static_cast<float>(static_cast<std::int32_t>(seed)) * 2e-9f;
  }
  return x;
}

void keepBits(std::vector<std::uint32_t>& kept, const float* x, int n) {
  for (int i = 0; i < n; ++i) {
    std::uint32_t b;
    std::memcpy(&b, x + i, sizeof b);
    kept.push_back(b);
  }
}

// Every output of the block loops and of the delay line's passes, over every
// length of block up to a few groups of eight, from starts on and off a group,
// and delay lines whose history moves to the front anywhere in a block.
std::vector<std::uint32_t> blockLoopOutputs() {
  std::vector<std::uint32_t> kept;
  const std::vector<float> left = awkwardSamples(64, 1), right = awkwardSamples(64, 2);
  const std::vector<float> gains = awkwardSamples(64, 3);
  std::vector<double> wideGains(64);
  for (int i = 0; i < 64; ++i) wideGains[static_cast<std::size_t>(i)] = 1.5 * static_cast<double>(gains[static_cast<std::size_t>(i)]);
  const float* x[] = {left.data(), right.data()};
  std::vector<float> y(64);
  for (int frames = 0; frames <= 27; ++frames) {
    for (int offset : {0, 3, 8}) {
      for (int channels : {1, 2}) {
        dsp::peakPowers(x, channels, offset, frames, y.data());
        keepBits(kept, y.data(), frames);
      }
      dsp::copyDroppingWild(left.data() + offset, y.data(), frames, 4.0f);
      keepBits(kept, y.data(), frames);
      dsp::applyGain(gains.data(), left.data() + offset, y.data(), frames);
      keepBits(kept, y.data(), frames);
    }
  }
  for (int length : {1, 2, 7, 9, 16, 23}) {
    dsp::DelayLine line;
    line.allocateFrames(3, length);
    int start = 0;
    // Enough rounds that the history moves to the front a few times.
    for (int round = 0; round < 12; ++round) {
      for (int frames : {1, 7, 8, 13, 17, 31, 9, 25}) {
        const int w = line.room(line.writeIndex(), frames);
        line.pass(0, w, left.data() + start, y.data(), frames);
        keepBits(kept, y.data(), frames);
        line.pass(1, w, right.data() + start, y.data(), frames, dsp::Gains{gains.data()});
        keepBits(kept, y.data(), frames);
        line.advance(line.pass(2, w, left.data() + start, y.data(), frames, dsp::LimitedGains{wideGains.data(), 0.9f}));
        keepBits(kept, y.data(), frames);
        start = (start + 5) % 32;
      }
    }
  }
  return kept;
}

TEST(BlockLoops, EveryBuildGivesTheSameBits) {
  dsp::vexAllowed() = false;
  const std::vector<std::uint32_t> plain = blockLoopOutputs();
  dsp::vexAllowed() = true;
  const std::vector<std::uint32_t> chosen = blockLoopOutputs();
  ASSERT_EQ(plain.size(), chosen.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) differing += plain[i] != chosen[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u) << "of " << plain.size() << " samples";
}

// The room for new slots behind the history is a few blocks at most, so that
// a line at a rate far beyond audio takes little more memory than its latency.
TEST(DelayLine, KeepsAtMostABoundedRoomBeyondItsLatency) {
  for (int length : {1, 88, 441, 1920, 1000000}) {
    dsp::DelayLine line;
    line.allocateFrames(1, length);
    EXPECT_GE(line.span(), dsp::DelayLine::kSpanFrames) << length;
    EXPECT_LE(line.slots(), length - 1 + dsp::DelayLine::kMostSpans * dsp::DelayLine::kSpanFrames) << length;
  }
}

// Every sample comes out latency() steps after it went in, in both channels,
// across the moves of the history to the front of the storage, for passes of
// every kind of length (single steps, lengths that are no multiple of four,
// whole spans) and for lines too short for four steps at once.
TEST(DelayLine, DelaysEverySampleByItsLatencyAcrossTheMovesOfItsHistory) {
  for (int length : {1, 2, 4, 5, 88, 441}) {
    dsp::DelayLine line;
    line.allocateFrames(2, length);
    const int passes[] = {1, 3, 64, 37, line.span(), 4, 511, 2, line.span() - 1, 700, 5};
    long n = 0;
    for (int round = 0; round < 4; ++round) {
      for (int frames : passes) {
        std::vector<float> left(static_cast<std::size_t>(frames)), right(left.size());
        for (int i = 0; i < frames; ++i) {
          left[static_cast<std::size_t>(i)] = static_cast<float>(n + i + 1);
          right[static_cast<std::size_t>(i)] = -static_cast<float>(n + i + 1);
        }
        float* io[] = {left.data(), right.data()};
        line.delay(io, io, 2, frames);
        for (int i = 0; i < frames; ++i) {
          const long from = n + i - line.latency();
          const float expected = from >= 0 ? static_cast<float>(from + 1) : 0.0f;
          ASSERT_EQ(left[static_cast<std::size_t>(i)], expected) << "length " << length << " sample " << n + i;
          ASSERT_EQ(right[static_cast<std::size_t>(i)], -expected) << "length " << length << " sample " << n + i;
        }
        n += frames;
      }
    }
  }
}

TEST(LevelDetector, FirstLevelOnSampleNPlusOneThenEveryN) {
  const float x[1] = {0.0f};
  const float* channels[] = {x};
  float p = 0.0f;
  dsp::peakPowers(channels, 1, 0, 1, &p);
  // The stages' decimations (10, 30), the shortest, and none at all (a level
  // with every sample).
  for (int n : {10, 30, 1, 0}) {
    dsp::LevelDetector d;
    d.configure(44100.0f, n, 0.8f);
    dsp::LevelDetector::State state = d.start();
    std::vector<int> produced;
    float level = 0.0f;
    for (int sample = 1; sample <= 2000; ++sample)
      if (d.step(state, p, level)) produced.push_back(sample);
    const int every = n > 0 ? n : 1;
    ASSERT_EQ(produced.size(), static_cast<std::size_t>((2000 - (n + 1)) / every + 1)) << n;
    for (std::size_t k = 0; k < produced.size(); ++k)
      ASSERT_EQ(produced[k], n + 1 + static_cast<int>(k) * every) << n << " level " << k;
    // Digital silence settles at 0.2 * 1e-6 + 0.8 * 1e-12, never zero.
    EXPECT_NEAR(level, 2.0e-7f, 1e-9f) << n;
  }
}

// A stage that takes its samples in runs between levels ends with the same
// state and the same levels, bit for bit, as one that steps every sample.
TEST(LevelDetector, RunsBetweenLevelsGiveTheSameBitsAsSteps) {
  std::vector<float> powers(3000);
  std::uint32_t r = 12345;
  for (float& p : powers) {
    r = r * 1664525u + 1013904223u;
    p = static_cast<float>(r >> 8) * (1.0f / 16777216.0f);
    p = p * p * p;
  }
  for (int n : {10, 30, 1, 0}) {
    dsp::LevelDetector d;
    d.configure(48000.0f, n, 0.8f);
    dsp::LevelDetector::State stepped = d.start(), run = d.start();
    std::vector<float> steppedLevels, runLevels;
    float level = 0.0f;
    for (float p : powers)
      if (d.step(stepped, p, level)) steppedLevels.push_back(level);
    // Runs of at most 7 samples, cut short where a level is due.
    std::size_t i = 0;
    while (i < powers.size()) {
      const std::size_t length = std::min<std::size_t>({7, static_cast<std::size_t>(d.quiet(run)),
                                                        powers.size() - i});
      float peak = 0.0f;
      for (std::size_t k = i; k < i + length; ++k) {
        run.smoothed = d.smoothingStep() * powers[k] + d.smoothing() * run.smoothed;
        peak = std::max(peak, powers[k]);
      }
      dsp::LevelDetector::hold(run, peak);
      dsp::LevelDetector::skip(run, static_cast<std::int32_t>(length));
      i += length;
      if (i < powers.size() && d.quiet(run) == 0 && d.step(run, powers[i++], level)) runLevels.push_back(level);
    }
    EXPECT_EQ(runLevels, steppedLevels) << n;
    EXPECT_EQ(run.count, stepped.count) << n;
    EXPECT_EQ(run.smoothed, stepped.smoothed) << n;
    EXPECT_EQ(run.hold, stepped.hold) << n;
  }
}

TEST(SlewLimiter, RiseAndFall) {
  dsp::SlewLimiter s(500.0f, 50.0f);
  EXPECT_EQ(s.step(1000.0f), 500.0f);
  EXPECT_EQ(s.step(1000.0f), 1000.0f);
  EXPECT_EQ(s.step(0.0f), 950.0f);
  EXPECT_EQ(s.step(0.0f), 900.0f);
  EXPECT_EQ(s.step(0.0f), 850.0f);
  dsp::SlewLimiter same(3.0f);
  EXPECT_EQ(same.step(-10.0f), -3.0f);
}

TEST(RangeMap, LogarithmicKeyFrequencyMap) {
  dsp::RangeMap m(dsp::RangeMap::kLogarithmic, 20.0f, 10000.0f, 20.0f, 10000.0f);
  const struct {
    float in, out, tolerance;
  } cases[] = {{20, 20, 0.001f}, {1000, 36.8f, 0.05f}, {5189, 499.9f, 0.1f},
               {8886, 4997, 0.5f}, {10000, 10000, 0.01f}};
  for (const auto& c : cases) {
    EXPECT_NEAR(m.map(c.in), c.out, c.tolerance) << c.in;
    EXPECT_NEAR(m.unmap(m.map(c.in)), c.in, c.in * 1e-4f) << c.in;
  }
}

TEST(RangeMap, Linear) {
  dsp::RangeMap m(dsp::RangeMap::kLinear, 0.0f, 1.49619f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(m.map(1.49619f), 1.0f);
  EXPECT_NEAR(m.map(0.74810f), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(m.unmap(0.5f), 0.748095f);
}

TEST(DspMath, Conversions) {
  EXPECT_EQ(dsp::timeCoefficient(10.0f, 44100.0f), static_cast<float>(std::exp(-1000.0 / 441000.0)));
  EXPECT_NEAR(dsp::coefficientToMilliseconds(dsp::timeCoefficient(10.0f, 44100.0f), 44100.0f), 10.0f, 1e-3f);
  EXPECT_NEAR(dsp::decibelsToGain(-90.0f), 3.1622777e-5f, 1e-11f);
  EXPECT_FLOAT_EQ(dsp::decibelsToGain(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(dsp::powerToDecibels(0.01f), -20.0f);
  EXPECT_EQ(dsp::kLevelFloor, 1e-6f);
}

}  // namespace
