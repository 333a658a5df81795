/*
 * Lets the editor run against a bare parameter store in place of a real host. The different kinds
 * of edit request all end as a plain write to the store, either normalised or in units, and reads
 * and meter readouts are taken from that same store. It keeps only a reference, so the store has
 * to outlive it.
 */
#pragma once

#include "editor/DynamicsEditorHost.h"
#include "model/ParameterStore.h"
#include "model/DynamicsParameterTable.h"

// A host that is nothing but a parameter store, for the editor's own state:
// every request goes into the store as it is, and the readouts come from it.
class StoreEditorHost : public DynamicsEditorHost {
 public:
  explicit StoreEditorHost(ParameterStore& store) : store_(store) {}

  float normalised(std::int32_t id) const override { return store_.peekNormalised(id); }
  float value(std::int32_t id) const override { return store_.peekValue(id); }
  void performEdit(std::int32_t id, float normalised) override { store_.setNormalised(id, normalised); }
  void performEditInUnits(std::int32_t id, float value) override { store_.setValue(id, value); }
  void setUntold(std::int32_t id, float normalised) override { store_.setNormalised(id, normalised); }
  void keepInLine(std::int32_t id, float normalised) override { store_.setNormalised(id, normalised); }
  // Edit brackets and window resizing have no counterpart in a store, so these requests are
  // answered with false.
  bool beginEdit(std::int32_t) override { return false; }
  bool endEdit(std::int32_t) override { return false; }
  void keepAlive() override {}
  bool resizeWindow(std::int32_t, std::int32_t) override { return false; }
  void readouts(DynamicsReadouts& out) override {
    // Meter values and the threshold are passed in units, the three release times normalised; the
    // gate threshold is handed over in both forms.
    out.gateState = store_.peekValue(kParamAGVu);
    out.gainReduction = store_.peekValue(kParamCVu);
    out.softClip = store_.peekValue(kParamSoftClip);
    out.limiting = store_.peekValue(kParamLimit);
    out.gateReleaseInUse = store_.peekNormalised(kParamAGRelease);
    out.compReleaseInUse = store_.peekNormalised(kParamCRelease);
    out.limReleaseInUse = store_.peekNormalised(kParamLRelease);
    out.gateThreshold = store_.peekValue(kParamAGThresh);
    out.gateThresholdNormalised = store_.peekNormalised(kParamAGThresh);
  }

 private:
  ParameterStore& store_;
};
