/*
 * Hands the three caption texts straight to the window, keeping no copy here.
 */
#include "binding/EditorBase.h"

EditorBase::EditorBase(EffectBase* effect, ToolkitWindow& window) : ToolkitEditor(effect, window) {}

void EditorBase::setTexts(const char* text1, const char* text2, const char* text3) {
  window().setTexts(text1, text2, text3);
}
