#pragma once

#include <cstdint>
#include <memory>

#include "binding/EditorBase.h"
#include "editor/DynamicsPanel.h"

class DynamicsEditorHost;

// The plug-in's editor as the effect and the host see it: the dynamics panel,
// which it owns, behind the editor base's operations, and the panel's own
// operations the effect calls (program data, the meter delay, the power).
class DynamicsEditor : public EditorBase {
 public:
  // The effect is the one the editor registers with (none for an editor
  // outside an effect); the host is the panel's only way to its values.
  DynamicsEditor(EffectBase* effect, DynamicsEditorHost* host);
  ~DynamicsEditor() override;

  /* 16 */ virtual void parameterDataChanged(std::int32_t id, const void* data, std::int32_t size,
                                             std::int32_t offset);
  /* 17 */ virtual void setMeterDelay(float ticks);
  /* 18 */ virtual std::int32_t switchPowerOn();
  /* 19 */ virtual void switchPowerOff();

  DynamicsPanel& panel() const { return *panel_; }

 private:
  DynamicsEditor(EffectBase* effect, std::unique_ptr<DynamicsPanel> panel);

  std::unique_ptr<DynamicsPanel> panel_;
};
