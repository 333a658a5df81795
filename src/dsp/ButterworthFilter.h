#pragma once

#include <vector>

namespace dsp {

// A digital Butterworth filter of even order, run as a cascade of sections in
// double precision. Low-pass and high-pass sections are biquads (3 numerator
// coefficients); band-pass and band-stop sections are of fourth order (5).
class ButterworthFilter {
 public:
  enum Type { kLowPass = 1, kHighPass = 2, kBandPass = 3, kBandStop = 4 };

  // f1 is the low-pass cutoff and the lower band edge, f2 the high-pass cutoff
  // and the upper band edge. An order below 1 becomes 2, an odd one is raised by
  // one; the order fixes the number of sections for the filter's lifetime.
  ButterworthFilter(int channels, double sampleRate, int type, double f1, double f2, int order);
  virtual ~ButterworthFilter();

  // New coefficients; the histories stay, so running audio continues smoothly.
  void design(int type, double f1, double f2);
  void reset();
  // in and out hold one pointer per channel and may be the same blocks.
  void process(const float* const* in, float* const* out, int frames);
  // first.process(in, out) and then second.process(out, out), with the same
  // results, in one pass over the samples. The filters must have as many
  // channels as each other.
  static void processCascade(ButterworthFilter& first, ButterworthFilter& second, const float* const* in,
                             float* const* out, int frames);

  int order() const { return order_; }
  int type() const { return type_; }
  int sectionCount() const { return sections_; }
  int coefficientCount() const { return coefficientCount_; }
  // b0 ... b(coefficientCount - 1) of a section.
  const double* numerator(int section) const { return coefficients_[section].b; }
  // a0 ... a(coefficientCount - 1) of a section; a0 is always 1.
  const double* denominator(int section) const { return coefficients_[section].a; }

 private:
  struct Section {
    double b[5];
    double a[5];
  };
  // Previous inputs x[n-1], x[n-2], ... and outputs y[n-1], y[n-2], ...
  struct History {
    double x[4];
    double y[4];
  };

  History& history(int channel, int section) {
    return history_[static_cast<std::size_t>(channel) * static_cast<std::size_t>(sections_) +
                    static_cast<std::size_t>(section)];
  }

  double sampleRate_;
  int channels_;
  int order_;
  int sections_;
  int type_ = kLowPass;
  int coefficientCount_ = 3;
  std::vector<Section> coefficients_;
  std::vector<History> history_;
};

}  // namespace dsp
