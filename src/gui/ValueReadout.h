#pragma once

#include <cstdint>

#include "gui/ControlBase.h"

class Canvas;
class ImageResource;

// Look bits of a readout.
constexpr std::int32_t kLookDropShadow = 0x4;
constexpr std::int32_t kLookSunkenFrame = 0x80;
constexpr std::int32_t kLookRaisedFrame = 0x100;
constexpr std::int32_t kLookNoText = 0x800;
constexpr std::int32_t kLookInvisible = 0x1000;
// Text entry only: the edit box opens on a double-click instead of a click.
constexpr std::int32_t kLookDoubleClickEdit = 0x2000;

// Room for every text a readout shows, the terminating zero included.
constexpr int kReadoutTextSize = 256;

// Conversions from the value to the text shown. The user data is as wide as a
// pointer, so that one can be passed.
using ValueFormatter = void (*)(float value, char* out);
using ValueFormatterWithData = void (*)(float value, char* out, std::intptr_t userData);

// Shows a line of text in its rectangle over a background (an image, a filled
// rectangle or nothing), optionally framed flat or in 3D and with a drop
// shadow. By itself it shows its value, through a formatter when one is set.
// A look with kLookInvisible draws nothing but still takes the mouse. Virtual
// operations continue the control's slot order; the setters of visible
// properties ask for a repaint only when the property changes.
class ValueReadout : public ControlBase {
 public:
  // No listener and parameter index 0; takes a reference on backdrop.
  ValueReadout(const Rect& bounds, ImageResource* backdrop, std::int32_t look);
  ~ValueReadout() override;

  void paint(Canvas* canvas) override;

  /* 40 */ virtual void chooseFont(std::int32_t fontId);
  /* 41 */ virtual void setLabelColor(const Color& color);
  /* 42 */ virtual void setFieldColor(const Color& color);
  /* 43 */ virtual void setEdgeColor(const Color& color);
  /* 44 */ virtual void setDropShadowColor(const Color& color);
  // kAlignLeft, kAlignCenter or kAlignRight.
  /* 45 */ virtual void setJustification(std::int32_t justification);
  // The point of the backdrop drawn at the control's top-left corner.
  /* 46 */ virtual void setBackdropOrigin(const Point& origin);
  // Takes precedence over the plain formatter.
  /* 47 */ virtual void setFormatterWithData(ValueFormatterWithData formatter, std::intptr_t userData);
  /* 48 */ virtual void setFormatter(ValueFormatter formatter);
  // Kept for callers that set it; nothing reads it.
  /* 49 */ virtual void setSpareSetting(std::int32_t setting);
  /* 50 */ virtual void setLook(std::int32_t look);
  // kFontBold, kFontItalic and kFontUnderline.
  /* 51 */ virtual void setFontEmphasis(std::int32_t emphasis);
  // True draws the text without filling behind it.
  /* 52 */ virtual void setClearTextBackground(bool clear);

  std::int32_t look() const { return look_; }
  std::int32_t fontId() const { return fontId_; }
  std::int32_t fontEmphasis() const { return fontEmphasis_; }
  std::int32_t justification() const { return justification_; }
  Color labelColor() const { return labelColor_; }
  Color fieldColor() const { return fieldColor_; }
  Color edgeColor() const { return edgeColor_; }
  Color dropShadowColor() const { return dropShadowColor_; }
  Point backdropOrigin() const { return backdropOrigin_; }
  bool clearTextBackground() const { return clearTextBackground_; }
  std::intptr_t userData() const { return userData_; }

 protected:
  // Background, frame and text; overrideImage, when given, replaces the backdrop.
  void drawReadout(Canvas* canvas, const char* text, ImageResource* overrideImage);
  // Requests a repaint when the colour changes in red, green or blue.
  void changeColor(Color& field, const Color& color);
  void changeSetting(std::int32_t& field, std::int32_t value);

  ValueFormatter formatter_ = nullptr;
  ValueFormatterWithData formatterWithData_ = nullptr;
  std::intptr_t userData_ = 0;
  std::int32_t justification_ = 1;
  std::int32_t look_;
  std::int32_t fontId_ = 3;
  std::int32_t fontEmphasis_ = 0;
  Color labelColor_ = kColorWhite;
  Color fieldColor_ = kColorBlack;
  Color edgeColor_ = kColorBlack;
  Color dropShadowColor_ = kColorRed;
  Point backdropOrigin_{0, 0};
  bool clearTextBackground_ = true;
  std::int32_t spareSetting_ = 0;
};
