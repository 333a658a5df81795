// Text entry with arbitrary text. The host's text is never written, the value
// lands inside the parameter's range, and the number read is the one the C
// library reads under the C locale (beyond the hexadecimal form and NaN
// payloads, which text entry does not take).

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "FuzzInstance.h"
#include "model/NumberText.h"

namespace {

bool sameFloat(float x, float y) {
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  return std::memcmp(&x, &y, 4) == 0 || (x == 0.0f && y == 0.0f && std::signbit(x) == std::signbit(y));
}

// Texts where the C library reads more than text entry means to.
bool outsideTheCompared(const char* text) {
  for (const char* c = text; *c; ++c)
    if (*c == 'x' || *c == 'X' || *c == '(') return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static fuzz::Instance instance;
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  const std::vector<char> before = text;
  EffectDescriptor* d = instance.descriptor();
  const std::int32_t index = static_cast<std::int32_t>(data[0] % 36) - 2;
  instance.dispatch(kOpSetParameterText, index, 0, text.data());
  if (text != before) fuzz::fail("text entry wrote into the host's text");
  instance.checkParameters();
  (void)d;

  // The same number as strtof reads, commas taken as points.
  const std::size_t length = std::strlen(text.data());
  if (length > kMaxNumberText || outsideTheCompared(text.data())) return 0;
  std::vector<char> pointed(text.begin(), text.begin() + static_cast<long>(length) + 1);
  for (char& c : pointed)
    if (c == ',') c = '.';
  char* end = nullptr;
  const float expected = std::strtof(pointed.data(), &end);
  float ours = 12345.0f;
  const bool read = readNumber(text.data(), ours);
  if (read != (end != pointed.data())) fuzz::fail("readNumber and strtof disagree on whether there is a number");
  if (read && !sameFloat(ours, expected)) fuzz::fail("readNumber and strtof read different numbers");
  return 0;
}
