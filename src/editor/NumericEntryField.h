#pragma once

#include <cstdint>

#include "gui/TextEntryField.h"

// A text entry that holds a number between its minimum and maximum. setValue
// writes the clamped value as "%f" text; value reads the number back from the
// start of whatever the text is now (typed, or rewritten by a display filter),
// accepting a comma for the point, and clamps it. When the whole range lies at
// or below zero, a number without a sign is read as negative ("33" is -33).
// A single click opens the box.
class NumericEntryField : public TextEntryField {
 public:
  NumericEntryField(const Rect& bounds, ControlListener* listener, std::int32_t tag);
  ~NumericEntryField() override;

  void setValue(float value) override;
  // Keeps the previous value when the text does not start with a number.
  float value() override;

 protected:
  // Above the maximum gives the maximum; anything not at least the minimum,
  // a value that is not a number included, gives the minimum.
  float clamped(float x) const;
};

// A numeric entry whose value may also be -1, the marker of a setting chosen
// automatically: setValue stores and writes it whatever the range. Reading the
// text back clamps as usual, so the marker reads as the minimum.
class AutoValueEntryField : public NumericEntryField {
 public:
  AutoValueEntryField(const Rect& bounds, ControlListener* listener, std::int32_t tag);

  void setValue(float value) override;

  static constexpr float kAutomatic = -1.0f;
};
