#pragma once

#include <cstdint>

#include "gui/EditBoxColors.h"
#include "gui/ValueReadout.h"
#include "platform/Graphics.h"

// Conversions from the field's text to the text shown. They get the field's own
// buffer and may rewrite it.
using DisplayFilter = void (*)(char* text, char* out);
using DisplayFilterWithData = void (*)(char* text, char* out, std::intptr_t userData);

// A readout that holds a text and lets the user type a new one: a click (or a
// double-click, with kLookDoubleClickEdit) opens the system's edit box over the
// control with the whole text selected, in the control's font and colours.
// Enter, a press anywhere else in the frame or the box losing the keyboard
// focus closes it and takes the typed text over; the listener hears of it only
// when the text changed. Virtual operations continue the readout's slot order.
class TextEntryField : public ValueReadout, public EditBoxColors {
 public:
  // initialText may be null; takes a reference on backdrop.
  TextEntryField(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex,
                 const char* initialText, ImageResource* backdrop, std::int32_t look);
  ~TextEntryField() override;

  void paint(Canvas* canvas) override;
  void handleMouseDown(Canvas* canvas, Point* where) override;
  // Takes the box's text and closes the box; canvas may be null.
  void endEditing(Canvas* canvas) override;
  void beginEditing(Canvas* canvas) override;
  // Closes the box and keeps the text as it was, telling the listener nothing.
  void cancelEditing();

  // Requests a repaint only when the text changes; null does nothing.
  /* 53 */ virtual void assignText(const char* text);
  // out takes kReadoutTextSize characters; null does nothing.
  /* 54 */ virtual void copyText(char* out);
  // Shares the readout's user data; takes precedence over the plain filter.
  /* 55 */ virtual void setDisplayFilterWithData(DisplayFilterWithData filter, std::intptr_t userData);
  /* 56 */ virtual void setDisplayFilter(DisplayFilter filter);

  Color editBoxTextColor() override { return labelColor_; }
  Color editBoxFieldColor() override { return fieldColor_; }
  platform::DrawObject& editBoxBrush() override { return editBrush_; }

  const char* text() const { return text_; }
  platform::WindowHandle editWindow() const { return editWindow_; }
  platform::DrawObject editFont() const { return editFont_; }

  // The most the edit box hands over; the rest of a longer text is cut.
  static constexpr int kEditTextLimit = 254;

 protected:
  void closeEditing(Canvas* canvas, bool commit);
  void finishCommit(Canvas* canvas, bool changed);

  platform::DrawObject editBrush_ = nullptr;
  platform::WindowHandle editWindow_ = nullptr;
  platform::DrawObject editFont_ = nullptr;
  char text_[kReadoutTextSize] = "";
  DisplayFilter displayFilter_ = nullptr;
  DisplayFilterWithData displayFilterWithData_ = nullptr;
  std::uint32_t firstClickTime_ = 0;
};
