#pragma once

#include <cstdint>

#include "dsp/RangeMap.h"

namespace dsp {

// A memoryless waveshaper: linear at a gain of about 0.85 for small signals,
// bending smoothly above a knee and flattening just below full scale. It adds
// no delay. It also keeps the peak of its output on channel 0 for the meter.
class SoftClipper {
 public:
  // Largest input the curve distinguishes (the float 0x3FBF8327).
  static constexpr float kClipInput = 1.49619f;
  // Where the curve starts to bend, on the 0..1 scale of the mapped input.
  static constexpr float kKnee = 0.4f;
  // Output factor of the curve (the float 0x3FA30EAD).
  static constexpr float kOutputFactor = 1.2738854f;

  explicit SoftClipper(std::int32_t channels);
  SoftClipper(const SoftClipper&) = delete;
  SoftClipper& operator=(const SoftClipper&) = delete;
  virtual ~SoftClipper();

  // Clears the peak shown by the meter; the running maximum survives.
  void reset();
  // Shapes frames samples of every channel; in and out may be the same blocks.
  void process(const float* const* in, float* const* out, std::int32_t frames);
  // The largest absolute output of channel 0 since the previous call.
  float takePeakMeter();

  // The curve for one sample, limited to -1..1.
  float shapeSample(float x);

  std::int32_t channels() const { return channels_; }

  // The curve for another stage's loop (SoftClipperCurve.h).
  class Curve;
  // Takes the largest and smallest output of channel 0 of a block shaped
  // outside process into the meter, as process does with its own.
  void notePeak(float largest, float smallest);

 private:
  std::int32_t channels_;
  RangeMap inputScale_;
  float peak_ = 0.0f;
  float peakHold_ = 0.0f;
};

}  // namespace dsp
