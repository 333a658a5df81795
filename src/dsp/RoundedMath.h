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

// ---------------------------------------------------------------------------
// The exponential in double precision.
//
// Here the double result itself is the answer, so it must be the runtime's
// double, not only round to the same float. The same argument works one level
// down: exp x is worked out well beyond double precision, as a double and a
// correction, and their sum rounded to double is the answer unless it lies
// near a midpoint between two doubles. Outside a margin of m ulp around every
// midpoint the correctly rounded double is the only one within 0.5 + m ulp of
// exp x, so a runtime that is that accurate returns it.
//
// x = (64 k + j) ln(2) / 64 + r with j = 0 ... 63 and |r| <= ln(2) / 128 <
// 2^-7.5, so exp x = 2^k * 2^(j/64) * exp r, and exp r = 1 + r + r^2/2 + ...
// + r^7/7!. The handled range -50 <= x < 0 keeps |n| = |64 k + j| below 2^13
// and every value met a normal double. T = 2^(j/64) is held as a pair
// T.hi + T.lo, to 2^-106.
//
// The error, relative to exp x, of high + rest, the double and the correction
// (exp x = 2^k (high + rest)):
//  - r: ln(2)/64 is split in three, two parts of at most 40 significant bits,
//    whose products with n are exact, and the rest (ln(2)/64 to 2^-140). x -
//    n C1 is exact (the two lie within a factor of two of each other, or n is
//    0), its difference from n C2 is kept exactly as a pair s + e, and what
//    the product n C3 and the sum e - n C3 lose is under 2^-105. r is held as
//    s + rl with |rl| < 2^-60;
//  - exp r - 1 - s: s^2/2 + ... + s^7/7! + rl (1 + s) summed in double; the
//    roundings of s^2 and of the sums of terms under 2^-15 cost under 2^-67
//    in all, the coefficients' and the smaller terms' roundings under 2^-75,
//    the series' tail under r^8/8! < 2^-75, the term rl s^2/2 left out under
//    2^-76;
//  - T (1 + s + that) = T.hi + T.hi s + ...: T.hi s is an exact product of
//    two pairs (T.hi split in the table, s by Dekker's split: no fused
//    multiply-add, as the builds forbid contraction and the plain SSE2 builds
//    have none), its high part added to T.hi exactly; the rest, terms under
//    2^-14 and their sum, loses under 2^-66, and T.lo times that correction
//    (under 2^-68) is left out;
//  - the scaling by 2^k is exact.
// In all, |high + rest - exp x| < 2^-65 exp x: under 2^-12 ulp of the result.
//
// The margin is 2^-58 absolute, 2^-6 ulp for results of high + rest in [1,
// 2) and 2^-5 ulp for those in [0.994, 1), where the double below a power of
// two lies half as close: high + (rest + 2^-58) and high + (rest - 2^-58) are
// rounded to double, and if they differ a midpoint lies between them. The
// runtime must so be within 0.5 + 2^-6 - 2^-12 ulp of exp x. Over every gain
// change the limiter can form as a float from -434 dB to -1e-7 dB, the
// runtimes of the Windows builds lie within 0.5 + 0.00065 ulp, glibc's
// within 0.5 + 0.0075 ulp (the tests hold each build's runtime to the margin
// over a sweep). The runtime is called for about one argument in 32 (2 m).
// The exact sums and products need the default rounding, to nearest, which is
// the audio path's.
namespace rounded {
namespace detail {

struct DoublePair {
  double hi;
  double lo;
};

// a + b exactly, for |a| >= |b| or a = 0.
inline DoublePair quickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a + b exactly, whatever their sizes.
inline DoublePair twoSum(double a, double b) {
  const double s = a + b;
  const double b2 = s - a;
  return {s, (a - (s - b2)) + (b - b2)};
}

// a as two halves of at most 26 significant bits each, whose products with
// other such halves are exact.
constexpr DoublePair splitDouble(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// 2^(j/64) as the nearest double and the nearest double to what is left.
inline constexpr DoublePair kExpPairs[kExpSteps] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.1429aaea92de0p+0, -0x1.32fbf9af1369ep-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.486a2b5c13cd0p+0, 0x1.3c1a3b69062f0p-56},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.97d829fde4e50p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6b0p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
};

// A step of the table, with its high part split for the exact product.
struct ExpStep {
  double hi;
  double lo;
  DoublePair halves;  // of hi
};

constexpr std::array<ExpStep, kExpSteps> makeExpStepTable() {
  std::array<ExpStep, kExpSteps> steps{};
  for (int j = 0; j < kExpSteps; ++j) steps[j] = {kExpPairs[j].hi, kExpPairs[j].lo, splitDouble(kExpPairs[j].hi)};
  return steps;
}

inline constexpr std::array<ExpStep, kExpSteps> kExpStepTable = makeExpStepTable();

// The pairs' high parts are the float exponential's steps, which the compiler
// works out itself from the series: a check of the written table.
constexpr bool pairsHoldTheSteps() {
  for (int j = 0; j < kExpSteps; ++j)
    if (kExpPairs[j].hi != kExpTable[j]) return false;
  return true;
}
static_assert(pairsHoldTheSteps(), "2^(j/64) as written differs from the computed steps");

// ln(2)/64 = kNeperPerStepHigh + kStepMiddle + kStepLow, the first two of at
// most 40 significant bits (the first is the float exponential's).
constexpr double kStepMiddle = -0x1.8432a1b0e2000p-49;
constexpr double kStepLow = -0x1.8cff81a12a17ep-91;

// The range handled: results down to exp(-50) > 2^-73, for changes of the
// limiter's gain down to -434 dB.
constexpr double kDoubleExpLowest = -50.0;

// The margin at the midpoints, in ulps of results in [1, 2), and absolute.
constexpr double kDoubleMarginUlps = 0x1p-6;
constexpr double kDoubleMidpointMargin = kDoubleMarginUlps * 0x1p-52;

// exp x = scale * (high + rest), high + rest within [0.994, 1.995).
struct DoubleExpParts {
  double high;
  double rest;
  double scale;
};

inline DoubleExpParts doubleExpParts(double x) {
  const double whole = (x * kStepsPerNeper + kRoundingShift) - kRoundingShift;
  const std::int32_t n = static_cast<std::int32_t>(whole);
  const DoublePair t = twoSum(x - whole * kNeperPerStepHigh, -(whole * kStepMiddle));
  const double s = t.hi;
  const double rl = t.lo - whole * kStepLow;

  // exp r - 1 - s, the powers taken by s^2 so that the terms do not wait on
  // each other.
  const double s2 = s * s;
  const double tail =
      (s * s2) * ((1.0 / 6 + s * (1.0 / 24)) + s2 * ((1.0 / 120 + s * (1.0 / 720)) + s2 * (1.0 / 5040)));
  const double beyond = (0.5 * s2 + tail) + (rl + s * rl);

  const ExpStep& step = kExpStepTable[static_cast<std::size_t>(n & (kExpSteps - 1))];
  // T.hi s exactly, as product + error.
  const double product = step.hi * s;
  const DoublePair sh = splitDouble(s);
  const double error = (((step.halves.hi * sh.hi - product) + step.halves.lo * sh.hi) + step.halves.hi * sh.lo) +
                       step.halves.lo * sh.lo;
  const DoublePair sum = quickTwoSum(step.hi, product);
  const double rest = step.hi * beyond + ((error + sum.lo) + (step.lo + step.lo * s));
  // 2^k from the bits of a float, as in expWithin.
  const float scale = floatOf(static_cast<std::uint32_t>((n >> 6) + 127) << 23);
  return {sum.hi, rest, static_cast<double>(scale)};
}

// Whether a midpoint between two doubles lies within the margin of high + rest.
inline bool nearDoubleMidpoint(const DoubleExpParts& p) {
  return p.high + (p.rest + kDoubleMidpointMargin) != p.high + (p.rest - kDoubleMidpointMargin);
}

HD_NOINLINE inline double runtimeDoubleExp(double x) { return std::exp(x); }

}  // namespace detail
}  // namespace rounded

// std::exp(x), bit for bit, whatever the C runtime.
inline double roundedDoubleExp(double x) {
  // Zero, positive arguments, those below the range and NaNs go to the runtime.
  if (HD_UNLIKELY(!(x >= rounded::detail::kDoubleExpLowest && x < 0.0)))
    return rounded::detail::runtimeDoubleExp(x);
  const rounded::detail::DoubleExpParts parts = rounded::detail::doubleExpParts(x);
  if (HD_UNLIKELY(rounded::detail::nearDoubleMidpoint(parts))) return rounded::detail::runtimeDoubleExp(x);
  return (parts.high + parts.rest) * parts.scale;
}

}  // namespace dsp
