#include "dsp/AutoLevel.h"

#include <algorithm>
#include <cmath>

#include "dsp/AutoLevelPass.h"
#include "dsp/Builds.h"

namespace dsp {

// The block goes in passes: the detector's input for the whole pass first,
// then the delay line into the output, then the gain and the overload test,
// in runs between the levels, and last the gains on the output. Each input
// sample is read before any output is written, so out may be the same blocks
// as in.
template <int kChannels>
void AutoLevel::run(const float* const* in, float* const* out, std::int32_t frames) {
  Pass<kChannels> pass(*this);
  float powers[kPassFrames];
  float terms[kPassFrames];
  float weights[kPassFrames];
  float gains[kPassFrames];
  for (std::int32_t start = 0; start < frames; start += kPassFrames) {
    const std::int32_t n = std::min(kPassFrames, frames - start);
    pass.prepare(in, out, start, n, powers, terms, weights);
    pass.runSteps(powers, terms, weights, gains, 0, n);
    pass.applyGains(gains, n);
  }
  pass.store();
}

AutoLevel::AutoLevel(std::int32_t channels, float sampleRate, float slowMilliseconds,
                     float fastMilliseconds, std::int32_t decimation, float mix)
    : channels_(channels),
      sampleRate_(sampleRate),
      slowCoef_(timeCoefficient(slowMilliseconds, sampleRate)),
      fastCoef_(timeCoefficient(fastMilliseconds, sampleRate)) {
  detector_.configure(sampleRate, decimation, mix);
  delay_.allocate(channels, sampleRate, 0.01f);
  routine_ = forChannels(channels, [](auto c) -> Routine { return chosenBuild<&AutoLevel::run<decltype(c)::value>>(); });
  reset();
}

AutoLevel::~AutoLevel() = default;

void AutoLevel::setSlowTime(float milliseconds) {
  slowCoef_ = timeCoefficient(milliseconds, sampleRate_);
}

void AutoLevel::reset() {
  restart();
  delay_.reset();
}

void AutoLevel::restart() {
  state_ = State{};
  state_.detector = detector_.start();
}

void AutoLevel::process(const float* const* in, float* const* out, std::int32_t frames) {
  routine_(*this, in, out, frames);
}

}  // namespace dsp
