#pragma once

#include <algorithm>
#include <cmath>

#include "dsp/BlockOps.h"
#include "dsp/Gate.h"

namespace dsp {

// The gate's loop in its three parts, as the compressor's (CompressorPass.h):
// prepare takes the key's peak powers of a pass, the steps work out the gain
// of each sample from its power, and finish sends the audio of the pass
// through the delay line and the gains as the routine has it. The steps come
// in runs: the samples between two levels (quiet) need no test of the
// detector's count, and while the gain is settled no gain work at all; step
// takes any sample, the one that brings a level too. Each part of a pass
// reads the key and the audio before finish writes the output, so out may be
// the key's or the audio's blocks. The gate's state is copied in, lives in
// the object while it works, and goes back to the gate with store.
template <int routine, int kChannels>
class Gate::Pass {
 public:
  explicit Pass(Gate& g)
      : g_(g),
        channels_(kChannels > 0 ? kChannels : g.channels_),
        threshold_(g.threshold_),
        bounds_(g.thresholdBounds_),
        closedGain_(g.closedGain_),
        autoRelease_(g.autoRelease_ != 0),
        attack_(g.attackCoef_),
        attackStep_(1.0f - attack_),
        holdSamples_(g.holdSamples_),
        detector_(g.detector_),
        s_(g.state_),
        releaseStep_(1.0f - s_.release),
        w_(g.delay_.writeIndex()) {
    aim();
  }

  // The key's peak powers of a pass, as peakPowers has them, and the
  // smoothing's term of each, smoothingStep * p, the product the detector's
  // step forms.
  HD_ALWAYS_INLINE void prepare(const float* const* key, int start, int n, float* powers, float* terms) const {
    peakPowersAndTerms(key, channels_, start, n, detector_.smoothingStep(), powers, terms);
  }

  // The samples that may come before the one that brings the next level.
  int quiet() const { return detector_.quiet(s_.detector); }
  // Whether the gain sits at its fixed point: until the next level, steps
  // leave it as it is.
  bool settled() const { return settled_; }

  // The gain of sample i of the pass, from its power and term, into gains.
  // The gains of settled samples are written only when a moving one follows
  // them or the pass ends (gainsDone): gains holds the gain of every sample
  // before filled_, and the gain has stayed as it is since.
  HD_ALWAYS_INLINE void step(const float* terms, const float* powers, float* gains, int i) {
    // term + smoothing * smoothed is the step's own smoothing, with its
    // product formed in prepare.
    if (HD_UNLIKELY(detector_.step(s_.detector, powers[i], terms[i], detector_.smoothing(), s_.level))) newLevel();
    gainOf(gains, i);
  }

  // Sample i of a run of quiet ones, from the terms and powers of
  // prepare: the detector's smoothing and hold and, with kMoves, the
  // gain (a run without is settled throughout). quietStart comes before the
  // run's first sample, quietDone after its last.
  template <bool kMoves>
  HD_ALWAYS_INLINE void quietStep(const float* terms, const float* powers, float* gains, int i) {
    smoothAndHold(terms, powers, i);
    if (kMoves) {
      if (HD_UNLIKELY(!settled_)) move();
      gains[i] = s_.gain;
    }
  }
  template <bool kMoves>
  HD_ALWAYS_INLINE void quietStart(float* gains, int from) {
    if (kMoves) fill(gains, filled_, from, s_.gain);
  }
  template <bool kMoves>
  HD_ALWAYS_INLINE void quietDone(int to) {
    if (kMoves) filled_ = to;
  }

  // For a caller that keeps the place of the next level itself (see
  // LevelDetector::every): step for a sample that brings no level and for
  // one that does, with no test of the detector's count; the runs of
  // quietStep leave the count alone too, and due sets it at the end.
  HD_ALWAYS_INLINE void quietOne(const float* terms, const float* powers, float* gains, int i) {
    smoothAndHold(terms, powers, i);
    gainOf(gains, i);
  }
  HD_ALWAYS_INLINE void levelOne(const float* terms, const float* powers, float* gains, int i) {
    smoothAndHold(terms, powers, i);
    detector_.levelNow(s_.detector, s_.level);
    newLevel();
    gainOf(gains, i);
  }
  int every() const { return detector_.every(); }
  void due(int samples) { LevelDetector::due(s_.detector, samples); }
  // The samples of the pass from from up to, not including, to, for a caller
  // that runs the gate's steps alone: runs of quiet ones, and step for those
  // that bring a level.
  HD_ALWAYS_INLINE void runSteps(const float* terms, const float* powers, float* gains, int from, int to) {
    for (int i = from;;) {
      const int end = i + std::min(quiet(), to - i);
      if (end > i) {
        if (settled_) {
          for (int k = i; k < end; ++k) quietStep<false>(terms, powers, gains, k);
        } else {
          quietStart<true>(gains, i);
          for (int k = i; k < end; ++k) quietStep<true>(terms, powers, gains, k);
          quietDone<true>(end);
        }
        LevelDetector::skip(s_.detector, end - i);
        i = end;
      }
      if (i >= to) break;
      step(terms, powers, gains, i++);
    }
  }

  // The settled gain into the samples of the pass not yet written, before
  // finish reads them.
  HD_ALWAYS_INLINE void gainsDone(float* gains, int n) {
    fillWide(gains, filled_, n, s_.gain);
    filled_ = 0;
  }

  HD_ALWAYS_INLINE void finish(const float* const* audio, float* const* out, int start, int n, const float* gains) {
    w_ = g_.delay_.room(w_, n);
    int next = w_;
    for (int ch = 0; ch < channels_; ++ch) {
      const float* const x = audio[ch] + start;
      float* const y = out[ch] + start;
      if (routine == kLookAhead) {
        next = g_.delay_.pass(ch, w_, x, y, n, Gains{gains});
      } else if (routine == kPlain) {
        // The gain acts on the sample going into the line.
        applyGain(gains, x, y, n);
        next = g_.delay_.pass(ch, w_, y, y, n);
      } else {
        next = g_.delay_.pass(ch, w_, x, y, n);
      }
    }
    w_ = next;
  }

  // finish, and in the same sweep what the auto level's pass (level) prepares
  // from the gate's output: the detector's input into powers, terms and
  // weights, and the output through the auto level's delay line into out. The
  // gate's output goes on from the registers it was formed in, and is stored
  // only into the auto level's line.
  template <class Level>
  HD_ALWAYS_INLINE void finishInto(const float* const* audio, float* const* out, int start, int n,
                                   const float* gains, Level& level, float* powers, float* terms, float* weights) {
    static_assert(kChannels > 0, "one sweep for a known channel count");
    DelayLine& next = level.line();
    w_ = g_.delay_.room(w_, n);
    const int lw = next.room(level.writeIndex(), n);
    float* gateLine[kChannels];
    const float* gateDelayed[kChannels];
    float* levelLine[kChannels];
    const float* levelDelayed[kChannels];
    const float* x[kChannels];
    float* y[kChannels];
    for (int ch = 0; ch < kChannels; ++ch) {
      gateLine[ch] = g_.delay_.channel(ch) + w_;
      gateDelayed[ch] = gateLine[ch] - g_.delay_.latency();
      levelLine[ch] = next.channel(ch) + lw;
      levelDelayed[ch] = levelLine[ch] - next.latency();
      x[ch] = audio[ch] + start;
      y[ch] = out[ch] + start;
    }
    const float smoothing = level.smoothing();
    const float smoothingStep = 1.0f - smoothing;
    // The largest magnitude of the delayed samples, as the auto level's own
    // prepare gathers it: a sample that is not a number never wins.
    float loudest = 0.0f;
    int k = 0;
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 loudest4 = _mm_setzero_ps();
#if defined(HD_WIDE_LANES)
    // Eight steps at once read their eight delayed slots of either line before
    // writing them, which needs a latency of eight in both.
    if (n >= 8 && g_.delay_.latency() >= 8 && next.latency() >= 8 && wideLanes())
      k = intoEight(gateLine, gateDelayed, levelLine, levelDelayed, x, y, n, gains, powers, terms, weights, smoothing,
                    loudest4);
#endif
    const int wide = g_.delay_.wide() && next.wide() ? n : 0;
    for (; k + 4 <= wide; k += 4) {
      __m128 peak = _mm_set1_ps(kLevelFloor);
      __m128 firstChannel = _mm_setzero_ps();
#pragma GCC unroll 2
      for (int ch = 0; ch < kChannels; ++ch) {
        const __m128 delayed = _mm_loadu_ps(gateDelayed[ch] + k);
        const __m128 in = _mm_loadu_ps(x[ch] + k);
        __m128 v;
        if (routine == kLookAhead) {
          _mm_storeu_ps(gateLine[ch] + k, in);
          v = _mm_mul_ps(_mm_loadu_ps(gains + k), delayed);
        } else if (routine == kPlain) {
          _mm_storeu_ps(gateLine[ch] + k, _mm_mul_ps(_mm_loadu_ps(gains + k), in));
          v = delayed;
        } else {
          _mm_storeu_ps(gateLine[ch] + k, in);
          v = delayed;
        }
        if (ch == 0) firstChannel = v;
        peak = _mm_max_ps(_mm_and_ps(v, magnitude), peak);
        const __m128 levelOut = _mm_loadu_ps(levelDelayed[ch] + k);
        _mm_storeu_ps(levelLine[ch] + k, v);
        _mm_storeu_ps(y[ch] + k, levelOut);
        loudest4 = _mm_max_ps(_mm_and_ps(levelOut, magnitude), loudest4);
      }
      const __m128 p = _mm_mul_ps(peak, peak);
      _mm_storeu_ps(powers + k, p);
      const __m128 positive = _mm_cmpgt_ps(firstChannel, _mm_setzero_ps());
      _mm_storeu_ps(terms + k, _mm_and_ps(positive, _mm_mul_ps(_mm_set1_ps(smoothingStep), p)));
      _mm_storeu_ps(weights + k, _mm_or_ps(_mm_and_ps(positive, _mm_set1_ps(smoothing)),
                                           _mm_andnot_ps(positive, _mm_set1_ps(1.0f))));
    }
#endif
    for (; k < n; ++k) {
      float peak = kLevelFloor;
      float firstChannel = 0.0f;
#pragma GCC unroll 2
      for (int ch = 0; ch < kChannels; ++ch) {
        if (routine == kPlain)
          gateLine[ch][k] = gains[k] * x[ch][k];
        else
          gateLine[ch][k] = x[ch][k];
        const float v = routine == kLookAhead ? gains[k] * gateDelayed[ch][k] : gateDelayed[ch][k];
        if (ch == 0) firstChannel = v;
        const float a = std::fabs(v);
        peak = a > peak ? a : peak;
        levelLine[ch][k] = v;
        const float levelOut = levelDelayed[ch][k];
        y[ch][k] = levelOut;
        const float m = std::fabs(levelOut);
        loudest = m > loudest ? m : loudest;
      }
      const float p = peak * peak;
      powers[k] = p;
      const bool positive = firstChannel > 0.0f;
      terms[k] = positive ? smoothingStep * p : 0.0f;
      weights[k] = positive ? smoothing : 1.0f;
    }
    w_ += n;
#if defined(__SSE2__)
    float lanes[4];
    _mm_storeu_ps(lanes, loudest4);
    for (float a : lanes) loudest = a > loudest ? a : loudest;
#endif
    level.prepared(out, start, lw + n, loudest);
  }

  void store() {
    settleState();
    g_.delay_.advance(w_);
    g_.state_ = s_;
  }

 private:
#if defined(HD_WIDE_LANES)
  // finishInto's sweep eight steps at a time, lane by lane the four-step one;
  // answers the steps it took, a multiple of eight. The largest magnitude of
  // the auto level's delayed samples goes into the four-step sweep's
  // accumulator.
  HD_WIDE int intoEight(float* const* gateLine, const float* const* gateDelayed, float* const* levelLine,
                        const float* const* levelDelayed, const float* const* x, float* const* y, int n,
                        const float* gains, float* powers, float* terms, float* weights, float smoothing,
                        __m128& loudest4) const {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 cs = _mm256_set1_ps(smoothing);
    const __m256 step = _mm256_set1_ps(1.0f - smoothing);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    // The largest magnitude is the same whatever order it is gathered in (one
    // that is not a number never enters), so it gathers in eight lanes here.
    __m256 loudest = zero;
    int k = 0;
    for (; k + 8 <= n; k += 8) {
      __m256 peak = _mm256_set1_ps(kLevelFloor);
      __m256 firstChannel = zero;
#pragma GCC unroll 2
      for (int ch = 0; ch < kChannels; ++ch) {
        const __m256 delayed = _mm256_loadu_ps(gateDelayed[ch] + k);
        const __m256 in = _mm256_loadu_ps(x[ch] + k);
        __m256 v;
        if (routine == kLookAhead) {
          _mm256_storeu_ps(gateLine[ch] + k, in);
          v = _mm256_mul_ps(_mm256_loadu_ps(gains + k), delayed);
        } else if (routine == kPlain) {
          _mm256_storeu_ps(gateLine[ch] + k, _mm256_mul_ps(_mm256_loadu_ps(gains + k), in));
          v = delayed;
        } else {
          _mm256_storeu_ps(gateLine[ch] + k, in);
          v = delayed;
        }
        if (ch == 0) firstChannel = v;
        peak = _mm256_max_ps(_mm256_and_ps(v, magnitude), peak);
        const __m256 levelOut = _mm256_loadu_ps(levelDelayed[ch] + k);
        _mm256_storeu_ps(levelLine[ch] + k, v);
        _mm256_storeu_ps(y[ch] + k, levelOut);
        loudest = _mm256_max_ps(_mm256_and_ps(levelOut, magnitude), loudest);
      }
      const __m256 p = _mm256_mul_ps(peak, peak);
      _mm256_storeu_ps(powers + k, p);
      const __m256 positive = _mm256_cmp_ps(firstChannel, zero, _CMP_GT_OS);
      _mm256_storeu_ps(terms + k, _mm256_and_ps(positive, _mm256_mul_ps(step, p)));
      _mm256_storeu_ps(weights + k, _mm256_or_ps(_mm256_and_ps(positive, cs), _mm256_andnot_ps(positive, one)));
    }
    loudest4 = _mm_max_ps(_mm256_extractf128_ps(loudest, 1), _mm_max_ps(_mm256_castps256_ps128(loudest), loudest4));
    return k;
  }
#endif

  // fill, eight at a time where the processor allows.
  static HD_ALWAYS_INLINE void fillWide(float* gains, int from, int to, float g) {
#if defined(HD_WIDE_LANES)
    if (to - from >= 8 && wideLanes()) from = fillEight(gains, from, to, g);
#endif
    fill(gains, from, to, g);
  }
#if defined(HD_WIDE_LANES)
  static HD_WIDE int fillEight(float* gains, int from, int to, float g) {
    const __m256 g8 = _mm256_set1_ps(g);
    for (; from + 8 <= to; from += 8) _mm256_storeu_ps(gains + from, g8);
    return from;
  }
#endif

  // gains[from] ... gains[to - 1] = g.
  static HD_ALWAYS_INLINE void fill(float* gains, int from, int to, float g) {
    int i = from;
#if defined(__SSE2__)
    const __m128 g4 = _mm_set1_ps(g);
    for (; i + 4 <= to; i += 4) _mm_storeu_ps(gains + i, g4);
#endif
    for (; i < to; ++i) gains[i] = g;
  }

  // The detector's smoothing and hold of a sample, from the terms and powers
  // of prepare, without counting it.
  HD_ALWAYS_INLINE void smoothAndHold(const float* terms, const float* powers, int i) {
    LevelDetector::State& d = s_.detector;
    d.smoothed = terms[i] + detector_.smoothing() * d.smoothed;
    // The larger of the two as hold() has it: powers are never NaN, and equal
    // ones are the same number.
    d.hold = d.hold > powers[i] ? d.hold : powers[i];
  }

  // The gain of sample i after its detector step: nothing while it is
  // settled, else the fill of the settled samples before and a move.
  HD_ALWAYS_INLINE void gainOf(float* gains, int i) {
    if (HD_UNLIKELY(!settled_)) {
      fill(gains, filled_, i, s_.gain);
      move();
      gains[i] = s_.gain;
      filled_ = i + 1;
    }
  }

  // A new level: the automatic release, and the target it calls for.
  HD_ALWAYS_INLINE void newLevel() {
    // The state lamp as the last moving step left it, before the target changes.
    settleState();
    // Whether the release or the target changes: only then do the gain's
    // terms change, and the gain may move from its fixed point.
    bool changed = false;
    if (autoRelease_) {
      // fall is the smoothed drop of the level per decimated step; a faster
      // drop gives a shorter release.
      s_.fall = (s_.previous - static_cast<double>(s_.level)) * 0.0008 + s_.fall * 0.9992;
      if (s_.fall > 0.0) {
        const double x = 1.0 - 700.0 * s_.fall;
        float release;
        if (x < static_cast<double>(kShortestRelease))
          release = kShortestRelease;
        else if (x > static_cast<double>(kLongestRelease))
          release = kLongestRelease;
        else
          release = static_cast<float>(x);
        if (release != s_.release) {
          s_.release = release;
          releaseStep_ = 1.0f - release;
          changed = true;
        }
      }
      s_.previous = static_cast<double>(s_.level);
    }
    // The level in dB only decides between open and closed; far from the
    // threshold the answer is certain without it.
    bool open;
    if (bounds_.certainlyAbove(s_.level))
      open = true;
    else if (bounds_.certainlyBelow(s_.level))
      open = false;
    else
      open = powerToDecibels(s_.level) >= threshold_;
    const float target = open ? 1.0f : closedGain_;
    if (target != s_.target) {
      s_.target = target;
      changed = true;
    }
    if (changed) {
      aim();
      settled_ = false;
    }
  }

  // How far from the target the gain may be and still count as closed or open.
  static constexpr float kClosedLimit = routine == kLookAhead ? 0.01f : 0.1f;
  static constexpr float kOpenLimit = routine == kLookAhead ? -0.01f : -0.6f;
  enum Move { kHeld, kReleased, kAttacked };

  // The state lamp follows the gain's distance from the target after each
  // step that moves the gain; a held step leaves it alone. Only its last value
  // is ever seen, and the gain and the target stay as that step left them
  // until the next moving step or a new target, so the lamp is worked out
  // then (and at the end of the pass) from the kind of the last move alone.
  HD_ALWAYS_INLINE void settleState() {
    if (lastMove_ == kReleased)
      s_.lamp = s_.gain - s_.target > kClosedLimit ? 1.0f : 0.0f;
    else if (lastMove_ == kAttacked)
      s_.lamp = s_.gain - s_.target >= kOpenLimit ? 2.0f : 1.0f;
    lastMove_ = kHeld;
  }

  // One step of the gain towards the target. A step that leaves the gain as it
  // was is a fixed point: until the target or the release changes, every
  // later step would take the same branch to the same gain, with the hold
  // count and the kind of move as they are, so those steps are left out. (The
  // lamp is the same too: settleState, which then finds no move since the
  // last one, had worked it out from this gain and target.) An open gate's
  // gain of 1 is such a point, as (1 - a) + a is exactly 1.
  HD_ALWAYS_INLINE void move() {
    const float before = s_.gain;
    if (s_.gain > s_.target) {
      if (s_.held < holdSamples_) {
        ++s_.held;
        return;
      }
      s_.gain = releaseTerm_ + s_.release * s_.gain;
      lastMove_ = kReleased;
    } else {
      s_.held = 0;
      s_.gain = attackTerm_ + attack_ * s_.gain;
      lastMove_ = kAttacked;
    }
    settled_ = s_.gain == before;
  }

  // The target's terms of the two smoothing steps change only with a new level,
  // so they are formed then and not for every sample; the products are the same.
  HD_ALWAYS_INLINE void aim() {
    attackTerm_ = attackStep_ * s_.target;
    releaseTerm_ = releaseStep_ * s_.target;
  }

  Gate& g_;
  const int channels_;
  const float threshold_;
  const DecibelBounds bounds_;
  const float closedGain_;
  const bool autoRelease_;
  const float attack_;
  const float attackStep_;
  const int holdSamples_;
  const LevelDetector detector_;
  State s_;
  float releaseStep_;
  int w_;
  float attackTerm_ = 0.0f;
  float releaseTerm_ = 0.0f;
  Move lastMove_ = kHeld;
  bool settled_ = false;
  int filled_ = 0;
};

}  // namespace dsp
