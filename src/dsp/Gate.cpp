#include "dsp/Gate.h"

#include "dsp/DspMath.h"

namespace dsp {

namespace {

// Bounds of the automatic release coefficient: about 50.6 ms and 985.6 ms at
// 44100 Hz (the floats 0x3F7FE2A4 and 0x3F7FFE7E).
constexpr float kShortestRelease = 0.999552f;
constexpr float kLongestRelease = 0.999977f;

constexpr float kLookAheadSeconds = 0.002f;
constexpr float kClosedDecibels = -90.0f;

}  // namespace

Gate::Gate(int channels, float sampleRate, float attackMs, float releaseMs, int decimation, float mix)
    : channels_(channels),
      sampleRate_(sampleRate),
      attackCoef_(timeCoefficient(attackMs, sampleRate)),
      releaseCoef_(timeCoefficient(releaseMs, sampleRate)),
      closedGain_(decibelsToGain(kClosedDecibels)) {
  detector_.configure(sampleRate, decimation, mix);
  delay_.allocate(channels, sampleRate, kLookAheadSeconds);
  autoRelease_ = 1;
  predict_ = 1;
  listen_ = 0;
  selectRoutine();
  setThreshold(-60.0f);
  reset();
}

Gate::~Gate() = default;

void Gate::setThreshold(float decibels) { threshold_ = decibels; }

void Gate::setAttackTime(float milliseconds) { attackCoef_ = timeCoefficient(milliseconds, sampleRate_); }

void Gate::setReleaseTime(float milliseconds) { releaseCoef_ = timeCoefficient(milliseconds, sampleRate_); }

void Gate::setHoldTime(float milliseconds) {
  holdSamples_ = static_cast<int>(static_cast<double>(milliseconds) * static_cast<double>(sampleRate_) *
                                  static_cast<double>(0.001f));
}

void Gate::setAutoRelease(bool on) { autoRelease_ = on ? 1 : 0; }

void Gate::setPredict(bool on) {
  predict_ = on ? 1 : 0;
  selectRoutine();
}

void Gate::setListen(bool on) {
  listen_ = on ? 1 : 0;
  selectRoutine();
}

void Gate::selectRoutine() {
  if (listen_ != 0)
    routine_ = &Gate::run<kListen>;
  else if (predict_ != 0)
    routine_ = &Gate::run<kLookAhead>;
  else
    routine_ = &Gate::run<kPlain>;
}

void Gate::reset() {
  gain_ = 1.0f;
  targetGain_ = 1.0f;
  detector_.reset();
  delay_.reset();
  holdCounter_ = 0;
  fallRate_ = 0.0;
  previousLevel_ = static_cast<double>(kLevelFloor);
  state_ = 2.0f;
}

float Gate::currentReleaseTime() const { return coefficientToMilliseconds(releaseCoef_, sampleRate_); }

void Gate::process(const float* const* audio, float* const* out, const float* const* key, int frames) {
  if (frames <= 0) return;
  (this->*routine_)(audio, out, key, frames);
}

template <int routine>
void Gate::run(const float* const* audio, float* const* out, const float* const* key, int frames) {
  // How far from the target the gain may be and still count as closed or open.
  constexpr float closedLimit = routine == kLookAhead ? 0.01f : 0.1f;
  constexpr float openLimit = routine == kLookAhead ? -0.01f : -0.6f;

  const int channels = channels_;
  const float threshold = threshold_;
  const float closedGain = closedGain_;
  const bool autoRelease = autoRelease_ != 0;
  const int holdSamples = holdSamples_;
  const float attack = attackCoef_;
  const float attackStep = 1.0f - attack;
  float release = releaseCoef_;
  float releaseStep = 1.0f - release;
  LevelDetector detector = detector_;
  float level = level_;
  float target = targetGain_;
  float gain = gain_;
  float state = state_;
  double previous = previousLevel_;
  double fall = fallRate_;
  int held = holdCounter_;

  for (int i = 0; i < frames; ++i) {
    const float p = LevelDetector::peakPower(key, channels, i);
    detector.smooth(p);
    detector.holdPeak(p);
    if (detector.decimate(level)) {
      const float db = powerToDecibels(level);
      if (autoRelease) {
        // fall is the smoothed drop of the level per decimated step; a faster
        // drop gives a shorter release.
        fall = (previous - static_cast<double>(level)) * 0.0008 + fall * 0.9992;
        if (fall > 0.0) {
          const double x = 1.0 - 700.0 * fall;
          if (x < static_cast<double>(kShortestRelease))
            release = kShortestRelease;
          else if (x > static_cast<double>(kLongestRelease))
            release = kLongestRelease;
          else
            release = static_cast<float>(x);
          releaseStep = 1.0f - release;
        }
        previous = static_cast<double>(level);
      }
      target = db >= threshold ? 1.0f : closedGain;
    }

    if (gain > target) {
      if (held < holdSamples) {
        ++held;
      } else {
        gain = releaseStep * target + release * gain;
        state = gain - target > closedLimit ? 1.0f : 0.0f;
      }
    } else {
      held = 0;
      gain = attackStep * target + attack * gain;
      state = gain - target >= openLimit ? 2.0f : 1.0f;
    }

    const int r = delay_.readIndex();
    for (int ch = 0; ch < channels; ++ch) {
      const float x = audio[ch][i];
      if (routine == kLookAhead)
        out[ch][i] = gain * delay_.exchange(ch, x, r);
      else if (routine == kPlain)
        out[ch][i] = delay_.exchange(ch, gain * x, r);
      else
        out[ch][i] = delay_.exchange(ch, x, r);
    }
    delay_.advance(r);
  }

  releaseCoef_ = release;
  detector_ = detector;
  level_ = level;
  targetGain_ = target;
  gain_ = gain;
  state_ = state;
  previousLevel_ = previous;
  fallRate_ = fall;
  holdCounter_ = held;
}

}  // namespace dsp
