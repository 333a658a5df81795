#include "editor/NumericEntryField.h"

#include <cstring>

#include "editor/DisplayFilters.h"
#include "model/NumberText.h"

namespace {

void writeNumber(TextEntryField& field, float value) {
  char text[kReadoutTextSize];
  writeFixed(text, sizeof text, double(value), 6);
  field.assignText(text);
}

// Some hosts never hand the minus key to the edit box, so "-33" arrives as
// "33". In a field that only holds values at or below zero a number without a
// sign can only mean the negative one: the sign goes in front of it, in the
// text itself, so that the display filter shows what the value is.
void signAsNegative(char* text) {
  char* at = text;
  while (*at == ' ' || *at == '\t') ++at;
  if (!((*at >= '0' && *at <= '9') || *at == '.')) return;
  float x = 0.0f;
  if (!readNumber(at, x) || !(x > 0.0f)) return;
  const std::size_t length = std::strlen(at);
  if (std::size_t(at - text) + length + 1 >= std::size_t(kReadoutTextSize)) return;
  std::memmove(at + 1, at, length + 1);
  *at = '-';
}

}  // namespace

NumericEntryField::NumericEntryField(const Rect& bounds, ControlListener* listener, std::int32_t tag)
    : TextEntryField(bounds, listener, tag, nullptr, nullptr, 0) {}

NumericEntryField::~NumericEntryField() = default;

float NumericEntryField::clamped(float x) const {
  if (x > maximum_)
    x = maximum_;
  else if (!(x >= minimum_))
    x = minimum_;
  return x;
}

void NumericEntryField::setValue(float value) {
  value_ = clamped(value);
  writeNumber(*this, value_);
}

float NumericEntryField::value() {
  commasToPoints(text_);
  if (maximum_ <= 0.0f) signAsNegative(text_);
  float typed = value_;
  const bool read = readNumber(text_, typed);
  value_ = clamped(typed);
  // A number beyond the range shows as the value it gives; the display
  // filters keep no "+", so "+6" would read back as -6 after a paint.
  if (read && !(value_ == typed)) writeNumber(*this, value_);
  return value_;
}

AutoValueEntryField::AutoValueEntryField(const Rect& bounds, ControlListener* listener, std::int32_t tag)
    : NumericEntryField(bounds, listener, tag) {}

void AutoValueEntryField::setValue(float value) {
  if (value != kAutomatic) {
    NumericEntryField::setValue(value);
    return;
  }
  value_ = kAutomatic;
  writeNumber(*this, value_);
}
