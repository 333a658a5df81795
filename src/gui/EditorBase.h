#pragma once

#include "gui/ToolkitEditor.h"

// The editor base every editor of the plug-in derives from: adds the three texts
// of the caption panel.
class EditorBase : public ToolkitEditor {
 public:
  static constexpr int kTextSize = 64;

  EditorBase(EffectBase* effect, EditorHost* host);

  void setTexts(const char* text1, const char* text2, const char* text3) override;

  const char* text(int which) const { return texts_[which]; }

 protected:
  char texts_[3][kTextSize];
};
