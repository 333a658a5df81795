#include "dsp/Compressor.h"

#include <algorithm>
#include <cmath>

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
      releaseCoef_(timeCoefficient(releaseMilliseconds, sampleRate)),
      routine_(&Compressor::run<true>) {
  detector_.configure(sampleRate, decimation, mix);
  setThreshold(-20.0f);
  delay_.allocate(channels, sampleRate, 0.002f);
  holdSamples_ = static_cast<std::int32_t>(delay_.length() * 1.5);
  reset();
}

Compressor::~Compressor() = default;

void Compressor::setThreshold(float decibels) {
  threshold_ = decibels;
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
  releaseCoef_ = timeCoefficient(milliseconds, sampleRate_);
}

void Compressor::setMakeUp(float decibels) { makeUp_ = decibelsToGain(decibels); }

void Compressor::setAutoRelease(bool on) {
  routine_ = on ? &Compressor::run<true> : &Compressor::run<false>;
}

void Compressor::reset() {
  detector_.reset();
  gainChange_ = 0.0;
  gain_ = 1.0f;
  targetGain_ = 1.0f;
  delay_.reset();
  holdCounter_ = 0;
  overCount_ = 0;
}

float Compressor::currentReleaseTime() const {
  return coefficientToMilliseconds(releaseCoef_, sampleRate_);
}

// The logarithm in double, rounded once, as for levels: the float log10 of the
// C runtimes differs between builds in the last place.
float Compressor::gainMeterDb() const {
  return static_cast<float>(20.0 * std::log10(static_cast<double>(std::min(gain_, 1.0f))));
}

template <bool kAutomatic>
void Compressor::run(const float* const* in, float* const* out, std::int32_t frames) {
  const std::int32_t channels = channels_;
  const float attack = attackCoef_;
  const float attackStep = 1.0f - attack;
  float release = releaseCoef_;
  float releaseStep = 1.0f - release;
  const float threshold = threshold_;
  const float topReduction = topReduction_;
  const float makeUp = makeUp_;
  const std::int32_t holdSamples = holdSamples_;
  LevelDetector detector = detector_;
  float level = level_;
  double gainChange = gainChange_;
  float targetGain = targetGain_;
  float gain = gain_;
  std::int32_t holdCounter = holdCounter_;
  std::int32_t overCount = overCount_;
  DelayLine& delay = delay_;

  for (std::int32_t i = 0; i < frames; ++i) {
    const float p = LevelDetector::peakPower(in, channels, i);
    detector.smooth(p);
    detector.holdPeak(p);
    if (detector.decimate(level)) {
      const float db = powerToDecibels(level);
      if (db > threshold) {
        ++overCount;
        // Above 0 dB the reduction stays at its 0 dB value. At a threshold of
        // 0 dB the curve's input range is empty, but it is never reached.
        gainChange = db > 0.0f ? static_cast<double>(topReduction)
                               : static_cast<double>(curve_.map(db)) - static_cast<double>(db);
      } else {
        gainChange = 0.0;
      }
      targetGain = static_cast<float>(std::exp(gainChange * 0.05 * 2.30258509299));
    }

    if (gain > targetGain) {
      holdCounter = 0;
      gain = attackStep * targetGain + attack * gain;
    } else if (holdCounter >= holdSamples) {
      gain = releaseStep * targetGain + release * gain;
      if (kAutomatic) overCount = 0;
    } else {
      ++holdCounter;
      // The hold has just begun, or a level went over the threshold during it:
      // the release time follows how long the signal stayed loud.
      if (kAutomatic && overCount > 0) {
        overCount = std::clamp(overCount, kFewestOverLevels, kMostOverLevels);
        release = timeCoefficient(static_cast<float>(overCount) * kReleasePerOverLevel, sampleRate_);
        releaseStep = 1.0f - release;
        overCount = 0;
      }
    }

    const float g = makeUp * gain;
    const std::int32_t r = delay.readIndex();
    for (std::int32_t ch = 0; ch < channels; ++ch) out[ch][i] = g * delay.exchange(ch, in[ch][i], r);
    delay.advance(r);
  }

  releaseCoef_ = release;
  detector_ = detector;
  level_ = level;
  gainChange_ = gainChange;
  targetGain_ = targetGain;
  gain_ = gain;
  holdCounter_ = holdCounter;
  overCount_ = overCount;
}

}  // namespace dsp
