#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/BlockAdapter.h"

namespace {

// Passes each internal block through unchanged, scaled per channel so a swapped
// channel would show.
class PassThrough : public dsp::BlockAdapter {
 public:
  PassThrough(int in, int out) : BlockAdapter(in, out, 512) {}
  void processBlock(float* const* in, float* const* out) override {
    ++blocks;
    for (int c = 0; c < inputCount(); ++c)
      for (int i = 0; i < blockSize(); ++i) out[c][i] = in[c][i] * static_cast<float>(c + 1);
  }
  int blocks = 0;
};

float sampleAt(int channel, long n) { return static_cast<float>((n % 1000) + 1) + 0.25f * channel; }

// Feeds a ramp through the adapter in host blocks of the given size and checks
// that every output frame is the input of 512 frames before.
void runAndCheck(int in, int out, int hostBlock, bool aliased) {
  PassThrough adapter(in, out);
  const long total = 3000;
  std::vector<std::vector<float>> inputs(in, std::vector<float>(hostBlock));
  std::vector<std::vector<float>> outputs(std::max(in, out), std::vector<float>(hostBlock));
  std::vector<float*> inPtrs, outPtrs;
  for (auto& v : inputs) inPtrs.push_back(v.data());
  for (int c = 0; c < out; ++c) outPtrs.push_back(aliased && c < in ? inputs[c].data() : outputs[c].data());

  for (long start = 0; start < total; start += hostBlock) {
    for (int c = 0; c < in; ++c)
      for (int i = 0; i < hostBlock; ++i) inputs[c][i] = sampleAt(c, start + i);
    adapter.transfer(inPtrs.data(), outPtrs.data(), hostBlock);
    for (int c = 0; c < out; ++c) {
      for (int i = 0; i < hostBlock; ++i) {
        const long n = start + i;
        float expected = 0.0f;
        if (c < in && n >= 512) expected = sampleAt(c, n - 512) * static_cast<float>(c + 1);
        ASSERT_EQ(outPtrs[c][i], expected)
            << "in " << in << " out " << out << " block " << hostBlock << " channel " << c << " frame " << n;
      }
    }
  }
  EXPECT_EQ(adapter.blocks, static_cast<int>(((total + hostBlock - 1) / hostBlock * hostBlock) / 512));
}

TEST(BlockAdapter, OutputIsInputDelayedByOneBlockForEveryHostBlockSize) {
  for (int hostBlock : {1, 511, 512, 513, 4096})
    for (bool aliased : {false, true}) {
      runAndCheck(1, 1, hostBlock, aliased);
      runAndCheck(2, 2, hostBlock, aliased);
    }
}

TEST(BlockAdapter, DifferentChannelCounts) {
  for (int hostBlock : {1, 513}) {
    runAndCheck(1, 2, hostBlock, false);  // the second output carries silence
    runAndCheck(2, 1, hostBlock, false);
  }
}

TEST(BlockAdapter, ClearStartsOverWithSilence) {
  PassThrough adapter(1, 1);
  std::vector<float> in(600, 1.0f), out(600, -1.0f);
  float* ip = in.data();
  float* op = out.data();
  adapter.transfer(&ip, &op, 600);
  EXPECT_EQ(out[599], 1.0f);
  adapter.clear();
  EXPECT_EQ(adapter.fillPosition(), 0);
  adapter.transfer(&ip, &op, 600);
  EXPECT_EQ(out[511], 0.0f);
  EXPECT_EQ(out[512], 1.0f);
}

TEST(BlockAdapter, ZeroFramesDoNothing) {
  PassThrough adapter(2, 2);
  float* none[2] = {nullptr, nullptr};
  adapter.transfer(none, none, 0);
  EXPECT_EQ(adapter.blocks, 0);
  EXPECT_EQ(adapter.fillPosition(), 0);
}

// Copies each internal block out as it came in, with wild inputs dropped.
class Dropping : public PassThrough {
 public:
  explicit Dropping(float bound) : PassThrough(2, 2) { dropWildInputs(bound); }
  void processBlock(float* const* in, float* const* out) override {
    for (int c = 0; c < inputCount(); ++c) std::memcpy(out[c], in[c], sizeof(float) * blockSize());
  }
};

std::uint32_t bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Every kind of sample at every place in a run of eight and in the short tails
// of odd host blocks: kept with its bits when its magnitude is at most the
// bound, +0 otherwise.
TEST(BlockAdapter, DroppedWildInputsAreZeroAndTheRestKeepTheirBits) {
  const float bound = 2.0f;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float kinds[] = {0.5f, -0.0f, bound, -bound, std::nextafter(bound, inf), -std::nextafter(bound, inf),
                         inf, -inf, nan, -nan, std::numeric_limits<float>::denorm_min(), 1e30f, -1.5f};
  const int kindCount = static_cast<int>(sizeof kinds / sizeof kinds[0]);
  for (int hostBlock : {1, 7, 13, 512}) {
    Dropping adapter(bound);
    const long total = 2048;
    std::vector<std::vector<float>> in(2, std::vector<float>(hostBlock)), out = in;
    float* ip[2] = {in[0].data(), in[1].data()};
    float* op[2] = {out[0].data(), out[1].data()};
    for (long start = 0; start < total; start += hostBlock) {
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < hostBlock; ++i) in[c][i] = kinds[(start + i + 5 * c) % kindCount];
      adapter.transfer(ip, op, hostBlock);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < hostBlock; ++i) {
          const long n = start + i - 512;
          if (n < 0) continue;
          const float x = kinds[(n + 5 * c) % kindCount];
          const float expected = std::fabs(x) <= bound ? x : 0.0f;
          ASSERT_EQ(bits(out[c][i]), bits(expected)) << "block " << hostBlock << " channel " << c << " frame " << n;
        }
    }
  }
}

// A host that processes in place gets, in its input buffers, the dropped
// input of one block before: each sample of a channel is taken in before the
// output goes over it, whatever the host block and wherever it falls.
TEST(BlockAdapter, DroppingWildInputsInPlace) {
  const float bound = 2.0f;
  const float kinds[] = {0.5f, std::numeric_limits<float>::infinity(), -1.75f, 3.0f,
                         -std::numeric_limits<float>::quiet_NaN(), -0.0f, 2.0f};
  const int kindCount = static_cast<int>(sizeof kinds / sizeof kinds[0]);
  for (int hostBlock : {5, 512, 1000}) {
    Dropping adapter(bound);
    std::vector<std::vector<float>> buffers(2, std::vector<float>(hostBlock));
    float* io[2] = {buffers[0].data(), buffers[1].data()};
    for (long start = 0; start < 3000; start += hostBlock) {
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < hostBlock; ++i) buffers[c][i] = kinds[(start + i + 3 * c) % kindCount];
      adapter.transfer(io, io, hostBlock);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < hostBlock; ++i) {
          const long n = start + i - 512;
          const float x = n < 0 ? 0.0f : kinds[(n + 3 * c) % kindCount];
          const float expected = std::fabs(x) <= bound ? x : 0.0f;
          ASSERT_EQ(bits(buffers[c][i]), bits(expected)) << "block " << hostBlock << " channel " << c << " frame " << n;
        }
    }
  }
}

}  // namespace
