#pragma once

// A logarithm and an exponential whose results are rounded to float at once,
// giving exactly the float that the C runtime's double result rounds to, at a
// fraction of its cost (the 32-bit Windows runtime takes some 60 ns for a
// log10 and 18 ns for an exp).
//
// How the bits stay the same: each function works out the double result its
// own way, with a known small relative error, and rounds that to float. Two
// doubles that close to each other round to the same float unless a rounding
// boundary (the midpoint between two neighbouring floats) lies between them. So
// if our double lies well clear of every midpoint, farther than our error plus
// the C runtime's, the runtime's double rounds to the same float and ours is
// the answer. Only when it lies near one (about 2^-15 of calls), and for every
// input outside the range handled here, the runtime's expression is evaluated
// itself and its result returned.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/CompilerHints.h"

namespace dsp {
namespace rounded {

inline std::uint32_t bitsOf(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline float floatOf(std::uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// The low 32 bits of a double: the 29 of them below a float's last place
// decide how a double rounds to float.
inline std::uint32_t lowBitsOf(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return static_cast<std::uint32_t>(b);
}

// How close to a midpoint counts as near, in units in the last place of the
// double: 2^13 of them, a relative 2^-40 to 2^-39 of the value.
constexpr std::uint32_t kMidpointMargin = 1u << 13;

// Whether y, a double whose float rounding is a normal float (or zero), lies
// within kMidpointMargin of a midpoint between two floats. A double carries
// 29 more fraction bits than a float; in every binade the midpoints are where
// those 29 bits read exactly 2^28. That holds just below a power of two too,
// where the gap to the float under it is half as wide: that midpoint lies in
// the binade below and is found there.
inline bool nearFloatMidpoint(double y) {
  constexpr std::uint32_t kBelowFloat = (1u << 29) - 1;
  constexpr std::uint32_t kMidpoint = 1u << 28;
  return (lowBitsOf(y) & kBelowFloat) - (kMidpoint - kMidpointMargin) <= 2 * kMidpointMargin;
}

// y rounded to float where that is certainly the runtime's float, else what
// runtime() gives.
template <class Runtime>
inline float roundedUnlessNearMidpoint(double y, Runtime runtime) {
  if (HD_UNLIKELY(nearFloatMidpoint(y))) return runtime();
  return static_cast<float>(y);
}

// ---------------------------------------------------------------------------
// The logarithm.
//
// A positive normal power p is split as p = 2^e * m with m in [sqrt(1/2),
// sqrt(2)), so that ln p = e ln 2 + ln m never loses digits to cancellation:
// for e != 0, |ln m| <= ln(2)/2 <= |e ln 2|/2. m lies near one of the centres
// c_j = (91 + j) / 128, j = 0 ... 90, of bins 1/128 wide. With inv_j, 1/c_j
// rounded to a multiple of 2^-10 (exactly 1 for the bin around 1),
//
//   ln m = -ln(inv_j) + ln(1 + r),  r = m * inv_j - 1,
//
// and r is exact: m has 24 significant bits and inv_j 11, so the product is
// exact, and it lies so close to 1 that the subtraction is too. |r| <= (1/256)
// / c_j + sqrt(2) * 2^-11 < 0.0062 < 2^-7.3, and ln(1 + r) is the series
// r - r^2/2 + ... + r^7/7.
//
// The error of the double result y, relative to the true 10 log10 p:
//  - the series' tail, below r^8/8 < 2^-61.4 absolute, is under 2^-53 of
//    ln m for every bin but the one around 1 (there |ln m| > 1/257), and
//    under |r|^7/8 < 2^-54 of it in that one, where ln m = ln(1 + r) ~ r;
//  - -ln(inv_j) is worked out by the compiler in extended precision and
//    rounded once (half an ulp); ln 2 as a double is off by under 2^-54;
//  - each of the few roundings adding up e ln 2, -ln(inv_j) and the series
//    costs half an ulp of its result; every term is at most about twice the
//    sum (the cancellation bound above for e != 0, |ln m| >= |ln c_j| / 2
//    within the bins next to 1), so together well under 2^-50 of ln p;
//  - the multiplication by 10 / ln 10, itself rounded, adds two half ulps.
// In all, |y - 10 log10 p| < 2^-48 |y|. The runtime's 10.0 * std::log10(p)
// is within a few ulps, about 2^-50, for log10, and half an ulp more for the
// rounded multiplication by 10: under 2^-49. Two values within 2^-47 of each
// other relative to y, against a margin of at least 2^-40: wide enough a
// hundred times over. (The tests hold each build's runtime to 2^-44 of y over
// a dense sweep.)
namespace detail {

struct LogBin {
  double inverse;         // inv_j, a multiple of 2^-10
  double minusLogInverse; // -ln(inv_j)
};

constexpr int kLogBins = 91;
constexpr std::uint32_t kSqrtHalfBits = 0x3f3504f3;  // the float just below sqrt(1/2)

// ln x for x in [0.7, 1.5], for the table: 2 atanh((x - 1) / (x + 1)) summed
// in long double until the terms vanish.
constexpr long double tableLog(long double x) {
  const long double s = (x - 1.0L) / (x + 1.0L);
  const long double s2 = s * s;
  long double power = s;
  long double sum = 0.0L;
  for (int k = 1; k < 60; k += 2) {
    sum += power / k;
    power *= s2;
  }
  return 2.0L * sum;
}

constexpr std::array<LogBin, kLogBins> makeLogBins() {
  std::array<LogBin, kLogBins> bins{};
  for (int j = 0; j < kLogBins; ++j) {
    // inv_j = round(1024 / c_j) / 1024 = round(131072 / (91 + j)) / 1024.
    const int centre = 91 + j;
    const int scaled = (131072 + centre / 2) / centre;
    const long double inverse = scaled / 1024.0L;
    bins[j] = {static_cast<double>(inverse), static_cast<double>(-tableLog(inverse))};
  }
  return bins;
}

inline constexpr std::array<LogBin, kLogBins> kLogTable = makeLogBins();

constexpr double kLn2 = 0.6931471805599453;
constexpr double kDecibelsPerNeper = 4.342944819032518;  // 10 / ln 10

// 10 log10 p for the bits of a positive normal float p, with the error above.
inline double decibelsOfPowerBits(std::uint32_t bits) {
  // e = floor(log2(p / sqrt(1/2))): the shift is arithmetic with GCC and Clang.
  const std::int32_t e = static_cast<std::int32_t>(bits - kSqrtHalfBits) >> 23;
  const double m = floatOf(bits - (static_cast<std::uint32_t>(e) << 23));
  // m * 128 - 90.5 lies in [0.0096, 90.52): the bin index.
  const LogBin& bin = kLogTable[static_cast<std::size_t>(static_cast<std::int32_t>(m * 128.0 - 90.5))];
  const double r = m * bin.inverse - 1.0;
  const double r2 = r * r;
  const double series =
      r + r2 * ((-0.5 + r * (1.0 / 3)) + r2 * ((-0.25 + r * 0.2) + r2 * (-1.0 / 6 + r * (1.0 / 7))));
  return ((static_cast<double>(e) * kLn2 + bin.minusLogInverse) + series) * kDecibelsPerNeper;
}

HD_NOINLINE inline float runtimeDecibelsOfPower(float power) {
  return static_cast<float>(10.0 * std::log10(static_cast<double>(power)));
}

}  // namespace detail
}  // namespace rounded

// static_cast<float>(10.0 * std::log10(static_cast<double>(power))), bit for
// bit, whatever the C runtime.
inline float decibelsOfPower(float power) {
  const std::uint32_t bits = rounded::bitsOf(power);
  // Zero, subnormals, negatives, infinities and NaNs go to the runtime.
  if (HD_UNLIKELY(bits - 0x00800000u >= 0x7f000000u)) return rounded::detail::runtimeDecibelsOfPower(power);
  // Every result lies within +-385 dB, and is zero or at least 2^-22 in size:
  // a normal float.
  return rounded::roundedUnlessNearMidpoint(rounded::detail::decibelsOfPowerBits(bits),
                                           [power] { return rounded::detail::runtimeDecibelsOfPower(power); });
}

// ---------------------------------------------------------------------------
// The exponential.
//
// x = (64 k + j) ln(2) / 64 + r with j = 0 ... 63 and |r| <= ln(2) / 128 <
// 0.0055 < 2^-7.5, so exp x = 2^k * 2^(j/64) * exp r, and exp r = 1 + q with
// q = r + r^2/2 + ... + r^5/120.
//
// The error of the double result y, relative to exp x:
//  - r: ln(2)/64 is split in a part of 39 significant bits, whose product with
//    n = 64 k + j (|n| < 2^14) and its difference from x are exact, and the
//    rest; what is left of that rest and the two roundings after it put r off
//    by under 2^-60, which is the relative error it gives exp x;
//  - the series' tail, under r^6/720 < 2^-54.6;
//  - the roundings within q, each half an ulp of a term no larger than
//    |q| < 2^-7.5: under 2^-59 in all;
//  - 2^(j/64), worked out by the compiler in extended precision and rounded
//    once: half an ulp; 2^(j/64) * q and the final sum add half an ulp of q
//    and of the result;
//  - the scaling by 2^k is exact, the result being a normal double.
// In all, |y - exp x| < 2^-51 exp x. The runtime's std::exp is within a few
// ulps, about 2^-50: the two lie within 2^-49 of each other relative to y,
// against a margin of at least 2^-40 (and the tests hold each build's runtime
// to 2^-44 of y).
namespace rounded {
namespace detail {

constexpr int kExpSteps = 64;

// 2^(j/64), for the table: exp(j ln(2) / 64) summed in long double.
constexpr long double tableExp(long double x) {
  long double term = 1.0L;
  long double sum = 1.0L;
  for (int k = 1; k < 40; ++k) {
    term *= x / k;
    sum += term;
  }
  return sum;
}

constexpr std::array<double, kExpSteps> makeExpSteps() {
  constexpr long double kLn2Long = 0.693147180559945309417232121458176568L;
  std::array<double, kExpSteps> steps{};
  for (int j = 0; j < kExpSteps; ++j) steps[j] = static_cast<double>(tableExp(j * kLn2Long / kExpSteps));
  return steps;
}

inline constexpr std::array<double, kExpSteps> kExpTable = makeExpSteps();

constexpr double kStepsPerNeper = 92.33248261689366;        // 64 / ln 2
constexpr double kNeperPerStepHigh = 0x1.62e42fefa4000p-7;  // ln(2) / 64: 39 significant bits
constexpr double kNeperPerStepLow = -0x1.8432a1b0e2634p-49; // and the rest
constexpr double kRoundingShift = 0x1.8p52;                 // adding it rounds to a whole number

// exp x for x within the range roundedExp handles, with the error above.
inline double expWithin(double x) {
  // Added and taken away again, the shift leaves x * 64 / ln 2 rounded to a
  // whole number (in the current rounding mode: off by one in another, |r| is
  // then below ln(2) / 64 and the tail below 2^-48.6, still far within).
  const double whole = (x * kStepsPerNeper + kRoundingShift) - kRoundingShift;
  const std::int32_t n = static_cast<std::int32_t>(whole);
  const double r = (x - whole * kNeperPerStepHigh) - whole * kNeperPerStepLow;
  const double r2 = r * r;
  const double q = r + r2 * ((0.5 + r * (1.0 / 6)) + r2 * (1.0 / 24 + r * (1.0 / 120)));
  const double step = kExpTable[static_cast<std::size_t>(n & (kExpSteps - 1))];
  // 2^k from the bits of a float, which holds it: k = n >> 6 (arithmetic with
  // GCC and Clang) lies within -126 ... 127. A float's bits go from an integer
  // register to a vector register directly, a 32-bit build's double's do not.
  const float scale = floatOf(static_cast<std::uint32_t>((n >> 6) + 127) << 23);
  return (step + step * q) * static_cast<double>(scale);
}

// Where exp x is a normal float short of the largest: exp(-87.3) > 2^-126,
// exp(88.7) < 3.3e38.
constexpr double kExpLowest = -87.3;
constexpr double kExpHighest = 88.7;

HD_NOINLINE inline float runtimeExp(double x) { return static_cast<float>(std::exp(x)); }

}  // namespace detail
}  // namespace rounded

// static_cast<float>(std::exp(x)), bit for bit, whatever the C runtime.
inline float roundedExp(double x) {
  // Results that would be subnormal, zero or overflow, and NaNs, go to the runtime.
  if (HD_UNLIKELY(!(x >= rounded::detail::kExpLowest && x <= rounded::detail::kExpHighest)))
    return rounded::detail::runtimeExp(x);
  return rounded::roundedUnlessNearMidpoint(rounded::detail::expWithin(x),
                                           [x] { return rounded::detail::runtimeExp(x); });
}

}  // namespace dsp
