/*
 * Formats a control's value as text and draws it over an image, a filled field or nothing, with an
 * optional frame and drop shadow. paint builds the text and hands it to drawReadout, which works
 * from the look bits, colours and font held in the members. Most setters of those go through
 * changeColor or changeSetting, which request a repaint only on a real difference; drawReadout
 * clears the request when it is done.
 */
#include "gui/ValueReadout.h"

#include <cstdio>

#include "gui/Canvas.h"
#include "gui/ImageResource.h"

namespace {

bool sameColor(const Color& a, const Color& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

}  // namespace

ValueReadout::ValueReadout(const Rect& bounds, ImageResource* backdrop, std::int32_t look)
    : ControlBase(bounds, nullptr, 0, backdrop), look_(look) {
  if (look_ & kLookInvisible) markForRepaint(false);
}

ValueReadout::~ValueReadout() = default;

void ValueReadout::paint(Canvas* canvas) {
  char text[kReadoutTextSize] = "";
  // The formatter with user data wins when both are set. Neither is told the buffer's size, so
  // each must keep its text and the terminating zero within kReadoutTextSize. With no formatter,
  // 0.5 shows as "0.50".
  if (formatterWithData_)
    formatterWithData_(value_, text, userData_);
  else if (formatter_)
    formatter_(value_, text);
  else
    std::snprintf(text, sizeof text, "%2.2f", double(value_));
  drawReadout(canvas, text, nullptr);
}

void ValueReadout::drawReadout(Canvas* canvas, const char* text, ImageResource* overrideImage) {
  if (look_ & kLookInvisible) {
    markForRepaint(false);
    return;
  }
  const bool framed3d = (look_ & (kLookSunkenFrame | kLookRaisedFrame)) != 0;
  // With an image, the field fill and the flat edge are skipped. Without one, a transparent
  // readout skips them too. The 3D frame below is drawn in either case.
  if (ImageResource* image = overrideImage ? overrideImage : backdrop_) {
    if (isTransparent())
      image->blitKeyed(canvas, bounds_, backdropOrigin_);
    else
      image->blit(canvas, bounds_, backdropOrigin_);
  } else if (!isTransparent()) {
    canvas->setBrushColor(fieldColor_);
    canvas->fillRectInterior(bounds_);
    if (!framed3d) {
      canvas->setPenColor(edgeColor_);
      canvas->strokeRect(bounds_);
    }
  }

  if (framed3d) {
    // The sunken bit wins when both frame bits are set. Left and top take one colour, right and
    // bottom the other; a raised frame swaps the two.
    const bool sunken = (look_ & kLookSunkenFrame) != 0;
    canvas->setPenColor(sunken ? fieldColor_ : edgeColor_);
    canvas->penMoveTo({bounds_.left, bounds_.bottom});
    canvas->penLineTo({bounds_.left, bounds_.top});
    canvas->penLineTo({bounds_.right + 1, bounds_.top});
    canvas->setPenColor(sunken ? edgeColor_ : fieldColor_);
    canvas->penMoveTo({bounds_.right, bounds_.top + 1});
    canvas->penLineTo({bounds_.right, bounds_.bottom});
    canvas->penLineTo({bounds_.left, bounds_.bottom});
  }

  if (!(look_ & kLookNoText)) {
    canvas->selectFont(fontId_, 0, fontEmphasis_);
    const bool opaque = !clearTextBackground_;
    // The shadow goes first, one unit right and down, so that the label lands on top of it.
    if (look_ & kLookDropShadow) {
      canvas->setTextColor(dropShadowColor_);
      const Rect shadow{bounds_.left + 1, bounds_.top + 1, bounds_.right + 1, bounds_.bottom + 1};
      canvas->drawText(text, shadow, opaque, justification_);
    }
    canvas->setTextColor(labelColor_);
    canvas->drawText(text, bounds_, opaque, justification_);
  }
  markForRepaint(false);
}

void ValueReadout::changeColor(Color& field, const Color& color) {
  // Compared before the assignment, since afterwards the two would match.
  const bool changed = !sameColor(field, color);
  field = color;
  if (changed) markForRepaint(true);
}

void ValueReadout::changeSetting(std::int32_t& field, std::int32_t value) {
  if (field == value) return;
  field = value;
  markForRepaint(true);
}

void ValueReadout::chooseFont(std::int32_t fontId) { changeSetting(fontId_, fontId); }
void ValueReadout::setLabelColor(const Color& color) { changeColor(labelColor_, color); }
void ValueReadout::setFieldColor(const Color& color) { changeColor(fieldColor_, color); }
void ValueReadout::setEdgeColor(const Color& color) { changeColor(edgeColor_, color); }
void ValueReadout::setDropShadowColor(const Color& color) { changeColor(dropShadowColor_, color); }
void ValueReadout::setJustification(std::int32_t justification) { changeSetting(justification_, justification); }
void ValueReadout::setBackdropOrigin(const Point& origin) { backdropOrigin_ = origin; }

void ValueReadout::setFormatterWithData(ValueFormatterWithData formatter, std::intptr_t userData) {
  formatterWithData_ = formatter;
  userData_ = userData;
}

void ValueReadout::setFormatter(ValueFormatter formatter) { formatter_ = formatter; }
void ValueReadout::setSpareSetting(std::int32_t setting) { spareSetting_ = setting; }
void ValueReadout::setLook(std::int32_t look) { changeSetting(look_, look); }
void ValueReadout::setFontEmphasis(std::int32_t emphasis) { changeSetting(fontEmphasis_, emphasis); }
void ValueReadout::setClearTextBackground(bool clear) { clearTextBackground_ = clear; }
