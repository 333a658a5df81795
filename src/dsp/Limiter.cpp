#include "dsp/Limiter.h"

#include <cmath>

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
      routine_(&Limiter::run<true>) {
  delay_.allocate(channels, sampleRate, kLookAheadSeconds);
  holdSamples_ = delay_.length();
  // A ramp takes L - 2 samples, one less than the delay, so the peak that set
  // the target leaves the line with the full reduction applied.
  rampStep_ = 1.0 / static_cast<double>(delay_.length() - 2);
  setThreshold(0.0f);
  reset();
}

Limiter::~Limiter() = default;

void Limiter::setThreshold(float decibels) {
  threshold_ = decibels;
  ceiling_ = decibelsToGain(decibels);
}

void Limiter::setReleaseTime(float milliseconds) {
  releaseCoef_ = timeCoefficient(milliseconds, sampleRate_);
}

void Limiter::setAutoRelease(bool on) { routine_ = on ? &Limiter::run<true> : &Limiter::run<false>; }

void Limiter::reset() {
  peakHold_ = kLevelFloor;
  counter_ = 0.0f;
  gain_ = 1.0;
  targetGain_ = 1.0;
  rampStart_ = 1.0;
  delay_.reset();
  holdCounter_ = 0;
  active_ = 0;
  autoCount_ = 0;
}

float Limiter::currentReleaseTime() const {
  return coefficientToMilliseconds(releaseCoef_, sampleRate_);
}

std::int32_t Limiter::takeActiveFlag() {
  const std::int32_t a = active_;
  active_ = 0;
  return a;
}

template <bool kAutomatic>
void Limiter::run(const float* const* in, float* const* out, std::int32_t frames) {
  const std::int32_t channels = channels_;
  const float threshold = threshold_;
  const float ceiling = ceiling_;
  const float length = static_cast<float>(delay_.length());
  const std::int32_t holdSamples = holdSamples_;
  const double rampStep = rampStep_;
  const float sampleRate = sampleRate_;
  float releaseCoef = releaseCoef_;
  float releaseRest = 1.0f - releaseCoef;
  float peakHold = peakHold_;
  float counter = counter_;
  double targetGain = targetGain_;
  double gain = gain_;
  double rampStart = rampStart_;
  std::int32_t holdCounter = holdCounter_;
  std::int32_t active = active_;
  std::int32_t autoCount = autoCount_;

  for (std::int32_t i = 0; i < frames; ++i) {
    float peak = kLevelFloor;
    for (std::int32_t ch = 0; ch < channels; ++ch) {
      const float a = std::fabs(in[ch][i]);
      if (a > peak) peak = a;
    }
    const float p = peak * peak;

    if (p > peakHold) {
      peakHold = p;
      const float db = powerToDecibels(p);
      float change = 0.0f;
      if (db > threshold) {
        active = 1;
        change = threshold - db;
      }
      counter = 0.0f;
      targetGain = std::exp(static_cast<double>(change) * 0.05 * 2.30258509299);
    } else if (counter >= length) {
      // A new hold window begins, unless the gain is in the middle of its hold.
      if (holdCounter >= holdSamples || holdCounter == 0) {
        counter = 0.0f;
        peakHold = kLevelFloor;
      }
    }
    counter += 1.0f;

    if (std::fabs(gain - targetGain) > kGainTolerance) {
      if (gain > targetGain) {
        gain -= (rampStart - targetGain) * rampStep;
        if (gain < targetGain) gain = targetGain;
        holdCounter = 0;
      } else if (holdCounter >= holdSamples) {
        gain = static_cast<double>(releaseCoef) * gain + static_cast<double>(releaseRest) * targetGain;
        rampStart = gain;
        if constexpr (kAutomatic) autoCount = 0;
      } else {
        ++holdCounter;
        // The automatic release time is fixed at the first sample of each hold.
        if constexpr (kAutomatic) {
          if (autoCount > 0) {
            if (autoCount < kAutoCountMin) autoCount = kAutoCountMin;
            if (autoCount > kAutoCountMax) autoCount = kAutoCountMax;
            releaseCoef = static_cast<float>(
                std::exp(-1000.0 / (static_cast<double>(autoCount) * static_cast<double>(sampleRate) *
                                    kAutoMillisecondsPerCount)));
            releaseRest = 1.0f - releaseCoef;
            autoCount = 0;
          }
        }
      }
    }
    if constexpr (kAutomatic) {
      if (targetGain < 1.0) ++autoCount;
    }

    const int r = delay_.readIndex();
    for (std::int32_t ch = 0; ch < channels; ++ch) {
      float y = static_cast<float>(gain * static_cast<double>(delay_.exchange(ch, in[ch][i], r)));
      if (y > ceiling)
        y = ceiling;
      else if (y < -ceiling)
        y = -ceiling;
      out[ch][i] = y;
    }
    delay_.advance(r);
  }

  releaseCoef_ = releaseCoef;
  peakHold_ = peakHold;
  counter_ = counter;
  targetGain_ = targetGain;
  gain_ = gain;
  rampStart_ = rampStart;
  holdCounter_ = holdCounter;
  active_ = active;
  autoCount_ = autoCount;
}

}  // namespace dsp
