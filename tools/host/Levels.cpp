/*
 * Measures signal levels from blocks of float samples. LevelStatistics gathers peak, overs and
 * energy, while LevelDrop sums energy per window for input and output, and largest() compares the
 * two once both are in.
 */
#include "Levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

double toDecibels(double amplitude) {
  // Half of full scale gives about -6.02 dB; zero gives minus infinity.
  return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -std::numeric_limits<double>::infinity();
}

// count is in samples, not frames. Exactly 1.0 is full scale and no over.
void LevelStatistics::add(const float* samples, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    const double a = std::fabs(samples[i]);
    if (a > peak_) peak_ = a;
    if (a > 1.0) ++overs_;
    energy_ += a * a;
  }
  count_ += count;
}

double LevelStatistics::rms() const { return count_ ? std::sqrt(energy_ / count_) : 0.0; }

void LevelDrop::add(std::vector<double>& windows, std::int64_t& total, const float* interleaved,
                    std::int64_t frames) {
  for (std::int64_t f = 0; f < frames; ++f, ++total) {
    const std::size_t w = static_cast<std::size_t>(total / kWindowFrames);
    // total advances frame by frame, so w is at most one past the end, and blocks of any size
    // continue the window left open.
    if (w == windows.size()) windows.push_back(0.0);
    for (int c = 0; c < channels_; ++c) {
      const double x = interleaved[f * channels_ + c];
      windows[w] += x * x;
    }
  }
}

LevelDrop::Result LevelDrop::largest() const {
  Result result;
  const std::int64_t common = inputFrames_ < outputFrames_ ? inputFrames_ : outputFrames_;
  for (std::int64_t w = 0; w * kWindowFrames < common; ++w) {
    const std::int64_t start = w * kWindowFrames;
    const std::int64_t end = start + kWindowFrames;
    // A window that one signal fills only partly is compared only when both end
    // at the same frame.
    if (end > common && inputFrames_ != outputFrames_) break;
    const double n = static_cast<double>((end < common ? end : common) - start) * channels_;
    const double in = input_[static_cast<std::size_t>(w)] / n;
    // A silent input gives minus infinity and is skipped here.
    if (10.0 * std::log10(in) < kQuietInput) continue;
    // A silent output counts as the silence floor, so a closed gate reads as a
    // large finite drop.
    const double out = std::max(output_[static_cast<std::size_t>(w)] / n, kSilence);
    // These are mean squares, hence the factor 10: 0.01 in and 0.0001 out is a drop of 20 dB.
    const double drop = 10.0 * std::log10(in / out);
    if (drop > result.decibels) {
      result.decibels = drop;
      result.frame = start;
    }
  }
  return result;
}
