// The compressor and the limiter take the samples between their events in
// runs; each must give, bit for bit, what its step gives sample by sample: the
// audio and every state that can be seen, over material that drives each
// through its attacks, holds, releases and long quiet stretches, at rates
// whose look-ahead lines are long, short and shorter than a group of samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/BlockOps.h"
#include "dsp/DspMath.h"
#include "dsp/CompressorPass.h"
#include "dsp/LimiterPass.h"

#include "StageRig.h"

namespace {

// Stretches at levels chosen from a few, some of them a hair apart, so that a
// peak can come back to the gain's own target in the middle of a hold, and
// silences, some of them long enough for the gain to settle at unity. It
// begins with a short loud stretch after such a silence, then returns of a
// level after quieter stretches of a few lengths, and goes on at random. The sign alternates, and the second channel is a little
// quieter.
class Steps {
 public:
  float operator()(int channel, long n) {
    while (n >= end_) {
      struct Stretch {
        float level;
        long length;
      };
      static const Stretch kScript[] = {{0.0f, 60000}, {0.9f, 100},      {0.5f, 600},
                                        {0.9f, 300}, {0.8999999f, 60},  {0.9f, 20}, {0.5f, 600},
                                        {0.9f, 300}, {0.8999999f, 100}, {0.9f, 20}, {0.5f, 600},
                                        {0.9f, 300}, {0.8999999f, 140}, {0.9f, 20}, {0.5f, 600}};
      if (script_ < sizeof kScript / sizeof kScript[0]) {
        level_ = kScript[script_].level;
        end_ += kScript[script_++].length;
        continue;
      }
      seed_ = seed_ * 1664525u + 1013904223u;
      static const float kLevels[] = {0.9f, 0.8999999f, 0.9f, 0.5f, 0.95f, 0.0f, 0.02f, 0.9000001f};
      level_ = kLevels[(seed_ >> 8) % 8];
      end_ += 1 + static_cast<long>((seed_ >> 16) % (level_ == 0.0f ? 100000 : 400));
    }
    return (n % 2 == 0 ? level_ : -level_) * (channel == 0 ? 1.0f : 0.97f);
  }

 private:
  std::uint32_t seed_ = 12345u;
  std::size_t script_ = 0;
  float level_ = 0.0f;
  long end_ = 0;
};

const int kBlocks[] = {1, 63, 512, 700, 37, 8, 9, 300};

struct Case {
  int channels;
  bool automatic;
  float rate;
  bool steps;  // the stepped levels, else the bursts
};

const Case kCases[] = {{2, true, 44100.0f, true},  {2, false, 44100.0f, true}, {1, true, 44100.0f, true},
                       {2, true, 44100.0f, false}, {1, false, 44100.0f, false}, {2, true, 3000.0f, true},
                       {2, false, 2000.0f, false}, {1, true, 500.0f, true}};

std::string describe(const Case& c) {
  return "channels " + std::to_string(c.channels) + ", automatic " + std::to_string(c.automatic) + ", rate " +
         std::to_string(c.rate) + (c.steps ? ", steps" : ", bursts");
}

// Stage::Pass<kAutomatic, kChannels> over one block in place, its step for
// every sample.
template <class Stage, class Gain, bool kAutomatic, int kChannels>
void sampleBySample(Stage& stage, float* const* audio, int frames) {
  typename Stage::template Pass<kAutomatic, kChannels> pass(stage);
  std::vector<float> powers(dsp::kPassFrames);
  std::vector<Gain> gains(dsp::kPassFrames);
  for (int start = 0; start < frames; start += dsp::kPassFrames) {
    const int n = std::min(dsp::kPassFrames, frames - start);
    pass.prepare(audio, start, n, powers.data());
    for (int i = 0; i < n; ++i) pass.step(powers[i], gains.data(), i);
    pass.finish(audio, audio, start, n, gains.data());
  }
  pass.store();
}

template <class Stage, class Gain>
void sampleBySample(Stage& stage, bool automatic, int channels, float* const* audio, int frames) {
  if (channels == 1) {
    if (automatic)
      sampleBySample<Stage, Gain, true, 1>(stage, audio, frames);
    else
      sampleBySample<Stage, Gain, false, 1>(stage, audio, frames);
  } else {
    if (automatic)
      sampleBySample<Stage, Gain, true, 2>(stage, audio, frames);
    else
      sampleBySample<Stage, Gain, false, 2>(stage, audio, frames);
  }
}

// Runs both stages over the case's material, blocks of the sizes above, and
// calls same(steps, runs, block) after each block for the states.
template <class Stage, class Gain, class Make, class Same>
void compare(const Case& c, Make make, Same same, int rounds) {
  Stage& bySteps = make();
  Stage& inRuns = make();
  Steps steps;
  // The stepped levels keep their place in the script: by reference.
  const std::function<float(int, long)> source =
      c.steps ? std::function<float(int, long)>(std::ref(steps)) : programme;
  long n = 0;
  for (int round = 0; round < rounds; ++round) {
    const int frames = kBlocks[round % 8];
    TwinBlocks block(c.channels, frames, n, source);
    n += frames;
    sampleBySample<Stage, Gain>(bySteps, c.automatic, c.channels, block.a.data(), frames);
    inRuns.process(block.b.data(), block.b.data(), frames);
    ASSERT_TRUE(block.same()) << "round " << round;
    same(bySteps, inRuns, round);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Each case with the three-operand loops, where the processor has them, and
// with the plain ones, whose runs go four samples at a time.
struct Loops {
  explicit Loops(bool vex) { dsp::vexAllowed() = vex; }
  ~Loops() { dsp::vexAllowed() = true; }
};

TEST(StageRuns, TheLimiterInRunsGivesTheBitsAndStatesOfItsSteps) {
  for (const bool vex : {true, false}) {
    for (const Case& c : kCases) {
      const Loops loops(vex);
      SCOPED_TRACE(describe(c) + (vex ? "" : ", plain loops"));
      std::vector<std::unique_ptr<dsp::Limiter>> made;
      compare<dsp::Limiter, double>(
          c,
          [&]() -> dsp::Limiter& {
            made.push_back(std::make_unique<dsp::Limiter>(c.channels, c.rate, 20.0f));
            made.back()->setThreshold(-4.0f);
            made.back()->setAutoRelease(c.automatic);
            return *made.back();
          },
          [](dsp::Limiter& x, dsp::Limiter& y, int round) {
            ASSERT_EQ(bits(x.gain()), bits(y.gain())) << "round " << round;
            ASSERT_EQ(bits(x.targetGain()), bits(y.targetGain())) << "round " << round;
            ASSERT_EQ(bits(x.releaseCoefficient()), bits(y.releaseCoefficient())) << "round " << round;
            ASSERT_EQ(x.takeActiveFlag(), y.takeActiveFlag()) << "round " << round;
          },
          1000);
    }
  }
}

TEST(StageRuns, TheCompressorInRunsGivesTheBitsAndStatesOfItsSteps) {
  for (const bool vex : {true, false}) {
    for (const Case& c : kCases) {
      const Loops loops(vex);
      SCOPED_TRACE(describe(c) + (vex ? "" : ", plain loops"));
      std::vector<std::unique_ptr<dsp::Compressor>> made;
      compare<dsp::Compressor, float>(
          c,
          [&]() -> dsp::Compressor& {
            made.push_back(std::make_unique<dsp::Compressor>(c.channels, c.rate, 3.0f, 80.0f, 30, 0.8f));
            made.back()->setThreshold(-30.0f);
            made.back()->setRatio(6.0f);
            made.back()->setMakeUp(14.0f);
            made.back()->setAutoRelease(c.automatic);
            return *made.back();
          },
          [](dsp::Compressor& x, dsp::Compressor& y, int round) {
            ASSERT_EQ(bits(x.gain()), bits(y.gain())) << "round " << round;
            ASSERT_EQ(bits(x.targetGain()), bits(y.targetGain())) << "round " << round;
            ASSERT_EQ(bits(x.level()), bits(y.level())) << "round " << round;
            ASSERT_EQ(bits(x.gainChange()), bits(y.gainChange())) << "round " << round;
            ASSERT_EQ(bits(x.releaseCoefficient()), bits(y.releaseCoefficient())) << "round " << round;
          },
          1000);
    }
  }
}

}  // namespace
