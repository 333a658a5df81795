#include "dsp/Limiter.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockOps.h"
#include "dsp/Builds.h"
#include "dsp/DspMath.h"
#include "dsp/LimiterPass.h"

namespace dsp {

namespace {

constexpr float kLookAheadSeconds = 0.002f;
// The automatic release lasts 0.2 ms per sample of wanted limiting, with the
// count kept between these bounds (10 ms to 50 ms).
constexpr std::int32_t kAutoCountMin = 50;
constexpr std::int32_t kAutoCountMax = 250;
constexpr double kAutoMillisecondsPerCount = 0.2;

}  // namespace

Limiter::Limiter(std::int32_t channels, float sampleRate, float releaseMilliseconds)
    : channels_(channels),
      sampleRate_(sampleRate),
      unityTarget_(std::exp(static_cast<double>(0.0f) * 0.05 * 2.30258509299)) {
  state_.release = timeCoefficient(releaseMilliseconds, sampleRate);
  setAutoRelease(true);
  releaseMemo_.allocate(kAutoCountMin, kAutoCountMax);
  delay_.allocate(channels, sampleRate, kLookAheadSeconds);
  holdSamples_ = delay_.length();
  // A ramp takes L - 2 samples, one less than the delay, so the peak that set
  // the target leaves the line with the full reduction applied. A line of
  // fewer than three slots (rates below 1500 Hz) has no time for a ramp: the
  // gain then arrives in one step, and the final clip holds the ceiling.
  rampStep_ = 1.0 / static_cast<double>(std::max(delay_.length() - 2, 1));
  setThreshold(0.0f);
  reset();
}

Limiter::~Limiter() = default;

void Limiter::setThreshold(float decibels) {
  threshold_ = decibels;
  thresholdBounds_.set(decibels);
  ceiling_ = decibelsToGain(decibels);
}

void Limiter::setReleaseTime(float milliseconds) {
  state_.release = timeCoefficient(milliseconds, sampleRate_);
}

void Limiter::setAutoRelease(bool on) {
  automatic_ = on;
  routine_ = releaseRoutine<Limiter>(on, channels_);
}

void Limiter::reset() {
  restart();
  delay_.reset();
}

void Limiter::restart() {
  state_.peakHold = kLevelFloor;
  state_.counter = 0;
  state_.gain = 1.0;
  state_.target = 1.0;
  state_.rampStart = 1.0;
  state_.held = 0;
  state_.active = 0;
  state_.autoCount = 0;
}

float Limiter::currentReleaseTime() const {
  return releaseTime_(state_.release, sampleRate_);
}

std::int32_t Limiter::takeActiveFlag() {
  const std::int32_t a = state_.active;
  state_.active = 0;
  return a;
}

// The automatic release coefficient for a count of samples of wanted limiting.
float Limiter::automaticRelease(std::int32_t autoCount) {
  if (autoCount < kAutoCountMin) autoCount = kAutoCountMin;
  if (autoCount > kAutoCountMax) autoCount = kAutoCountMax;
  const float sampleRate = sampleRate_;
  return releaseMemo_(autoCount, [sampleRate](std::int32_t count) {
    return static_cast<float>(std::exp(
        -1000.0 / (static_cast<double>(count) * static_cast<double>(sampleRate) * kAutoMillisecondsPerCount)));
  });
}

// The block goes in passes: the peak powers of the whole pass first, then the
// gain sample by sample, then the delay line, the gain and the clip in one
// sweep per channel. Each sample is read before any output is written, as the
// sample loop did, so out may be the same blocks as in.
template <bool kAutomatic, int kChannels>
void Limiter::run(const float* const* in, float* const* out, std::int32_t frames) {
  Pass<kAutomatic, kChannels> pass(*this);
  constexpr std::int32_t kSlack = Pass<kAutomatic, kChannels>::kRunSlack;
  // Aligned so that the vector loops' groups straddle no more cache lines
  // than they must; a 32-bit stack by itself keeps only 4 bytes.
  alignas(32) float powers[kPassFrames + kSlack];
  alignas(32) double gains[kPassFrames + kSlack];
  for (std::int32_t start = 0; start < frames; start += kPassFrames) {
    const std::int32_t n = std::min(kPassFrames, frames - start);
    pass.prepare(in, start, n, powers);
    std::fill(powers + n, powers + n + kSlack, 0.0f);
    pass.steps(powers, gains, n);
    pass.finish(in, out, start, n, gains);
  }
  pass.store();
}

}  // namespace dsp
