#include "gui/TextEntryField.h"

#include <cstdio>
#include <cstring>

#include "gui/Canvas.h"
#include "gui/ControlListener.h"
#include "gui/FrameLink.h"
#include "gui/RootFrame.h"
#include "platform/Module.h"
#include "platform/System.h"
#include "platform/Window.h"

using namespace platform;

namespace {

// Every edit box has the same class procedure, so one variable holds what the
// hook passes on to.
WindowProcedure previousEditProcedure = nullptr;

// Enter and the loss of the keyboard focus commit the text; Escape closes the
// box and keeps the text as it was. Closing the box from here is safe: the
// system's edit procedure that gets the message afterwards ignores a window
// that is gone.
MessageResult PLATFORM_WINDOW_CALL editHook(WindowHandle window, MessageId message, WordParam wordParam,
                                            LongParam longParam) {
  if (message == kMessageKeyDown && wordParam == kKeyEscape) {
    if (auto* field = static_cast<TextEntryField*>(windowUserData(window))) field->cancelEditing();
  } else if ((message == kMessageKeyDown && wordParam == kKeyReturn) || message == kMessageKillFocus) {
    if (auto* field = static_cast<TextEntryField*>(windowUserData(window))) {
      RootFrame* frame = field->ownerFrame();
      field->endEditing(nullptr);
      if (frame) frame->setEditingView(nullptr);
    }
  }
  return callWindowProcedure(previousEditProcedure, window, message, wordParam, longParam);
}

// The face and height of the font table, at normal weight and without the
// table's style, in the family of a plain text font.
DrawObject createEditFont(std::int32_t fontId) {
  FontDescription d;
  {
    // The canvas keeps the font table; without a device context it only makes the font.
    Canvas probe(nullptr, nullptr, nullptr);
    probe.selectFont(fontId, 0, 0);
    if (!describeFont(probe.font(), d)) return nullptr;
  }
  d.width = 0;
  d.escapement = 0;
  d.orientation = 0;
  d.weight = kFontWeightNormal;
  d.italic = false;
  d.underline = false;
  d.strikeOut = false;
  d.charset = kCharsetAnsi;
  d.outPrecision = kOutStringPrecision;
  d.clipPrecision = kClipStrokePrecision;
  d.quality = kDefaultQuality;
  d.pitchAndFamily = kVariablePitch | kFamilySwiss;
  return createFont(d);
}

std::uint32_t editAlignment(std::int32_t justification) {
  if (justification == kAlignLeft) return kEditLeft;
  if (justification == kAlignRight) return kEditRight;
  return kEditCenter;
}

void copyBounded(char* to, const char* from) {
  std::strncpy(to, from, kReadoutTextSize - 1);
  to[kReadoutTextSize - 1] = 0;
}

}  // namespace

TextEntryField::TextEntryField(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex,
                               const char* initialText, ImageResource* backdrop, std::int32_t look)
    : ValueReadout(bounds, backdrop, look) {
  listener_ = listener;
  paramIndex_ = paramIndex;
  if (initialText) copyBounded(text_, initialText);
}

TextEntryField::~TextEntryField() {
  // Normally the frame has closed the box before its views go; a field that
  // goes while editing takes its box with it, without committing.
  if (editWindow_) {
    if (ownerFrame_ && ownerFrame_->editingView() == this) ownerFrame_->setEditingView(nullptr);
    setWindowUserData(editWindow_, nullptr);
    destroyWindow(editWindow_);
  }
  if (editFont_) deleteObject(editFont_);
  if (editBrush_) deleteObject(editBrush_);
}

void TextEntryField::paint(Canvas* canvas) {
  char shown[kReadoutTextSize] = "";
  if (displayFilterWithData_)
    displayFilterWithData_(text_, shown, userData_);
  else if (displayFilter_)
    displayFilter_(text_, shown);
  else
    std::snprintf(shown, sizeof shown, "%s", text_);
  drawReadout(canvas, shown, nullptr);
}

void TextEntryField::handleMouseDown(Canvas* canvas, Point*) {
  if (!canvas || !acceptsMouse() || !(canvas->pressState() & kMouseLeft)) return;
  if (ownerFrame_ && ownerFrame_->editingView() == this) return;
  if ((look_ & kLookDoubleClickEdit) && frameEditor(ownerFrame_)) {
    const std::uint32_t now = tickCount();
    if (firstClickTime_ == 0) {
      firstClickTime_ = now;
      return;
    }
    const std::uint32_t first = firstClickTime_;
    firstClickTime_ = 0;
    if (!(now < first + doubleClickTime())) return;
  }
  if (ownerFrame_) {
    if (ViewBase* previous = ownerFrame_->editingView()) previous->endEditing(nullptr);
    ownerFrame_->setEditingView(this);
  }
  beginEditing(canvas);
}

void TextEntryField::beginEditing(Canvas*) {
  if (editWindow_) return;
  WindowHandle parent = frameWindow(ownerFrame_);
  WindowDescription d;
  d.className = kEditClassName;
  d.title = text_;
  d.style = kWindowChild | kWindowVisible | kEditAutoHorizontalScroll | editAlignment(justification_);
  d.x = bounds_.left;
  d.y = bounds_.top;
  d.width = bounds_.width() + 1;
  d.height = bounds_.height() + 1;
  d.parent = parent;
  d.module = moduleHandle();
  editWindow_ = parent ? createWindow(d) : nullptr;
  if (!editWindow_) {
    // Nothing to type into, so the frame is not kept waiting for a commit.
    if (ownerFrame_ && ownerFrame_->editingView() == this) ownerFrame_->setEditingView(nullptr);
    return;
  }
  editFont_ = createEditFont(fontId_);
  if (editBrush_) deleteObject(editBrush_);
  editBrush_ = nullptr;

  setWindowUserData(editWindow_, this);
  sendMessage(editWindow_, kMessageSetFont, WordParam(editFont_), 1);
  sendMessage(editWindow_, kMessageEditSetMargins, kEditLeftMargin | kEditRightMargin, 0);
  sendMessage(editWindow_, kMessageEditSetSelection, 0, -1);
  setKeyboardFocus(editWindow_);
  previousEditProcedure = setWindowProcedure(editWindow_, editHook);
}

void TextEntryField::endEditing(Canvas* canvas) { closeEditing(canvas, true); }

void TextEntryField::cancelEditing() { closeEditing(nullptr, false); }

void TextEntryField::closeEditing(Canvas* canvas, bool commit) {
  if (!editWindow_ || !ownerFrame_ || ownerFrame_->editingView() != this) return;
  ownerFrame_->setEditingView(nullptr);

  char previous[kReadoutTextSize];
  std::memcpy(previous, text_, sizeof previous);
  if (commit) windowText(editWindow_, text_, kEditTextLimit + 1);

  // Destroying the box takes the focus from it; the hook then finds this field
  // no longer editing and leaves it alone.
  destroyWindow(editWindow_);
  editWindow_ = nullptr;
  if (editFont_) deleteObject(editFont_);
  editFont_ = nullptr;
  if (editBrush_) deleteObject(editBrush_);
  editBrush_ = nullptr;

  const bool changed = std::strcmp(previous, text_) != 0;
  if (canvas) {
    finishCommit(canvas, changed);
    return;
  }
  WindowHandle window = frameWindow(ownerFrame_);
  DrawContext context = window ? windowDrawContext(window) : nullptr;
  {
    Canvas own(ownerFrame_, context, window);
    finishCommit(&own, changed);
  }
  if (context) releaseWindowDrawContext(window, context);
}

void TextEntryField::finishCommit(Canvas* canvas, bool changed) {
  if (changed && listener_) listener_->controlChanged(canvas, this);
  paint(canvas);
}

void TextEntryField::assignText(const char* text) {
  if (!text || std::strcmp(text, text_) == 0) return;
  copyBounded(text_, text);
  markForRepaint(true);
}

void TextEntryField::copyText(char* out) {
  if (out) std::strcpy(out, text_);
}

void TextEntryField::setDisplayFilterWithData(DisplayFilterWithData filter, std::intptr_t userData) {
  displayFilterWithData_ = filter;
  userData_ = userData;
}

void TextEntryField::setDisplayFilter(DisplayFilter filter) { displayFilter_ = filter; }
