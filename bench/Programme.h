#pragma once

// The material every timing program of the chain plays, so that their figures
// compare: stereo at 44.1 kHz, loud enough that every stage works.

#include <cmath>
#include <cstddef>
#include <vector>

namespace bench {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr int kChannels = 2;
// Frames processed per repetition: long enough that the clock's resolution
// does not matter, short enough that repetitions stay quick.
constexpr int kFramesPerRun = 1 << 18;

// Two detuned partials with a slow swell and a high one.
inline std::vector<std::vector<float>> programme(int frames) {
  std::vector<std::vector<float>> x(kChannels, std::vector<float>(static_cast<std::size_t>(frames)));
  for (int c = 0; c < kChannels; ++c)
    for (int i = 0; i < frames; ++i) {
      const double t = i / kRate;
      x[c][i] = static_cast<float>(0.9 * std::sin(2 * kPi * (220.0 + 3 * c) * t) *
                                       (0.6 + 0.4 * std::sin(2 * kPi * 3.0 * t)) +
                                   0.3 * std::sin(2 * kPi * 3520.0 * t));
    }
  return x;
}

}  // namespace bench
