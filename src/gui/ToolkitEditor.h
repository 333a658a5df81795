#pragma once

#include <cstdint>

#include "shell/EditorCore.h"

class RootFrame;

// The knob mode shared by every editor of the library: written by
// setRotaryMode, read by the rotary controls.
extern std::int32_t gModuleKnobMode;

// An editor whose window is a toolkit frame. It registers itself with its effect,
// keeps the host alive during mouse drags, and holds the process's OLE use for
// the frame's drop target while it lives.
class ToolkitEditor : public EditorCore {
 public:
  explicit ToolkitEditor(EffectBase* effect);
  ~ToolkitEditor() override;

  std::int32_t queryRect(EditorRect** rect) override;
  std::int32_t open(void* parentWindow) override;
  void idle() override;
  std::int32_t setRotaryMode(std::int32_t mode) override;
  std::int32_t wheel(std::int32_t distance) override;
  void setParameter(std::int32_t index, float value) override;
  void repaint() override;
  void pumpWhileTracking() override;

  RootFrame* frame() const { return frame_; }
  // Whether a view of the frame has a text box open; never without a frame.
  bool isEditingText() const;
  bool inPump() const { return inPump_; }
  // Paints what is waiting to be painted and copies the frame's window, row by
  // row from the top, into pixels; false without a window or when it needs
  // more than capacity pixels.
  bool copyPicture(std::uint32_t* pixels, std::int64_t capacity) const;

 protected:
  EditorRect rect_{};
  RootFrame* frame_ = nullptr;
  std::uint32_t lastPumpTime_;
  bool inPump_ = false;
};
