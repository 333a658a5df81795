#pragma once

#include <algorithm>
#include <vector>

namespace dsp {

// The look-ahead delay line: one circular buffer of L floats per channel and one
// write index shared by all of them. A slot written now is read L - 1 steps
// later, which is the stage's latency. Storage is made once, in allocate.
//
// Per sample: r = readIndex(); for each channel out = exchange(ch, in, r);
// then advance(r).
class DelayLine {
 public:
  // L = trunc(fs * seconds), the product in double precision; seconds is the
  // float nearest the stage's look-ahead time.
  void allocate(int channels, float sampleRate, float seconds) {
    allocateFrames(channels, static_cast<int>(static_cast<double>(sampleRate) * static_cast<double>(seconds)));
  }

  void allocateFrames(int channels, int length) {
    length_ = length;
    buffers_.assign(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(length_), 0.0f));
    write_ = 0;
  }

  // A plain delay of latency() frames from in to out; in and out may be the
  // same blocks.
  void delay(const float* const* in, float* const* out, int channels, int frames) {
    for (int i = 0; i < frames; ++i) {
      const int r = readIndex();
      for (int ch = 0; ch < channels; ++ch) out[ch][i] = exchange(ch, in[ch][i], r);
      advance(r);
    }
  }

  void reset() {
    for (auto& b : buffers_) std::fill(b.begin(), b.end(), 0.0f);
    write_ = 0;
  }

  int length() const { return length_; }
  int latency() const { return length_ - 1; }

  int readIndex() const {
    const int r = write_ + 1;
    return r == length_ ? 0 : r;
  }

  // Writes x at the write slot of channel ch and answers the value at slot r.
  float exchange(int ch, float x, int r) {
    float* b = buffers_[static_cast<std::size_t>(ch)].data();
    b[write_] = x;
    return b[r];
  }

  void advance(int r) { write_ = r; }

 private:
  std::vector<std::vector<float>> buffers_;
  int length_ = 0;
  int write_ = 0;
};

}  // namespace dsp
