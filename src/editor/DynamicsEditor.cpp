/*
 * Holds the editor state that has to follow the parameters whether or not a window is open.
 * Parameter changes arrive in setParameter, which remembers attack, release and curve values and
 * writes a remembered one back to the store when an automatic mode goes off. The meter delay lines
 * are rebuilt as a group, and idle wraps the toolkit's own tick in a raised read depth on the
 * store. The store is borrowed through a raw pointer, never deleted here.
 */
#include "editor/DynamicsEditor.h"

#include "effect/DynamicsParameterTable.h"

DynamicsEditor::DynamicsEditor(EffectBase* effect, DynamicsParameterTable* parameters)
    : EditorBase(effect),
      parameters_(parameters),
      gainReductionSlew_(std::make_unique<dsp::SlewLimiter>(10.0f, 1.5f)),
      softClipSlew_(std::make_unique<dsp::SlewLimiter>(1.0f, 0.1f)) {
  rebuildDelayLines(kMeterDelayDefault);
}

// The parameter store is gone by now (the effect deletes it first): nothing
// here may touch it.
DynamicsEditor::~DynamicsEditor() = default;

// All four lines get the same length, so the displays they feed lag equally. Replacing them
// discards the values still queued in the old ones.
void DynamicsEditor::rebuildDelayLines(std::int32_t length) {
  gateStateDelay_ = std::make_unique<ValueDelayLine>(length);
  gainReductionDelay_ = std::make_unique<ValueDelayLine>(length);
  softClipDelay_ = std::make_unique<ValueDelayLine>(length);
  limitLampDelay_ = std::make_unique<ValueDelayLine>(length);
}

void DynamicsEditor::setMeterDelay(float ticks) {
  // Written as a negated comparison so that NaN falls back to 10 as well, along with zero and
  // negative values.
  if (!(ticks > 0.0f)) ticks = 10.0f;
  meterDelayTicks_ = ticks;
  const std::int32_t length = static_cast<std::int32_t>(ticks);
  // A delay of 0.5 ticks truncates to 0 and is raised to a length of 1, while meterDelayTicks_
  // keeps the 0.5.
  rebuildDelayLines(length < 1 ? 1 : length);
}

void DynamicsEditor::parameterDataChanged(std::int32_t, const void*, std::int32_t, std::int32_t) {}

bool DynamicsEditor::anyOn() const { return parameters_->anySwitchOn(); }

// Brings the switches in line with the parameters. Everything it does concerns
// the switches themselves, so it has nothing to do while no window is open.
void DynamicsEditor::syncPowerDisplay(std::int32_t, std::int32_t) {}

std::int32_t DynamicsEditor::switchPowerOn() {
  savedPowerState_ = 1;
  return 0;
}

void DynamicsEditor::switchPowerOff() { savedPowerState_ = 0; }

void DynamicsEditor::setParameter(std::int32_t index, float v) {
  if (!parameters_) return;
  ParameterStore& store = *parameters_;
  switch (index) {
    case kParamAGOn:
    case kParamALOn:
    case kParamCOn:
    case kParamSCOn:
    case kParamLOn:
      syncPowerDisplay(index, 1);
      break;
    case kParamAGAttack:
      // Kept in normalised form, the same form setNormalised takes when the value is written back.
      savedGateAttack_ = v;
      break;
    case kParamAGRelease:
      savedGateRelease_ = v;
      break;
    case kParamAGAuto:
      // Leaving the automatic release restores the last release the effect gave.
      if (v == 0.0f) store.setNormalised(kParamAGRelease, savedGateRelease_);
      break;
    // Works like the automatic release, but for the attack: a value of 0 puts the last remembered
    // attack back into the store.
    case kParamAGPredict:
      if (v == 0.0f) store.setNormalised(kParamAGAttack, savedGateAttack_);
      break;
    case kParamAGLowFreq:
      lowHighPair_[0] = v;
      break;
    case kParamAGHighFreq:
      lowHighPair_[1] = v;
      break;
    case kParamCThresh:
      curveThreshold_ = store.peekValue(kParamCThresh);
      // The intercept makes the line input / ratio + intercept meet the threshold. With threshold
      // -20 and ratio 4 it is -20 * 0.75 = -15, and an input of -20 gives -5 - 15 = -20.
      curveIntercept_ = store.peekValue(kParamCThresh) * (1.0f - 1.0f / store.peekValue(kParamCRatio));
      break;
    case kParamCRatio:
      // The intercept depends on both threshold and ratio, so a change of either one recomputes
      // it.
      curveIntercept_ = (1.0f - 1.0f / store.peekValue(kParamCRatio)) * store.peekValue(kParamCThresh);
      break;
    case kParamCRelease:
      savedCompRelease_ = v;
      break;
    case kParamCAuto:
      if (v == 0.0f) store.setNormalised(kParamCRelease, savedCompRelease_);
      break;
    case kParamLRelease:
      savedLimRelease_ = v;
      break;
    case kParamLAuto:
      limAutoState_ = v;
      if (v == 0.0f) store.setNormalised(kParamLRelease, savedLimRelease_);
      break;
    case kParamOnOff:
      // The cast drops the fraction, so 0.7 is kept as 0 and only values from 1 upwards count as
      // on.
      savedPowerState_ = static_cast<std::int32_t>(v);
      syncPowerDisplay(kParamOnOff, 1);
      break;
    default:
      break;
  }
  requestUpdate();
}

float DynamicsEditor::defaultValueForTag(ControlBase*) { return 0.0f; }

float DynamicsEditor::defaultValueOfTag(std::int32_t tag) const {
  if (!parameters_) return 0.0f;
  if (tag == 44) return parameters_->defaultValue(kParamOnOff);
  if (tag == 45) return parameters_->defaultValue(kParamBypass);
  std::int32_t id = -1;
  // The ranges map runs of tags onto runs of parameter ids by a fixed offset, so tag 7 gives id 6
  // and tag 24 gives id 18. Renumbering either side breaks the offsets.
  if (tag >= 2 && tag <= 12)
    id = tag - 1;  // module switches, gate knobs, AGAuto, AGMode
  else if (tag == 14 || tag == 15)
    id = tag - 2;  // AGPredict, AGCalib
  else if (tag == 21 || tag == 22)
    id = tag - 5;  // ALMode, ALThresh
  else if (tag >= 24 && tag <= 28)
    id = tag - 6;  // compressor knobs
  else if (tag == 31)
    id = kParamCAuto;
  else if (tag == 37)
    id = kParamSoftClip;
  else if (tag == 38 || tag == 39)
    id = tag - 14;  // LThresh, LRelease
  else if (tag == 40)
    id = kParamLimit;
  else if (tag == 41)
    id = kParamLAuto;
  // A tag that no branch matched, such as 13, still has id -1 and must not reach the parameter
  // lookup.
  if (id < 0) return 0.0f;
  return parameters_->normalise(id, parameters_->defaultValue(id));
}

void DynamicsEditor::idle() {
  if (!parameters_) return;
  // Has to be paired with the lowering below; an early return between the two would leave the
  // depth raised.
  parameters_->raiseEditorReadDepth();
  // A finished calibration is shown a few ticks later by the threshold controls.
  if (calibrationFinishStage_ > 0) ++calibrationFinishStage_;
  ToolkitEditor::idle();
  parameters_->lowerEditorReadDepth();
  // Set anew on every tick, after the read depth is back down.
  parameters_->setMeterRequest(true);
}
