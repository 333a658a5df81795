/*
 * Neutral answers for the editor operations, so a derived editor replaces just what it supports;
 * the working logic is the deferred update, where requestUpdate raises a flag and the next idle
 * acts on it.
 */
#include "shell/EditorCore.h"

EditorCore::EditorCore(EffectBase* effect) : effect_(effect) {}

EditorCore::~EditorCore() = default;

std::int32_t EditorCore::queryRect(EditorRect** rect) {
  if (rect) *rect = nullptr;
  return 0;
}

std::int32_t EditorCore::open(void* parentWindow) {
  systemWindow_ = parentWindow;
  return 0;
}

void EditorCore::close() {}

void EditorCore::idle() {
  // The flag drops before update runs, so a request made from inside update survives until the
  // next idle.
  if (updatePending_) {
    updatePending_ = 0;
    update();
  }
}

void EditorCore::update() {}
void EditorCore::requestUpdate() { updatePending_ = 1; }
// EffectBase::dispatch returns this -1 unchanged, while an effect without an editor answers 0.
std::int32_t EditorCore::keyDown(KeyRecord&) { return -1; }
std::int32_t EditorCore::keyUp(KeyRecord&) { return -1; }
std::int32_t EditorCore::setRotaryMode(std::int32_t) { return 0; }
std::int32_t EditorCore::wheel(std::int32_t) { return 0; }
void EditorCore::setParameter(std::int32_t, float) {}
void EditorCore::repaint() {}
void EditorCore::pumpWhileTracking() {}
float EditorCore::defaultValueForTag(ControlBase*) { return 0.0f; }
void EditorCore::setTexts(const char*, const char*, const char*) {}
