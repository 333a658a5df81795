#include "binding/EffectEditorHost.h"

#include "binding/DynamicsEffect.h"
#include "editor/DynamicsEditor.h"
#include "model/DynamicsParameterTable.h"

// The effect owns the editor from here on and tells the host it has one.
void EffectEditorHost::adopt(ToolkitEditor& editor) { effect_.registerEditor(&editor); }

float EffectEditorHost::normalised(std::int32_t id) const { return effect_.parameters()->peekNormalised(id); }
float EffectEditorHost::value(std::int32_t id) const { return effect_.parameters()->peekValue(id); }

// The effect calls the editor's setParameter back before this returns, so the
// editor shows the value as the store rounded it.
void EffectEditorHost::performEdit(std::int32_t id, float normalised) { effect_.setParameterAndNotify(id, normalised); }

// Through the store, so that the host hears of the value limited to its range.
void EffectEditorHost::performEditInUnits(std::int32_t id, float value) {
  ParameterStore& store = *effect_.parameters();
  store.setValue(id, value);
  effect_.setParameterAndNotify(id, store.peekNormalised(id));
}

void EffectEditorHost::setUntold(std::int32_t id, float normalised) { effect_.setParameter(id, normalised); }

// Straight into the store: the processing takes it through its changed flag.
void EffectEditorHost::keepInLine(std::int32_t id, float normalised) {
  effect_.parameters()->setNormalised(id, normalised);
}

bool EffectEditorHost::beginEdit(std::int32_t id) { return effect_.hostBeginEdit(id); }
bool EffectEditorHost::endEdit(std::int32_t id) { return effect_.hostEndEdit(id); }
void EffectEditorHost::keepAlive() { effect_.hostIdle(); }

bool EffectEditorHost::resizeWindow(std::int32_t width, std::int32_t height) {
  return effect_.hostResizeWindow(width, height);
}

// The processing writes its readouts into the store after a block only while
// the editor has asked for them and is not reading: the read is bracketed by
// the read depth, and asks for the next ones when done.
void EffectEditorHost::readouts(DynamicsReadouts& out) {
  ParameterStore& store = *effect_.parameters();
  store.raiseEditorReadDepth();
  out.gateState = store.peekValue(kParamAGVu);
  out.gainReduction = store.peekValue(kParamCVu);
  out.softClip = store.peekValue(kParamSoftClip);
  out.limiting = store.peekValue(kParamLimit);
  // The releases in use and a calibrated threshold share their settings' places.
  out.gateReleaseInUse = store.peekNormalised(kParamAGRelease);
  out.compReleaseInUse = store.peekNormalised(kParamCRelease);
  out.limReleaseInUse = store.peekNormalised(kParamLRelease);
  out.gateThreshold = store.peekValue(kParamAGThresh);
  out.gateThresholdNormalised = store.peekNormalised(kParamAGThresh);
  store.lowerEditorReadDepth();
  store.setMeterRequest(true);
}
