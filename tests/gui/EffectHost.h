#pragma once

#include "gui/EditorHost.h"
#include "shell/EffectBase.h"

// An editor host over a plain effect, as a binding makes one: edits and the
// drag's idle go to the effect's host.
// Values are the effect's, as the host interface has them.
class EffectHost : public EditorHost {
 public:
  explicit EffectHost(EffectBase& effect) : effect_(effect) {}

  float normalised(std::int32_t id) const override { return effect_.getParameter(id); }
  float value(std::int32_t id) const override { return effect_.getParameter(id); }
  void performEdit(std::int32_t id, float normalised) override { effect_.setParameterAndNotify(id, normalised); }
  void performEditInUnits(std::int32_t id, float value) override { effect_.setParameterAndNotify(id, value); }
  void setUntold(std::int32_t id, float normalised) override { effect_.setParameter(id, normalised); }
  void keepInLine(std::int32_t id, float normalised) override { effect_.setParameter(id, normalised); }
  bool beginEdit(std::int32_t id) override { return effect_.hostBeginEdit(id); }
  bool endEdit(std::int32_t id) override { return effect_.hostEndEdit(id); }
  bool resizeWindow(std::int32_t width, std::int32_t height) override { return effect_.hostResizeWindow(width, height); }
  void keepAlive() override { effect_.hostIdle(); }

 private:
  EffectBase& effect_;
};

// For a test editor to hold its host: a base ahead of the editor's own, so the
// host exists when the editor base hands the editor to it.
struct EffectHostHolder {
  explicit EffectHostHolder(EffectBase* effect) : effectHost(*effect) {}
  EffectHost effectHost;
};
