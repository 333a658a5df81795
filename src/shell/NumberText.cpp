#include "shell/NumberText.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the float's range: infinity for a large exponent, zero for a
    // small one, as the C library answers.
    bool smallExponent = false;
    for (const char* c = at; c < r.ptr; ++c) {
      if (*c == 'e' || *c == 'E') {
        smallExponent = c + 1 < r.ptr && c[1] == '-';
        break;
      }
    }
    x = smallExponent ? 0.0f : std::numeric_limits<float>::infinity();
  }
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
