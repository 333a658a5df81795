#include "dsp/ButterworthFilter.h"

#include <cmath>

#include "dsp/Builds.h"
#include "dsp/DspMath.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(HD_WIDE_LANES)
#include <immintrin.h>
#endif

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

// One biquad section's coefficients and the running history, as the sample
// loops keep them in registers: V is double for one channel, or a pair of
// doubles (low lane the first channel) for two side by side.
template <class V>
struct BiquadOf {
  using Value = V;
  V b0, b1, b2, a1, a2;
};

template <class V>
struct BiquadStateOf {
  V x1, x2, y1, y2;
};

using Biquad = BiquadOf<double>;
using BiquadState = BiquadStateOf<double>;

Biquad biquadOf(const double* b, const double* a) { return Biquad{b[0], b[1], b[2], a[1], a[2]}; }

BiquadState load(const double* xh, const double* yh) { return BiquadState{xh[0], xh[1], yh[0], yh[1]}; }

// Writes the history back; a tail below the silence level restarts from zero.
void store(BiquadState s, double* xh, double* yh) {
  if (std::fabs(s.y1) < kSilence) s.y1 = s.y2 = 0.0;
  xh[0] = s.x1;
  xh[1] = s.x2;
  yh[0] = s.y1;
  yh[1] = s.y2;
}

// y = b0 x + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2], summed in this
// order. On a pair the operators are the packed ones, which round every lane
// exactly as the scalar operations do.
template <class V>
inline V step(const BiquadOf<V>& c, BiquadStateOf<V>& s, typename BiquadOf<V>::Value x0) {
  const V y0 = c.b0 * x0 + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
  s.x2 = s.x1;
  s.x1 = x0;
  s.y2 = s.y1;
  s.y1 = y0;
  return y0;
}

void runBiquad(const Biquad& c, BiquadState& s, const float* in, float* out, int frames) {
  for (int i = 0; i < frames; ++i) out[i] = static_cast<float>(step(c, s, in[i]));
}

// Two biquads in series, sample by sample: the second reads the first's output
// rounded to a 32-bit sample, exactly as when it runs over the first's output
// block afterwards. The two recursions overlap instead of waiting for each other.
void runBiquadCascade(const Biquad& c1, BiquadState& s1, const Biquad& c2, BiquadState& s2, const float* in,
                      float* out, int frames) {
  for (int i = 0; i < frames; ++i) {
    const float u = static_cast<float>(step(c1, s1, in[i]));
    out[i] = static_cast<float>(step(c2, s2, u));
  }
}

// A section whose numerator is b0 (1, c, 1) with c = 2 or -2, as every
// low-pass and high-pass design gives it to the bit: b2 x[n-2] is then the
// product b0 x[n] of two frames before, and b1 x[n-1] is c times that of one
// frame before, exactly, since doubling a double is exact while it stays far
// from the ends of the range (b0 is held to where the products of any float
// sample do). Such a section keeps the products instead of the inputs and
// forms two products a frame where it would form three.
[[maybe_unused]] bool symmetric(const Biquad& c) {
  const double m = std::fabs(c.b0);
  return m > 1e-200 && m < 1e200 && c.b2 == c.b0 && (c.b1 == 2.0 * c.b0 || c.b1 == -2.0 * c.b0);
}

template <class V>
struct SymmetricOf {
  V b0, c, a1, a2;
};

// The products b0 x[n-1] and b0 x[n-2] in place of the inputs.
template <class V>
struct SymmetricStateOf {
  V p1, p2, y1, y2;
};

// step of a symmetric section, the same sum in the same order:
// b0 x + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
template <class V>
inline V step(const SymmetricOf<V>& k, SymmetricStateOf<V>& s, V x0) {
  const V p0 = k.b0 * x0;
  const V y0 = p0 + k.c * s.p1 + s.p2 - k.a1 * s.y1 - k.a2 * s.y2;
  s.p2 = s.p1;
  s.p1 = p0;
  s.y2 = s.y1;
  s.y1 = y0;
  return y0;
}

#if defined(__SSE2__)
// Two channels side by side in one register, low lane the first. The lanes
// are the compiler's own vector of two doubles, which is __m128d without its
// aliasing attribute, an attribute a template argument would drop.
using BiquadPair = BiquadOf<__v2df>;
using BiquadPairState = BiquadStateOf<__v2df>;

BiquadPair pairOf(const Biquad& c) {
  return BiquadPair{_mm_set1_pd(c.b0), _mm_set1_pd(c.b1), _mm_set1_pd(c.b2), _mm_set1_pd(c.a1), _mm_set1_pd(c.a2)};
}

BiquadPairState pairOf(const BiquadState& l, const BiquadState& r) {
  return BiquadPairState{_mm_set_pd(r.x1, l.x1), _mm_set_pd(r.x2, l.x2), _mm_set_pd(r.y1, l.y1),
                         _mm_set_pd(r.y2, l.y2)};
}

void split(const BiquadPairState& p, BiquadState& l, BiquadState& r) {
  double x1[2], x2[2], y1[2], y2[2];
  _mm_storeu_pd(x1, p.x1);
  _mm_storeu_pd(x2, p.x2);
  _mm_storeu_pd(y1, p.y1);
  _mm_storeu_pd(y2, p.y2);
  l = BiquadState{x1[0], x2[0], y1[0], y2[0]};
  r = BiquadState{x1[1], x2[1], y1[1], y2[1]};
}

// The samples i of two channels as doubles, and back as 32-bit samples.
inline __m128d loadPair(const float* l, const float* r, int i) {
  return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(l + i), _mm_load_ss(r + i)));
}

inline void storePair(__m128 y, float* l, float* r, int i) {
  _mm_store_ss(l + i, y);
  _mm_store_ss(r + i, _mm_shuffle_ps(y, y, 1));
}

// Frames i to i + 3 of two channels as four such pairs, and back: four frames
// go in two loads and two stores per channel, with the samples rearranged in
// registers instead of one by one. Every frame is read before any is written,
// so out may be in.
inline void loadPairs(const float* l, const float* r, int i, __m128d x[4]) {
  const __m128 left = _mm_loadu_ps(l + i);
  const __m128 right = _mm_loadu_ps(r + i);
  const __m128 first = _mm_unpacklo_ps(left, right);
  const __m128 second = _mm_unpackhi_ps(left, right);
  x[0] = _mm_cvtps_pd(first);
  x[1] = _mm_cvtps_pd(_mm_movehl_ps(first, first));
  x[2] = _mm_cvtps_pd(second);
  x[3] = _mm_cvtps_pd(_mm_movehl_ps(second, second));
}

// y[k] holds frame i + k of both channels in its two low lanes.
inline void storePairs(const __m128 y[4], float* l, float* r, int i) {
  const __m128 first = _mm_movelh_ps(y[0], y[1]);
  const __m128 second = _mm_movelh_ps(y[2], y[3]);
  _mm_storeu_ps(l + i, _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
  _mm_storeu_ps(r + i, _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Runs frame(x), which takes frame i of both channels as doubles and answers
// it filtered as floats in the two low lanes, over every frame: four at a time
// through loadPairs and storePairs, the rest one by one.
template <class Frame>
HD_ALWAYS_INLINE void runPairs(const float* inl, const float* inr, float* outl, float* outr, int frames, Frame frame) {
  int i = 0;
  for (; i + 4 <= frames; i += 4) {
    __m128d x[4];
    loadPairs(inl, inr, i, x);
    __m128 y[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) y[k] = frame(x[k]);
    storePairs(y, outl, outr, i);
  }
  for (; i < frames; ++i) storePair(frame(loadPair(inl, inr, i)), outl, outr, i);
}

inline void runBiquadPair(const Biquad& c, BiquadState& sl, BiquadState& sr, const float* inl, const float* inr,
                   float* outl, float* outr, int frames) {
  const BiquadPair cp = pairOf(c);
  BiquadPairState s = pairOf(sl, sr);
  runPairs(inl, inr, outl, outr, frames, [&](__m128d x) { return _mm_cvtpd_ps(step(cp, s, x)); });
  split(s, sl, sr);
}

inline void runBiquadPairCascade(const Biquad& c1, BiquadState& s1l, BiquadState& s1r, const Biquad& c2,
                          BiquadState& s2l, BiquadState& s2r, const float* inl, const float* inr, float* outl,
                          float* outr, int frames) {
  const BiquadPair cp1 = pairOf(c1);
  const BiquadPair cp2 = pairOf(c2);
  BiquadPairState s1 = pairOf(s1l, s1r);
  BiquadPairState s2 = pairOf(s2l, s2r);
  // The first section's output is rounded to float before the second takes it.
  runPairs(inl, inr, outl, outr, frames, [&](__m128d x) {
    const __m128d u = _mm_cvtps_pd(_mm_cvtpd_ps(step(cp1, s1, x)));
    return _mm_cvtpd_ps(step(cp2, s2, u));
  });
  split(s1, s1l, s1r);
  split(s2, s2l, s2r);
}

using SymmetricPair = SymmetricOf<__v2df>;
using SymmetricPairState = SymmetricStateOf<__v2df>;

SymmetricPair symmetricOf(const Biquad& c) {
  return SymmetricPair{_mm_set1_pd(c.b0), _mm_set1_pd(c.b1 / c.b0), _mm_set1_pd(c.a1), _mm_set1_pd(c.a2)};
}

SymmetricPairState productsOf(const SymmetricPair& k, const BiquadPairState& s) {
  return SymmetricPairState{k.b0 * s.x1, k.b0 * s.x2, s.y1, s.y2};
}

// runBiquadPair for a symmetric section. The inputs it keeps as products go
// back into the history as the block's last two frames, read before an
// output can go over them.
inline void runSymmetricPair(const Biquad& c, BiquadState& sl, BiquadState& sr, const float* inl, const float* inr,
                             float* outl, float* outr, int frames) {
  const SymmetricPair k = symmetricOf(c);
  const BiquadPairState h = pairOf(sl, sr);
  const __m128d last = loadPair(inl, inr, frames - 1);
  const __m128d before = frames > 1 ? loadPair(inl, inr, frames - 2) : h.x1;
  SymmetricPairState s = productsOf(k, h);
  runPairs(inl, inr, outl, outr, frames, [&](__m128d x) { return _mm_cvtpd_ps(step(k, s, x)); });
  split(BiquadPairState{last, before, s.y1, s.y2}, sl, sr);
}

// runBiquadPairCascade for two symmetric sections; the second's inputs were
// the first's outputs, rounded.
inline void runSymmetricPairCascade(const Biquad& c1, BiquadState& s1l, BiquadState& s1r, const Biquad& c2,
                                    BiquadState& s2l, BiquadState& s2r, const float* inl, const float* inr,
                                    float* outl, float* outr, int frames) {
  const SymmetricPair k1 = symmetricOf(c1);
  const SymmetricPair k2 = symmetricOf(c2);
  const BiquadPairState h1 = pairOf(s1l, s1r);
  const BiquadPairState h2 = pairOf(s2l, s2r);
  const __m128d last = loadPair(inl, inr, frames - 1);
  const __m128d before = frames > 1 ? loadPair(inl, inr, frames - 2) : h1.x1;
  SymmetricPairState s1 = productsOf(k1, h1);
  SymmetricPairState s2 = productsOf(k2, h2);
  runPairs(inl, inr, outl, outr, frames, [&](__m128d x) {
    const __m128d u = _mm_cvtps_pd(_mm_cvtpd_ps(step(k1, s1, x)));
    return _mm_cvtpd_ps(step(k2, s2, u));
  });
  const __m128d u1 = _mm_cvtps_pd(_mm_cvtpd_ps(s1.y1));
  const __m128d u2 = frames > 1 ? _mm_cvtps_pd(_mm_cvtpd_ps(s1.y2)) : h2.x1;
  split(BiquadPairState{last, before, s1.y1, s1.y2}, s1l, s1r);
  split(BiquadPairState{u1, u2, s2.y1, s2.y2}, s2l, s2r);
}
#endif

#if defined(HD_WIDE_LANES)
// The cascade's two sections side by side in one 256-bit register: the first
// in the low pair of lanes, the second in the high pair and four frames
// behind, taking the first's output of frame i - 4, rounded to a 32-bit sample
// as ever. Each operation of both recursions is then one instruction, every
// lane doing the pair's own, so the bits are the same. Four frames behind,
// the rounding of the first's output and its way to the high lanes are not
// on the recursion's path, which one frame behind they would be. (In the
// eight vector registers of the 32-bit build a few of its values live on the
// stack, and it is still quicker there than the two-lane loop.)
//
// The frame goes in as four floats, its two samples and the first section's
// rounded output of four frames before, widened in one conversion; the four
// outputs come back in one, the first's to go in again four frames later and
// the second's to be stored.
using SymmetricQuad = SymmetricOf<__v4df>;
using SymmetricQuadState = SymmetricStateOf<__v4df>;

HD_WIDE inline __v4df joined(__m128d low, __m128d high) {
  return (__v4df)_mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}
HD_WIDE inline __m128d lowOf(__v4df v) { return _mm256_castpd256_pd128((__m256d)v); }
HD_WIDE inline __m128d highOf(__v4df v) { return _mm256_extractf128_pd((__m256d)v, 1); }

// step on four lanes, the same sum in the same order.
HD_WIDE inline __v4df step(const SymmetricQuad& k, SymmetricQuadState& s, __v4df x0) {
  const __v4df p0 = k.b0 * x0;
  const __v4df y0 = p0 + k.c * s.p1 + s.p2 - k.a1 * s.y1 - k.a2 * s.y2;
  s.p2 = s.p1;
  s.p1 = p0;
  s.y2 = s.y1;
  s.y1 = y0;
  return y0;
}

// x holds the frame's two samples and, above them, the first section's
// rounded output of four frames before; answers the first's output of this
// frame and the second's of four frames before, rounded, in that order.
HD_WIDE inline __m128 stepBoth(const SymmetricQuad& k, SymmetricQuadState& s, __m128 x) {
  return _mm256_cvtpd_ps((__m256d)step(k, s, (__v4df)_mm256_cvtps_pd(x)));
}

HD_WIDE void runBiquadQuadCascade(const Biquad& c1, BiquadState& s1l, BiquadState& s1r, const Biquad& c2,
                                  BiquadState& s2l, BiquadState& s2r, const float* inl, const float* inr,
                                  float* outl, float* outr, int frames) {
  const BiquadPair p1 = pairOf(c1);
  const SymmetricPair q1 = symmetricOf(c1);
  const SymmetricPair q2 = symmetricOf(c2);
  BiquadPairState first = pairOf(s1l, s1r);
  BiquadPairState second = pairOf(s2l, s2r);
  // y[f % 4] is what stepBoth answered for frame f, the latest four of them;
  // for the first four frames the first section's output alone.
  __m128 y[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
  const int lead = frames < 4 ? frames : 4;
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k)
    if (k < lead) y[k] = _mm_cvtpd_ps(step(p1, first, loadPair(inl, inr, k)));
  SymmetricPairState last{q2.b0 * second.x1, q2.b0 * second.x2, second.y1, second.y2};
  if (frames > 4) {
    const SymmetricQuad q{joined(q1.b0, q2.b0), joined(q1.c, q2.c), joined(q1.a1, q2.a1), joined(q1.a2, q2.a2)};
    SymmetricQuadState s{q.b0 * joined(first.x1, second.x1), q.b0 * joined(first.x2, second.x2),
                         joined(first.y1, second.y1), joined(first.y2, second.y2)};
    // Four frames at i, their outputs stored at i - 4. Every frame is read
    // before the one four behind it is written, so out may be in.
    auto four = [&](int i) __attribute__((target("avx"), always_inline)) {
      const __m128 left = _mm_loadu_ps(inl + i);
      const __m128 right = _mm_loadu_ps(inr + i);
      const __m128 early = _mm_unpacklo_ps(left, right);
      const __m128 late = _mm_unpackhi_ps(left, right);
      y[0] = stepBoth(q, s, _mm_movelh_ps(early, y[0]));
      y[1] = stepBoth(q, s, _mm_shuffle_ps(early, y[1], _MM_SHUFFLE(1, 0, 3, 2)));
      y[2] = stepBoth(q, s, _mm_movelh_ps(late, y[2]));
      y[3] = stepBoth(q, s, _mm_shuffle_ps(late, y[3], _MM_SHUFFLE(1, 0, 3, 2)));
      const __m128 a = _mm_shuffle_ps(y[0], y[1], _MM_SHUFFLE(3, 2, 3, 2));
      const __m128 b = _mm_shuffle_ps(y[2], y[3], _MM_SHUFFLE(3, 2, 3, 2));
      _mm_storeu_ps(outl + i - 4, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
      _mm_storeu_ps(outr + i - 4, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    };
    int i = 4;
    for (; i + 8 <= frames; i += 8) {
      four(i);
      four(i + 4);
    }
    if (i + 4 <= frames) {
      four(i);
      i += 4;
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      if (k < frames - i) {
        const __m128 x = _mm_unpacklo_ps(_mm_load_ss(inl + i + k), _mm_load_ss(inr + i + k));
        y[k] = stepBoth(q, s, _mm_movelh_ps(x, y[k]));
        storePair(_mm_movehl_ps(y[k], y[k]), outl, outr, i + k - 4);
      }
    }
    // The first section's inputs, which it keeps as products in the loop,
    // are the last two frames, not yet overwritten.
    first = BiquadPairState{loadPair(inl, inr, frames - 1), loadPair(inl, inr, frames - 2), lowOf(s.y1),
                            lowOf(s.y2)};
    last = SymmetricPairState{highOf(s.p1), highOf(s.p2), highOf(s.y1), highOf(s.y2)};
  }
  // The last four frames (or all, if fewer) through the second section alone.
  for (int f = frames - lead; f < frames; ++f) {
    const __m128d u = _mm_cvtps_pd(y[f % 4]);
    storePair(_mm_cvtpd_ps(step(q2, last, u)), outl, outr, f);
    second.x2 = second.x1;
    second.x1 = u;
  }
  second.y1 = last.y1;
  second.y2 = last.y2;
  split(first, s1l, s1r);
  split(second, s2l, s2r);
}
#endif

void runSection4(const double* b, const double* a, double* xh, double* yh, const float* in, float* out,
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
  if (coefficientCount_ != 3) {
    for (int ch = 0; ch < channels_; ++ch) {
      for (int k = 0; k < sections_; ++k) {
        // Later sections run in place on the output block, in 32-bit samples.
        const float* source = k == 0 ? in[ch] : out[ch];
        const Section& s = coefficients_[static_cast<std::size_t>(k)];
        History& h = history(ch, k);
        runSection4(s.b, s.a, h.x, h.y, source, out[ch], frames);
      }
    }
    return;
  }
  // Section by section; every section after the first runs in place on the
  // output block, in 32-bit samples. The channels are independent, so pairs of
  // them run side by side.
  for (int k = 0; k < sections_; ++k) {
    const Section& s = coefficients_[static_cast<std::size_t>(k)];
    const Biquad c = biquadOf(s.b, s.a);
    const float* const* source = k == 0 ? in : out;
    int ch = 0;
#if defined(__SSE2__)
    for (; ch + 1 < channels_; ch += 2) {
      History& hl = history(ch, k);
      History& hr = history(ch + 1, k);
      BiquadState sl = load(hl.x, hl.y), sr = load(hr.x, hr.y);
      const auto run = symmetric(c) ? chosenBuild<&runSymmetricPair>() : chosenBuild<&runBiquadPair>();
      run(c, sl, sr, source[ch], source[ch + 1], out[ch], out[ch + 1], frames);
      store(sl, hl.x, hl.y);
      store(sr, hr.x, hr.y);
    }
#endif
    for (; ch < channels_; ++ch) {
      History& h = history(ch, k);
      BiquadState st = load(h.x, h.y);
      runBiquad(c, st, source[ch], out[ch], frames);
      store(st, h.x, h.y);
    }
  }
}

void ButterworthFilter::processCascade(ButterworthFilter& first, ButterworthFilter& second, const float* const* in,
                                       float* const* out, int frames) {
  if (first.coefficientCount_ != 3 || second.coefficientCount_ != 3 || first.sections_ != 1 ||
      second.sections_ != 1 || first.channels_ != second.channels_) {
    first.process(in, out, frames);
    second.process(out, out, frames);
    return;
  }
  if (frames <= 0) return;
  const Biquad c1 = biquadOf(first.coefficients_[0].b, first.coefficients_[0].a);
  const Biquad c2 = biquadOf(second.coefficients_[0].b, second.coefficients_[0].a);
  const int channels = first.channels_;
  int ch = 0;
#if defined(__SSE2__)
  for (; ch + 1 < channels; ch += 2) {
    History& h1l = first.history(ch, 0);
    History& h1r = first.history(ch + 1, 0);
    History& h2l = second.history(ch, 0);
    History& h2r = second.history(ch + 1, 0);
    BiquadState s1l = load(h1l.x, h1l.y), s1r = load(h1r.x, h1r.y);
    BiquadState s2l = load(h2l.x, h2l.y), s2r = load(h2r.x, h2r.y);
    const bool symmetricPair = symmetric(c1) && symmetric(c2);
#if defined(HD_WIDE_LANES)
    if (wideLanes() && symmetricPair)
      runBiquadQuadCascade(c1, s1l, s1r, c2, s2l, s2r, in[ch], in[ch + 1], out[ch], out[ch + 1], frames);
    else
#endif
    {
      const auto run = symmetricPair ? chosenBuild<&runSymmetricPairCascade>() : chosenBuild<&runBiquadPairCascade>();
      run(c1, s1l, s1r, c2, s2l, s2r, in[ch], in[ch + 1], out[ch], out[ch + 1], frames);
    }
    store(s1l, h1l.x, h1l.y);
    store(s1r, h1r.x, h1r.y);
    store(s2l, h2l.x, h2l.y);
    store(s2r, h2r.x, h2r.y);
  }
#endif
  for (; ch < channels; ++ch) {
    History& h1 = first.history(ch, 0);
    History& h2 = second.history(ch, 0);
    BiquadState s1 = load(h1.x, h1.y), s2 = load(h2.x, h2.y);
    runBiquadCascade(c1, s1, c2, s2, in[ch], out[ch], frames);
    store(s1, h1.x, h1.y);
    store(s2, h2.x, h2.y);
  }
}

}  // namespace dsp
