#include "dsp/PairedStages.h"

#include <algorithm>
#include <type_traits>

#include "dsp/AutoLevelPass.h"
#include "dsp/Builds.h"
#include "dsp/CompressorPass.h"
#include "dsp/GatePass.h"
#include "dsp/LimiterPass.h"
#include "dsp/SoftClipper.h"
#include "dsp/SoftClipperCurve.h"

namespace dsp {

namespace {

// The frames of one part of the block: the second stage of a pair works one
// part behind the first. Shorter parts leave fewer frames to the steps that
// run alone at the block's two ends, longer ones cost less in each part's
// set-up; 64 is the quickest of 32, 64 and 128.
constexpr std::int32_t kPartFrames = 64;

// The frames of one turn of runInTurn. Every turn's end cuts a run of each
// stage short, and the scratch of a whole internal block of the chain still
// fits the first-level cache: of 64, 128, 256 and 512, 512 takes the fewest
// instructions.
constexpr std::int32_t kTurnFrames = 512;

// The two stages of a pair over one block, a turn at a time: the first's
// steps for the turn's frames, then its finish handed over to the second
// (handOver(second, start, n): the first's finish and the second's prepare of
// the same frames in one sweep, so that the second takes the first's output
// on from registers and has no prepare of its own), then the second's steps
// and finish for the same frames. A side is its stage's pass with its
// pointers and scratch; its steps(n) are the steps of the frames it last
// prepared or was handed.
// Where the steps go in runs between their stages' events, with little
// per-sample work, there is little left for the processor to overlap, and the
// stages take their turns one after the other.
template <class First, class Second>
HD_ALWAYS_INLINE void runInTurn(First& first, Second& second, std::int32_t frames) {
  for (std::int32_t start = 0; start < frames; start += kTurnFrames) {
    const std::int32_t n = std::min(kTurnFrames, frames - start);
    first.prepare(start, n);
    first.steps(n);
    first.handOver(second, start, n);
    second.steps(n);
    second.finish(start, n);
  }
  first.pass.store();
  second.pass.store();
}

// The compressor's outputs go through the clipper's curve on their way out of
// its delay line, when there is a clipper: Clip is SoftClipper::Curve then,
// and NoClip, which leaves them as they are, otherwise.
struct NoClip {
  HD_ALWAYS_INLINE float operator()(int, float x) const { return x; }
#if defined(__SSE2__)
  HD_ALWAYS_INLINE __m128 operator()(int, __m128 x) const { return x; }
#endif
#if defined(HD_WIDE_LANES)
  HD_WIDE __m256 operator()(int, __m256 x) const { return x; }
#endif
};

template <class Pass, class Clip, int kChannels>
struct CompressorSide {
  Pass pass;
  float* const* audio;
  Clip clip;
  float* powers;
  float* terms;
  float* gains;
  HD_ALWAYS_INLINE void prepare(std::int32_t start, std::int32_t n) { pass.prepare(audio, start, n, powers, terms); }
  HD_ALWAYS_INLINE void steps(std::int32_t n) { pass.steps(powers, terms, gains, n); }
  // The limiter's prepare is the peak powers of the compressor's output,
  // which goes straight into the limiter's delay line.
  template <class Limiter>
  HD_ALWAYS_INLINE void handOver(Limiter& limiter, std::int32_t start, std::int32_t n) {
    float* into[kChannels];
    for (std::int32_t ch = 0; ch < kChannels; ++ch) into[ch] = limiter.pass.intake(ch, n);
    pass.finishMeasuring(audio, into, start, n, gains, clip, limiter.powers);
  }
};

template <class Pass>
struct LimiterSide {
  Pass pass;
  float* const* audio;
  float* powers;
  double* gains;
  // Its prepare comes with the compressor's finish (handOver), which leaves
  // the part in its delay line.
  HD_ALWAYS_INLINE void steps(std::int32_t n) {
    std::fill(powers + n, powers + n + Pass::kRunSlack, 0.0f);
    pass.steps(powers, gains, n);
  }
  HD_ALWAYS_INLINE void finish(std::int32_t start, std::int32_t n) { pass.finishTaken(audio, start, n, gains); }
};

// The scratch of the gate and the auto level's loop, in one place so that
// the steps reach every array from one base.
struct GateLevelScratch {
  float gatePowers[kPartFrames];
  float gateTerms[kPartFrames];
  float gateGains[kPartFrames];
  float powers[kPartFrames];
  float terms[kPartFrames];
  float weights[kPartFrames];
  float gains[kPartFrames];
};

template <class Pass>
struct GateSide {
  Pass pass;
  const float* const* audio;
  float* const* out;
  const float* const* key;
  GateLevelScratch& x;
  HD_ALWAYS_INLINE void prepare(std::int32_t start, std::int32_t n) {
    pass.prepare(key, start, n, x.gatePowers, x.gateTerms);
  }
  template <bool kMoves>
  HD_ALWAYS_INLINE void quietStart(std::int32_t from) {
    pass.template quietStart<kMoves>(x.gateGains, from);
  }
  template <bool kMoves>
  HD_ALWAYS_INLINE void quiet(std::int32_t i) {
    pass.template quietStep<kMoves>(x.gateTerms, x.gatePowers, x.gateGains, i);
  }
  template <bool kMoves>
  HD_ALWAYS_INLINE void quietDone(std::int32_t to) {
    pass.template quietDone<kMoves>(to);
  }
  HD_ALWAYS_INLINE void quietOne(std::int32_t i) { pass.quietOne(x.gateTerms, x.gatePowers, x.gateGains, i); }
  HD_ALWAYS_INLINE void levelOne(std::int32_t i) { pass.levelOne(x.gateTerms, x.gatePowers, x.gateGains, i); }
  HD_ALWAYS_INLINE void steps(std::int32_t from, std::int32_t to) {
    pass.runSteps(x.gateTerms, x.gatePowers, x.gateGains, from, to);
  }
  // The auto level's prepare goes in the same sweep as the gate's finish.
  template <class Level>
  HD_ALWAYS_INLINE void handOver(Level& level, std::int32_t start, std::int32_t n) {
    pass.gainsDone(x.gateGains, n);
    pass.finishInto(audio, out, start, n, x.gateGains, level.pass, x.powers, x.terms, x.weights);
  }
};

// The auto level's prepare comes with the gate's finish (handOver); its steps
// leave their gains in the scratch, and finish puts them on the part's output.
template <class Pass>
struct AutoLevelSide {
  Pass pass;
  GateLevelScratch& x;
  template <bool kWatches>
  HD_ALWAYS_INLINE void quiet(std::int32_t i) {
    pass.template quietStep<kWatches>(x.powers, x.terms, x.weights, x.gains, i);
  }
  HD_ALWAYS_INLINE void quietOne(std::int32_t i) { pass.quietOne(x.powers, x.terms, x.weights, x.gains, i); }
  HD_ALWAYS_INLINE void levelOne(std::int32_t i) { pass.levelOne(x.powers, x.terms, x.weights, x.gains, i); }
  HD_ALWAYS_INLINE void steps(std::int32_t from, std::int32_t to) {
    pass.runSteps(x.powers, x.terms, x.weights, x.gains, from, to);
  }
  HD_ALWAYS_INLINE void finish(std::int32_t, std::int32_t n) { pass.applyGains(x.gains, n); }
};

// The samples of a part from from up to, not including, to, where neither
// the gate nor the auto level has a level due: kMoves and kWatches are
// whether the gate's gain moves and whether the auto level looks for
// overloads, which only a level changes.
template <bool kMoves, bool kWatches, class G, class A>
HD_ALWAYS_INLINE void quietTogether(G& g, A& a, std::int32_t from, std::int32_t to) {
  g.template quietStart<kMoves>(from);
#pragma GCC unroll 2
  for (std::int32_t i = from; i < to; ++i) {
    g.template quiet<kMoves>(i);
    a.template quiet<kWatches>(i);
  }
  g.template quietDone<kMoves>(to);
}

// The steps of one part: the gate's n samples and the auto level's m of the
// part before, in runs between the samples that bring either stage a level.
// Where both stages work, the places of their next levels are kept here and
// the detectors' counts are set once at the end.
template <class G, class A>
HD_ALWAYS_INLINE void gateLevelSteps(G& g, A& a, std::int32_t n, std::int32_t m) {
  const std::int32_t both = std::min(n, m);
  std::int32_t i = 0;
  if (both <= 0) {
    if (n > 0) g.steps(0, n);
    if (m > 0) a.steps(0, m);
    return;
  }
  std::int32_t gateAt = g.pass.quiet();
  std::int32_t levelAt = a.pass.quiet();
  const std::int32_t gateEvery = g.pass.every();
  const std::int32_t levelEvery = a.pass.every();
  for (;;) {
    const std::int32_t to = std::min({gateAt, levelAt, both});
    if (to > i) {
      if (g.pass.settled()) {
        if (a.pass.watching())
          quietTogether<false, true>(g, a, i, to);
        else
          quietTogether<false, false>(g, a, i, to);
      } else {
        if (a.pass.watching())
          quietTogether<true, true>(g, a, i, to);
        else
          quietTogether<true, false>(g, a, i, to);
      }
      i = to;
    }
    if (i >= both) break;
    if (i == gateAt) {
      g.levelOne(i);
      gateAt = i + gateEvery;
    } else {
      g.quietOne(i);
    }
    if (i == levelAt) {
      a.levelOne(i);
      levelAt = i + levelEvery;
    } else {
      a.quietOne(i);
    }
    ++i;
  }
  g.pass.due(gateAt - i);
  a.pass.due(levelAt - i);
  if (i < n) g.steps(i, n);
  if (i < m) a.steps(i, m);
}

// The gate and the auto level over one block, the auto level a part behind
// the gate: the gate alone on the first part, then the gate on each part and
// the auto level on the one before, their steps in one loop of runs
// (gateLevelSteps), and the auto level alone on the last part. The gate ends
// each part with handOver, its finish and the auto level's prepare of the
// same part in one sweep. Only the last part may be shorter.
template <class G, class A>
HD_ALWAYS_INLINE void runGateLevelStaggered(G& g, A& a, std::int32_t frames) {
  std::int32_t n = std::min(kPartFrames, frames);
  g.prepare(0, n);
  gateLevelSteps(g, a, n, 0);
  g.handOver(a, 0, n);

  std::int32_t previous = 0;
  std::int32_t previousFrames = n;
  for (std::int32_t start = kPartFrames; start < frames; start += kPartFrames) {
    n = std::min(kPartFrames, frames - start);
    g.prepare(start, n);
    gateLevelSteps(g, a, n, previousFrames);
    a.finish(previous, previousFrames);
    g.handOver(a, start, n);
    previous = start;
    previousFrames = n;
  }

  gateLevelSteps(g, a, 0, previousFrames);
  a.finish(previous, previousFrames);

  g.pass.store();
  a.pass.store();
}

template <bool kCompressorAutomatic, bool kLimiterAutomatic, int kChannels, class Clip>
HD_ALWAYS_INLINE void runCompressClipLimitWith(Compressor& compressor, SoftClipper* clipper, Limiter& limiter,
                                               float* const* audio, std::int32_t frames, Clip clip) {
  // Aligned to the widest vector, so that no group of the vector loops
  // straddles two cache lines more often than it must (a 32-bit stack keeps
  // only 4 bytes of alignment by itself, which splits half the doubles).
  alignas(32) float compressorPowers[kTurnFrames];
  alignas(32) float compressorTerms[kTurnFrames];
  alignas(32) float compressorGains[kTurnFrames + Compressor::Pass<kCompressorAutomatic, kChannels>::kRunSlack];
  using LimiterPass = Limiter::Pass<kLimiterAutomatic, kChannels>;
  alignas(32) float limiterPowers[kTurnFrames + LimiterPass::kRunSlack];
  alignas(32) double limiterGains[kTurnFrames + LimiterPass::kRunSlack];
  CompressorSide<Compressor::Pass<kCompressorAutomatic, kChannels>, Clip, kChannels> c{
      Compressor::Pass<kCompressorAutomatic, kChannels>(compressor), audio, clip, compressorPowers, compressorTerms,
      compressorGains};
  LimiterSide<Limiter::Pass<kLimiterAutomatic, kChannels>> l{Limiter::Pass<kLimiterAutomatic, kChannels>(limiter),
                                                             audio, limiterPowers, limiterGains};
  runInTurn(c, l, frames);
  // The clipper's meter takes the block's peak at once: the largest
  // magnitude of the block is the largest of its parts'.
  if constexpr (!std::is_same_v<Clip, NoClip>) c.clip.notePeak(*clipper);
}

template <bool kCompressorAutomatic, bool kLimiterAutomatic, int kChannels>
void runCompressClipLimit(Compressor& compressor, SoftClipper* clipper, Limiter& limiter, float* const* audio,
                          std::int32_t frames) {
  if (clipper != nullptr)
    runCompressClipLimitWith<kCompressorAutomatic, kLimiterAutomatic, kChannels>(compressor, clipper, limiter, audio,
                                                                                 frames, SoftClipper::Curve(*clipper));
  else
    runCompressClipLimitWith<kCompressorAutomatic, kLimiterAutomatic, kChannels>(compressor, clipper, limiter, audio,
                                                                                 frames, NoClip{});
}

using Routine = void (*)(Compressor&, SoftClipper*, Limiter&, float* const*, std::int32_t);

template <int kChannels>
Routine routineFor(bool compressorAutomatic, bool limiterAutomatic) {
  if (compressorAutomatic)
    return limiterAutomatic ? chosenBuild<&runCompressClipLimit<true, true, kChannels>>()
                            : chosenBuild<&runCompressClipLimit<true, false, kChannels>>();
  return limiterAutomatic ? chosenBuild<&runCompressClipLimit<false, true, kChannels>>()
                          : chosenBuild<&runCompressClipLimit<false, false, kChannels>>();
}

template <int routine, int kChannels>
void runGateLevel(Gate& gate, AutoLevel& level, const float* const* audio, float* const* out, const float* const* key,
                  std::int32_t frames) {
  GateLevelScratch x;
  GateSide<Gate::Pass<routine, kChannels>> g{Gate::Pass<routine, kChannels>(gate), audio, out, key, x};
  AutoLevelSide<AutoLevel::Pass<kChannels>> a{AutoLevel::Pass<kChannels>(level), x};
  runGateLevelStaggered(g, a, frames);
}

using GateLevelRoutine = void (*)(Gate&, AutoLevel&, const float* const*, float* const*, const float* const*,
                                  std::int32_t);

template <int kChannels>
GateLevelRoutine gateLevelRoutineFor(Gate::Routine routine) {
  switch (routine) {
    case Gate::kLookAhead: return chosenBuild<&runGateLevel<Gate::kLookAhead, kChannels>>();
    case Gate::kPlain: return chosenBuild<&runGateLevel<Gate::kPlain, kChannels>>();
    default: return chosenBuild<&runGateLevel<Gate::kListen, kChannels>>();
  }
}

}  // namespace

bool gateLevel(Gate& gate, AutoLevel& level, const float* const* audio, float* const* out, const float* const* key,
               std::int32_t frames) {
  if (level.channels() != gate.channels()) return false;
  GateLevelRoutine routine;
  switch (gate.channels()) {
    case 1:
      routine = gateLevelRoutineFor<1>(gate.currentRoutine());
      break;
    case 2:
      routine = gateLevelRoutineFor<2>(gate.currentRoutine());
      break;
    default:
      return false;
  }
  if (frames > 0) routine(gate, level, audio, out, key, frames);
  return true;
}

bool compressClipLimit(Compressor& compressor, SoftClipper* clipper, Limiter& limiter, float* const* audio,
                       std::int32_t channels, std::int32_t frames) {
  Routine routine;
  switch (channels) {
    case 1:
      routine = routineFor<1>(compressor.autoRelease(), limiter.autoRelease());
      break;
    case 2:
      routine = routineFor<2>(compressor.autoRelease(), limiter.autoRelease());
      break;
    default:
      return false;
  }
  if (frames > 0) routine(compressor, clipper, limiter, audio, frames);
  return true;
}

}  // namespace dsp
