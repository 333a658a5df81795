#include "dsp/Limiter.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockOps.h"
#include "dsp/DspMath.h"

namespace dsp {

namespace {

constexpr float kLookAheadSeconds = 0.002f;
// Below this distance the gain counts as arrived at its target.
constexpr double kGainTolerance = 1e-11;
// The automatic release lasts 0.2 ms per sample of wanted limiting, with the
// count kept between these bounds (10 ms to 50 ms).
constexpr std::int32_t kAutoCountMin = 50;
constexpr std::int32_t kAutoCountMax = 250;
constexpr double kAutoMillisecondsPerCount = 0.2;

}  // namespace

Limiter::Limiter(std::int32_t channels, float sampleRate, float releaseMilliseconds)
    : channels_(channels),
      sampleRate_(sampleRate),
      releaseCoef_(timeCoefficient(releaseMilliseconds, sampleRate)),
      unityTarget_(std::exp(static_cast<double>(0.0f) * 0.05 * 2.30258509299)) {
  selectRoutine<true>();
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
  releaseCoef_ = timeCoefficient(milliseconds, sampleRate_);
}

void Limiter::setAutoRelease(bool on) {
  if (on)
    selectRoutine<true>();
  else
    selectRoutine<false>();
}

// Mono and stereo get loops of their own, with the channel loops unrolled.
template <bool kAutomatic>
void Limiter::selectRoutine() {
  const bool vex = hasVex();
  switch (channels_) {
    case 1: routine_ = vex ? &Limiter::runVex<kAutomatic, 1> : &Limiter::run<kAutomatic, 1>; break;
    case 2: routine_ = vex ? &Limiter::runVex<kAutomatic, 2> : &Limiter::run<kAutomatic, 2>; break;
    default: routine_ = vex ? &Limiter::runVex<kAutomatic, 0> : &Limiter::run<kAutomatic, 0>; break;
  }
}

void Limiter::reset() {
  restart();
  delay_.reset();
}

void Limiter::restart() {
  peakHold_ = kLevelFloor;
  counter_ = 0.0f;
  gain_ = 1.0;
  targetGain_ = 1.0;
  rampStart_ = 1.0;
  holdCounter_ = 0;
  active_ = 0;
  autoCount_ = 0;
}

float Limiter::currentReleaseTime() const {
  return releaseTime_(releaseCoef_, sampleRate_);
}

std::int32_t Limiter::takeActiveFlag() {
  const std::int32_t a = active_;
  active_ = 0;
  return a;
}

namespace {

// The automatic release coefficient for a count of samples of wanted limiting.
HD_NOINLINE float automaticRelease(std::int32_t autoCount, float sampleRate, CountMemo& memo) {
  if (autoCount < kAutoCountMin) autoCount = kAutoCountMin;
  if (autoCount > kAutoCountMax) autoCount = kAutoCountMax;
  return memo(autoCount, [sampleRate](std::int32_t count) {
    return static_cast<float>(std::exp(
        -1000.0 / (static_cast<double>(count) * static_cast<double>(sampleRate) * kAutoMillisecondsPerCount)));
  });
}

}  // namespace

template <bool kAutomatic, int kChannels>
void Limiter::run(const float* const* in, float* const* out, std::int32_t frames) {
  const std::int32_t channels = kChannels > 0 ? kChannels : channels_;
  const float threshold = threshold_;
  const DecibelBounds bounds = thresholdBounds_;
  const double unityTarget = unityTarget_;
  const float ceiling = ceiling_;
  const std::int32_t length = delay_.length();
  const std::int32_t holdSamples = holdSamples_;
  const double rampStep = rampStep_;
  const float sampleRate = sampleRate_;
  float releaseCoef = releaseCoef_;
  float releaseRest = 1.0f - releaseCoef;
  // The release mixes in double precision; the widened coefficients are exact.
  double releaseWeight = static_cast<double>(releaseCoef);
  double releaseRestWeight = static_cast<double>(releaseRest);
  float peakHold = peakHold_;
  // The counter holds whole numbers, so it runs as an integer here: up to 2^24
  // a float adds 1 exactly, and from there on it no longer grows, which the
  // integer copies.
  constexpr std::int32_t kFloatCountLimit = 1 << 24;
  std::int32_t counter = static_cast<std::int32_t>(counter_);
  double targetGain = targetGain_;
  double gain = gain_;
  double rampStart = rampStart_;
  std::int32_t holdCounter = holdCounter_;
  std::int32_t active = active_;
  std::int32_t autoCount = autoCount_;
  std::int32_t w = delay_.writeIndex();

  // The block goes in passes: the peak powers of the whole pass first, then
  // the gain sample by sample, then the delay line, the gain and the clip in one
  // sweep per channel. Each sample is read before any output is written, as
  // the sample loop did, so out may be the same blocks as in.
  float powers[kPassFrames];
  double gains[kPassFrames];

  for (std::int32_t start = 0; start < frames; start += kPassFrames) {
    const std::int32_t n = std::min(kPassFrames, frames - start);
    peakPowers(in, channels, start, n, powers);
    for (std::int32_t i = 0; i < n; ++i) {
      const float p = powers[i];
      if (HD_UNLIKELY(p > peakHold)) {
        peakHold = p;
        if (bounds.certainlyBelow(p)) {
          // Not over the threshold: no change, and the target is what the
          // exponential of no change gives.
          targetGain = unityTarget;
        } else {
          const float db = powerToDecibels(p);
          float change = 0.0f;
          if (db > threshold) {
            active = 1;
            change = threshold - db;
          }
          targetGain = std::exp(static_cast<double>(change) * 0.05 * 2.30258509299);
        }
        counter = 0;
      } else if (HD_UNLIKELY(counter >= length)) {
        // A new hold window begins, unless the gain is in the middle of its hold.
        if (holdCounter >= holdSamples || holdCounter == 0) {
          counter = 0;
          peakHold = kLevelFloor;
        }
      }
      counter += counter < kFloatCountLimit ? 1 : 0;

      if (std::fabs(gain - targetGain) > kGainTolerance) {
        if (gain > targetGain) {
          gain -= (rampStart - targetGain) * rampStep;
          if (gain < targetGain) gain = targetGain;
          holdCounter = 0;
        } else if (holdCounter >= holdSamples) {
          gain = releaseWeight * gain + releaseRestWeight * targetGain;
          rampStart = gain;
          if constexpr (kAutomatic) autoCount = 0;
        } else {
          ++holdCounter;
          // The automatic release time is fixed at the first sample of each hold.
          if constexpr (kAutomatic) {
            if (autoCount > 0) {
              releaseCoef = automaticRelease(autoCount, sampleRate, releaseMemo_);
              releaseRest = 1.0f - releaseCoef;
              releaseWeight = static_cast<double>(releaseCoef);
              releaseRestWeight = static_cast<double>(releaseRest);
              autoCount = 0;
            }
          }
        }
      }
      if constexpr (kAutomatic) {
        if (targetGain < 1.0) ++autoCount;
      }
      gains[i] = gain;
    }

    std::int32_t next = w;
    for (std::int32_t ch = 0; ch < channels; ++ch) {
      float* const y = out[ch] + start;
      next = delay_.pass(ch, w, in[ch] + start, y, n, LimitedGains{gains, ceiling});
    }
    w = next;
  }

  delay_.advance(w);
  releaseCoef_ = releaseCoef;
  peakHold_ = peakHold;
  counter_ = static_cast<float>(counter);
  targetGain_ = targetGain;
  gain_ = gain;
  rampStart_ = rampStart;
  holdCounter_ = holdCounter;
  active_ = active;
  autoCount_ = autoCount;
}

template <bool kAutomatic, int kChannels>
HD_VEX_CLONE void Limiter::runVex(const float* const* in, float* const* out, std::int32_t frames) {
  run<kAutomatic, kChannels>(in, out, frames);
}

}  // namespace dsp
