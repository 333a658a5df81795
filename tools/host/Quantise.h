#pragma once

#include <cmath>
#include <cstdint>

// The integer that a sample becomes in a file of bits-bit PCM (16, 24 or 32):
// rounded to the nearest step and clipped to the integer range, so that full
// scale +1.0 becomes the largest integer; NaN becomes silence. Both file
// implementations use it, so every build writes the same integers.
inline std::int64_t quantise(float x, int bits) {
  if (std::isnan(x)) return 0;
  const double scale = std::ldexp(1.0, bits - 1);
  const double v = std::nearbyint(static_cast<double>(x) * scale);
  if (v >= scale) return static_cast<std::int64_t>(scale) - 1;
  if (v < -scale) return -static_cast<std::int64_t>(scale);
  return static_cast<std::int64_t>(v);
}
