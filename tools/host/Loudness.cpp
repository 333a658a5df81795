/*
 * Formats a measured figure to one decimal with its unit, spelling out minus infinity itself.
 */
#include <cmath>
#include <cstdio>

#include "Loudness.h"

std::string loudnessText(double value, const char* unit) {
  if (std::isinf(value) && value < 0) return std::string("-inf ") + unit;
  char text[48];
  std::snprintf(text, sizeof text, "%.1f %s", value, unit);
  return text;
}
