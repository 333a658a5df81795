#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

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
