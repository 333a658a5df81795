#pragma once

namespace dsp {

// Limits how far a value may rise or fall in one step; used to calm displayed
// meter values.
class SlewLimiter {
 public:
  // A fall of kSameAsRise makes the fall equal to the rise.
  static constexpr float kSameAsRise = -9999999.0f;

  explicit SlewLimiter(float rise, float fall = kSameAsRise)
      : rise_(rise), fall_(fall == kSameAsRise ? rise : fall) {}

  float step(float x) {
    const float d = value_ - x;
    if (d > fall_)
      value_ = value_ - fall_;
    else if (d < -rise_)
      value_ = value_ + rise_;
    else
      value_ = x;
    return value_;
  }

  float value() const { return value_; }
  void setValue(float value) { value_ = value; }

 private:
  float rise_;
  float fall_;
  float value_ = 0.0f;
};

}  // namespace dsp
