/*
 * Forwards the host's and effect's calls to one toolkit window and keeps a 16-bit copy of its
 * size, which the host reads by address. The window reaches back through the driver link set at
 * construction, and releaseWindow cuts that link once.
 */
#include "binding/ToolkitEditor.h"

#include "gui/RootFrame.h"
#include "gui/ToolkitWindow.h"
#include "shell/EffectBase.h"

ToolkitEditor::ToolkitEditor(EffectBase* effect, ToolkitWindow& window) : EditorCore(effect), window_(window) {
  window_.setDriver(this);
  sizeChanged();
  // Comes last, so the rectangle is already filled when the effect receives the editor; a null
  // effect skips it.
  if (effect_) effect_->registerEditor(this);
}

ToolkitEditor::~ToolkitEditor() { releaseWindow(); }

void ToolkitEditor::releaseWindow() {
  // After an earlier release the window may be destroyed, so the destructor's repeat call must not
  // touch it.
  if (holdsWindow_) window_.setDriver(nullptr);
  holdsWindow_ = false;
}

// The record stays where it is: a host may keep its address and read it again.
std::int32_t ToolkitEditor::queryRect(EditorRect** rect) {
  // A null rect is tolerated and still answers 1.
  if (rect) *rect = &rect_;
  return 1;
}

// The parent is recorded only when the window got as far as taking it.
std::int32_t ToolkitEditor::open(void* parentWindow) {
  const std::int32_t result = window_.open(parentWindow);
  systemWindow_ = window_.parentWindow();
  return result;
}

void ToolkitEditor::close() { window_.close(); }
void ToolkitEditor::idle() { window_.idle(); }
std::int32_t ToolkitEditor::setRotaryMode(std::int32_t mode) { return window_.setRotaryMode(mode); }
std::int32_t ToolkitEditor::wheel(std::int32_t distance) { return window_.wheel(distance); }
void ToolkitEditor::setParameter(std::int32_t index, float value) { window_.setParameter(index, value); }
void ToolkitEditor::repaint() { window_.repaint(); }
void ToolkitEditor::pumpWhileTracking() { window_.pumpWhileTracking(); }
float ToolkitEditor::defaultValueForTag(ControlBase* control) { return window_.defaultValueForTag(control); }

RootFrame* ToolkitEditor::frame() const { return window_.frame(); }
bool ToolkitEditor::isEditingText() const { return window_.isEditingText(); }

bool ToolkitEditor::copyPicture(std::uint32_t* pixels, std::int64_t capacity) const {
  return window_.copyPicture(pixels, capacity);
}

bool ToolkitEditor::setScale(double scale) { return window_.setScale(scale); }

void ToolkitEditor::runRequestedUpdate() {
  if (updatePending_) {
    // Cleared before update runs, so that a request raised during it is not wiped out afterwards.
    updatePending_ = 0;
    update();
  }
}

void ToolkitEditor::sizeChanged() {
  const Rect& size = window_.reportedRect();
  // Each edge must fit 16 bits, at most 32767, to survive the narrowing.
  rect_.top = static_cast<std::int16_t>(size.top);
  rect_.left = static_cast<std::int16_t>(size.left);
  rect_.bottom = static_cast<std::int16_t>(size.bottom);
  rect_.right = static_cast<std::int16_t>(size.right);
}
