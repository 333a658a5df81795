#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/DspMath.h"
#include "dsp/SoftClipper.h"

namespace {

// Two channels of frames samples each, addressed as the stages see them.
struct Stereo {
  explicit Stereo(int frames) : left(frames, 0.0f), right(frames, 0.0f) {}
  float* const* channels() {
    pointers[0] = left.data();
    pointers[1] = right.data();
    return pointers;
  }
  std::vector<float> left, right;
  float* pointers[2];
};

float shapeThroughProcess(float x) {
  dsp::SoftClipper clipper(1);
  float sample = x;
  float* channel[] = {&sample};
  clipper.process(channel, channel, 1);
  return sample;
}

TEST(SoftClipper, CurveSamples) {
  const struct {
    float in, out;
  } cases[] = {
      {0.0f, 0.0f},         {0.1f, 0.08514f},     {0.5f, 0.42571f},     {-0.5f, -0.42571f},
      {0.598476f, 0.50955f},  // the knee: 0.4 * 1.49619 in, 0.4 * 1.2738854 out
      {1.0f, 0.82680f},     {1.4f, 0.99614f},     {1.4623f, 0.99987f},  {1.49619f, 0.99873f},
      {2.0f, 0.99873f},     {100.0f, 0.99873f},   {-100.0f, -0.99873f},
  };
  for (const auto& c : cases) EXPECT_NEAR(shapeThroughProcess(c.in), c.out, 5e-6f) << c.in;
  EXPECT_EQ(shapeThroughProcess(0.0f), 0.0f);
}

TEST(SoftClipper, LinearBelowKneeAndNeverAboveTheCurvesTop) {
  dsp::SoftClipper clipper(1);
  // Below the knee the slope is 1.2738854 / 1.49619.
  EXPECT_NEAR(clipper.shapeSample(0.3f) / 0.3f, 0.85142f, 5e-6f);
  EXPECT_NEAR(clipper.shapeSample(0.001f) / 0.001f, 0.85142f, 5e-6f);

  float largest = 0.0f;
  float previous = 0.0f;
  for (int k = 1; k <= 20000; ++k) {
    const float x = 2.0f * static_cast<float>(k) / 20000.0f;
    const float y = clipper.shapeSample(x);
    EXPECT_EQ(clipper.shapeSample(-x), -y);
    if (x < 1.46f) {
      EXPECT_GT(y, previous) << x;
    }
    previous = y;
    if (y > largest) largest = y;
  }
  EXPECT_NEAR(largest, 0.99987f, 5e-6f);
  EXPECT_LT(clipper.shapeSample(INFINITY), 1.0f);
  EXPECT_GT(clipper.shapeSample(-INFINITY), -1.0f);
}

// The block loop takes four samples at a time with its own form of the curve;
// every sample must come out with exactly the bits of the one-sample curve:
// bit patterns spread over the whole range, every one near zero, the knee and
// the clip input, infinities and numbers that are not, quiet and signalling.
TEST(SoftClipper, BlockLoopHasTheBitsOfTheOneSampleCurve) {
  const auto bits = [](float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
  };
  const auto fromBits = [](std::uint32_t b) {
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
  };
  std::vector<float> inputs;
  for (std::uint64_t b = 0; b < (1ull << 32); b += 4099) inputs.push_back(fromBits(static_cast<std::uint32_t>(b)));
  for (float centre : {0.0f, 0.598476f, 1.49619f, 1.0f, 1.4623f})
    for (std::uint32_t k = 0; k < 2048; ++k) {
      const std::uint32_t c = bits(centre);
      for (std::uint32_t sign : {0u, 0x80000000u}) {
        inputs.push_back(fromBits((c + k) | sign));
        if (c >= k) inputs.push_back(fromBits((c - k) | sign));
      }
    }
  for (std::uint32_t b : {0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFC00001u, 0x7F800001u, 0xFFBFFFFFu, 0x00000001u,
                          0x807FFFFFu})
    inputs.push_back(fromBits(b));

  // Both builds of the block loop: the plain one, and the three-operand one
  // where the processor has it.
  for (bool vex : {false, true}) {
    dsp::vexAllowed() = vex;
    dsp::SoftClipper clipper(1);
    std::vector<float> block = inputs;
    float* channel[] = {block.data()};
    clipper.process(channel, channel, static_cast<std::int32_t>(block.size()));
    // A sample that is not a number comes out as it went in. (The one-sample
    // curve answers it too, but a 32-bit build's return through the x87 stack
    // quiets a signalling one.)
    int wrong = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const float expected = std::isnan(inputs[i]) ? inputs[i] : clipper.shapeSample(inputs[i]);
      if (bits(block[i]) != bits(expected) && ++wrong <= 10)
        ADD_FAILURE() << std::hex << (vex ? "three-operand" : "plain") << " build, input bits " << bits(inputs[i])
                      << ": " << bits(block[i]) << " against " << bits(expected);
    }
    EXPECT_EQ(wrong, 0) << (vex ? "three-operand" : "plain");
  }
  dsp::vexAllowed() = true;
}

TEST(SoftClipper, ShapesEveryChannelInPlaceAndAddsNoDelay) {
  dsp::SoftClipper clipper(2);
  Stereo block(4);
  block.left = {0.5f, 0.0f, 0.0f, 1.0f};
  block.right = {0.0f, -1.0f, 2.0f, 0.1f};
  clipper.process(block.channels(), block.channels(), 4);
  const float left[] = {0.42571f, 0.0f, 0.0f, 0.82680f};
  const float right[] = {0.0f, -0.82680f, 0.99873f, 0.08514f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(block.left[i], left[i], 5e-6f) << i;
    EXPECT_NEAR(block.right[i], right[i], 5e-6f) << i;
  }
}

// Feeds one block whose channel 0 is filled with left and channel 1 with right.
void feed(dsp::SoftClipper& clipper, float left, float right, int frames = 64) {
  Stereo in(frames), out(frames);
  for (int i = 0; i < frames; ++i) {
    // Alternate signs so the meter has to find the magnitude on either side.
    in.left[i] = (i % 2 ? -left : left);
    in.right[i] = (i % 2 ? -right : right);
  }
  clipper.process(in.channels(), out.channels(), frames);
}

TEST(SoftClipper, PeakMeterHoldsTheLargestChannel0OutputUntilRead) {
  dsp::SoftClipper clipper(2);
  EXPECT_EQ(clipper.takePeakMeter(), 0.0f);

  // Only channel 0 is measured.
  feed(clipper, 0.0f, 2.0f);
  EXPECT_EQ(clipper.takePeakMeter(), 0.0f);

  // A loud block then a quiet one: the loud peak is held until read...
  feed(clipper, 1.0f, 0.0f);
  feed(clipper, 0.1f, 0.0f);
  EXPECT_NEAR(clipper.takePeakMeter(), 0.82680f, 5e-6f);
  // ...and after the read the next quiet block shows its own peak.
  feed(clipper, 0.1f, 0.0f);
  EXPECT_NEAR(clipper.takePeakMeter(), 0.08514f, 5e-6f);
  // Reading without a new block repeats the last peak.
  EXPECT_NEAR(clipper.takePeakMeter(), 0.08514f, 5e-6f);
}

TEST(SoftClipper, PeakMeterOfAConstantNegativeBlockIsItsMagnitude) {
  dsp::SoftClipper clipper(1);
  std::vector<float> block(32, -0.5f);
  float* channel[] = {block.data()};
  clipper.process(channel, channel, 32);
  EXPECT_NEAR(clipper.takePeakMeter(), 0.42571f, 5e-6f);
}

TEST(SoftClipper, ResetClearsTheShownPeakButNotTheUnreadMaximum) {
  dsp::SoftClipper clipper(2);
  feed(clipper, 1.0f, 0.0f);
  clipper.reset();
  EXPECT_EQ(clipper.takePeakMeter(), 0.0f);

  feed(clipper, 1.0f, 0.0f);
  clipper.reset();
  feed(clipper, 0.1f, 0.0f);
  EXPECT_NEAR(clipper.takePeakMeter(), 0.82680f, 5e-6f);
}

TEST(SoftClipper, EmptyBlockLeavesTheMeterAlone) {
  dsp::SoftClipper clipper(2);
  feed(clipper, 0.5f, 0.0f);
  feed(clipper, 0.5f, 0.0f, 0);
  const float peak = clipper.takePeakMeter();
  EXPECT_NEAR(peak, 0.42571f, 5e-6f);
  feed(clipper, 0.5f, 0.0f, 0);
  EXPECT_EQ(clipper.takePeakMeter(), peak);
}

}  // namespace
