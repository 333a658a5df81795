/*
 * Pins down how an entry field turns values into display text and back. The field keeps its
 * content as text: setValue and assignText write it, a paint lets the display filter rewrite it
 * with a unit, and value parses it again. What a filter writes must therefore stay readable for
 * the next paint and the next read, which is why some tests paint or read twice. The parser and
 * the filters are tried first on plain character buffers; the later tests use Configured, which
 * gives a field its range and filter and paints it on demand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "editor/DisplayFilters.h"
#include "editor/NumericEntryField.h"
#include "gui/Canvas.h"

namespace {

const Rect kBounds{10, 10, 60, 22};

TEST(ParseNumber, ReadsTheLeadingNumberWithAPointOrACommaAndGivesZeroWithoutOne) {
  const struct {
    const char* text;
    float number;
    const char* textAfter;
  } cases[] = {
      {"-40.000000", -40.0f, "-40.000000"}, {"2,5", 2.5f, "2.5"},   {"-40.0 dB", -40.0f, "-40.0 dB"},
      {"1,5 : 1", 1.5f, "1.5 : 1"},         {" 7", 7.0f, " 7"},     {"1e3", 1000.0f, "1e3"},
      {"abc", 0.0f, "abc"},                 {"", 0.0f, ""},         {"Auto", 0.0f, "Auto"},
  };
  for (const auto& c : cases) {
    // parseNumber replaces a decimal comma in the buffer it is given, so it needs a writable copy.
    // The table's texts must fit kReadoutTextSize, since strcpy does not check.
    char text[kReadoutTextSize];
    std::strcpy(text, c.text);
    EXPECT_EQ(parseNumber(text), c.number) << c.text;
    EXPECT_STREQ(text, c.textAfter);
  }
}

TEST(DisplayFilters, RewriteTheFieldsTextAndHandTheDisplayTextOut) {
  // Filters also receive their own output, so "-40.0 dB" must come back unchanged. The automatic
  // marker is recognised by its exact spelling: millisecondFilter takes "-1" but formats
  // "-1.000000" as a number, while wholeMillisecondFilter takes "-1.000000" and "Auto" but reads
  // "auto" as 0. Whole milliseconds are cut off towards zero, 12.7 to 12 and -0.5 to 0; the other
  // filters round to one decimal, -6.46 to -6.5.
  const struct {
    DisplayFilter filter;
    const char* name;
    const char* text;
    const char* textAfter;
    const char* shown;
  } cases[] = {
      {decibelFilter, "dB", "-40.000000", "-40.0 dB", "-40.0 dB"},
      {decibelFilter, "dB", "-40.0 dB", "-40.0 dB", "-40.0 dB"},
      {decibelFilter, "dB", "abc", "0.0 dB", "0.0 dB"},
      {decibelFilter, "dB", "-6,46", "-6.5 dB", "-6.5 dB"},
      {millisecondFilter, "ms", "-1", "-1", "Auto"},
      {millisecondFilter, "ms", "-1.000000", "-1.0 ms", "-1.0 ms"},
      {millisecondFilter, "ms", "12.34", "12.3 ms", "12.3 ms"},
      {wholeMillisecondFilter, "whole", "Auto", "Auto", "Auto"},
      {wholeMillisecondFilter, "whole", "-1.000000", "Auto", "Auto"},
      {wholeMillisecondFilter, "whole", "12.700000", "12 ms", "12 ms"},
      {wholeMillisecondFilter, "whole", "-0.5", "0 ms", "0 ms"},
      {wholeMillisecondFilter, "whole", "250 ms", "250 ms", "250 ms"},
      {wholeMillisecondFilter, "whole", "auto", "0 ms", "0 ms"},
      {predictFilter, "predict", "Predict", "Predict", "Predict"},
      {predictFilter, "predict", "-1.000000", "Predict", "Predict"},
      {predictFilter, "predict", "3.04", "3.0 ms", "3.0 ms"},
      {predictFilter, "predict", "AUTO", "0.0 ms", "0.0 ms"},
      {ratioFilter, "ratio", "1,5", "1.5 : 1", "1.5 : 1"},
      {ratioFilter, "ratio", "4.000000", "4.0 : 1", "4.0 : 1"},
  };
  for (const auto& c : cases) {
    char text[kReadoutTextSize];
    // The preset word would survive in a filter that rewrote only the field's text and left the
    // display text alone.
    char out[kReadoutTextSize] = "unchanged";
    std::strcpy(text, c.text);
    c.filter(text, out);
    EXPECT_STREQ(text, c.textAfter) << c.name << " " << c.text;
    EXPECT_STREQ(out, c.shown) << c.name << " " << c.text;
  }
}

// Owns one reference to a field of either class for the length of a test, so a failed assertion
// that leaves the test early still releases it.
template <class Field>
struct Configured {
  Configured(float minimum, float maximum, DisplayFilter filter) : field(new Field(kBounds, nullptr, 17)) {
    field->setMinimum(minimum);
    field->setMaximum(maximum);
    field->setDisplayFilter(filter);
  }
  ~Configured() { field->releaseRef(); }
  // Paints as the frame does, which lets the filter rewrite the text.
  std::string shown() {
    // No drawing context is needed, because the tests look only at the text the paint leaves in
    // the field.
    Canvas canvas(nullptr, nullptr, nullptr);
    field->paint(&canvas);
    return field->text();
  }
  Field* field;
};

TEST(NumericEntryField, WritesTheClampedValueAsTextAndReadsItBackFromTheDisplayText) {
  Configured<NumericEntryField> threshold(-60.0f, 0.0f, decibelFilter);
  threshold.field->setValue(-40.0f);
  // Six decimals stay in the text until the first paint; after it, value has only the filter's
  // shorter text to read.
  EXPECT_STREQ(threshold.field->text(), "-40.000000");
  EXPECT_EQ(threshold.shown(), "-40.0 dB");
  EXPECT_EQ(threshold.field->value(), -40.0f);

  // NaN ends at the minimum and infinity at the maximum, so neither gets into the text.
  const struct {
    float set;
    float stored;
  } cases[] = {{999.0f, 0.0f},
               {-75.0f, -60.0f},
               {std::numeric_limits<float>::quiet_NaN(), -60.0f},
               {std::numeric_limits<float>::infinity(), 0.0f}};
  for (const auto& c : cases) {
    threshold.field->setValue(c.set);
    EXPECT_EQ(threshold.field->value(), c.stored) << c.set;
  }
}

TEST(NumericEntryField, ReadsTypedTextWithACommaClampsItAndKeepsTheValueWhenThereIsNoNumber) {
  Configured<NumericEntryField> ratio(1.0f, 20.0f, ratioFilter);
  ratio.field->assignText("1,5");
  EXPECT_EQ(ratio.field->value(), 1.5f);
  // Only the comma is changed. Typed text within the range is not rewritten with six decimals as
  // setValue would do.
  EXPECT_STREQ(ratio.field->text(), "1.5");
  EXPECT_EQ(ratio.shown(), "1.5 : 1");

  Configured<NumericEntryField> threshold(-60.0f, 0.0f, decibelFilter);
  threshold.field->setValue(-30.0f);
  // The order of the cases matters: "loud" holds no number and so keeps the -12 of the case before
  // it. "nan" does parse as a number and is clamped to the minimum, like "-80".
  const struct {
    const char* typed;
    float value;
  } cases[] = {{"+999", 0.0f}, {"-12", -12.0f}, {"loud", -12.0f}, {"nan", -60.0f}, {"-80", -60.0f}};
  for (const auto& c : cases) {
    threshold.field->assignText(c.typed);
    EXPECT_EQ(threshold.field->value(), c.value) << c.typed;
  }
}

// The minus key may never reach the box: where every value is at or below
// zero, a number typed without a sign is the negative one, and is shown so.
TEST(NumericEntryField, ANumberWithoutASignIsNegativeWhereTheWholeRangeIsAtOrBelowZero) {
  Configured<NumericEntryField> threshold(-60.0f, 0.0f, decibelFilter);
  // The sign is applied before the clamp: "999" becomes -999 and then -60. A typed plus sign
  // prevents the change, so "+6" stays positive and is clamped to 0.
  const struct {
    const char* typed;
    float value;
    const char* shown;
  } cases[] = {{"33", -33.0f, "-33.0 dB"},  {" 12,5", -12.5f, "-12.5 dB"}, {".5", -0.5f, "-0.5 dB"},
               {"-33", -33.0f, "-33.0 dB"}, {"+6", 0.0f, "0.0 dB"},       {"0", 0.0f, "0.0 dB"},
               {"999", -60.0f, "-60.0 dB"}};
  for (const auto& c : cases) {
    threshold.field->assignText(c.typed);
    EXPECT_EQ(threshold.field->value(), c.value) << c.typed;
    EXPECT_EQ(threshold.shown(), c.shown) << c.typed;
    // The painted text already carries its minus sign, so reading "-33.0 dB" must not turn the
    // value round a second time.
    EXPECT_EQ(threshold.field->value(), c.value) << c.typed << ", read again after the paint";
  }

  // A range that reaches above zero keeps the typed number as it is.
  Configured<NumericEntryField> makeUp(-20.0f, 20.0f, decibelFilter);
  // With a maximum of 20 a missing sign is no hint of a negative number, so 6 stays 6.
  makeUp.field->assignText("6");
  EXPECT_EQ(makeUp.field->value(), 6.0f);
}

TEST(NumericEntryField, SettingTheValueAsksForARepaintOnlyWhenItsTextChanges) {
  Configured<NumericEntryField> f(0.0f, 100.0f, nullptr);
  f.field->setValue(50.0f);
  // Clears what the first setValue and the field's creation left in the flag, so that only the
  // following calls can set it.
  f.field->markForRepaint(false);
  f.field->setValue(50.0f);
  EXPECT_FALSE(f.field->needsRepaint());
  // The texts compared here are "50.000000" and "50.500000".
  f.field->setValue(50.5f);
  EXPECT_TRUE(f.field->needsRepaint());
}

TEST(NumericEntryField, TheMarkerValueIsClampedLikeAnyOtherSoMillisecondsAreShown) {
  Configured<NumericEntryField> hold(0.0f, 2000.0f, wholeMillisecondFilter);
  // The clamp to 0 comes before the text is written, so the filter receives "0.000000" and never
  // the marker it would show as Auto.
  hold.field->setValue(-1.0f);
  EXPECT_EQ(hold.field->value(), 0.0f);
  EXPECT_EQ(hold.shown(), "0 ms");
  hold.field->setValue(12.7f);
  EXPECT_EQ(hold.shown(), "12 ms");

  Configured<NumericEntryField> attack(0.1f, 100.0f, millisecondFilter);
  // Raised to the minimum of 0.1 in the same way.
  attack.field->setValue(-1.0f);
  EXPECT_EQ(attack.shown(), "0.1 ms");
}

TEST(AutoValueEntryField, KeepsAndShowsTheMarkerWhateverTheRange) {
  Configured<AutoValueEntryField> release(5.0f, 5000.0f, wholeMillisecondFilter);
  // The marker lies below the minimum of 5 and is still written unclamped, which is what sets this
  // class apart from NumericEntryField.
  release.field->setValue(-1.0f);
  EXPECT_STREQ(release.field->text(), "-1.000000");
  // This paint replaces "-1.000000" with "Auto" in the field itself, so the next one has to
  // recognise the word instead of the number.
  EXPECT_EQ(release.shown(), "Auto");
  EXPECT_EQ(release.shown(), "Auto");  // a second paint keeps it
  // Read back, the marker is clamped like any typed number.
  EXPECT_EQ(release.field->value(), 5.0f);

  Configured<AutoValueEntryField> attack(0.0f, 100.0f, predictFilter);
  attack.field->setValue(-1.0f);
  EXPECT_EQ(attack.shown(), "Predict");
  // The exemption covers the marker alone: 250 is cut to the maximum of 100, and the word left by
  // the last paint is overwritten.
  attack.field->setValue(250.0f);
  EXPECT_EQ(attack.field->value(), 100.0f);
  EXPECT_EQ(attack.shown(), "100.0 ms");
}

}  // namespace
