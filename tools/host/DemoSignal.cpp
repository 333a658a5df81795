#include "DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 0.125;  // a sixteenth note at 120 BPM, in seconds
constexpr double kBar = 16 * kStep;
// How long a hit is heard before it is left out of the sum.
constexpr double kRing = 1.0;

enum class Drum { kKick, kSnare };
struct Hit {
  int step;
  Drum drum;
  double velocity;
};
constexpr Hit kPattern[] = {
    {0, Drum::kKick, 1.0},   {4, Drum::kSnare, 1.0}, {8, Drum::kKick, 0.9},
    {10, Drum::kKick, 0.6},  {12, Drum::kSnare, 1.0}, {15, Drum::kSnare, 0.25},
};
constexpr double kBarAccents[] = {1.0, 0.6, 0.85, 0.4};

double kick(double t) {
  // The pitch falls from 150 Hz to 50 Hz; the phase is the integral of that
  // frequency, so the sweep needs no running state.
  const double phase = 2.0 * kPi * (50.0 * t + 100.0 * 0.04 * (1.0 - std::exp(-t / 0.04)));
  return 0.9 * std::exp(-t / 0.25) * std::sin(phase);
}

double snare(double t, double noise) {
  return 0.45 * std::exp(-t / 0.08) * noise + 0.25 * std::exp(-t / 0.05) * std::sin(2.0 * kPi * 190.0 * t);
}

}  // namespace

DemoSignal::DemoSignal(int sampleRate, int channels) : sampleRate_(sampleRate), channels_(channels) {}

double DemoSignal::noise() {
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return seed_ / 2147483648.0 - 1.0;
}

void DemoSignal::render(float* interleaved, std::int64_t frames) {
  for (std::int64_t f = 0; f < frames; ++f, ++position_) {
    const double t = static_cast<double>(position_) / sampleRate_;
    const auto bar = static_cast<long>(std::floor(t / kBar));
    const double snareNoise = noise();
    double kicks = 0.0, snares = 0.0;
    // Hits of this bar and of the one before, whose tails still ring.
    for (long b = bar - 1; b <= bar; ++b) {
      if (b < 0) continue;
      const double accent = kBarAccents[b % 4];
      for (const Hit& hit : kPattern) {
        const double dt = t - (b * kBar + hit.step * kStep);
        if (dt < 0.0 || dt >= kRing) continue;
        const double attack = dt < 0.001 ? dt / 0.001 : 1.0;
        const double gain = accent * hit.velocity * attack;
        if (hit.drum == Drum::kKick)
          kicks += gain * kick(dt);
        else
          snares += gain * snare(dt, snareNoise);
      }
    }
    for (int c = 0; c < channels_; ++c) {
      // The snare sits a little to the right; the floor is separate per channel.
      const double pan = channels_ == 2 ? (c == 0 ? 0.85 : 1.0) : 1.0;
      const double floor = 0.0017 * noise();
      interleaved[f * channels_ + c] = static_cast<float>(kicks + pan * snares + floor);
    }
  }
}

bool writeDemoFile(const std::string& path, double seconds, int sampleRate, int channels,
                   SampleFormat sample, std::string& error) {
  const std::string partial = partialPath(path);
  auto writer = createAudioFile(partial, wavFormat(sampleRate, channels, sample), error);
  if (!writer) {
    error = "cannot create '" + path + "'";
    return false;
  }
  DemoSignal signal(sampleRate, channels);
  const auto frames = static_cast<std::int64_t>(std::llround(seconds * sampleRate));
  std::vector<float> block(4096 * static_cast<std::size_t>(channels));
  for (std::int64_t done = 0; done < frames;) {
    const std::int64_t n = std::min<std::int64_t>(4096, frames - done);
    signal.render(block.data(), n);
    if (!writer->write(block.data(), n)) {
      error = "cannot write '" + path + "'";
      return false;
    }
    done += n;
  }
  if (!writer->finish(error)) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return replaceFile(partial, path, error);
}
