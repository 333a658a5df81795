#include "dsp/Compressor.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockOps.h"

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
      unityTarget_(static_cast<float>(std::exp(0.0 * 0.05 * 2.30258509299))) {
  selectRoutine<true>();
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
  releaseCoef_ = timeCoefficient(milliseconds, sampleRate_);
}

void Compressor::setMakeUp(float decibels) { makeUp_ = decibelsToGain(decibels); }

void Compressor::setAutoRelease(bool on) {
  if (on)
    selectRoutine<true>();
  else
    selectRoutine<false>();
}

// Mono and stereo get loops of their own, with the channel loops unrolled.
template <bool kAutomatic>
void Compressor::selectRoutine() {
  automatic_ = kAutomatic;
  const bool vex = hasVex();
  switch (channels_) {
    case 1: routine_ = vex ? &Compressor::runVex<kAutomatic, 1> : &Compressor::run<kAutomatic, 1>; break;
    case 2: routine_ = vex ? &Compressor::runVex<kAutomatic, 2> : &Compressor::run<kAutomatic, 2>; break;
    default: routine_ = vex ? &Compressor::runVex<kAutomatic, 0> : &Compressor::run<kAutomatic, 0>; break;
  }
}

void Compressor::reset() {
  restart();
  delay_.reset();
}

void Compressor::restart() {
  detector_.reset();
  gainChange_ = 0.0;
  gain_ = 1.0f;
  targetGain_ = 1.0f;
  holdCounter_ = 0;
  overCount_ = 0;
}

float Compressor::currentReleaseTime() const {
  return releaseTime_(releaseCoef_, sampleRate_);
}

// The logarithm in double, rounded once, as for levels: the float log10 of the
// C runtimes differs between builds in the last place.
float Compressor::gainMeterDb() const {
  return static_cast<float>(20.0 * std::log10(static_cast<double>(std::min(gain_, 1.0f))));
}

namespace {

// The automatic release coefficient for a count of levels over the threshold.
HD_NOINLINE float automaticRelease(std::int32_t overCount, float sampleRate, CountMemo& memo) {
  overCount = std::clamp(overCount, kFewestOverLevels, kMostOverLevels);
  return memo(overCount, [sampleRate](std::int32_t count) {
    return timeCoefficient(static_cast<float>(count) * kReleasePerOverLevel, sampleRate);
  });
}

}  // namespace

template <bool kAutomatic, int kChannels>
void Compressor::run(const float* const* in, float* const* out, std::int32_t frames) {
  const std::int32_t channels = kChannels > 0 ? kChannels : channels_;
  const float threshold = threshold_;
  const DecibelBounds bounds = thresholdBounds_;
  const float unityTarget = unityTarget_;
  const float topReduction = topReduction_;
  // The curve's map, taken once per block so the loop does not go through the
  // map's indirect call for every level; the arithmetic is the map's own.
  const float curveInLow = curve_.inLow();
  const float curveSlope = curve_.slope();
  const float curveOutLow = curve_.outLow();
  const float sampleRate = sampleRate_;
  const int decimationCount = detector_.decimation();
  const float smoothing = detector_.smoothing();
  const float smoothingStep = 1.0f - smoothing;
  const float mix = detector_.mix();
  const float mixStep = 1.0f - mix;
  const float attack = attackCoef_;
  const float attackStep = 1.0f - attack;
  float release = releaseCoef_;
  float releaseStep = 1.0f - release;
  const float makeUp = makeUp_;
  const std::int32_t holdSamples = holdSamples_;
  // The detector's counter holds small whole numbers (it restarts at the
  // decimation), so it runs as an integer here and goes back exact.
  int counter = static_cast<int>(detector_.counter());
  float smoothed = detector_.smoothed();
  float hold = detector_.hold();
  float level = level_;
  double gainChange = gainChange_;
  float targetGain = targetGain_;
  float gain = gain_;
  std::int32_t holdCounter = holdCounter_;
  std::int32_t overCount = overCount_;
  std::int32_t w = delay_.writeIndex();

  // The block goes in passes: the peak powers of the whole pass first, then
  // the gain sample by sample, then the delay line and the gain in one sweep per
  // channel. Each sample is read before any output is written, as the sample
  // loop did, so out may be the same blocks as in.
  float powers[kPassFrames];
  float gains[kPassFrames];

  for (std::int32_t start = 0; start < frames; start += kPassFrames) {
    const std::int32_t n = std::min(kPassFrames, frames - start);
    peakPowers(in, channels, start, n, powers);
    for (std::int32_t i = 0; i < n; ++i) {
      // The level detector's steps.
      const float p = powers[i];
      smoothed = smoothingStep * p + smoothing * smoothed;
      hold = p > hold ? p : hold;
      if (HD_UNLIKELY(counter >= decimationCount)) {
        level = mix * smoothed + mixStep * hold;
        hold = kLevelFloor;
        counter = 0;
        if (bounds.certainlyBelow(level)) {
          // Not over the threshold: no gain change, and the target is what the
          // exponential of no change gives.
          gainChange = 0.0;
          targetGain = unityTarget;
        } else {
          const float db = powerToDecibels(level);
          if (db > threshold) {
            ++overCount;
            // Above 0 dB the reduction stays at its 0 dB value. At a threshold of
            // 0 dB the curve's input range is empty, but it is never reached.
            gainChange = db > 0.0f ? static_cast<double>(topReduction)
                                   : static_cast<double>((db - curveInLow) * curveSlope + curveOutLow) -
                                         static_cast<double>(db);
          } else {
            gainChange = 0.0;
          }
          targetGain = static_cast<float>(std::exp(gainChange * 0.05 * 2.30258509299));
        }
      }
      ++counter;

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
        if (kAutomatic && HD_UNLIKELY(overCount > 0)) {
          release = automaticRelease(overCount, sampleRate, releaseMemo_);
          releaseStep = 1.0f - release;
          overCount = 0;
        }
      }
      gains[i] = makeUp * gain;
    }

    std::int32_t next = w;
    for (std::int32_t ch = 0; ch < channels; ++ch) {
      float* const y = out[ch] + start;
      next = delay_.pass(ch, w, in[ch] + start, y, n, Gains{gains});
    }
    w = next;
  }

  delay_.advance(w);
  detector_.setState(static_cast<float>(counter), smoothed, hold);
  releaseCoef_ = release;
  level_ = level;
  gainChange_ = gainChange;
  targetGain_ = targetGain;
  gain_ = gain;
  holdCounter_ = holdCounter;
  overCount_ = overCount;
}

template <bool kAutomatic, int kChannels>
HD_VEX_CLONE void Compressor::runVex(const float* const* in, float* const* out, std::int32_t frames) {
  run<kAutomatic, kChannels>(in, out, frames);
}

}  // namespace dsp
