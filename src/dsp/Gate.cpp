#include "dsp/Gate.h"

#include <algorithm>

#include "dsp/BlockOps.h"
#include "dsp/Builds.h"
#include "dsp/DspMath.h"
#include "dsp/GatePass.h"

namespace dsp {

namespace {

constexpr float kLookAheadSeconds = 0.002f;
constexpr float kClosedDecibels = -90.0f;

}  // namespace

Gate::Gate(int channels, float sampleRate, float attackMs, float releaseMs, int decimation, float mix)
    : channels_(channels),
      sampleRate_(sampleRate),
      attackCoef_(timeCoefficient(attackMs, sampleRate)),
      closedGain_(decibelsToGain(kClosedDecibels)) {
  state_.release = timeCoefficient(releaseMs, sampleRate);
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

void Gate::setReleaseTime(float milliseconds) { state_.release = timeCoefficient(milliseconds, sampleRate_); }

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

template <int routine>
Gate::RoutineFunction Gate::routineFor() const {
  return forChannels(channels_, [](auto c) -> RoutineFunction {
    return chosenBuild<&Gate::run<routine, decltype(c)::value>>();
  });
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
  state_.gain = 1.0f;
  state_.target = 1.0f;
  state_.detector = detector_.start();
  state_.held = 0;
  state_.fall = 0.0;
  state_.previous = static_cast<double>(kLevelFloor);
  state_.lamp = 2.0f;
}

float Gate::currentReleaseTime() const { return releaseTime_(state_.release, sampleRate_); }

void Gate::process(const float* const* audio, float* const* out, const float* const* key, int frames) {
  if (frames <= 0) return;
  routine_(*this, audio, out, key, frames);
}

// The block goes in passes: the key's peak powers of the whole pass first, then
// the gain, in runs between the levels, then the delay line and the gain in
// one sweep per channel. Each sample reads the key before any output is
// written, as the sample loop did, so out may still be the key's or the
// audio's blocks.
template <int routine, int kChannels>
void Gate::run(const float* const* audio, float* const* out, const float* const* key, int frames) {
  Pass<routine, kChannels> pass(*this);
  float powers[kPassFrames];
  float terms[kPassFrames];
  float gains[kPassFrames];
  for (int start = 0; start < frames; start += kPassFrames) {
    const int n = std::min(kPassFrames, frames - start);
    pass.prepare(key, start, n, powers, terms);
    pass.runSteps(terms, powers, gains, 0, n);
    pass.gainsDone(gains, n);
    pass.finish(audio, out, start, n, gains);
  }
  pass.store();
}

}  // namespace dsp
