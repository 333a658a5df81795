#include "dsp/Compressor.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockOps.h"
#include "dsp/Builds.h"
#include "dsp/CompressorPass.h"

namespace dsp {

namespace {
// Automatic release: 10 ms per level above the threshold, within these counts.
constexpr std::int32_t kFewestOverLevels = 5;
constexpr std::int32_t kMostOverLevels = 1000;
constexpr float kReleasePerOverLevel = 10.0f;
}  // namespace

Compressor::Compressor(std::int32_t channels, float sampleRate, float attackMilliseconds,
                       float releaseMilliseconds, std::int32_t decimation, float mix)
    : channels_(channels),
      sampleRate_(sampleRate),
      attackCoef_(timeCoefficient(attackMilliseconds, sampleRate)),
      unityTarget_(static_cast<float>(std::exp(0.0 * 0.05 * 2.30258509299))) {
  state_.release = timeCoefficient(releaseMilliseconds, sampleRate);
  setAutoRelease(true);
  releaseMemo_.allocate(kFewestOverLevels, kMostOverLevels);
  detector_.configure(sampleRate, decimation, mix);
  setThreshold(-20.0f);
  delay_.allocate(channels, sampleRate, 0.002f);
  holdSamples_ = static_cast<std::int32_t>(delay_.length() * 1.5);
  reset();
}

Compressor::~Compressor() = default;

void Compressor::setThreshold(float decibels) {
  threshold_ = decibels;
  thresholdBounds_.set(decibels);
  topReduction_ = (1.0f - 1.0f / ratio_) * decibels;
  curve_.setRanges(decibels, 0.0f, decibels, topReduction_);
}

void Compressor::setRatio(float ratio) {
  ratio_ = ratio;
  topReduction_ = (1.0f - 1.0f / ratio) * threshold_;
  curve_.setRanges(threshold_, 0.0f, threshold_, topReduction_);
}

void Compressor::setAttackTime(float milliseconds) {
  attackCoef_ = timeCoefficient(milliseconds, sampleRate_);
}

void Compressor::setReleaseTime(float milliseconds) {
  state_.release = timeCoefficient(milliseconds, sampleRate_);
}

void Compressor::setMakeUp(float decibels) { makeUp_ = decibelsToGain(decibels); }

void Compressor::setAutoRelease(bool on) {
  automatic_ = on;
  routine_ = releaseRoutine<Compressor>(on, channels_);
}

void Compressor::reset() {
  restart();
  delay_.reset();
}

void Compressor::restart() {
  state_.detector = detector_.start();
  state_.gainChange = 0.0;
  state_.gain = 1.0f;
  state_.target = 1.0f;
  state_.held = 0;
  state_.overCount = 0;
}

float Compressor::currentReleaseTime() const {
  return releaseTime_(state_.release, sampleRate_);
}

// The logarithm in double, rounded once, as for levels: the float log10 of the
// C runtimes differs between builds in the last place.
float Compressor::gainMeterDb() const { return gainToDecibels(std::min(state_.gain, 1.0f)); }

// The automatic release coefficient for a count of levels over the threshold.
float Compressor::automaticRelease(std::int32_t overCount) {
  overCount = std::clamp(overCount, kFewestOverLevels, kMostOverLevels);
  const float sampleRate = sampleRate_;
  return releaseMemo_(overCount, [sampleRate](std::int32_t count) {
    return timeCoefficient(static_cast<float>(count) * kReleasePerOverLevel, sampleRate);
  });
}

// The block goes in passes: the peak powers of the whole pass first, then the
// gain sample by sample, then the delay line and the gain in one sweep per
// channel. Each sample is read before any output is written, as the sample
// loop did, so out may be the same blocks as in.
template <bool kAutomatic, int kChannels>
void Compressor::run(const float* const* in, float* const* out, std::int32_t frames) {
  Pass<kAutomatic, kChannels> pass(*this);
  // Aligned so that the vector loops' groups straddle no more cache lines
  // than they must; a 32-bit stack by itself keeps only 4 bytes.
  alignas(32) float powers[kPassFrames];
  alignas(32) float terms[kPassFrames];
  alignas(32) float gains[kPassFrames + Pass<kAutomatic, kChannels>::kRunSlack];
  for (std::int32_t start = 0; start < frames; start += kPassFrames) {
    const std::int32_t n = std::min(kPassFrames, frames - start);
    pass.prepare(in, start, n, powers, terms);
    pass.steps(powers, terms, gains, n);
    pass.finish(in, out, start, n, gains);
  }
  pass.store();
}

}  // namespace dsp
