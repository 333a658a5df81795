// decibelsOfPower, roundedExp and roundedDoubleExp against the C runtime that
// this build links: every result must have the runtime's bits. Each build runs
// these against its own runtime, the Windows ones under Wine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/DspMath.h"
#include "dsp/RoundedMath.h"

namespace {

using dsp::rounded::bitsOf;
using dsp::rounded::floatOf;

// The runtime's expressions, with the argument kept from the compiler so that
// it cannot fold them with its own logarithm or exponential.
double runtimeDecibelsDouble(float power) {
  volatile float p = power;
  return 10.0 * std::log10(static_cast<double>(p));
}

float runtimeDecibels(float power) { return static_cast<float>(runtimeDecibelsDouble(power)); }

double runtimeExpDouble(double x) {
  volatile double v = x;
  return std::exp(v);
}

float runtimeExp(double x) { return static_cast<float>(runtimeExpDouble(x)); }

double doubleOf(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

std::uint64_t bitsOfDouble(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Bits of the answer and of the runtime's, for every input of a sweep, and how
// far the own double computation strays from the runtime's double.
struct Sweep {
  long count = 0;
  long mismatches = 0;
  long nearMidpoint = 0;
  double largestRelativeError = 0.0;

  template <class Input>
  void check(Input input, float ours, float runtime, double oursDouble, double runtimeDouble) {
    ++count;
    if (bitsOf(ours) != bitsOf(runtime)) {
      if (++mismatches <= 10)
        ADD_FAILURE() << "input " << std::hexfloat << input << std::defaultfloat << ": " << ours
                      << " against the runtime's " << runtime;
    }
    if (dsp::rounded::nearFloatMidpoint(oursDouble)) ++nearMidpoint;
    if (runtimeDouble != 0.0) {
      const double relative = std::fabs(oursDouble - runtimeDouble) / std::fabs(runtimeDouble);
      if (relative > largestRelativeError) largestRelativeError = relative;
    } else if (oursDouble != 0.0) {
      largestRelativeError = INFINITY;
    }
  }
};

// The error bounds worked out in RoundedMath.h put the own double and the
// runtime's within 2^-47 of each other; the margin at the midpoints is 2^-40.
// A sweep that finds them farther apart than 2^-44 has found a fault long
// before it shows as a wrong float.
constexpr double kSweepAgreement = 0x1p-44;

TEST(RoundedMath, DecibelsOfPowerSweep) {
  // Every 97th float over every power the stages meet: squared samples, from
  // far below the level floor to far beyond full scale.
  const std::uint32_t first = bitsOf(1e-12f);
  const std::uint32_t last = bitsOf(1e18f);
  Sweep sweep;
  for (std::uint32_t b = first; b <= last; b += 97) {
    const float p = floatOf(b);
    const double runtime = runtimeDecibelsDouble(p);
    sweep.check(p, dsp::decibelsOfPower(p), static_cast<float>(runtime), dsp::rounded::detail::decibelsOfPowerBits(b),
                runtime);
  }
  EXPECT_EQ(sweep.mismatches, 0) << "of " << sweep.count;
  EXPECT_LT(sweep.largestRelativeError, kSweepAgreement);
  // The sweep went past rounding boundaries, where the runtime answers.
  EXPECT_GT(sweep.nearMidpoint, 0);
}

TEST(RoundedMath, DecibelsOfPowerEdges) {
  std::vector<float> powers = {
      1.0f, 0.5f, 2.0f, dsp::kLevelFloor, FLT_MIN, FLT_MAX, FLT_TRUE_MIN, 0x1p-140f, std::nextafter(FLT_MIN, 0.0f),
      0.0f, -0.0f, -1.0f, -FLT_MIN, -FLT_TRUE_MIN, INFINITY, -INFINITY, std::nanf(""), -std::nanf(""),
      // Where the split of the mantissa changes binade (sqrt(1/2) and sqrt(2)).
      floatOf(0x3f3504f2), floatOf(0x3f3504f3), floatOf(0x3f3504f4), floatOf(0x3fb504f3), floatOf(0x3fb504f4)};
  for (int k = -45; k <= 38; ++k) {
    const float p = static_cast<float>(std::pow(10.0, k));
    if (p > 0.0f && std::isfinite(p)) powers.push_back(p);
  }
  // The floats around 1, where the result is all but zero.
  for (int i = 1; i <= 64; ++i) {
    powers.push_back(floatOf(bitsOf(1.0f) + i));
    powers.push_back(floatOf(bitsOf(1.0f) - i));
  }
  for (const float p : powers)
    EXPECT_EQ(bitsOf(dsp::decibelsOfPower(p)), bitsOf(runtimeDecibels(p))) << std::hexfloat << p;
}

TEST(RoundedMath, GainToDecibels) {
  // Every 61st gain from far below the meters' floor up to well over unity,
  // and the ones the runtime takes itself.
  std::vector<float> gains = {0.0f, -0.0f, FLT_TRUE_MIN, FLT_MIN, 1.0f, INFINITY, std::nanf("")};
  for (std::uint32_t b = bitsOf(1e-9f); b <= bitsOf(4.0f); b += 61) gains.push_back(floatOf(b));
  long mismatches = 0;
  for (const float g : gains) {
    volatile float v = g;
    const float runtime = static_cast<float>(20.0 * std::log10(static_cast<double>(v)));
    if (bitsOf(dsp::gainToDecibels(g)) != bitsOf(runtime) && ++mismatches <= 10)
      ADD_FAILURE() << std::hexfloat << g;
  }
  EXPECT_EQ(mismatches, 0) << "of " << gains.size();
}

TEST(RoundedMath, ExpSweep) {
  // Compressor gain changes run from about -100 dB to a few dB up: exponents
  // within [-11.5, 1]; the sweep covers far more, past the float's underflow.
  constexpr double kLow = -120.0;
  constexpr double kHigh = 20.0;
  constexpr int kGridPoints = 8000000;
  Sweep sweep;
  auto check = [&](double x) {
    const double runtime = runtimeExpDouble(x);
    const bool handled = x >= dsp::rounded::detail::kExpLowest && x <= dsp::rounded::detail::kExpHighest;
    sweep.check(x, dsp::roundedExp(x), static_cast<float>(runtime),
                handled ? dsp::rounded::detail::expWithin(x) : runtime, runtime);
  };
  for (int i = 0; i <= kGridPoints; ++i) check(kLow + (kHigh - kLow) * i / kGridPoints);
  std::mt19937_64 random(20261224);
  std::uniform_real_distribution<double> anywhere(kLow, kHigh);
  for (int i = 0; i < kGridPoints; ++i) check(anywhere(random));
  EXPECT_EQ(sweep.mismatches, 0) << "of " << sweep.count;
  EXPECT_LT(sweep.largestRelativeError, kSweepAgreement);
  EXPECT_GT(sweep.nearMidpoint, 0);
}

TEST(RoundedMath, ExpEdges) {
  const double lowest = dsp::rounded::detail::kExpLowest;
  const double highest = dsp::rounded::detail::kExpHighest;
  const double xs[] = {
      0.0, -0.0, 1.0, -1.0, 0x1p-60, -0x1p-60, DBL_TRUE_MIN, -DBL_TRUE_MIN,
      // The ends of the range handled here, and of the float's.
      lowest, std::nextafter(lowest, -INFINITY), highest, std::nextafter(highest, INFINITY),
      std::log(static_cast<double>(FLT_MIN)), std::log(static_cast<double>(FLT_MAX)),
      std::log(static_cast<double>(FLT_TRUE_MIN)), -87.5, -103.5, -104.0, 88.72, 88.73, 89.0,
      // Gains of whole decibels.
      -100 * 0.05 * 2.30258509299, -20 * 0.05 * 2.30258509299, -6 * 0.05 * 2.30258509299,
      -0.5 * 0.05 * 2.30258509299, 6 * 0.05 * 2.30258509299,
      -745.2, 709.8, -DBL_MAX, DBL_MAX, INFINITY, -INFINITY, std::nan(""), -std::nan("")};
  for (const double x : xs) EXPECT_EQ(bitsOf(dsp::roundedExp(x)), bitsOf(runtimeExp(x))) << std::hexfloat << x;
}

// The limiter's exponential, as it forms the argument from a gain change in
// dB (a float).
double limiterExponent(float change) { return static_cast<double>(change) * 0.05 * 2.30258509299; }

// roundedDoubleExp against the runtime's double, and the runtime's distance
// from the own value in ulps: the margin at the midpoints holds only if that
// distance stays under 0.5 ulp plus the margin.
struct DoubleSweep {
  long count = 0;
  long mismatches = 0;
  long nearMidpoint = 0;
  double largestExcess = 0.0;  // the runtime's distance from high + rest, less 0.5 ulp

  void check(double x) {
    ++count;
    const double runtime = runtimeExpDouble(x);
    const double ours = dsp::roundedDoubleExp(x);
    if (bitsOfDouble(ours) != bitsOfDouble(runtime)) {
      if (++mismatches <= 10)
        ADD_FAILURE() << "x " << std::hexfloat << x << ": " << ours << " against the runtime's " << runtime;
    }
    const auto parts = dsp::rounded::detail::doubleExpParts(x);
    if (dsp::rounded::detail::nearDoubleMidpoint(parts)) ++nearMidpoint;
    const double rounded = parts.high + parts.rest;
    const double ulp = rounded < 1.0 ? 0x1p-53 : rounded < 2.0 ? 0x1p-52 : 0x1p-51;
    // Unscaled by the exact power of two, the runtime's result lies within
    // 2^-14 of high: the first difference is exact.
    const double distance = std::fabs((runtime / parts.scale - parts.high) - parts.rest) / ulp;
    largestExcess = std::max(largestExcess, distance - 0.5);
  }
};

TEST(RoundedMath, DoubleExpSweep) {
  // Every gain change the limiter forms: its threshold (-12.025 dB at the
  // lowest) less the level of a peak up to the largest float power, 385.3 dB.
  // Every 89th float from -434 dB up to -1e-7 dB, then random doubles over the
  // whole range handled.
  DoubleSweep sweep;
  const std::uint32_t deepest = bitsOf(-434.0f);
  const std::uint32_t shallowest = bitsOf(-1e-7f);
  for (std::uint32_t b = deepest; b >= shallowest; b -= 89) sweep.check(limiterExponent(floatOf(b)));
  std::mt19937_64 random(20261226);
  std::uniform_real_distribution<double> anywhere(dsp::rounded::detail::kDoubleExpLowest, 0.0);
  for (int i = 0; i < 1000000; ++i) sweep.check(anywhere(random));

  EXPECT_EQ(sweep.mismatches, 0) << "of " << sweep.count;
  // The runtime keeps within the margin, less the own value's error.
  const double margin = dsp::rounded::detail::kDoubleMarginUlps;
  EXPECT_LT(sweep.largestExcess, margin - 0x1p-12);
  // The runtime is asked near midpoints, about 2 m of the time: not never (the
  // sweep met them), not much more often.
  const double share = static_cast<double>(sweep.nearMidpoint) / static_cast<double>(sweep.count);
  EXPECT_GT(share, margin);
  EXPECT_LT(share, 4 * margin);
  std::printf("%ld arguments, runtime called for %.2f%%, runtime within 0.5 + %.5f ulp\n", sweep.count,
              100.0 * share, sweep.largestExcess);
}

TEST(RoundedMath, DoubleExpEdges) {
  const double lowest = dsp::rounded::detail::kDoubleExpLowest;
  const double ln2 = 0.6931471805599453;
  const double xs[] = {
      // Where the result rounds to 1 or lies next to it.
      0.0, -0.0, -DBL_TRUE_MIN, -DBL_MIN, -1e-300, -0x1p-54, -0x1p-53, -0x1.8p-53, -0x1p-52, -0x1p-40,
      // The ends of the range handled.
      lowest, std::nextafter(lowest, 0.0), std::nextafter(lowest, -INFINITY), -50.5, -745.2, -746.0,
      // At powers of two, and the reduction's steps around them.
      -ln2, -2 * ln2, -64 * ln2, std::nextafter(-ln2, 0.0), std::nextafter(-ln2, -INFINITY), -ln2 / 64,
      -ln2 / 128, -3 * ln2 / 128,
      // The limiter's changes: whole and half decibels, the deepest one
      // (-12.025 dB less the largest float power), and none at all.
      limiterExponent(-0.5f), limiterExponent(-1.0f), limiterExponent(-6.0f), limiterExponent(-24.0f),
      limiterExponent(-12.025f - 385.31f), limiterExponent(-0.0f),
      // Outside: positive arguments and those the runtime alone answers.
      1e-300, 0.5, 1.0, 709.8, 710.0, DBL_MAX, -DBL_MAX, INFINITY, -INFINITY, std::nan(""), -std::nan("")};
  for (const double x : xs)
    EXPECT_EQ(bitsOfDouble(dsp::roundedDoubleExp(x)), bitsOfDouble(runtimeExpDouble(x))) << std::hexfloat << x;
}

// The boundary test itself: a double at or within the margin of a midpoint
// between two floats is near it, one a step beyond the margin is not, in the
// middle of a binade and just below a power of two, where the gap to the float
// beneath is half as wide.
TEST(RoundedMath, NearFloatMidpoint) {
  const auto margin = static_cast<std::int64_t>(dsp::rounded::kMidpointMargin);
  struct Midpoint {
    float below;
    float above;
  };
  const Midpoint midpoints[] = {
      {1.0f, std::nextafter(1.0f, 2.0f)},       {std::nextafter(1.0f, 0.0f), 1.0f},
      {3.0f, std::nextafter(3.0f, 4.0f)},       {std::nextafter(256.0f, 0.0f), 256.0f},
      {-5.0f, std::nextafter(-5.0f, -6.0f)},    {std::nextafter(-0.125f, 0.0f), -0.125f},
      {1e-30f, std::nextafter(1e-30f, 1.0f)},   {FLT_MIN, std::nextafter(FLT_MIN, 1.0f)},
      {std::nextafter(FLT_MAX, 0.0f), FLT_MAX}, {std::nextafter(FLT_MIN * 2, 0.0f), FLT_MIN * 2},
  };
  for (const auto& m : midpoints) {
    const double mid = (static_cast<double>(m.below) + static_cast<double>(m.above)) / 2;  // exact
    const auto at = static_cast<std::int64_t>(bitsOfDouble(mid));
    auto stepped = [&](std::int64_t steps) { return doubleOf(static_cast<std::uint64_t>(at + steps)); };
    EXPECT_TRUE(dsp::rounded::nearFloatMidpoint(mid)) << m.below;
    EXPECT_TRUE(dsp::rounded::nearFloatMidpoint(stepped(margin))) << m.below;
    EXPECT_TRUE(dsp::rounded::nearFloatMidpoint(stepped(-margin))) << m.below;
    EXPECT_FALSE(dsp::rounded::nearFloatMidpoint(stepped(margin + 1))) << m.below;
    EXPECT_FALSE(dsp::rounded::nearFloatMidpoint(stepped(-margin - 1))) << m.below;
    EXPECT_FALSE(dsp::rounded::nearFloatMidpoint(m.below)) << m.below;
    EXPECT_FALSE(dsp::rounded::nearFloatMidpoint(m.above)) << m.below;
  }
  EXPECT_FALSE(dsp::rounded::nearFloatMidpoint(0.0));
}

// Near a midpoint the runtime's answer is returned, whatever the own double
// would round to; elsewhere the own double's rounding.
TEST(RoundedMath, NearMidpointTakesRuntime) {
  int runtimeCalls = 0;
  auto runtime = [&] {
    ++runtimeCalls;
    return 42.0f;
  };
  const double mid = (1.0 + static_cast<double>(std::nextafter(1.0f, 2.0f))) / 2;
  EXPECT_EQ(dsp::rounded::roundedUnlessNearMidpoint(mid, runtime), 42.0f);
  EXPECT_EQ(dsp::rounded::roundedUnlessNearMidpoint(std::nextafter(mid, 0.0), runtime), 42.0f);
  EXPECT_EQ(runtimeCalls, 2);
  EXPECT_EQ(dsp::rounded::roundedUnlessNearMidpoint(1.0 + 0x1p-30, runtime), 1.0f);
  EXPECT_EQ(runtimeCalls, 2);

  // exp of ln(1 + 2^-24) lies within an ulp or two of the midpoint between 1
  // and the float above it: the runtime decides which way it rounds.
  const double x = std::log1p(0x1p-24);
  ASSERT_TRUE(dsp::rounded::nearFloatMidpoint(dsp::rounded::detail::expWithin(x)));
  for (int steps = -4; steps <= 4; ++steps) {
    const double nearby = doubleOf(static_cast<std::uint64_t>(static_cast<std::int64_t>(bitsOfDouble(x)) + steps));
    EXPECT_EQ(bitsOf(dsp::roundedExp(nearby)), bitsOf(runtimeExp(nearby))) << steps;
  }
}

}  // namespace
