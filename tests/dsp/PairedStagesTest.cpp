// Stages run together must give, bit for bit, what they give one after the
// other: the audio and every state they keep between blocks, over blocks that
// end inside a part, on one, or after it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dsp/AutoLevel.h"
#include "dsp/Compressor.h"
#include "dsp/Gate.h"
#include "dsp/Limiter.h"
#include "dsp/PairedStages.h"
#include "dsp/SoftClipper.h"

#include "StageRig.h"

namespace {

// Default for the rate fields of both case structs, so a case that gives no rate of its own runs
// at 44100 Hz.
constexpr float kRate = 44100.0f;

// The serial and the joint run each build one of these from the same arguments, so both sides
// start from identical states and any later difference comes from how the stages were run.
struct Stages {
  Stages(int channels, bool compressorAuto, bool limiterAuto, float rate = kRate)
      : compressor(channels, rate, 3.0f, 80.0f, 30, 0.8f), clipper(channels), limiter(channels, rate, 20.0f) {
    compressor.setThreshold(-30.0f);
    compressor.setRatio(6.0f);
    compressor.setMakeUp(14.0f);
    compressor.setAutoRelease(compressorAuto);
    // In decibels: the ceiling becomes 10^(-4/20), about 0.631 of full scale.
    limiter.setThreshold(-4.0f);
    limiter.setAutoRelease(limiterAuto);
  }
  dsp::Compressor compressor;
  dsp::SoftClipper clipper;
  dsp::Limiter limiter;
};

// Inside a part, on its end, just past it, a part and a half, a whole block,
// and one that is not a whole number of parts.
const int kBlocks[] = {1, 63, 64, 65, 96, 512, 700, 37};

// The rate comes last with a default, so rows that stop after the clip flag stay valid; a new
// field without a default has to go before it, and every row then needs a value for it.
struct Case {
  int channels;
  bool compressorAuto;
  bool limiterAuto;
  bool clip;
  // At rates this low the look-ahead lines have fewer than five slots, too
  // few to take four frames at once.
  float rate = kRate;
};

// Two identical sets of stages get the same signal, one through three process calls, the other
// through a single compressClipLimit call. The stages live through all rounds of a case, so a
// state left slightly wrong at the end of one block can also show up in the audio of later ones.
// The assertions return from the test, so the first mismatch also ends the remaining cases.
TEST(PairedStages, TheCompressorClipperAndLimiterGiveTheSameBitsAndStatesAsOneAfterTheOther) {
  // In stereo the rows cover all four combinations of the two automatic releases; mono has both on
  // or both off. The clipper is left out once for each channel count.
  const Case cases[] = {{2, true, true, true},   {2, false, true, true}, {2, true, false, false},
                        {2, false, false, true}, {1, true, true, true},  {1, false, false, false},
                        {2, true, true, true, 2000.0f}, {2, false, true, true, 500.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("channels " + std::to_string(c.channels) + ", automatic " + std::to_string(c.compressorAuto) + "/" +
                 std::to_string(c.limiterAuto) + ", clip " + std::to_string(c.clip) + ", rate " +
                 std::to_string(c.rate));
    Stages apart(c.channels, c.compressorAuto, c.limiterAuto, c.rate);
    Stages together(c.channels, c.compressorAuto, c.limiterAuto, c.rate);
    // Position in the signal across blocks. It moves on only after the block has been built from
    // it, so successive blocks continue one signal.
    long n = 0;
    for (int round = 0; round < 40; ++round) {
      // The modulo must match the number of entries in kBlocks. The eight sizes add up to 1538
      // frames, so 40 rounds go through them five times, 7690 frames in all.
      const int frames = kBlocks[round % 8];
      TwinBlocks block(c.channels, frames, n, programme);
      n += frames;
      std::vector<float*>& a = block.a;
      std::vector<float*>& b = block.b;

      apart.compressor.process(a.data(), a.data(), frames);
      if (c.clip) apart.clipper.process(a.data(), a.data(), frames);
      apart.limiter.process(a.data(), a.data(), frames);
      // A null clipper stands for the chain without clipping, matching the skipped call above. The
      // result has to be true, since false means the call declined the work and left the block
      // alone.
      ASSERT_TRUE(dsp::compressClipLimit(together.compressor, c.clip ? &together.clipper : nullptr, together.limiter,
                                         b.data(), c.channels, frames));

      ASSERT_TRUE(block.same()) << "round " << round;
      ASSERT_EQ(bits(apart.compressor.gain()), bits(together.compressor.gain())) << "round " << round;
      ASSERT_EQ(bits(apart.compressor.targetGain()), bits(together.compressor.targetGain()));
      ASSERT_EQ(bits(apart.compressor.level()), bits(together.compressor.level()));
      ASSERT_EQ(bits(apart.compressor.releaseCoefficient()), bits(together.compressor.releaseCoefficient()));
      ASSERT_EQ(bits(apart.limiter.gain()), bits(together.limiter.gain())) << "round " << round;
      ASSERT_EQ(bits(apart.limiter.targetGain()), bits(together.limiter.targetGain()));
      ASSERT_EQ(bits(apart.limiter.releaseCoefficient()), bits(together.limiter.releaseCoefficient()));
      // Taking the flag clears it, so both sides are read once per round to stay in step.
      ASSERT_EQ(apart.limiter.takeActiveFlag(), together.limiter.takeActiveFlag());
      ASSERT_EQ(bits(apart.clipper.takePeakMeter()), bits(together.clipper.takePeakMeter()));
    }
  }
}

struct GateCase {
  int channels;
  bool predict;
  bool listen;
  bool autoRelease;
  // Whether out is the key's blocks, as in the chain, or blocks of its own.
  bool outIsKey;
  float rate = kRate;
};

// Of the case, only the routine switches, channel count and rate are used here; outIsKey concerns
// the buffers and is left to the test.
struct GateStages {
  explicit GateStages(const GateCase& c)
      : gate(c.channels, c.rate, 1.0f, 10.0f, 10, 0.8f), level(c.channels, c.rate, 10000.0f, 0.01f, 30, 0.8f) {
    // About 0.05 in linear terms, well above the key's quiet stretches, which are scaled down by
    // 60 dB.
    gate.setThreshold(-26.0f);
    gate.setHoldTime(5.0f);
    // With automatic release on, this is only the starting value, which the gate replaces once the
    // key's level falls.
    gate.setReleaseTime(40.0f);
    gate.setPredict(c.predict);
    gate.setListen(c.listen);
    gate.setAutoRelease(c.autoRelease);
    level.setThreshold(-40.0f);
  }
  dsp::Gate gate;
  dsp::AutoLevel level;
};

TEST(PairedStages, TheGateAndTheAutoLevelGiveTheSameBitsAndStatesAsOneAfterTheOther) {
  const GateCase cases[] = {{2, true, false, true, true}, {2, false, false, true, true},
                            {2, true, true, false, true}, {2, true, false, false, false},
                            {1, true, false, true, true}, {1, false, false, false, false},
                            {2, true, false, true, true, 2000.0f}, {2, false, false, false, true, 300.0f}};
  for (const GateCase& c : cases) {
    SCOPED_TRACE("channels " + std::to_string(c.channels) + ", predict " + std::to_string(c.predict) + ", listen " +
                 std::to_string(c.listen) + ", automatic " + std::to_string(c.autoRelease) + ", out is key " +
                 std::to_string(c.outIsKey) + ", rate " + std::to_string(c.rate));
    GateStages apart(c);
    GateStages together(c);
    long n = 0;
    for (int round = 0; round < 60; ++round) {
      // Seven passes through the sizes and four blocks more make 10959 frames, enough for three
      // quiet stretches of the key with a loud one after each.
      const int frames = kBlocks[round % 8];
      // The audio loud, the key following it with gaps the gate closes on.
      std::vector<std::vector<float>> audio(static_cast<std::size_t>(c.channels), std::vector<float>(frames));
      // Copied only for its shape; the loop below fills in every sample.
      std::vector<std::vector<float>> key = audio;
      for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < frames; ++i) {
          audio[ch][i] = 1.6f * programme(ch, n + i);
          // Integer division switches the key every 1700 frames: 0 to 1699 are loud, 1700 to 3399
          // quiet, and 3400 is loud again. The loud part takes the next channel's signal, so key
          // and audio differ.
          key[ch][i] = ((n + i) / 1700) % 2 == 0 ? programme(ch + 1, n + i) : 0.001f * programme(ch, n + i);
        }
      n += frames;
      // The outputs start as copies of the key because, with outIsKey, they are the key the gate
      // reads. Each side needs its own copy, as the first run overwrites its key.
      std::vector<std::vector<float>> keyOne = key, keyTwo = key, outOne = key, outTwo = key;
      std::vector<const float*> audioPointers, keyOnePointers, keyTwoPointers;
      std::vector<float*> one, two;
      for (int ch = 0; ch < c.channels; ++ch) {
        audioPointers.push_back(audio[ch].data());
        // When both pointers name the same block, the gate has to read each key sample before
        // writing the output over it.
        keyOnePointers.push_back(c.outIsKey ? outOne[ch].data() : keyOne[ch].data());
        keyTwoPointers.push_back(c.outIsKey ? outTwo[ch].data() : keyTwo[ch].data());
        one.push_back(outOne[ch].data());
        two.push_back(outTwo[ch].data());
      }

      apart.gate.process(audioPointers.data(), one.data(), keyOnePointers.data(), frames);
      // The level stage works in place on the gate's output, so both steps together leave their
      // result where gateLevel leaves its own.
      apart.level.process(one.data(), one.data(), frames);
      ASSERT_TRUE(dsp::gateLevel(together.gate, together.level, audioPointers.data(), two.data(), keyTwoPointers.data(),
                                 frames));

      for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < frames; ++i)
          ASSERT_EQ(bits(outOne[ch][i]), bits(outTwo[ch][i]))
              << "round " << round << ", channel " << ch << ", frame " << i;
      ASSERT_EQ(bits(apart.gate.gain()), bits(together.gate.gain())) << "round " << round;
      ASSERT_EQ(bits(apart.gate.state()), bits(together.gate.state()));
      ASSERT_EQ(bits(apart.gate.releaseCoefficient()), bits(together.gate.releaseCoefficient()));
      ASSERT_EQ(bits(apart.level.gain()), bits(together.level.gain())) << "round " << round;
      ASSERT_EQ(bits(apart.level.targetGain()), bits(together.level.targetGain()));
      ASSERT_EQ(bits(apart.level.level()), bits(together.level.level()));
      ASSERT_EQ(bits(apart.level.heldPeak()), bits(together.level.heldPeak()));
    }
  }
}

// With three channels both calls must return false before writing anything, so that a caller can
// still run the stages one by one on the same buffers.
TEST(PairedStages, LeaveChannelCountsWithoutALoopOfTheirOwnToTheStages) {
  Stages stages(3, true, true);
  std::vector<std::vector<float>> x(3, std::vector<float>(64, 0.5f));
  float* p[3] = {x[0].data(), x[1].data(), x[2].data()};
  EXPECT_FALSE(dsp::compressClipLimit(stages.compressor, &stages.clipper, stages.limiter, p, 3, 64));
  // The input was 0.5 throughout, so an unchanged first sample shows that the refused call did not
  // start on the block.
  EXPECT_EQ(x[0][0], 0.5f);

  GateStages gateStages({3, true, false, true, false});
  // The same pointers serve as audio, output and key, so a write through the output would show in
  // the sample checked next.
  EXPECT_FALSE(dsp::gateLevel(gateStages.gate, gateStages.level, p, p, p, 64));
  EXPECT_EQ(x[0][0], 0.5f);
}

}  // namespace
