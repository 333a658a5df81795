#include "dsp/ButterworthFilter.h"

#include <cmath>

namespace dsp {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Below this an output history is cleared at the end of a block, so a decaying
// tail ends in exact zeros instead of running into denormals.
constexpr double kSilence = 1e-15;

double factorial(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

double binomial(int n, int k) { return factorial(n) / (factorial(k) * factorial(n - k)); }

// Polynomials in s are coefficient arrays in ascending powers, at most degree 4.
using Polynomial = double[5];

void reverse2(Polynomial p) {
  const double t = p[0];
  p[0] = p[2];
  p[2] = t;
}

// s -> s / w: the coefficient of s^j is divided by w^j.
void scale2(Polynomial p, double w) {
  p[1] /= w;
  p[2] /= w * w;
}

// Replaces p of degree 2 by sum_j p_j (s^2 + w0)^j (b s)^(2 - j), of degree 4.
void toBand(Polynomial p, double w0, double b) {
  double q[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
  for (int j = 0; j <= 2; ++j) {
    double bandPower = 1.0;
    for (int n = 0; n < 2 - j; ++n) bandPower *= b;
    for (int k = 0; k <= j; ++k) {
      double centrePower = 1.0;
      for (int n = 0; n < j - k; ++n) centrePower *= w0;
      q[2 * k + 2 - j] += p[j] * binomial(j, k) * centrePower * bandPower;
    }
  }
  for (int j = 0; j < 5; ++j) p[j] = q[j];
}

// Bilinear transform s = (1 - 1/z) / (1 + 1/z) of a polynomial of degree m:
// z[n] is the coefficient of z^-n. t[n][j] is the coefficient of z^-n in
// (1 - 1/z)^j (1 + 1/z)^(m - j).
void bilinear(const Polynomial p, int m, Polynomial z) {
  double t[5][5];
  for (int j = 0; j <= m; ++j) t[0][j] = 1.0;
  for (int n = 1; n <= m; ++n) t[n][0] = binomial(m, n);
  for (int n = 0; n < m; ++n)
    for (int j = 1; j <= m; ++j) t[n + 1][j] = t[n + 1][j - 1] - t[n][j] - t[n][j - 1];
  for (int n = 0; n <= m; ++n) {
    double sum = 0.0;
    for (int j = 0; j <= m; ++j) sum += p[j] * t[n][j];
    z[n] = sum;
  }
  for (int n = m + 1; n < 5; ++n) z[n] = 0.0;
}

}  // namespace

ButterworthFilter::ButterworthFilter(int channels, double sampleRate, int type, double f1, double f2, int order)
    : sampleRate_(sampleRate), channels_(channels) {
  if (order <= 0) order = 2;
  if (order % 2 != 0) ++order;
  order_ = order;
  sections_ = order / 2;
  coefficients_.assign(static_cast<std::size_t>(sections_), Section{});
  history_.assign(static_cast<std::size_t>(channels_) * static_cast<std::size_t>(sections_), History{});
  design(type, f1, f2);
}

ButterworthFilter::~ButterworthFilter() = default;

void ButterworthFilter::design(int type, double f1, double f2) {
  if (type < kLowPass || type > kBandStop) type = kLowPass;
  const bool band = type == kBandPass || type == kBandStop;
  double low = type == kHighPass ? f2 : f1;
  double high = f2;
  if (band && f1 > f2) {
    low = f2;
    high = f1;
  }
  // A frequency at or beyond half the sample rate would put the poles outside
  // the unit circle (or on it); such edges and cutoffs stay just below it.
  const double nyquist = 0.5 * sampleRate_;
  if (high >= nyquist) high = 0.495 * sampleRate_;
  if (low >= nyquist) low = 0.495 * sampleRate_;
  if (low <= 0.0) low = 1.0;
  const double lowWarped = std::tan(kPi * (low / sampleRate_));
  const double highWarped = std::tan(kPi * (high / sampleRate_));
  const int degree = band ? 4 : 2;

  for (int k = 1; k <= sections_; ++k) {
    const double c = -2.0 * std::cos(static_cast<double>(order_ + 2 * k - 1) * kPi / (2.0 * order_));
    Polynomial n = {1.0, 0.0, 0.0, 0.0, 0.0};
    Polynomial d = {1.0, c, 1.0, 0.0, 0.0};
    switch (type) {
      case kLowPass:
        scale2(n, lowWarped);
        scale2(d, lowWarped);
        break;
      case kHighPass:
        reverse2(n);
        reverse2(d);
        scale2(n, lowWarped);
        scale2(d, lowWarped);
        break;
      case kBandStop:
        reverse2(n);
        reverse2(d);
        toBand(n, lowWarped * highWarped, highWarped - lowWarped);
        toBand(d, lowWarped * highWarped, highWarped - lowWarped);
        break;
      default:  // band-pass
        toBand(n, lowWarped * highWarped, highWarped - lowWarped);
        toBand(d, lowWarped * highWarped, highWarped - lowWarped);
        break;
    }
    Polynomial nz, dz;
    bilinear(n, degree, nz);
    bilinear(d, degree, dz);
    const double norm = dz[0];
    Section& s = coefficients_[static_cast<std::size_t>(k - 1)];
    for (int j = 0; j < 5; ++j) {
      s.b[j] = nz[j] / norm;
      s.a[j] = dz[j] / norm;
    }
  }
  type_ = type;
  coefficientCount_ = degree + 1;
}

void ButterworthFilter::reset() {
  for (History& h : history_) h = History{};
}

namespace {

template <int degree>
void runSection(const double* b, const double* a, double* xh, double* yh, const float* in, float* out, int frames);

template <>
void runSection<2>(const double* b, const double* a, double* xh, double* yh, const float* in, float* out,
                   int frames) {
  const double b0 = b[0], b1 = b[1], b2 = b[2], a1 = a[1], a2 = a[2];
  double x1 = xh[0], x2 = xh[1], y1 = yh[0], y2 = yh[1];
  for (int i = 0; i < frames; ++i) {
    const double x0 = in[i];
    const double y0 = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    out[i] = static_cast<float>(y0);
    x2 = x1;
    x1 = x0;
    y2 = y1;
    y1 = y0;
  }
  if (std::fabs(y1) < kSilence) y1 = y2 = 0.0;
  xh[0] = x1;
  xh[1] = x2;
  yh[0] = y1;
  yh[1] = y2;
}

template <>
void runSection<4>(const double* b, const double* a, double* xh, double* yh, const float* in, float* out,
                   int frames) {
  const double b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3], b4 = b[4];
  const double a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4];
  double x1 = xh[0], x2 = xh[1], x3 = xh[2], x4 = xh[3];
  double y1 = yh[0], y2 = yh[1], y3 = yh[2], y4 = yh[3];
  for (int i = 0; i < frames; ++i) {
    const double x0 = in[i];
    const double y0 =
        b0 * x0 + b1 * x1 + b2 * x2 + b3 * x3 + b4 * x4 - a1 * y1 - a2 * y2 - a3 * y3 - a4 * y4;
    out[i] = static_cast<float>(y0);
    x4 = x3;
    x3 = x2;
    x2 = x1;
    x1 = x0;
    y4 = y3;
    y3 = y2;
    y2 = y1;
    y1 = y0;
  }
  if (std::fabs(y1) < kSilence) y1 = y2 = y3 = y4 = 0.0;
  xh[0] = x1;
  xh[1] = x2;
  xh[2] = x3;
  xh[3] = x4;
  yh[0] = y1;
  yh[1] = y2;
  yh[2] = y3;
  yh[3] = y4;
}

}  // namespace

void ButterworthFilter::process(const float* const* in, float* const* out, int frames) {
  if (frames <= 0) return;
  for (int ch = 0; ch < channels_; ++ch) {
    for (int k = 0; k < sections_; ++k) {
      // Later sections run in place on the output block, in 32-bit samples.
      const float* source = k == 0 ? in[ch] : out[ch];
      const Section& s = coefficients_[static_cast<std::size_t>(k)];
      History& h = history_[static_cast<std::size_t>(ch) * static_cast<std::size_t>(sections_) +
                            static_cast<std::size_t>(k)];
      if (coefficientCount_ == 3)
        runSection<2>(s.b, s.a, h.x, h.y, source, out[ch], frames);
      else
        runSection<4>(s.b, s.a, h.x, h.y, source, out[ch], frames);
    }
  }
}

}  // namespace dsp
