#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/CompilerHints.h"
#include "dsp/RoundedMath.h"

namespace dsp {

// Whether the three-operand builds may be chosen: always, except in a test
// that turns them off before it builds the stages, to hold the plain loops to
// the same bits.
inline bool& vexAllowed() {
  static bool allowed = true;
  return allowed;
}

// A loop built a second time for processors with the three-operand (VEX)
// encoding of the same SSE instructions, chosen at run time with hasVex():
// HD_VEX_CLONE on a function that only calls the loop builds the loop into it.
// Without that encoding, every operation whose operands both stay live needs a
// register copy first. The arithmetic, lane by lane and in its order, is the
// same, and so are the bits.
// The compiler's own vectorising stays at 128 bits in the clones; the loops
// that do take 256 bits at once are written for them (see HD_WIDE). Clang
// cannot be held to 128 bits this way, so its builds keep the one loop.
#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
#define HD_VEX_CLONE __attribute__((target("avx,prefer-vector-width=128"), flatten))
// Asked once as the library loads, so that the loops that ask on the audio
// path read a plain flag. A stage built before that, by another file's static
// initialisation, gets the plain loops, which give the same bits.
inline const bool kProcessorHasAvx = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") != 0;
}();
inline bool hasVex() { return kProcessorHasAvx && vexAllowed(); }
#else
#define HD_VEX_CLONE
inline bool hasVex() { return false; }
#endif

// The loops of WideLanes.h, eight floats at a time in 256-bit registers, for
// the builds where a 256-bit value spilled to the stack is safe. Native x86-64
// keeps its stack aligned to 16 bytes and the compiler aligns it further where
// a function keeps 32-byte values there; so does 32-bit GCC, whose convention
// promises only 4 bytes and which realigns the stack itself (and esp, -32) in
// every function that keeps a 256-bit value on it. 64-bit Windows GCC assumes
// 16 bytes and may spill a 256-bit register with an aligned store that faults
// there, so that build stays at 128 bits. HD_WIDE on a function gives it the
// 256-bit instructions; it is called only where wideLanes() answers true, and
// within the three-operand clones it is built into the loop.
#if defined(__GNUC__) && !defined(__clang__) && (defined(__i386__) || (defined(__x86_64__) && !defined(_WIN32)))
#define HD_WIDE_LANES 1
#define HD_WIDE __attribute__((target("avx")))
inline bool wideLanes() { return hasVex(); }
#else
inline bool wideLanes() { return false; }
#endif

}  // namespace dsp

// Conversions shared by every stage. The precision of each formula is part of
// the sound: keep double where it says double and float where it says float.
namespace dsp {

// Where a peak or power value starts or is reset (the float 0x358637BD).
constexpr float kLevelFloor = 1e-6f;

// One-pole coefficient of a time constant: exp(-1000 / (fs * ms)), evaluated in
// double precision and stored as a float. y <- c*y + (1-c)*target per sample.
inline float timeCoefficient(float milliseconds, float sampleRate) {
  return static_cast<float>(
      std::exp(-1000.0 / (static_cast<double>(sampleRate) * static_cast<double>(milliseconds))));
}

// The time in milliseconds that a coefficient stands for.
inline float coefficientToMilliseconds(float coefficient, float sampleRate) {
  return static_cast<float>(-1000.0 / (std::log(static_cast<double>(coefficient)) *
                                       static_cast<double>(sampleRate)));
}

// coefficientToMilliseconds, remembering its last answer: the meters ask for
// the same release coefficient block after block, and the logarithm of the
// same bits gives the same bits.
class CoefficientTime {
 public:
  float operator()(float coefficient, float sampleRate) const {
    if (!(bitsOf(coefficient) == bitsOf(coefficient_) && bitsOf(sampleRate) == bitsOf(sampleRate_) && known_)) {
      coefficient_ = coefficient;
      sampleRate_ = sampleRate;
      milliseconds_ = coefficientToMilliseconds(coefficient, sampleRate);
      known_ = true;
    }
    return milliseconds_;
  }

 private:
  static std::uint32_t bitsOf(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
  }
  mutable float coefficient_ = 0.0f;
  mutable float sampleRate_ = 0.0f;
  mutable float milliseconds_ = 0.0f;
  mutable bool known_ = false;
};

// Values of a function of a whole count within lowest ... highest, each worked
// out on the count's first use and remembered: the same count gives the same
// bits, and the exponential behind a value is the costly part, most of all
// with the Windows C runtime. Storage is made once, in allocate.
class CountMemo {
 public:
  void allocate(std::int32_t lowest, std::int32_t highest) {
    lowest_ = lowest;
    values_.assign(static_cast<std::size_t>(highest - lowest + 1), std::nanf(""));
  }

  // count must lie within lowest ... highest.
  template <class Compute>
  float operator()(std::int32_t count, Compute compute) {
    float& value = values_[static_cast<std::size_t>(count - lowest_)];
    if (std::isnan(value)) value = compute(count);
    return value;
  }

 private:
  std::vector<float> values_;
  std::int32_t lowest_ = 0;
};

// A gain in dB as a linear factor: exp(dB * 0.05 * ln 10).
inline float decibelsToGain(float decibels) {
  return static_cast<float>(std::exp(static_cast<double>(decibels) * 0.05 * 2.30258509299));
}

// The levels in dB and the exponentials below come from decibelsOfPower,
// roundedExp and roundedDoubleExp, which give the C runtime's bits: the
// Windows C runtimes take 9 to 60 ns for a logarithm or an exponential,
// several times what these take, and glibc's take more instructions.

// A power (squared amplitude) in dB. The logarithm is taken in double precision
// and rounded once: the float log10 of the C runtimes differs between builds
// in the last place, the rounded double result does not.
inline float powerToDecibels(float power) {
  return decibelsOfPower(power);
}

// A gain (an amplitude ratio) in dB: static_cast<float>(20.0 *
// std::log10(static_cast<double>(gain))), bit for bit. Doubling is exact in
// binary floating point and commutes with rounding, so 20 log10 g rounds to
// twice what 10 log10 g rounds to, in double and again in float.
inline float gainToDecibels(float gain) { return 2.0f * decibelsOfPower(gain); }

// The exponential of x rounded to float: static_cast<float>(std::exp(x)).
inline float floatExp(double x) {
  return roundedExp(x);
}

// The exponential of x in double precision: std::exp(x), bit for bit.
inline double doubleExp(double x) {
  return roundedDoubleExp(x);
}

// Two powers between which lies every power whose level in dB might compare
// either way with a threshold. A power below `below` has powerToDecibels
// strictly under the threshold, one above `above` strictly over it, whatever
// the last bits of the C runtime's logarithm: the band is 0.01 dB plus four
// float steps of the threshold wide on each side, many orders of magnitude
// more than any logarithm's error, and wider than the rounding to float.
// So a stage that only compares a level with its threshold needs the
// logarithm only inside the band, and gets the same answer as with it.
struct DecibelBounds {
  double below = std::nan("");
  double above = std::nan("");

  void set(float threshold) {
    if (!std::isfinite(threshold)) {
      // Comparisons with NaN bounds are false: every level takes the logarithm.
      below = above = std::nan("");
      return;
    }
    const float step = std::nextafter(std::fabs(threshold), INFINITY) - std::fabs(threshold);
    const double margin = 0.01 + 4.0 * static_cast<double>(step);
    below = std::pow(10.0, (static_cast<double>(threshold) - margin) / 10.0);
    above = std::pow(10.0, (static_cast<double>(threshold) + margin) / 10.0);
  }

  bool certainlyBelow(float power) const { return static_cast<double>(power) < below; }
  bool certainlyAbove(float power) const { return static_cast<double>(power) > above; }
};

}  // namespace dsp
