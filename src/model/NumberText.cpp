#include "model/NumberText.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// For a number beyond the float's range, written in [begin, end): whether it
// lies above it rather than below. The decimal exponent of its first non-zero
// digit tells; either side of the range it is far from 0.
bool tooLarge(const char* begin, const char* end) {
  const char* c = begin;
  long position = -1;  // of the first significant digit: 0 for units, -1 for tenths
  bool found = false;
  long integerDigits = 0;
  for (; c < end && isDigit(*c); ++c) {
    if (*c != '0' || found) {
      found = true;
      ++integerDigits;
    }
  }
  if (found) position = integerDigits - 1;
  if (c < end && *c == '.') {
    ++c;
    long zeros = 0;
    for (; c < end && isDigit(*c); ++c) {
      if (!found && *c == '0') ++zeros;
      else if (!found) {
        found = true;
        position = -zeros - 1;
      }
    }
  }
  long exponent = 0;
  if (c < end && (*c == 'e' || *c == 'E')) {
    ++c;
    const bool negativeExponent = c < end && *c == '-';
    if (c < end && (*c == '-' || *c == '+')) ++c;
    for (; c < end && isDigit(*c); ++c)
      if (exponent < 100000) exponent = exponent * 10 + (*c - '0');
    if (negativeExponent) exponent = -exponent;
  }
  return position + exponent > 0;
}

}  // namespace

bool readNumber(const char* text, float& value) {
  if (text == nullptr) return false;
  // A private copy: the caller's text may be read-only, and a comma becomes a
  // point only here.
  char copy[kMaxNumberText + 1];
  std::size_t length = 0;
  while (length < kMaxNumberText && text[length] != '\0') {
    copy[length] = text[length] == ',' ? '.' : text[length];
    ++length;
  }
  copy[length] = '\0';

  const char* at = copy;
  const char* const end = copy + length;
  while (at < end && isSpace(*at)) ++at;
  bool negative = false;
  if (at < end && (*at == '+' || *at == '-')) {
    negative = *at == '-';
    ++at;
  }
  // from_chars takes a minus sign of its own but no second sign after ours.
  if (at == end || *at == '+' || *at == '-') return false;

  float x = 0.0f;
  const std::from_chars_result r = std::from_chars(at, end, x, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return false;
  if (r.ec == std::errc::result_out_of_range)
    x = tooLarge(at, r.ptr) ? std::numeric_limits<float>::infinity() : 0.0f;
  value = negative ? -x : x;
  return true;
}

std::size_t writeFixed(char* out, std::size_t size, double x, int decimals, const char* suffix) {
  if (out == nullptr || size == 0) return 0;
  // Room for every digit of the largest double in fixed notation.
  char scratch[std::numeric_limits<double>::max_exponent10 + 64];
  const std::to_chars_result r =
      std::to_chars(scratch, scratch + sizeof scratch - 1, x, std::chars_format::fixed, decimals);
  std::size_t length = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - scratch) : 0;
  scratch[length] = '\0';
  std::size_t written = 0;
  for (const char* part : {static_cast<const char*>(scratch), suffix}) {
    for (const char* c = part; c && *c && written + 1 < size; ++c) out[written++] = *c;
  }
  out[written] = '\0';
  return written;
}

void copyBounded(char* out, std::size_t size, const char* text) {
  if (out == nullptr || size == 0) return;
  std::size_t n = 0;
  if (text != nullptr)
    for (; n + 1 < size && text[n] != '\0'; ++n) out[n] = text[n];
  out[n] = '\0';
}
