#pragma once

#include <cstdint>
#include <vector>

// Delays a value by a fixed number of pushes: each push returns the value pushed
// that many pushes earlier (0.0 until the line has filled once).
class ValueDelayLine {
 public:
  explicit ValueDelayLine(std::int32_t length)
      : values_(static_cast<std::size_t>(length < 1 ? 1 : length), 0.0f) {}

  float push(float value) {
    const float delayed = values_[position_];
    values_[position_] = value;
    if (++position_ == values_.size()) position_ = 0;
    return delayed;
  }

  std::int32_t length() const { return static_cast<std::int32_t>(values_.size()); }

 private:
  std::vector<float> values_;
  std::size_t position_ = 0;
};
