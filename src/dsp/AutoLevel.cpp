#include "dsp/AutoLevel.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockOps.h"
#include "dsp/Channels.h"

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
  restart();
  delay_.reset();
}

void AutoLevel::restart() {
  gain_ = 1.0f;
  targetGain_ = 1.0f;
  level_ = kLevelFloor;
  heldPeak_ = kLevelFloor;
  detector_.reset();
  updateCounter_ = 0;
}

void AutoLevel::process(const float* const* in, float* const* out, std::int32_t frames) {
  // Mono and stereo get loops of their own, with the channel loops unrolled.
  if (vex_) {
    switch (channels_) {
      case 1: runVex<1>(in, out, frames); break;
      case 2: runVex<2>(in, out, frames); break;
      default: runVex<0>(in, out, frames); break;
    }
    return;
  }
  switch (channels_) {
    case 1: run<1>(in, out, frames); break;
    case 2: run<2>(in, out, frames); break;
    default: run<0>(in, out, frames); break;
  }
}

namespace {

// The auto level's detector input for a pass: the peak powers, and the two
// terms of the smoothing step. Only samples whose first channel is positive
// are smoothed; for the others the terms are 0 and 1, so that
// smoothed = term + weight * smoothed gives back the same value exactly
// (0 + 1 * s is s), and for the smoothed ones they are (1 - cs) * p and cs, the
// step's own products.
void detectorInput(const float* const* x, int channels, int offset, int frames, float smoothing,
                   float* powers, float* terms, float* weights) {
  peakPowers(x, channels, offset, frames, powers);
  const float smoothingStep = 1.0f - smoothing;
  const float* const first = x[0] + offset;
  int i = 0;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 cs = _mm_set1_ps(smoothing);
  const __m128 step = _mm_set1_ps(smoothingStep);
  for (; i + 4 <= frames; i += 4) {
    const __m128 positive = _mm_cmpgt_ps(_mm_loadu_ps(first + i), zero);
    const __m128 term = _mm_mul_ps(step, _mm_loadu_ps(powers + i));
    _mm_storeu_ps(terms + i, _mm_and_ps(positive, term));
    _mm_storeu_ps(weights + i, _mm_or_ps(_mm_and_ps(positive, cs), _mm_andnot_ps(positive, one)));
  }
#endif
  for (; i < frames; ++i) {
    const bool positive = first[i] > 0.0f;
    terms[i] = positive ? smoothingStep * powers[i] : 0.0f;
    weights[i] = positive ? smoothing : 1.0f;
  }
}

}  // namespace

template <int kChannels>
void AutoLevel::run(const float* const* in, float* const* out, std::int32_t frames) {
  const std::int32_t channels = kChannels > 0 ? kChannels : channels_;
  const Channels<kChannels, float*> y(out);
  const float slow = slowCoef_;
  const float fast = fastCoef_;
  const float slowStep = 1.0f - slow;
  const float fastStep = 1.0f - fast;
  const float decay = decayFactor_;
  const float threshold = threshold_;
  const int decimationCount = detector_.decimation();
  const float mix = detector_.mix();
  const float mixStep = 1.0f - mix;
  // The detector's counter holds small whole numbers (it restarts at the
  // decimation), so it runs as an integer here and goes back exact.
  int counter = static_cast<int>(detector_.counter());
  float smoothed = detector_.smoothed();
  float hold = detector_.hold();
  float level = level_;
  float heldPeak = heldPeak_;
  std::int32_t updateCounter = updateCounter_;
  float targetGain = targetGain_;
  float gain = gain_;
  std::int32_t w = delay_.writeIndex();

  // The block goes in passes: the detector's input for the whole pass first,
  // then the delay line into the output, then gain and overload sample by
  // sample. Each input sample is read before any output is written, so out
  // may be the same blocks as in.
  float powers[kPassFrames];
  float terms[kPassFrames];
  float weights[kPassFrames];

  for (std::int32_t start = 0; start < frames; start += kPassFrames) {
    const std::int32_t n = std::min(kPassFrames, frames - start);
    detectorInput(in, channels, start, n, detector_.smoothing(), powers, terms, weights);
    std::int32_t next = w;
    for (std::int32_t ch = 0; ch < channels; ++ch) next = delay_.pass(ch, w, in[ch] + start, y[ch] + start, n);
    w = next;

    // The gain moves slowly while the level is above the target power and
    // almost at once below it; the level changes only on the decimated steps,
    // and so does the choice of the gain's coefficients.
    bool slowly = level > kTargetPower;
    float coef = slowly ? slow : fast;
    float coefStep = slowly ? slowStep : fastStep;
    for (std::int32_t i = 0; i < n; ++i) {
      const float p = powers[i];
      smoothed = terms[i] + weights[i] * smoothed;
      hold = p > hold ? p : hold;
      if (HD_UNLIKELY(counter >= decimationCount)) {
        level = mix * smoothed + mixStep * hold;
        hold = kLevelFloor;
        counter = 0;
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
        slowly = level > kTargetPower;
        coef = slowly ? slow : fast;
        coefStep = slowly ? slowStep : fastStep;
      }
      ++counter;
      gain = coefStep * targetGain + coef * gain;

#pragma GCC unroll 2
      for (std::int32_t ch = 0; ch < channels; ++ch) {
        float* const o = y[ch] + start;
        const float v = gain * o[i];
        o[i] = v;
        if (HD_UNLIKELY(std::fabs(v) > 1.0f)) {
          if (v > 1.0f)
            targetGain = targetGain * std::sqrt(kOverloadAim / v);
          else
            targetGain = targetGain * std::sqrt(-kOverloadAim / v);
        }
      }
    }
  }

  delay_.advance(w);
  detector_.setState(static_cast<float>(counter), smoothed, hold);
  level_ = level;
  heldPeak_ = heldPeak;
  updateCounter_ = updateCounter;
  targetGain_ = targetGain;
  gain_ = gain;
}

template <int kChannels>
HD_VEX_CLONE void AutoLevel::runVex(const float* const* in, float* const* out, std::int32_t frames) {
  run<kChannels>(in, out, frames);
}

}  // namespace dsp
