/*
 * Turns the number text of an entry field into its display text, inside the field's own buffer,
 * and then copies the result to out. The number is parsed from the start of the text and written
 * back with its unit, so a repaint can start from "-40.0 dB" and arrive at the same text. A marker
 * word written into the buffer holds no number, so such a filter has to recognise the word before
 * it parses.
 */
#include "editor/DisplayFilters.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "gui/ValueReadout.h"
#include "model/NumberText.h"

namespace {

constexpr float kMarker = -1.0f;

// strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
void copyOut(const char* text, char* out) {
  std::strncpy(out, text, kReadoutTextSize - 1);
  out[kReadoutTextSize - 1] = 0;
}

// "%.1f" and a unit, with a point whatever the locale.
void formatOneDecimal(char* text, char* out, const char* unit) {
  const float x = parseNumber(text);
  writeFixed(text, kReadoutTextSize, double(x), 1, unit);
  copyOut(text, out);
}

// Truncation toward zero; numbers beyond the integer range end at its limits
// instead of being undefined.
std::int32_t truncated(float x) {
  // NaN is the one value unequal to itself; it has to leave here, as both range tests below are
  // false for it.
  if (!(x == x)) return 0;
  // As a float this constant rounds up to 2147483648, so everything that passes both tests fits
  // the cast.
  if (x >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return std::int32_t(x);
}

}  // namespace

void commasToPoints(char* text) {
  for (char* c = text; *c; ++c)
    if (*c == ',') *c = '.';
}

float parseNumber(char* text) {
  commasToPoints(text);
  float x = 0.0f;
  readNumber(text, x);
  return x;
}

void decibelFilter(char* text, char* out) { formatOneDecimal(text, out, " dB"); }

void millisecondFilter(char* text, char* out) {
  if (std::strcmp(text, "-1") == 0) {
    copyOut("Auto", out);
    return;
  }
  formatOneDecimal(text, out, " ms");
}

void wholeMillisecondFilter(char* text, char* out) {
  // On a repaint the buffer may already hold "Auto"; parsed as a number it would turn into "0 ms".
  if (std::strcmp(text, "Auto") != 0) {
    const float x = parseNumber(text);
    if (x == kMarker)
      std::strcpy(text, "Auto");
    else
      std::snprintf(text, kReadoutTextSize, "%d ms", int(truncated(x)));
  }
  copyOut(text, out);
}

void predictFilter(char* text, char* out) {
  if (std::strcmp(text, "Predict") != 0) {
    const float x = parseNumber(text);
    if (x == kMarker)
      std::strcpy(text, "Predict");
    else
      writeFixed(text, kReadoutTextSize, double(x), 1, " ms");
  }
  copyOut(text, out);
}

void ratioFilter(char* text, char* out) { formatOneDecimal(text, out, " : 1"); }
