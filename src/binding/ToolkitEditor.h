#pragma once

#include <cstdint>

#include "gui/WindowDriver.h"
#include "shell/EditorCore.h"

class ControlBase;
class RootFrame;
class ToolkitWindow;

// An editor of the host interface whose window is a toolkit window: each
// operation the host and the effect call goes to the window it is given, and
// the rectangle the host reads is the window's size. The window keeps its
// update requests here, so that the update an idle runs is this editor's.
// Made with an effect, the editor hands itself to it: the effect owns it from
// then on and the host learns that an editor is available.
//
// The window must outlive the editor's use of it; a derived editor that owns
// its window lets it go first.
class ToolkitEditor : public EditorCore, private WindowDriver {
 public:
  ToolkitEditor(EffectBase* effect, ToolkitWindow& window);
  ~ToolkitEditor() override;

  std::int32_t queryRect(EditorRect** rect) override;
  std::int32_t open(void* parentWindow) override;
  void close() override;
  void idle() override;
  std::int32_t setRotaryMode(std::int32_t mode) override;
  std::int32_t wheel(std::int32_t distance) override;
  void setParameter(std::int32_t index, float value) override;
  void repaint() override;
  void pumpWhileTracking() override;
  float defaultValueForTag(ControlBase* control) override;

  ToolkitWindow& window() const { return window_; }
  RootFrame* frame() const;
  // Whether a view of the window's frame has a text box open.
  bool isEditingText() const;
  bool copyPicture(std::uint32_t* pixels, std::int64_t capacity) const;
  bool setScale(double scale);

 protected:
  // The window no longer reaches this editor: for a derived editor whose
  // window goes before it.
  void releaseWindow();

 private:
  void updateRequested() override { requestUpdate(); }
  void runRequestedUpdate() override;
  void sizeChanged() override;

  ToolkitWindow& window_;
  // False once releaseWindow let the window go: it may be gone already.
  bool holdsWindow_ = true;
  EditorRect rect_{};
};
