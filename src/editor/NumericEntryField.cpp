#include "editor/NumericEntryField.h"

#include "editor/DisplayFilters.h"
#include "shell/NumberText.h"

namespace {

void writeNumber(TextEntryField& field, float value) {
  char text[kReadoutTextSize];
  writeFixed(text, sizeof text, double(value), 6);
  field.assignText(text);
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
  readNumber(text_, value_);
  value_ = clamped(value_);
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
