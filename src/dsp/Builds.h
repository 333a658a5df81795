#pragma once

#include <type_traits>

#include "dsp/DspMath.h"

namespace dsp {

// A loop in its two builds, plain and three-operand (see hasVex), and the one
// of them this processor runs. kLoop is a function or a member function; the
// builds are functions with the same parameters (a member function's object
// first), so a stage keeps the chosen one in a plain function pointer:
//
//   routine_ = chosenBuild<&Gate::run<kLookAhead, 2>>();
//   routine_(*this, audio, out, key, frames);
//
// The three-operand build carries the whole loop in itself, with the same
// arithmetic in the same order, so both give the same bits.
template <auto kLoop, class Signature = decltype(kLoop)>
struct Builds;

template <auto kLoop, class R, class... A>
struct Builds<kLoop, R (*)(A...)> {
  using Function = R (*)(A...);
  static R plain(A... a) { return kLoop(a...); }
  HD_VEX_CLONE static R vex(A... a) { return kLoop(a...); }
};

template <auto kLoop, class C, class R, class... A>
struct Builds<kLoop, R (C::*)(A...)> {
  using Function = R (*)(C&, A...);
  static R plain(C& c, A... a) { return (c.*kLoop)(a...); }
  HD_VEX_CLONE static R vex(C& c, A... a) { return (c.*kLoop)(a...); }
};

template <auto kLoop>
typename Builds<kLoop>::Function chosenBuild() {
  return hasVex() ? &Builds<kLoop>::vex : &Builds<kLoop>::plain;
}

// f(std::integral_constant<int, k>{}) for the channel count's loop: mono and
// stereo have loops of their own, with the channel loops unrolled, and every
// other count shares the loop for any count (k = 0).
template <class F>
auto forChannels(int channels, F f) {
  switch (channels) {
    case 1: return f(std::integral_constant<int, 1>{});
    case 2: return f(std::integral_constant<int, 2>{});
    default: return f(std::integral_constant<int, 0>{});
  }
}

// The routine of a stage whose loop is Stage::run<kAutomatic, kChannels>, by
// its release mode (automatic or not) and its channel count.
template <class Stage>
typename Stage::Routine releaseRoutine(bool automatic, int channels) {
  return forChannels(channels, [automatic](auto c) -> typename Stage::Routine {
    constexpr int k = decltype(c)::value;
    return automatic ? chosenBuild<&Stage::template run<true, k>>() : chosenBuild<&Stage::template run<false, k>>();
  });
}

}  // namespace dsp
