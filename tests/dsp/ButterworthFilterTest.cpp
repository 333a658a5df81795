/*
 * Checks the coefficients and the block processing of ButterworthFilter at 44.1 kHz. The design
 * tests process no audio: they evaluate the section coefficients at chosen frequencies, or compare
 * them with closed forms or with an equivalent valid design. The processing tests feed float
 * blocks and look at gain, decay to zero, continuity over a redesign, and equality between ways of
 * cutting up the same input. Filters carry their history from call to call, so the order of calls
 * matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/ButterworthFilter.h"
#include "dsp/DspMath.h"

namespace {

using dsp::ButterworthFilter;

constexpr double kRate = 44100.0;
const double kPi = std::acos(-1.0);

// |H| at frequency f from the designed coefficients.
double magnitude(const ButterworthFilter& filter, double f) {
  const std::complex<double> zInv = std::polar(1.0, -2.0 * kPi * f / kRate);
  std::complex<double> h = 1.0;
  for (int s = 0; s < filter.sectionCount(); ++s) {
    std::complex<double> num = 0.0, den = 0.0, p = 1.0;
    // p steps through the powers of zInv, so coefficient j weighs a delay of j samples. The
    // denominator is summed with plus signs from j = 0, and the filter's coefficients must follow
    // that sign convention.
    for (int j = 0; j < filter.coefficientCount(); ++j, p *= zInv) {
      num += filter.numerator(s)[j] * p;
      den += filter.denominator(s)[j] * p;
    }
    h *= num / den;
  }
  return std::abs(h);
}

// The analog Butterworth magnitude after the bilinear transform's frequency
// warping, for the same type, order and edges.
double expectedMagnitude(int type, int order, double f1, double f2, double f) {
  // Only ratios of these tangents are used below, so the constant factor of the bilinear transform
  // cancels and is left out.
  const double w = std::tan(kPi * f / kRate);
  // A high-pass keeps its cutoff in f2 and leaves f1 at 0; taking f1 there would make wl, and with
  // it x, zero.
  const double wl = std::tan(kPi * (type == ButterworthFilter::kHighPass ? f2 : f1) / kRate);
  const double wh = std::tan(kPi * f2 / kRate);
  double x = 0.0;
  switch (type) {
    case ButterworthFilter::kLowPass: x = w / wl; break;
    case ButterworthFilter::kHighPass: x = wl / w; break;
    // This gives -1 at w = wl, +1 at w = wh and 0 where w * w = wl * wh, the peak. The band-stop
    // is the reciprocal, so its gain falls to 0 at that point.
    case ButterworthFilter::kBandPass: x = (w * w - wl * wh) / ((wh - wl) * w); break;
    case ButterworthFilter::kBandStop: x = ((wh - wl) * w) / (w * w - wl * wh); break;
  }
  // The exponent on x is in effect 2 * order, so its sign has no effect. With x = 1 or -1 the
  // result is 1 / sqrt(2) for every order.
  return 1.0 / std::sqrt(1.0 + std::pow(x * x, order));
}

double decibels(double gain) { return 20.0 * std::log10(gain); }

// Type, edges and order as the filter's constructor takes them. A low-pass has its cutoff in f1, a
// high-pass in f2, and the band types use both.
struct Design {
  int type;
  double f1, f2;
  int order;
};

// The orders are all even, because the response test expects order / 2 sections and puts order
// into the expected curve unrounded.
const Design kDesigns[] = {
    {ButterworthFilter::kLowPass, 5000, 0, 2},      {ButterworthFilter::kLowPass, 5000, 0, 4},
    {ButterworthFilter::kLowPass, 200, 0, 6},       {ButterworthFilter::kLowPass, 12000, 0, 8},
    {ButterworthFilter::kHighPass, 0, 500, 2},      {ButterworthFilter::kHighPass, 0, 500, 4},
    {ButterworthFilter::kHighPass, 0, 8000, 6},     {ButterworthFilter::kHighPass, 0, 40, 8},
    {ButterworthFilter::kBandPass, 500, 5000, 2},   {ButterworthFilter::kBandPass, 1000, 1500, 4},
    {ButterworthFilter::kBandPass, 100, 15000, 6},  {ButterworthFilter::kBandStop, 500, 5000, 2},
    {ButterworthFilter::kBandStop, 1000, 1500, 4},  {ButterworthFilter::kBandStop, 100, 15000, 6},
};

// The whole magnitude response of every type and several orders follows the
// Butterworth curve: -3.01 dB at each cutoff or band edge, exact zeros where
// the transform puts them.
TEST(ButterworthFilter, ResponseFollowsButterworthCurve) {
  for (const Design& d : kDesigns) {
    SCOPED_TRACE(testing::Message() << "type " << d.type << " order " << d.order << " " << d.f1 << "-" << d.f2);
    ButterworthFilter filter(2, kRate, d.type, d.f1, d.f2, d.order);
    // Depends on the band types having larger numbers than low-pass and high-pass.
    const bool band = d.type >= ButterworthFilter::kBandPass;
    EXPECT_EQ(filter.sectionCount(), d.order / 2);
    // The band transforms double the degree of each section from two to four, which takes five
    // coefficients instead of three; the number of sections stays order / 2.
    EXPECT_EQ(filter.coefficientCount(), band ? 5 : 3);
    for (double f = 5.0; f < 22050.0; f *= 1.19)
      EXPECT_NEAR(magnitude(filter, f), expectedMagnitude(d.type, d.order, d.f1, d.f2, f), 1e-9) << f;

    const double lowEdge = d.type == ButterworthFilter::kHighPass ? d.f2 : d.f1;
    EXPECT_NEAR(decibels(magnitude(filter, lowEdge)), -3.0103, 1e-4);
    if (band) {
      EXPECT_NEAR(decibels(magnitude(filter, d.f2)), -3.0103, 1e-4);
    }

    const double dc = magnitude(filter, 0.0), nyquist = magnitude(filter, 0.5 * kRate);
    const bool passesDc = d.type == ButterworthFilter::kLowPass || d.type == ButterworthFilter::kBandStop;
    const bool passesNyquist = d.type == ButterworthFilter::kHighPass || d.type == ButterworthFilter::kBandStop;
    EXPECT_NEAR(dc, passesDc ? 1.0 : 0.0, 1e-9);
    EXPECT_NEAR(nyquist, passesNyquist ? 1.0 : 0.0, 1e-9);
    if (band) {
      // The centre is the geometric mean of the edges after warping, mapped back to hertz. For 500
      // and 5000 Hz it lies near 1609 Hz, not at the 1581 Hz of the plain geometric mean.
      const double centre = std::atan(std::sqrt(std::tan(kPi * d.f1 / kRate) * std::tan(kPi * d.f2 / kRate))) *
                            kRate / kPi;
      EXPECT_NEAR(magnitude(filter, centre), d.type == ButterworthFilter::kBandPass ? 1.0 : 0.0, 1e-9);
    }
  }
}

// Order 2 gives the familiar biquads, with K = tan(pi f / fs).
TEST(ButterworthFilter, SecondOrderMatchesTheClosedForm) {
  for (const double f : {5000.0, 500.0, 20.0, 10000.0}) {
    const double k = std::tan(kPi * f / kRate);
    // Dividing by q makes the first denominator coefficient 1. The low-pass numerator and the
    // denominator both add up to 4 * k * k / q, so the low-pass has unity gain at 0 Hz.
    const double q = k * k + std::sqrt(2.0) * k + 1.0;
    const double a[] = {1.0, 2.0 * (k * k - 1.0) / q, (k * k - std::sqrt(2.0) * k + 1.0) / q};
    const double lowB[] = {k * k / q, 2.0 * k * k / q, k * k / q};
    const double highB[] = {1.0 / q, -2.0 / q, 1.0 / q};
    ButterworthFilter low(1, kRate, ButterworthFilter::kLowPass, f, 0, 2);
    ButterworthFilter high(1, kRate, ButterworthFilter::kHighPass, 0, f, 2);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(low.numerator(0)[j], lowB[j], 1e-15) << f << " b" << j;
      EXPECT_NEAR(high.numerator(0)[j], highB[j], 1e-15) << f << " b" << j;
      EXPECT_NEAR(low.denominator(0)[j], a[j], 1e-14) << f << " a" << j;
      EXPECT_NEAR(high.denominator(0)[j], a[j], 1e-14) << f << " a" << j;
    }
  }
}

// Orders, types and band edges out of range are mended into a design that
// could have been asked for directly.
TEST(ButterworthFilter, CorrectsInvalidDesigns) {
  // Orders below 2 become 2 and odd ones go up, as 3 to 4; types 0 and 7 become low-pass, which
  // ignores the 9000; swapped band edges are exchanged; edges are held between 1 Hz and 0.495 *
  // kRate, which is 21829.5 Hz.
  const struct {
    Design asked, same;
  } cases[] = {
      {{ButterworthFilter::kLowPass, 3000, 0, 0}, {ButterworthFilter::kLowPass, 3000, 0, 2}},
      {{ButterworthFilter::kLowPass, 3000, 0, -5}, {ButterworthFilter::kLowPass, 3000, 0, 2}},
      {{ButterworthFilter::kLowPass, 3000, 0, 3}, {ButterworthFilter::kLowPass, 3000, 0, 4}},
      {{ButterworthFilter::kHighPass, 0, 3000, 5}, {ButterworthFilter::kHighPass, 0, 3000, 6}},
      {{0, 3000, 9000, 2}, {ButterworthFilter::kLowPass, 3000, 0, 2}},
      {{7, 3000, 9000, 2}, {ButterworthFilter::kLowPass, 3000, 0, 2}},
      {{ButterworthFilter::kBandPass, 5000, 500, 2}, {ButterworthFilter::kBandPass, 500, 5000, 2}},
      {{ButterworthFilter::kBandStop, 5000, 500, 4}, {ButterworthFilter::kBandStop, 500, 5000, 4}},
      {{ButterworthFilter::kBandPass, 500, 30000, 2}, {ButterworthFilter::kBandPass, 500, 0.495 * kRate, 2}},
      {{ButterworthFilter::kBandStop, -20, 4000, 2}, {ButterworthFilter::kBandStop, 1, 4000, 2}},
      {{ButterworthFilter::kLowPass, -20, 0, 2}, {ButterworthFilter::kLowPass, 1, 0, 2}},
      // Cutoffs at or beyond half the sample rate would make the filter
      // unstable; they stay just below it.
      {{ButterworthFilter::kLowPass, 30000, 0, 2}, {ButterworthFilter::kLowPass, 0.495 * kRate, 0, 2}},
      {{ButterworthFilter::kHighPass, 0, 0.5 * kRate, 4}, {ButterworthFilter::kHighPass, 0, 0.495 * kRate, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.asked.type << " order " << c.asked.order << " "
                                    << c.asked.f1 << "-" << c.asked.f2);
    ButterworthFilter asked(1, kRate, c.asked.type, c.asked.f1, c.asked.f2, c.asked.order);
    ButterworthFilter same(1, kRate, c.same.type, c.same.f1, c.same.f2, c.same.order);
    // These stop at a mismatch, because the loops below take their limits from same and would
    // index past asked's coefficients if it had fewer.
    ASSERT_EQ(asked.order(), same.order());
    ASSERT_EQ(asked.type(), same.type());
    ASSERT_EQ(asked.coefficientCount(), same.coefficientCount());
    for (int s = 0; s < same.sectionCount(); ++s)
      for (int j = 0; j < same.coefficientCount(); ++j) {
        EXPECT_EQ(asked.numerator(s)[j], same.numerator(s)[j]) << s << " " << j;
        EXPECT_EQ(asked.denominator(s)[j], same.denominator(s)[j]) << s << " " << j;
      }
  }
}

// Steady-state amplitude of a sine of whole-hertz frequency f on channel 0,
// measured over one second after settling; channel 1 carries silence and must
// stay silent.
double measuredGain(ButterworthFilter& filter, double f) {
  // 0.2 seconds to settle, then one second. A whole-hertz sine fits whole cycles into the window,
  // which keeps the sine and cosine sums independent. The loop runs 104 blocks, 53248 samples, and
  // skips the 328 beyond settle + window.
  const int settle = 8820, window = 44100, block = 512;
  std::vector<float> x0(block), x1(block, 0.0f), y0(block), y1(block);
  double sumSin = 0.0, sumCos = 0.0;
  for (int start = 0; start < settle + window; start += block) {
    for (int i = 0; i < block; ++i) x0[i] = static_cast<float>(std::sin(2.0 * kPi * f * (start + i) / kRate));
    const float* in[] = {x0.data(), x1.data()};
    float* out[] = {y0.data(), y1.data()};
    filter.process(in, out, block);
    for (int i = 0; i < block; ++i) {
      EXPECT_EQ(y1[i], 0.0f);
      const int n = start + i;
      if (n < settle || n >= settle + window) continue;
      // For an output A * sin(wt + phi) the two sums come to A * cos(phi) and A * sin(phi) times
      // window / 2. Their hypotenuse, scaled by 2 / window, is A whatever the filter's phase
      // shift.
      sumSin += y0[i] * std::sin(2.0 * kPi * f * n / kRate);
      sumCos += y0[i] * std::cos(2.0 * kPi * f * n / kRate);
    }
  }
  return 2.0 / window * std::hypot(sumSin, sumCos);
}

// Holds the measured gain of process to the same curve as the coefficients, at edges, in pass
// bands and in stop bands. The tolerance is wider here because the samples are floats.
TEST(ButterworthFilter, ProcessingHasTheDesignedGain) {
  const struct {
    Design d;
    double f;
  } cases[] = {
      {{ButterworthFilter::kLowPass, 5000, 0, 2}, 5000},    {{ButterworthFilter::kLowPass, 5000, 0, 2}, 100},
      {{ButterworthFilter::kHighPass, 0, 500, 2}, 500},     {{ButterworthFilter::kHighPass, 0, 500, 4}, 250},
      {{ButterworthFilter::kBandPass, 500, 5000, 4}, 5000}, {{ButterworthFilter::kBandPass, 500, 5000, 4}, 1581},
      {{ButterworthFilter::kBandStop, 500, 5000, 2}, 500},  {{ButterworthFilter::kBandStop, 500, 5000, 4}, 1800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.d.type << " order " << c.d.order << " at " << c.f);
    ButterworthFilter filter(2, kRate, c.d.type, c.d.f1, c.d.f2, c.d.order);
    filter.reset();
    EXPECT_NEAR(measuredGain(filter, c.f), expectedMagnitude(c.d.type, c.d.order, c.d.f1, c.d.f2, c.f), 2e-5);
  }
  // A low-pass blocks the alternating signal at half the sample rate.
  ButterworthFilter low(1, kRate, ButterworthFilter::kLowPass, 5000, 0, 2);
  std::vector<float> alternating(2048);
  for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? -1.0f : 1.0f;
  const float* in[] = {alternating.data()};
  float* out[] = {alternating.data()};
  low.process(in, out, 2048);
  // A low-pass numerator in the ratio 1, 2, 1 cancels an alternating signal: 1 - 2 + 1 = 0. The
  // first 200 samples are left out because starting from an empty history causes a transient.
  for (std::size_t i = 200; i < alternating.size(); ++i) ASSERT_NEAR(alternating[i], 0.0f, 1e-6f) << i;
}

// A high-pass or band-pass fed a constant decays towards zero; once a block
// ends below 1e-15 the whole output history restarts from exact zeros instead
// of a denormal tail.
TEST(ButterworthFilter, DecayedOutputRestartsFromExactZero) {
  for (const Design& d : {Design{ButterworthFilter::kHighPass, 0, 500, 2},
                          Design{ButterworthFilter::kBandPass, 500, 5000, 2}}) {
    SCOPED_TRACE(d.type);
    ButterworthFilter filter(1, kRate, d.type, d.f1, d.f2, d.order);
    filter.reset();
    std::vector<float> x(512), y(512);
    const float* in[] = {x.data()};
    float* out[] = {y.data()};
    bool quiet = false;
    int block = 0;
    for (; block < 100 && !quiet; ++block) {
      std::fill(x.begin(), x.end(), 1.0f);
      filter.process(in, out, 512);
      quiet = std::fabs(y.back()) < 1e-15f;
    }
    ASSERT_TRUE(quiet);
    // block counts the blocks processed. More than one means the tail outlasted the first block,
    // so the zeros checked next follow a real decay.
    ASSERT_GT(block, 1);
    for (int more = 0; more < 3; ++more) {
      // The input is still 1.0 here, so exact zeros need numerator terms that cancel exactly as
      // well as a cleared output history; in the high-pass, 1/q - 2/q + 1/q does cancel.
      filter.process(in, out, 512);
      for (float v : y) ASSERT_EQ(v, 0.0f);
    }
  }
}

// A new design between blocks keeps the histories: a settled DC level goes on
// without a jump.
TEST(ButterworthFilter, RedesignContinuesFromHistory) {
  for (const int order : {2, 4}) {
    ButterworthFilter low(1, kRate, ButterworthFilter::kLowPass, 2000, 0, order);
    low.reset();
    std::vector<float> x(4096, 0.5f), y(4096);
    const float* in[] = {x.data()};
    float* out[] = {y.data()};
    low.process(in, out, 4096);
    ASSERT_NEAR(y.back(), 0.5f, 1e-6f);
    // design takes no order, so the constructor's stays. With input and output histories both at
    // 0.5, a new design of unity gain at 0 Hz yields 0.5 from its first sample; cleared histories
    // would start again from near 0.
    low.design(ButterworthFilter::kLowPass, 8000, 0);
    low.process(in, out, 64);
    for (int i = 0; i < 64; ++i) ASSERT_NEAR(y[i], 0.5f, 1e-6f) << order << " " << i;
  }
}

// Block sizes and in-place use do not change the output; reset forgets the past.
TEST(ButterworthFilter, BlockSplitInPlaceAndReset) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const int n = 3000;
  std::vector<float> a(n), b(n);
  for (int i = 0; i < n; ++i) {
    a[i] = u(rng);
    b[i] = u(rng);
  }
  for (const Design& d : {Design{ButterworthFilter::kLowPass, 3000, 0, 4},
                          Design{ButterworthFilter::kBandStop, 300, 3000, 4}}) {
    ButterworthFilter whole(2, kRate, d.type, d.f1, d.f2, d.order);
    std::vector<float> ra(n), rb(n);
    {
      const float* in[] = {a.data(), b.data()};
      float* out[] = {ra.data(), rb.data()};
      whole.process(in, out, n);
    }
    ButterworthFilter split(2, kRate, d.type, d.f1, d.f2, d.order);
    {
      // Fills both channels' histories with unlike constants. Since whole is newly built, the
      // comparison at the end holds only if reset brings split back to the state of a new filter.
      std::vector<float> j0(700, 0.3f), j1(700, -0.7f);
      const float* in[] = {j0.data(), j1.data()};
      float* out[] = {j0.data(), j1.data()};
      split.process(in, out, 700);
      split.reset();
    }
    std::vector<float> pa = a, pb = b;
    // The sizes repeat in turn until n frames are done. Two rounds take 2088 frames, then 1, 511
    // and 13 leave 387, so the last block is cut from 512 to 387.
    const int sizes[] = {1, 511, 13, 512, 7};
    for (int pos = 0, s = 0; pos < n; ++s) {
      const int frames = std::min(sizes[s % 5], n - pos);
      const float* in[] = {pa.data() + pos, pb.data() + pos};
      float* out[] = {pa.data() + pos, pb.data() + pos};
      split.process(in, out, frames);
      pos += frames;
    }
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(pa[i], ra[i]) << d.type << " " << i;
      ASSERT_EQ(pb[i], rb[i]) << d.type << " " << i;
    }
  }
}

}  // namespace

namespace {

std::uint32_t bitsOf(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The two key filters in one pass give, bit for bit, the first filter and then
// the second, over blocks of every small length (each cut at a different point
// of the loops that take four frames at once), in place or not, for two and
// three channels, and with or without the processor's wider loops.
TEST(ButterworthFilter, CascadeInOnePassIsTheTwoOneAfterTheOther) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const int sizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 64, 511};
  for (bool vex : {false, true}) {
    dsp::vexAllowed() = vex;
    for (int channels : {2, 3}) {
      for (bool inPlace : {false, true}) {
        // Each filter holds its own history, so the combined pass and the reference need separate
        // pairs. They outlive the loop over sizes, and later blocks start from the history of
        // earlier ones.
        ButterworthFilter low(channels, kRate, ButterworthFilter::kLowPass, 3000, 0, 2);
        ButterworthFilter high(channels, kRate, ButterworthFilter::kHighPass, 0, 200, 2);
        ButterworthFilter lowAlone(channels, kRate, ButterworthFilter::kLowPass, 3000, 0, 2);
        ButterworthFilter highAlone(channels, kRate, ButterworthFilter::kHighPass, 0, 200, 2);
        for (int frames : sizes) {
          std::vector<std::vector<float>> x(3, std::vector<float>(frames)), y = x, z = x;
          for (auto& channel : x)
            for (float& v : channel) v = u(rng);
          std::vector<const float*> in, alone;
          std::vector<float*> out, aloneOut;
          if (inPlace) y = x;
          for (int ch = 0; ch < channels; ++ch) {
            in.push_back(inPlace ? y[ch].data() : x[ch].data());
            out.push_back(y[ch].data());
            alone.push_back(x[ch].data());
            aloneOut.push_back(z[ch].data());
          }
          ButterworthFilter::processCascade(low, high, in.data(), out.data(), frames);
          lowAlone.process(alone.data(), aloneOut.data(), frames);
          highAlone.process(aloneOut.data(), aloneOut.data(), frames);
          for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
              ASSERT_EQ(bitsOf(y[ch][i]), bitsOf(z[ch][i]))
                  << "vex " << vex << ", " << channels << " channels, in place " << inPlace << ", block of "
                  << frames << ", channel " << ch << ", frame " << i;
        }
      }
    }
  }
  // The setting is global to the program, so tests that run later find the wider loops allowed.
  dsp::vexAllowed() = true;
}

}  // namespace
