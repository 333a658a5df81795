#include "dsp/PairedStages.h"

#include <algorithm>
#include <type_traits>

#include "dsp/AutoLevelPass.h"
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

template <int kChannels>
struct Part {
  Part(float* const* audio, std::int32_t start) {
    for (int c = 0; c < kChannels; ++c) at[c] = audio[c] + start;
  }
  float* at[kChannels];
};

// The compressor's outputs go through the clipper's curve on their way out of
// its delay line, when there is a clipper: Clip is SoftClipper::Curve then,
// and NoClip otherwise.
struct NoClip {};

template <class Clip>
struct Clipping {
  static Clip make(SoftClipper* clipper) { return Clip(*clipper); }
};

template <>
struct Clipping<NoClip> {
  static NoClip make(SoftClipper*) { return NoClip{}; }
};

template <bool kCompressorAutomatic, bool kLimiterAutomatic, int kChannels, class Clip>
HD_ALWAYS_INLINE void runCompressClipLimitWith(Compressor& compressor, SoftClipper* clipper, Limiter& limiter,
                                               float* const* audio, std::int32_t frames) {
  Compressor::Pass<kCompressorAutomatic, kChannels> c(compressor);
  Limiter::Pass<kLimiterAutomatic, kChannels> l(limiter);
  float compressorPowers[kPartFrames];
  float compressorGains[kPartFrames];
  float limiterPowers[kPartFrames];
  double limiterGains[kPartFrames];
  Clip clip = Clipping<Clip>::make(clipper);
  const auto finishCompressor = [&](std::int32_t start, std::int32_t n) {
    if constexpr (std::is_same_v<Clip, NoClip>)
      c.finish(audio, audio, start, n, compressorGains);
    else
      c.finish(audio, audio, start, n, compressorGains, clip);
  };

  // The first part: the compressor alone.
  std::int32_t n = std::min(kPartFrames, frames);
  c.prepare(audio, 0, n, compressorPowers);
  for (std::int32_t i = 0; i < n; ++i) c.step(compressorPowers[i], compressorGains, i);
  finishCompressor(0, n);

  // Then the compressor on each part and the limiter on the one before; only
  // the last part may be shorter.
  std::int32_t previous = 0;
  std::int32_t previousFrames = n;
  for (std::int32_t start = kPartFrames; start < frames; start += kPartFrames) {
    n = std::min(kPartFrames, frames - start);
    c.prepare(audio, start, n, compressorPowers);
    l.prepare(audio, previous, previousFrames, limiterPowers);
    std::int32_t i = 0;
    for (; i < n; ++i) {
      c.step(compressorPowers[i], compressorGains, i);
      l.step(limiterPowers[i], limiterGains, i);
    }
    for (; i < previousFrames; ++i) l.step(limiterPowers[i], limiterGains, i);
    finishCompressor(start, n);
    l.finish(audio, audio, previous, previousFrames, limiterGains);
    previous = start;
    previousFrames = n;
  }

  // The last part: the limiter alone.
  l.prepare(audio, previous, previousFrames, limiterPowers);
  for (std::int32_t i = 0; i < previousFrames; ++i) l.step(limiterPowers[i], limiterGains, i);
  l.finish(audio, audio, previous, previousFrames, limiterGains);

  c.store();
  l.store();
  // The clipper's meter takes the block's peak at once: the largest
  // magnitude of the block is the largest of its parts'.
  if constexpr (!std::is_same_v<Clip, NoClip>) clip.notePeak(*clipper);
}

template <bool kCompressorAutomatic, bool kLimiterAutomatic, int kChannels>
void runCompressClipLimit(Compressor& compressor, SoftClipper* clipper, Limiter& limiter, float* const* audio,
                          std::int32_t frames) {
  if (clipper != nullptr)
    runCompressClipLimitWith<kCompressorAutomatic, kLimiterAutomatic, kChannels, SoftClipper::Curve>(
        compressor, clipper, limiter, audio, frames);
  else
    runCompressClipLimitWith<kCompressorAutomatic, kLimiterAutomatic, kChannels, NoClip>(compressor, clipper, limiter,
                                                                                          audio, frames);
}

template <bool kCompressorAutomatic, bool kLimiterAutomatic, int kChannels>
HD_VEX_CLONE void runCompressClipLimitVex(Compressor& compressor, SoftClipper* clipper, Limiter& limiter,
                                          float* const* audio, std::int32_t frames) {
  runCompressClipLimit<kCompressorAutomatic, kLimiterAutomatic, kChannels>(compressor, clipper, limiter, audio, frames);
}

using Routine = void (*)(Compressor&, SoftClipper*, Limiter&, float* const*, std::int32_t);

template <bool kCompressorAutomatic, bool kLimiterAutomatic, int kChannels>
Routine routine() {
  return hasVex() ? &runCompressClipLimitVex<kCompressorAutomatic, kLimiterAutomatic, kChannels>
                  : &runCompressClipLimit<kCompressorAutomatic, kLimiterAutomatic, kChannels>;
}

template <int kChannels>
Routine routineFor(bool compressorAutomatic, bool limiterAutomatic) {
  if (compressorAutomatic)
    return limiterAutomatic ? routine<true, true, kChannels>() : routine<true, false, kChannels>();
  return limiterAutomatic ? routine<false, true, kChannels>() : routine<false, false, kChannels>();
}

template <int routine, int kChannels>
void runGateLevel(Gate& gate, AutoLevel& level, const float* const* audio, float* const* out, const float* const* key,
                  std::int32_t frames) {
  Gate::Pass<routine, kChannels> g(gate);
  AutoLevel::Pass<kChannels> a(level);
  float gatePowers[kPartFrames];
  float gateGains[kPartFrames];
  float powers[kPartFrames];
  float terms[kPartFrames];
  float weights[kPartFrames];

  // The first part: the gate alone.
  std::int32_t n = std::min(kPartFrames, frames);
  g.prepare(key, 0, n, gatePowers);
  for (std::int32_t i = 0; i < n; ++i) g.step(gatePowers[i], gateGains, i);
  g.finish(audio, out, 0, n, gateGains);

  // Then the gate on each part and the auto level on the one before; only the
  // last part may be shorter.
  std::int32_t previous = 0;
  std::int32_t previousFrames = n;
  for (std::int32_t start = kPartFrames; start < frames; start += kPartFrames) {
    n = std::min(kPartFrames, frames - start);
    g.prepare(key, start, n, gatePowers);
    a.prepare(out, out, previous, previousFrames, powers, terms, weights);
    std::int32_t i = 0;
    for (; i < n; ++i) {
      g.step(gatePowers[i], gateGains, i);
      a.step(powers, terms, weights, i);
    }
    for (; i < previousFrames; ++i) a.step(powers, terms, weights, i);
    g.finish(audio, out, start, n, gateGains);
    previous = start;
    previousFrames = n;
  }

  // The last part: the auto level alone.
  a.prepare(out, out, previous, previousFrames, powers, terms, weights);
  for (std::int32_t i = 0; i < previousFrames; ++i) a.step(powers, terms, weights, i);

  g.store();
  a.store();
}

template <int routine, int kChannels>
HD_VEX_CLONE void runGateLevelVex(Gate& gate, AutoLevel& level, const float* const* audio, float* const* out,
                                  const float* const* key, std::int32_t frames) {
  runGateLevel<routine, kChannels>(gate, level, audio, out, key, frames);
}

using GateLevelRoutine = void (*)(Gate&, AutoLevel&, const float* const*, float* const*, const float* const*,
                                  std::int32_t);

template <int kChannels>
GateLevelRoutine gateLevelRoutineFor(Gate::Routine routine) {
  const bool vex = hasVex();
  switch (routine) {
    case Gate::kLookAhead:
      return vex ? &runGateLevelVex<Gate::kLookAhead, kChannels> : &runGateLevel<Gate::kLookAhead, kChannels>;
    case Gate::kPlain:
      return vex ? &runGateLevelVex<Gate::kPlain, kChannels> : &runGateLevel<Gate::kPlain, kChannels>;
    default:
      return vex ? &runGateLevelVex<Gate::kListen, kChannels> : &runGateLevel<Gate::kListen, kChannels>;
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
