#include "dsp/Gate.h"

#include <algorithm>

#include "dsp/BlockOps.h"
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

void Gate::setThreshold(float decibels) {
  threshold_ = decibels;
  thresholdBounds_.set(decibels);
}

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

// Mono and stereo get loops of their own, with the channel loops unrolled.
template <int routine>
Gate::RoutineFunction Gate::routineFor() const {
  const bool vex = hasVex();
  switch (channels_) {
    case 1: return vex ? &Gate::runVex<routine, 1> : &Gate::run<routine, 1>;
    case 2: return vex ? &Gate::runVex<routine, 2> : &Gate::run<routine, 2>;
    default: return vex ? &Gate::runVex<routine, 0> : &Gate::run<routine, 0>;
  }
}

void Gate::selectRoutine() {
  if (listen_ != 0)
    routine_ = routineFor<kListen>();
  else if (predict_ != 0)
    routine_ = routineFor<kLookAhead>();
  else
    routine_ = routineFor<kPlain>();
}

void Gate::reset() {
  restart();
  delay_.reset();
}

void Gate::restart() {
  gain_ = 1.0f;
  targetGain_ = 1.0f;
  detector_.reset();
  holdCounter_ = 0;
  fallRate_ = 0.0;
  previousLevel_ = static_cast<double>(kLevelFloor);
  state_ = 2.0f;
}

float Gate::currentReleaseTime() const { return releaseTime_(releaseCoef_, sampleRate_); }

void Gate::process(const float* const* audio, float* const* out, const float* const* key, int frames) {
  if (frames <= 0) return;
  (this->*routine_)(audio, out, key, frames);
}

template <int routine, int kChannels>
void Gate::run(const float* const* audio, float* const* out, const float* const* key, int frames) {
  // How far from the target the gain may be and still count as closed or open.
  constexpr float closedLimit = routine == kLookAhead ? 0.01f : 0.1f;
  constexpr float openLimit = routine == kLookAhead ? -0.01f : -0.6f;

  const int channels = kChannels > 0 ? kChannels : channels_;
  const float threshold = threshold_;
  const DecibelBounds bounds = thresholdBounds_;
  const float closedGain = closedGain_;
  const bool autoRelease = autoRelease_ != 0;
  const int decimationCount = detector_.decimation();
  const float attack = attackCoef_;
  const float attackStep = 1.0f - attack;
  float release = releaseCoef_;
  float releaseStep = 1.0f - release;
  const float smoothing = detector_.smoothing();
  const float smoothingStep = 1.0f - smoothing;
  const float mix = detector_.mix();
  const float mixStep = 1.0f - mix;
  const int holdSamples = holdSamples_;
  // The detector's counter holds small whole numbers (it restarts at the
  // decimation), so it runs as an integer here and goes back exact.
  int counter = static_cast<int>(detector_.counter());
  float smoothed = detector_.smoothed();
  float hold = detector_.hold();
  float level = level_;
  float target = targetGain_;
  float gain = gain_;
  float state = state_;
  double previous = previousLevel_;
  double fall = fallRate_;
  int held = holdCounter_;
  int w = delay_.writeIndex();

  // The block goes in passes: the key's peak powers of the whole pass first,
  // then the gain sample by sample, then the delay line and the gain in one sweep
  // per channel. Each sample reads the key before any output is written, as the
  // sample loop did, so out may still be the key's or the audio's blocks.
  float powers[kPassFrames];
  float gains[kPassFrames];

  for (int start = 0; start < frames; start += kPassFrames) {
    const int n = std::min(kPassFrames, frames - start);
    peakPowers(key, channels, start, n, powers);
    for (int i = 0; i < n; ++i) {
      // The level detector's steps.
      const float p = powers[i];
      smoothed = smoothingStep * p + smoothing * smoothed;
      hold = p > hold ? p : hold;
      if (HD_UNLIKELY(counter >= decimationCount)) {
        level = mix * smoothed + mixStep * hold;
        hold = kLevelFloor;
        counter = 0;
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
        // The level in dB only decides between open and closed; far from the
        // threshold the answer is certain without it.
        bool open;
        if (bounds.certainlyAbove(level))
          open = true;
        else if (bounds.certainlyBelow(level))
          open = false;
        else
          open = powerToDecibels(level) >= threshold;
        target = open ? 1.0f : closedGain;
      }
      ++counter;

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
      gains[i] = gain;
    }

    int next = w;
    for (int ch = 0; ch < channels; ++ch) {
      const float* const x = audio[ch] + start;
      float* const y = out[ch] + start;
      if (routine == kLookAhead) {
        next = delay_.pass(ch, w, x, y, n, Gains{gains});
      } else if (routine == kPlain) {
        // The gain acts on the sample going into the line.
        applyGain(gains, x, y, n);
        next = delay_.pass(ch, w, y, y, n);
      } else {
        next = delay_.pass(ch, w, x, y, n);
      }
    }
    w = next;
  }

  delay_.advance(w);
  detector_.setState(static_cast<float>(counter), smoothed, hold);
  releaseCoef_ = release;
  level_ = level;
  targetGain_ = target;
  gain_ = gain;
  state_ = state;
  previousLevel_ = previous;
  fallRate_ = fall;
  holdCounter_ = held;
}

template <int routine, int kChannels>
HD_VEX_CLONE void Gate::runVex(const float* const* audio, float* const* out, const float* const* key, int frames) {
  run<routine, kChannels>(audio, out, key, frames);
}

}  // namespace dsp
