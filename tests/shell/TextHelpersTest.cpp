/*
 * Checks the effect base's number-to-text helpers, whose results here take at most eight
 * characters plus the terminator, so a caller's buffer needs at least nine bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/EffectBase.h"

namespace {

class PlainEffect : public EffectBase {
 public:
  PlainEffect() : EffectBase(nullptr, 1, 1) {}
  void processAccumulating(float**, float**, std::int32_t) override {}
};

struct FloatCase {
  float value;
  const char* text;
};

class FloatToText : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatToText, FormatsEightCharacters) {
  PlainEffect effect;
  char text[32];
  std::memset(text, 'x', sizeof text);
  effect.floatToText(GetParam().value, text);
  EXPECT_STREQ(text, GetParam().text);
}

// Digits beyond the eighth character are cut, not rounded: 2.1f is stored just below 2.1 and shows
// as 2.099999. A sign uses up one place, as in -0.50000. The two numbers whose whole part alone
// needs nine characters become the Huge text.
INSTANTIATE_TEST_SUITE_P(
    Examples, FloatToText,
    ::testing::Values(FloatCase{0.0f, "0.000000"}, FloatCase{1.5f, "1.500000"},
                      FloatCase{-40.0f, "-40.0000"}, FloatCase{5189.0f, "5189.000"},
                      FloatCase{1000.0f, "1000.000"}, FloatCase{2.1f, "2.099999"},
                      FloatCase{0.1f, "0.100000"}, FloatCase{-0.5f, "-0.50000"},
                      FloatCase{123456.0f, "123456.0"}, FloatCase{1234567.0f, "1234567."},
                      FloatCase{100000000.0f, " Huge!  "}, FloatCase{-10000000.0f, " Huge!  "}));

TEST(IntegerToText, RightAlignsInSevenAndCutsAtEight) {
  PlainEffect effect;
  char text[16];
  // Padding goes to seven characters, yet eight digits still fit. 100000000 becomes the Huge text,
  // while the smallest integer keeps its first eight characters; it is written as a subtraction
  // because 2147483648 does not fit a 32-bit int.
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {{42, "     42"},         {-5, "     -5"},      {0, "      0"},
               {99999999, "99999999"},  {100000000, " Huge!  "}, {-2147483647 - 1, "-2147483"}};
  for (const auto& c : cases) {
    effect.integerToText(c.value, text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

TEST(DecibelsToText, GainsAndNonPositiveGains) {
  PlainEffect effect;
  char text[16];
  effect.decibelsToText(0.0f, text);
  EXPECT_STREQ(text, "  -oo   ");
  effect.decibelsToText(-1.0f, text);
  EXPECT_STREQ(text, "  -oo   ");
  // The expected texts follow 20 * log10(gain): 1 gives 0 and 10 gives 20.
  effect.decibelsToText(1.0f, text);
  EXPECT_STREQ(text, "0.000000");
  effect.decibelsToText(10.0f, text);
  EXPECT_STREQ(text, "20.00000");
}

TEST(SampleTexts, UseTheSampleRate) {
  PlainEffect effect;  // 44100 Hz
  char text[16];
  // A length of zero gives 0 instead of a division by zero; 100 samples give 44100 / 100 = 441 Hz.
  effect.samplesToHertzText(0.0f, text);
  EXPECT_STREQ(text, "0.000000");
  effect.samplesToHertzText(100.0f, text);
  EXPECT_STREQ(text, "441.0000");
  // 441 / 44100 s is 10 ms; after the rate change, 48 / 48000 s is 1 ms.
  effect.samplesToMillisecondsText(441.0f, text);
  EXPECT_STREQ(text, "10.00000");
  effect.setSampleRate(48000.0f);
  effect.samplesToMillisecondsText(48.0f, text);
  EXPECT_STREQ(text, "1.000000");
}

}  // namespace
