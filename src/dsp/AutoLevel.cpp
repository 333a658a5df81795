#include "dsp/AutoLevel.h"

#include <cmath>

namespace dsp {

namespace {
// An output sample beyond full scale scales the target by sqrt(0.7 / |sample|).
constexpr float kOverloadAim = 0.7f;
}  // namespace

AutoLevel::AutoLevel(std::int32_t channels, float sampleRate, float slowMilliseconds,
                     float fastMilliseconds, std::int32_t decimation, float mix)
    : channels_(channels),
      sampleRate_(sampleRate),
      slowCoef_(timeCoefficient(slowMilliseconds, sampleRate)),
      fastCoef_(timeCoefficient(fastMilliseconds, sampleRate)) {
  detector_.configure(sampleRate, decimation, mix);
  delay_.allocate(channels, sampleRate, 0.01f);
  reset();
}

AutoLevel::~AutoLevel() = default;

void AutoLevel::setSlowTime(float milliseconds) {
  slowCoef_ = timeCoefficient(milliseconds, sampleRate_);
}

void AutoLevel::reset() {
  gain_ = 1.0f;
  targetGain_ = 1.0f;
  level_ = kLevelFloor;
  heldPeak_ = kLevelFloor;
  detector_.reset();
  updateCounter_ = 0;
  delay_.reset();
}

void AutoLevel::process(const float* const* in, float* const* out, std::int32_t frames) {
  const std::int32_t channels = channels_;
  const float slow = slowCoef_;
  const float fast = fastCoef_;
  const float slowStep = 1.0f - slow;
  const float fastStep = 1.0f - fast;
  const float decay = decayFactor_;
  const float threshold = threshold_;
  LevelDetector detector = detector_;
  float level = level_;
  float heldPeak = heldPeak_;
  std::int32_t updateCounter = updateCounter_;
  float targetGain = targetGain_;
  float gain = gain_;
  DelayLine& delay = delay_;
  const float* const left = in[0];

  for (std::int32_t i = 0; i < frames; ++i) {
    const float p = LevelDetector::peakPower(in, channels, i);
    // Only positive samples of the first channel feed the average; a negative
    // offset on it leaves the peak hold alone to follow the signal.
    if (left[i] > 0.0f) detector.smooth(p);
    detector.holdPeak(p);
    if (detector.decimate(level)) {
      if (level > heldPeak)
        heldPeak = level;
      else
        heldPeak = heldPeak * decay;
      ++updateCounter;
      // Below the threshold the count stays due, so the next loud step re-aims.
      if (updateCounter >= kReaimSteps && powerToDecibels(level) > threshold) {
        targetGain = std::sqrt(kTargetPower / heldPeak);
        updateCounter = 0;
      }
    }

    if (level > kTargetPower)
      gain = slowStep * targetGain + slow * gain;
    else
      gain = fastStep * targetGain + fast * gain;

    const std::int32_t r = delay.readIndex();
    for (std::int32_t ch = 0; ch < channels; ++ch) {
      const float y = gain * delay.exchange(ch, in[ch][i], r);
      out[ch][i] = y;
      if (y > 1.0f)
        targetGain = targetGain * std::sqrt(kOverloadAim / y);
      else if (y < -1.0f)
        targetGain = targetGain * std::sqrt(-kOverloadAim / y);
    }
    delay.advance(r);
  }

  detector_ = detector;
  level_ = level;
  heldPeak_ = heldPeak;
  updateCounter_ = updateCounter;
  targetGain_ = targetGain;
  gain_ = gain;
}

}  // namespace dsp
