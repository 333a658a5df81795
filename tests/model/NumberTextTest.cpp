/*
 * Runs one set of reading and writing checks twice, first under the locale the process starts with
 * and then under one with a decimal comma, so a dependence on the locale shows as a difference.
 * The checks sit in plain functions for that reason. A last test covers the bounded string copy.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "model/NumberText.h"

namespace {

// A numeric locale whose decimal separator is a comma, as a host may set with
// setlocale(LC_ALL, ""); null when the machine has none.
const char* commaLocale() {
  // The spelling of a locale name differs between systems, and setlocale returns null for one it
  // does not know.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "de-DE"}) {
    if (std::setlocale(LC_ALL, name)) {
      const bool comma = std::localeconv()->decimal_point[0] == ',';
      // Back to "C" before returning, so that the search itself leaves no foreign locale active,
      // whether or not this one had a comma.
      std::setlocale(LC_ALL, "C");
      if (comma) return name;
    }
  }
  return nullptr;
}

struct Reading {
  const char* text;
  bool ok;
  float value;
};

void expectReadings() {
  const float inf = std::numeric_limits<float>::infinity();
  // The limits follow float rounding: 3.4028236e38 lies more than half a unit above the largest
  // float and becomes infinity, 1e-46 is under half the smallest subnormal and becomes 0, while
  // 1e-40 survives as a subnormal.
  const Reading cases[] = {
      {"3.5", true, 3.5f},      {"3,5", true, 3.5f},        {"  -40.25 dB", true, -40.25f},
      {"+2", true, 2.0f},       {"1e3", true, 1000.0f},     {"12abc", true, 12.0f},
      {".5", true, 0.5f},       {"inf", true, inf},         {"-Infinity", true, -inf},
      {"1e999", true, inf},     {"-1e999", true, -inf},     {"1e-999", true, 0.0f},
      {"3.4028236e38", true, inf}, {"1e-46", true, 0.0f},   {"0.0000000000000000000000000000000000000000000000001", true, 0.0f},
      {"1e-40", true, 1e-40f},    {"99999999999999999999999999999999999999999", true, inf},
      {"", false, 0.0f},        {"loud", false, 0.0f},      {"+-3", false, 0.0f},
      {"-", false, 0.0f},       {"\t\n", false, 0.0f},
  };
  for (const auto& c : cases) {
    // A marker value: a refused text must leave the caller's variable untouched.
    float value = 123.0f;
    EXPECT_EQ(readNumber(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 123.0f) << c.text;
  }
  float value = 0.0f;
  // Kept out of the table because a NaN never compares equal, even to itself.
  ASSERT_TRUE(readNumber("nan", value));
  EXPECT_TRUE(std::isnan(value));
  EXPECT_FALSE(readNumber(nullptr, value));
}

void expectWritings() {
  const struct {
    double x;
    int decimals;
    const char* suffix;
    const char* text;
  } cases[] = {
      {-40.0, 6, nullptr, "-40.000000"}, {3.25, 1, " dB", "3.2 dB"},  // halfway: to even, as printf
      {3.35f, 1, " ms", "3.3 ms"},  // the float nearest 3.35 lies below it
      {0.0, 1, " : 1", "0.0 : 1"},
      {-0.04, 1, nullptr, "-0.0"},       {1e20, 1, nullptr, "100000000000000000000.0"},
  };
  for (const auto& c : cases) {
    char out[64];
    writeFixed(out, sizeof out, c.x, c.decimals, c.suffix);
    EXPECT_STREQ(out, c.text) << c.x;
  }
  // The same text as the C library's under the C locale, over a spread of values.
  std::setlocale(LC_NUMERIC, nullptr);
  for (int i = -2000; i <= 2000; ++i) {
    const float x = static_cast<float>(i) * 0.37f + static_cast<float>(i % 7) * 1e-3f;
    for (int decimals : {1, 6}) {
      char ours[64], theirs[64];
      writeFixed(ours, sizeof ours, double(x), decimals);
      std::snprintf(theirs, sizeof theirs, "%.*f", decimals, double(x));
      // snprintf follows the active locale, so its text is a fair reference only while the
      // separator is a dot.
      if (std::localeconv()->decimal_point[0] == '.') {
        ASSERT_STREQ(ours, theirs) << x;
      }
    }
  }
  char small[5];
  std::memset(small, '#', sizeof small);
  // The full text "1234.50 dB" needs 10 characters. Five bytes hold four and the terminator, and
  // the result is the length written, not the length wanted as with snprintf.
  EXPECT_EQ(writeFixed(small, sizeof small, 1234.5, 2, " dB"), 4u);
  EXPECT_STREQ(small, "1234");
}

TEST(NumberText, ReadsNumbersAsTheCLibraryDoes) { expectReadings(); }
TEST(NumberText, WritesNumbersAsTheCLibraryDoes) { expectWritings(); }

// Under a locale with a decimal comma nothing changes.
TEST(NumberText, TheLocaleChangesNothing) {
  const char* name = commaLocale();
  if (!name) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  std::setlocale(LC_ALL, name);
  expectReadings();
  expectWritings();
  // Reached even after a failed ASSERT in the helpers, since that returns only from the helper.
  // The locale is process-wide and would otherwise carry over into later tests.
  std::setlocale(LC_ALL, "C");
}

// The bound includes the terminator, so 4 leaves room for three characters and the byte at index 4
// stays as it was. A null source gives an empty string, and a null destination must be tolerated.
TEST(NumberText, CopiesAreBoundedAndTerminated) {
  char out[8];
  std::memset(out, '#', sizeof out);
  copyBounded(out, 4, "Corvane");
  EXPECT_STREQ(out, "Cor");
  EXPECT_EQ(out[4], '#');
  copyBounded(out, sizeof out, nullptr);
  EXPECT_STREQ(out, "");
  copyBounded(nullptr, 4, "x");
}

}  // namespace
