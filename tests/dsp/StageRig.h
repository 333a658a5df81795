#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// A sample's bits, to compare two results bit for bit.
inline std::uint32_t bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Bursts of a loud chord, silences and a swelling tone, different per channel,
// at 44.1 kHz, so that attacks, holds, releases and the automatic releases all
// happen: sample n of channel channel.
inline float programme(int channel, long n) {
  const double t = static_cast<double>(n) / 44100.0;
  const double swell = 0.5 + 0.5 * std::sin(2.0 * 3.14159265 * 0.7 * t);
  const bool burst = (n / 3000) % 3 != 2;
  const double tone =
      std::sin(2.0 * 3.14159265 * (180.0 + 37.0 * channel) * t) + 0.5 * std::sin(2.0 * 3.14159265 * 2300.0 * t);
  return static_cast<float>((burst ? 0.9 : 0.02) * swell * tone);
}

// One block of frames from a generator in two copies, to run through two ways
// of processing and compare: source(ch, n) gives sample n of channel ch, the
// block starting at sample start. a and b point into one and two.
struct TwinBlocks {
  TwinBlocks(int channels, int frames, long start, const std::function<float(int, long)>& source)
      : one(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames))) {
    for (int ch = 0; ch < channels; ++ch)
      for (int i = 0; i < frames; ++i) one[ch][i] = source(ch, start + i);
    two = one;
    for (int ch = 0; ch < channels; ++ch) {
      a.push_back(one[ch].data());
      b.push_back(two[ch].data());
    }
  }
  TwinBlocks(const TwinBlocks&) = delete;
  TwinBlocks& operator=(const TwinBlocks&) = delete;

  // Whether the two copies hold the same bits; the first difference is a
  // failure of the test that asks.
  ::testing::AssertionResult same() const {
    for (std::size_t ch = 0; ch < one.size(); ++ch)
      for (std::size_t i = 0; i < one[ch].size(); ++i)
        if (bits(one[ch][i]) != bits(two[ch][i]))
          return ::testing::AssertionFailure() << "channel " << ch << ", frame " << i << ": " << one[ch][i]
                                               << " against " << two[ch][i];
    return ::testing::AssertionSuccess();
  }

  std::vector<std::vector<float>> one, two;
  std::vector<float*> a, b;
};

// A stage fed sample by sample from a generator, so that every state change can
// be seen on the sample it happens.
template <typename Stage>
class StageRig {
 public:
  template <typename... Args>
  explicit StageRig(int channels, Args&&... args)
      : stage(channels, std::forward<Args>(args)...), in_(channels), out_(channels) {}

  // Runs `count` samples; source(ch, n) gives the sample of channel ch at the
  // running sample number n (counted from construction).
  void run(long count, const std::function<float(int, long)>& source) {
    const int channels = static_cast<int>(in_.size());
    std::vector<const float*> ins(channels);
    std::vector<float*> outs(channels);
    for (long k = 0; k < count; ++k, ++n_) {
      for (int ch = 0; ch < channels; ++ch) {
        in_[ch] = source(ch, n_);
        ins[ch] = &in_[ch];
        outs[ch] = &out_[ch];
      }
      stage.process(ins.data(), outs.data(), 1);
    }
  }
  void dc(long count, float value) {
    run(count, [value](int, long) { return value; });
  }
  float out(int ch) const { return out_[ch]; }

  Stage stage;

 private:
  std::vector<float> in_;
  std::vector<float> out_;
  long n_ = 0;
};
