#include "binding/EffectEditorHost.h"

#include "binding/DynamicsEffect.h"
#include "model/DynamicsParameterTable.h"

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
  DynamicsParameterTable& store = *effect_.parameters();
  const ChainReadouts& shown = store.readouts();
  store.raiseEditorReadDepth();
  out.gateState = shown.shownValue(store, kParamAGVu);
  out.gainReduction = shown.shownValue(store, kParamCVu);
  out.softClip = shown.shownValue(store, kParamSoftClip);
  out.limiting = shown.shownValue(store, kParamLimit);
  // A release shows the one in use while its automatic mode chooses it.
  out.gateReleaseInUse = shown.shownNormalised(store, kParamAGRelease);
  out.compReleaseInUse = shown.shownNormalised(store, kParamCRelease);
  out.limReleaseInUse = shown.shownNormalised(store, kParamLRelease);
  // A calibrated threshold is a setting the calibration writes.
  out.gateThreshold = store.peekValue(kParamAGThresh);
  out.gateThresholdNormalised = store.peekNormalised(kParamAGThresh);
  store.lowerEditorReadDepth();
  store.setMeterRequest(true);
}
