#pragma once

#include <cstdint>
#include <vector>

// Peak and RMS level of a signal, over every sample of every channel.
class LevelStatistics {
 public:
  void add(const float* samples, std::int64_t count);
  double peak() const { return peak_; }
  double rms() const;
  // Samples whose magnitude exceeds full scale.
  std::int64_t overs() const { return overs_; }

 private:
  double peak_ = 0.0;
  double energy_ = 0.0;
  std::int64_t count_ = 0;
  std::int64_t overs_ = 0;
};

// The largest drop of one signal's level below another's, compared window by
// window: the input and the (aligned) output are fed separately as interleaved
// frames, and frame n of one is compared with frame n of the other.
class LevelDrop {
 public:
  static constexpr std::int64_t kWindowFrames = 512;
  // Windows whose input is below this level (dBFS) are not compared: there is no
  // gain reduction to speak of in silence.
  static constexpr double kQuietInput = -80.0;
  // The mean square that a silent output window counts as (-150 dBFS).
  static constexpr double kSilence = 1e-15;

  explicit LevelDrop(int channels) : channels_(channels) {}
  void addInput(const float* interleaved, std::int64_t frames) { add(input_, inputFrames_, interleaved, frames); }
  void addOutput(const float* interleaved, std::int64_t frames) { add(output_, outputFrames_, interleaved, frames); }

  struct Result {
    double decibels = 0.0;        // 0 when the output never fell below the input
    std::int64_t frame = -1;      // first frame of that window, -1 when none
  };
  // Compares every window that both signals fill equally far.
  Result largest() const;

 private:
  void add(std::vector<double>& windows, std::int64_t& total, const float* interleaved,
           std::int64_t frames);

  int channels_;
  std::vector<double> input_, output_;  // energy of each window
  std::int64_t inputFrames_ = 0, outputFrames_ = 0;
};

// 20·log10 of an amplitude; -infinity for 0.
double toDecibels(double amplitude);
