#pragma once

#include "binding/ToolkitEditor.h"
#include "gui/ToolkitWindow.h"

// The editor base every editor of the plug-in derives from: adds the three texts
// of the caption panel, which the window keeps and shows.
class EditorBase : public ToolkitEditor {
 public:
  static constexpr int kTextSize = ToolkitWindow::kTextSize;

  EditorBase(EffectBase* effect, ToolkitWindow& window);

  void setTexts(const char* text1, const char* text2, const char* text3) override;

  const char* text(int which) const { return window().text(which); }
};
