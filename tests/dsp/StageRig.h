#pragma once

#include <functional>
#include <utility>
#include <vector>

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
