#pragma once

#include "editor/DynamicsEditorHost.h"

class DynamicsEffect;

// The dynamics editor's host behind the host interface: the editor's requests
// become the effect's own calls (a person's change is set and the host told,
// the begin and end of an edit and the drag's idle go to the host), and the
// editor's values and readouts are read from the effect's parameter store.
class EffectEditorHost : public DynamicsEditorHost {
 public:
  explicit EffectEditorHost(DynamicsEffect& effect) : effect_(effect) {}

  float normalised(std::int32_t id) const override;
  float value(std::int32_t id) const override;
  void performEdit(std::int32_t id, float normalised) override;
  void performEditInUnits(std::int32_t id, float value) override;
  void setUntold(std::int32_t id, float normalised) override;
  void keepInLine(std::int32_t id, float normalised) override;
  bool beginEdit(std::int32_t id) override;
  bool endEdit(std::int32_t id) override;
  void keepAlive() override;
  bool resizeWindow(std::int32_t width, std::int32_t height) override;
  void readouts(DynamicsReadouts& out) override;

 private:
  DynamicsEffect& effect_;
};
