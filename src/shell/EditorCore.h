/*
 * Declares the base that the effect and its dispatcher use to drive an editor without knowing its
 * concrete type. An editor is tied to one effect at construction, receives its parent window in
 * open, and then relies on repeated idle calls to carry out updates asked for through
 * requestUpdate.
 */
#pragma once

#include <cstdint>

#include "shell/EffectDescriptor.h"

class EffectBase;
class ControlBase;

// What the effect and the dispatcher need of any editor. Virtual operations are
// declared in their slot order; derived editors replace what they implement.
class EditorCore {
 public:
  explicit EditorCore(EffectBase* effect);
  EditorCore(const EditorCore&) = delete;
  EditorCore& operator=(const EditorCore&) = delete;

  /* 0 */ virtual ~EditorCore();
  /* 1 */ virtual std::int32_t queryRect(EditorRect** rect);
  /* 2 */ virtual std::int32_t open(void* parentWindow);
  /* 3 */ virtual void close();
  /* 4 */ virtual void idle();
  /* 5 */ virtual void update();
  /* 6 */ virtual void requestUpdate();
  /* 7 */ virtual std::int32_t keyDown(KeyRecord& key);
  /* 8 */ virtual std::int32_t keyUp(KeyRecord& key);
  /* 9 */ virtual std::int32_t setRotaryMode(std::int32_t mode);
  /* 10 */ virtual std::int32_t wheel(std::int32_t distance);
  /* 11 */ virtual void setParameter(std::int32_t index, float value);
  /* 12 */ virtual void repaint();
  /* 13 */ virtual void pumpWhileTracking();
  /* 14 */ virtual float defaultValueForTag(ControlBase* control);
  /* 15 */ virtual void setTexts(const char* text1, const char* text2, const char* text3);

  EffectBase* effect() const { return effect_; }
  void* systemWindow() const { return systemWindow_; }

 protected:
  // Held as a plain pointer and not deleted here, so the effect must outlive any use of it.
  EffectBase* effect_;
  // Null until open stores the parent; the base close leaves it set.
  void* systemWindow_ = nullptr;
  std::int32_t updatePending_ = 0;
};
