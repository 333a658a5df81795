#include "gui/EditorBase.h"

#include <cstring>

EditorBase::EditorBase(EffectBase* effect, EditorHost* host) : ToolkitEditor(effect, host) {
  for (auto& t : texts_) std::strcpy(t, "????????????");
}

// A text that does not fit (more than 62 characters) leaves its field as it was.
void EditorBase::setTexts(const char* text1, const char* text2, const char* text3) {
  const char* texts[3] = {text1, text2, text3};
  for (int i = 0; i < 3; ++i)
    if (texts[i] && std::strlen(texts[i]) <= kTextSize - 2) std::strcpy(texts_[i], texts[i]);
}
