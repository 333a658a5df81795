#include "editor/DynamicsPanel.h"

#include <cmath>
#include <cstring>
#include <new>

#include "editor/BitmapSet.h"
#include "editor/DisplayFilters.h"
#include "editor/FrequencyRangeControl.h"
#include "editor/GainReductionMeter.h"
#include "editor/NumericEntryField.h"
#include "editor/StateLampRow.h"
#include "editor/StepFader.h"
#include "editor/TransferCurveView.h"
#include "model/DynamicsParameterTable.h"
#include "gui/ImageResource.h"
#include "gui/LinearFader.h"
#include "gui/OverlayPanel.h"
#include "gui/RootFrame.h"
#include "gui/RotaryControl.h"
#include "gui/ToggleSwitch.h"

namespace {

// The panel image is large; every editor of the module on one user-interface
// thread draws from one copy. A bitmap is drawn from in one device context at
// a time, so editors on other threads have their own.
thread_local ImageResource* gBackground = nullptr;

// How far the gate release knob may move per idle tick while it follows the
// automatic release, in normalised units.
constexpr float kReleaseFollowStep = 0.05f;

constexpr std::int32_t kKnobSize = 22;
constexpr std::int32_t kKnobHandleInset = 4;
constexpr std::int32_t kCalibrationBlinkTicks = 10;
constexpr std::int32_t kCalibrationTicks = 120;
constexpr std::int32_t kCalibrationShowStage = 3;

constexpr Color kFieldTextColor{180, 210, 210, 0};
constexpr std::int32_t kFieldFont = 6;

// An entry field with the settings all of them share; its range is the
// parameter's, in the parameter's own units.
template <typename Field>
Field* makeField(RootFrame* frame, ControlListener* listener, const Rect& bounds, std::int32_t tag,
                 const ParameterStore& store, std::int32_t id, DisplayFilter filter) {
  auto* field = new Field(bounds, listener, tag);
  frame->appendView(field);
  field->chooseFont(kFieldFont);
  field->setLabelColor(kFieldTextColor);
  field->setFieldColor(kColorBlack);
  field->setDisplayFilter(filter);
  field->setMinimum(store.minimum(id));
  field->setMaximum(store.maximum(id));
  return field;
}

}  // namespace

ImageResource* DynamicsPanel::sharedBackground() { return gBackground; }

DynamicsPanel::DynamicsPanel(DynamicsEditorHost* host)
    : ToolkitWindow(host),
      dynamicsHost_(host),
      gainReductionSlew_(std::make_unique<dsp::SlewLimiter>(10.0f, 1.5f)),
      softClipSlew_(std::make_unique<dsp::SlewLimiter>(1.0f, 0.1f)) {
  rebuildDelayLines(kMeterDelayDefault);
}

// The panel's owner destroys it before its host.
DynamicsPanel::~DynamicsPanel() {
  // A host that destroys the effect with the window still open gets it closed
  // here, so that no view is left pointing at this editor. A text box still
  // open commits while the frame goes; with the editor on its way out that
  // commit must not reach the host.
  dynamicsHost_ = nullptr;
  host_ = nullptr;
  if (frame_ || bitmaps_) close();
}

void DynamicsPanel::rebuildDelayLines(std::int32_t length) {
  gateStateDelay_ = std::make_unique<ValueDelayLine>(length);
  gainReductionDelay_ = std::make_unique<ValueDelayLine>(length);
  softClipDelay_ = std::make_unique<ValueDelayLine>(length);
  limitLampDelay_ = std::make_unique<ValueDelayLine>(length);
}

// The delay lines belong to the user-interface thread, whose idle pushes into
// them. A stream change on another thread only hands the new length over; the
// next idle builds the lines.
void DynamicsPanel::setMeterDelay(float ticks) {
  if (!(ticks > 0.0f)) ticks = 10.0f;
  meterDelayTicks_.store(ticks, std::memory_order_relaxed);
  if (onUserInterfaceThread()) {
    meterDelayPending_.store(false, std::memory_order_relaxed);
    rebuildDelayLines(meterDelayLength(ticks));
  } else {
    meterDelayPending_.store(true, std::memory_order_release);
  }
}

std::int32_t DynamicsPanel::meterDelayLength(float ticks) {
  const std::int32_t length = static_cast<std::int32_t>(ticks);
  return length < 1 ? 1 : length;
}

void DynamicsPanel::takeMeterDelay() {
  if (meterDelayPending_.exchange(false, std::memory_order_acquire))
    rebuildDelayLines(meterDelayLength(meterDelayTicks_.load(std::memory_order_relaxed)));
}

void DynamicsPanel::parameterDataChanged(std::int32_t, const void*, std::int32_t, std::int32_t) {}

// Whether the bypass or any stage is switched on, each value truncated.
bool DynamicsPanel::anyOn() const {
  for (std::int32_t id = kParamBypass; id <= kParamLOn; ++id)
    if (std::trunc(dynamicsHost_->value(id)) != 0.0f) return true;
  return false;
}

// Brings the module, bypass and power switches in line with the parameters.
// which is the parameter that changed: a stage or the bypass (up to 5), or the
// power state. writeStore is false where the power state has already gone to
// the host (a parameter change, see keepParameter).
void DynamicsPanel::syncPowerDisplay(std::int32_t which, std::int32_t update, bool writeStore) {
  if (!powerSwitch_) return;
  DynamicsEditorHost& host = *dynamicsHost_;
  // trunc, not a cast to an integer, which is undefined out of its range.
  auto truncated = [&host](std::int32_t id) { return std::trunc(host.value(id)); };
  auto set = [](ControlBase* control, float value) {
    if (control) control->setValue(value);
  };
  if (which <= kParamLOn) {
    const bool on = anyOn();
    powerSwitch_->acceptMouse(on);
    if (bypassSwitch_) bypassSwitch_->acceptMouse(on);
    // The host couples the power to the stages itself, window or not; the
    // switch only shows it.
    if (update != 0) powerSwitch_->setValue(on ? 1.0f : 0.0f);
    set(bypassSwitch_, on ? truncated(kParamBypass) : 0.0f);
    if (truncated(kParamAGOn) == 0.0f && gateLamps_) gateLamps_->setLevel(2.0f);
    set(moduleSwitch_[0], host.value(kParamAGOn));
    set(moduleSwitch_[1], host.value(kParamALOn));
    set(moduleSwitch_[2], truncated(kParamCOn));
    if (truncated(kParamCOn) == 0.0f && gainReductionMeter_) gainReductionMeter_->setLevel(0.0f);
    set(moduleSwitch_[3], truncated(kParamSCOn));
    if (truncated(kParamSCOn) == 0.0f) set(softClipMeter_, 0.0f);
    set(moduleSwitch_[4], truncated(kParamLOn));
    if (truncated(kParamLOn) == 0.0f) set(limiterLamp_, 0.0f);
    return;
  }
  const float power = static_cast<float>(savedPowerState_.load(std::memory_order_relaxed));
  powerSwitch_->setValue(power);
  if (writeStore) host.keepInLine(kParamOnOff, power);
  if (powerSwitch_->value() == 0.0f) {
    // Power off greys the whole signal flow out; the stages keep their values.
    set(moduleSwitch_[0], 0.0f);
    if (gateLamps_) gateLamps_->setLevel(2.0f);
    set(moduleSwitch_[1], 0.0f);
    set(bypassSwitch_, 0.0f);
    if (bypassSwitch_) bypassSwitch_->acceptMouse(false);
    set(moduleSwitch_[2], 0.0f);
    if (gainReductionMeter_) gainReductionMeter_->setLevel(0.0f);
    set(moduleSwitch_[3], 0.0f);
    set(softClipMeter_, 0.0f);
    set(moduleSwitch_[4], 0.0f);
    set(limiterLamp_, 0.0f);
  } else {
    set(moduleSwitch_[0], host.value(kParamAGOn));
    set(moduleSwitch_[1], host.value(kParamALOn));
    set(moduleSwitch_[3], host.value(kParamSCOn));
    set(bypassSwitch_, host.value(kParamBypass));
    if (bypassSwitch_) bypassSwitch_->acceptMouse(true);
    set(moduleSwitch_[2], host.value(kParamCOn));
    set(moduleSwitch_[4], host.value(kParamLOn));
  }
}

std::int32_t DynamicsPanel::switchPowerOn() {
  savedPowerState_ = 1;
  if (powerSwitch_ && anyOn()) {
    powerSwitch_->setValue(1.0f);
    dynamicsHost_->keepInLine(kParamOnOff, 1.0f);
    syncPowerDisplay(kParamOnOff, 1, true);
  }
  return 0;
}

void DynamicsPanel::switchPowerOff() {
  savedPowerState_ = 0;
  if (powerSwitch_) {
    powerSwitch_->setValue(0.0f);
    dynamicsHost_->keepInLine(kParamOnOff, 0.0f);
    syncPowerDisplay(kParamOnOff, 1, true);
  }
}

void DynamicsPanel::setField(ControlBase* field, float value) {
  if (field) field->setValue(value);
}

void DynamicsPanel::applyAutoMode(float on, RotaryControl* knob, ControlBase* field, float saved,
                                   std::int32_t id) {
  if (on != 0.0f) {
    setField(field, -1.0f);
    if (knob) knob->acceptMouse(false);
    if (field) field->acceptMouse(false);
    return;
  }
  if (knob) {
    knob->acceptMouse(true);
    knob->setValue(saved);
  }
  if (field) {
    field->acceptMouse(true);
    field->setValue(dynamicsHost_->value(id));
  }
}

// Whatever the thread, what the change does to the processing happens at once;
// the controls belong to the user-interface thread and show a change from
// elsewhere at its next idle.
void DynamicsPanel::setParameter(std::int32_t index, float v) {
  if (!dynamicsHost_) return;
  keepParameter(index, v);
  if (onUserInterfaceThread()) {
    showParameter(index, v);
    requestUpdate();
  } else {
    deferParameter(index, v);
  }
}

// The part of a parameter change that touches no control: the values kept for
// switching an automatic mode off, the power state, and what the host is asked
// to keep in line. Safe on any thread.
void DynamicsPanel::keepParameter(std::int32_t index, float v) {
  DynamicsEditorHost& host = *dynamicsHost_;
  auto keep = [](std::atomic<float>& kept, float value) { kept.store(value, std::memory_order_relaxed); };
  // An automatic mode switched off gives the parameter back the value kept from
  // before; the host is not told.
  auto restore = [&host](float on, const std::atomic<float>& saved, std::int32_t id) {
    if (on == 0.0f) host.keepInLine(id, saved.load(std::memory_order_relaxed));
  };
  // The host couples the power to the stages; the open window's power switch
  // follows the power state.
  const bool open = windowOpen_.load(std::memory_order_relaxed);
  switch (index) {
    case kParamAGAttack:
      keep(savedGateAttack_, v);
      break;
    case kParamAGRelease:
      keep(savedGateRelease_, v);
      break;
    case kParamAGAuto:
      restore(v, savedGateRelease_, kParamAGRelease);
      break;
    case kParamAGPredict:
      restore(v, savedGateAttack_, kParamAGAttack);
      break;
    case kParamCRelease:
      keep(savedCompRelease_, v);
      break;
    case kParamCAuto:
      restore(v, savedCompRelease_, kParamCRelease);
      break;
    case kParamLRelease:
      keep(savedLimRelease_, v);
      break;
    case kParamLAuto:
      keep(limAutoState_, v);
      restore(v, savedLimRelease_, kParamLRelease);
      break;
    case kParamOnOff: {
      const std::int32_t power = static_cast<std::int32_t>(v);
      savedPowerState_.store(power, std::memory_order_relaxed);
      if (open) host.keepInLine(kParamOnOff, static_cast<float>(power));
      break;
    }
    default:
      break;
  }
}

// The part of a parameter change that the controls show; on the user-interface
// thread only.
void DynamicsPanel::showParameter(std::int32_t index, float v) {
  const DynamicsEditorHost& host = *dynamicsHost_;
  auto setKnob = [v](RotaryControl* knob) {
    if (knob) knob->setValue(v);
  };
  auto updateCurve = [this, &host]() {
    if (transferCurve_) transferCurve_->setCurve(curveThreshold_, curveIntercept_, host.value(kParamCMakeUp));
  };
  switch (index) {
    case kParamBypass:
      if (bypassSwitch_) bypassSwitch_->setValue(v);
      break;
    case kParamAGOn:
      if (moduleSwitch_[0]) moduleSwitch_[0]->setValue(v);
      if (gateCalibSwitch_) gateCalibSwitch_->acceptMouse(v != 0.0f);
      syncPowerDisplay(kParamAGOn, 1, false);
      break;
    case kParamALOn:
    case kParamCOn:
    case kParamSCOn:
    case kParamLOn:
      if (moduleSwitch_[index - 1]) moduleSwitch_[index - 1]->setValue(v);
      syncPowerDisplay(index, 1, false);
      break;
    case kParamAGThresh:
      setKnob(gateThreshKnob_);
      setField(gateThreshField_, host.value(index));
      break;
    case kParamAGAttack:
      setKnob(gateAttackKnob_);
      setField(gateAttackField_, host.value(kParamAGPredict) != 0.0f ? -1.0f : host.value(index));
      break;
    case kParamAGHold:
      setKnob(gateHoldKnob_);
      setField(gateHoldField_, host.value(index));
      break;
    case kParamAGRelease:
      setKnob(gateReleaseKnob_);
      setField(gateReleaseField_, host.value(kParamAGAuto) != 0.0f ? -1.0f : host.value(index));
      break;
    case kParamAGAuto:
      if (gateAutoSwitch_) gateAutoSwitch_->setValue(v);
      applyAutoMode(v, gateReleaseKnob_, gateReleaseField_, savedGateRelease_, kParamAGRelease);
      break;
    case kParamAGMode:
      if (gateModeFader_) gateModeFader_->setValue(v);
      break;
    case kParamAGPredict:
      if (gatePredictSwitch_) gatePredictSwitch_->setValue(v);
      applyAutoMode(v, gateAttackKnob_, gateAttackField_, savedGateAttack_, kParamAGAttack);
      break;
    case kParamAGCalib:
      if (gateCalibSwitch_) gateCalibSwitch_->setValue(v);
      break;
    case kParamAGLowFreq:
    case kParamAGHighFreq:
      lowHighPair_[index - kParamAGLowFreq] = v;
      if (frequencyRange_) frequencyRange_->setPair(lowHighPair_);
      break;
    case kParamALMode:
      if (levelModeFader_) levelModeFader_->setValue(v);
      break;
    case kParamALThresh:
      setKnob(levelThreshKnob_);
      setField(levelThreshField_, host.value(index));
      break;
    case kParamCThresh:
      setKnob(compThreshKnob_);
      setField(compThreshField_, host.value(index));
      curveThreshold_ = host.value(kParamCThresh);
      curveIntercept_ = host.value(kParamCThresh) * (1.0f - 1.0f / host.value(kParamCRatio));
      updateCurve();
      break;
    case kParamCRatio:
      setKnob(compRatioKnob_);
      setField(compRatioField_, host.value(index));
      curveIntercept_ = (1.0f - 1.0f / host.value(kParamCRatio)) * host.value(kParamCThresh);
      updateCurve();
      break;
    case kParamCAttack:
      setKnob(compAttackKnob_);
      setField(compAttackField_, host.value(index));
      break;
    case kParamCRelease:
      // The "Auto" text of the field is left to the CAuto row and to open.
      setKnob(compReleaseKnob_);
      setField(compReleaseField_, host.value(index));
      break;
    case kParamCMakeUp:
      setKnob(compMakeUpKnob_);
      setField(compMakeUpField_, host.value(index));
      updateCurve();
      break;
    case kParamCAuto:
      if (compAutoSwitch_) compAutoSwitch_->setValue(v);
      applyAutoMode(v, compReleaseKnob_, compReleaseField_, savedCompRelease_, kParamCRelease);
      break;
    case kParamLThresh:
      setKnob(limThreshKnob_);
      setField(limThreshField_, host.value(index));
      break;
    case kParamLRelease:
      setKnob(limReleaseKnob_);
      setField(limReleaseField_,
               limAutoState_.load(std::memory_order_relaxed) != 0.0f ? -1.0f : host.value(index));
      break;
    case kParamLAuto:
      if (limAutoSwitch_) limAutoSwitch_->setValue(v);
      applyAutoMode(v, limReleaseKnob_, limReleaseField_, savedLimRelease_, kParamLRelease);
      break;
    case kParamOnOff:
      if (powerSwitch_) powerSwitch_->setValue(v);
      syncPowerDisplay(kParamOnOff, 1, false);
      break;
    default:
      break;
  }
}

void DynamicsPanel::controlChanged(Canvas* canvas, ControlBase* control) {
  if (!control || !dynamicsHost_) return;
  DynamicsEditorHost& host = *dynamicsHost_;
  const float v = control->value();
  auto automate = [&host](std::int32_t id, float value) { host.performEdit(id, value); };
  auto refresh = [canvas](ViewBase* view) {
    if (view) view->refresh(canvas);
  };
  // An entry field gives a value in the parameter's own units.
  auto fromField = [&](std::int32_t id) { host.performEditInUnits(id, v); };
  const std::int32_t tag = control->paramIndex();
  switch (tag) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
      // The host is told the previous state first, then the new one.
      const std::int32_t id = tag - 1;
      automate(id, host.value(id));
      automate(id, v);
      break;
    }
    case 7:
      automate(kParamAGThresh, v);
      refresh(gateThreshField_);
      break;
    case 8:
      automate(kParamAGAttack, v);
      refresh(gateAttackField_);
      break;
    case 9:
      automate(kParamAGHold, v);
      refresh(gateHoldField_);
      break;
    case 10:
      automate(kParamAGRelease, v);
      refresh(gateReleaseField_);
      break;
    case 11:
      automate(kParamAGAuto, v);
      break;
    case 12:
      host.setUntold(kParamAGMode, v);
      break;
    case 14:
      host.setUntold(kParamAGPredict, v);
      break;
    case 15:
      calibrationActive_ = v;
      host.setUntold(kParamAGCalib, v);
      break;
    case 16:
      static_cast<FrequencyRangeControl*>(control)->getPair(lowHighPair_);
      {
        const float low = lowHighPair_[0];
        const float high = lowHighPair_[1];
        automate(kParamAGLowFreq, low);
        automate(kParamAGHighFreq, high);
      }
      break;
    case 17:
      fromField(kParamAGThresh);
      break;
    case 18:
      fromField(kParamAGAttack);
      break;
    case 19:
      fromField(kParamAGRelease);
      break;
    case 20:
      fromField(kParamAGHold);
      break;
    case 21:
      automate(kParamALMode, v);
      break;
    case 22:
      automate(kParamALThresh, v);
      refresh(levelThreshField_);
      break;
    case 23:
      fromField(kParamALThresh);
      break;
    case 24:
      automate(kParamCThresh, v);
      refresh(compThreshField_);
      refresh(transferCurve_);
      break;
    case 25:
      automate(kParamCRatio, v);
      refresh(compRatioField_);
      refresh(transferCurve_);
      break;
    case 26:
      automate(kParamCAttack, v);
      refresh(compAttackField_);
      break;
    case 27:
      automate(kParamCRelease, v);
      refresh(compReleaseField_);
      break;
    case 28:
      automate(kParamCMakeUp, v);
      refresh(compMakeUpField_);
      refresh(transferCurve_);
      break;
    case 31:
      automate(kParamCAuto, v);
      break;
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
      fromField(tag - 14);
      break;
    case 38:
      automate(kParamLThresh, v);
      refresh(limThreshField_);
      break;
    case 39:
      automate(kParamLRelease, v);
      refresh(limReleaseField_);
      break;
    case 41:
      automate(kParamLAuto, v);
      break;
    case 42:
      fromField(kParamLThresh);
      break;
    case 43:
      fromField(kParamLRelease);
      break;
    case 44:
      automate(kParamOnOff, v);
      break;
    case 45:
      automate(kParamBypass, v);
      break;
    default:
      break;
  }
  control->refresh(canvas);
}

// --- window -------------------------------------------------------------------

ImageResource* DynamicsPanel::image(std::int32_t id) const { return bitmaps_ ? bitmaps_->get(id) : nullptr; }

// A switch's image holds both states stacked, so the switch is half its height.
ToggleSwitch* DynamicsPanel::addSwitch(std::int32_t x, std::int32_t y, std::int32_t tag, std::int32_t imageId,
                                        float value) {
  ImageResource* picture = image(imageId);
  const std::int32_t w = picture ? picture->width() : 0;
  const std::int32_t h = picture ? picture->height() : 0;
  auto* control = new ToggleSwitch({x, y, x + w, y + h / 2}, this, tag, picture);
  frame_->appendView(control);
  control->setValue(value);
  return control;
}

// Every knob repaints the panel under itself from its own position.
RotaryControl* DynamicsPanel::addKnob(std::int32_t x, std::int32_t y, std::int32_t tag, float value) {
  auto* knob = new RotaryControl({x, y, x + kKnobSize, y + kKnobSize}, this, tag, gBackground, image(1011), {x, y});
  frame_->appendView(knob);
  knob->setHandleInset(kKnobHandleInset);
  knob->setValue(value);
  // Control-click brings the parameter's own default back, not the middle of the range.
  knob->setResetValue(defaultValueOfTag(tag));
  return knob;
}

std::int32_t DynamicsPanel::open(void* parentWindow) {
  // Every control shows a parameter: without a host there is nothing to show.
  if (!dynamicsHost_) return 0;
  // A host that opens again without closing gets a new window in the new
  // parent; the first one goes, with everything it holds.
  if (frame_ || bitmaps_) close();
  if (gBackground)
    gBackground->addRef();
  else
    gBackground = new ImageResource(kEditorBackgroundBitmapId);
  bitmaps_ = new BitmapSet(kEditorFirstBitmapId, kEditorBitmapCount);
  const std::int32_t width = gBackground->width();
  const std::int32_t height = gBackground->height();
  rect_.top = 0;
  rect_.left = 0;
  rect_.bottom = static_cast<std::int16_t>(height);
  rect_.right = static_cast<std::int16_t>(width);
  reportedRectChanged();
  ToolkitWindow::open(parentWindow);

  frame_ = new (std::nothrow) RootFrame({0, 0, width, height}, parentWindow, this, host_);
  if (!frame_) return 0;
  applyScale();
  frame_->setBackdrop(gBackground);
  frame_->mapEditTargets([](const void*, std::int32_t tag) { return parameterOfTag(tag); }, nullptr);

  // A click on the logo area shows the credits over the whole editor, with the
  // version line; the next click hides them.
  ImageResource* credits = image(1002);
  auto* panel = new (std::nothrow) CaptionedOverlayPanel({35, 378, 124, 398}, this, 0, credits,
                                                         {0, 0, credits->width(), credits->height()}, {0, 0});
  if (!panel) return 0;
  creditsPanel_ = panel;
  frame_->appendView(panel);
  std::strcpy(texts_[0], "");
  std::strcpy(texts_[1], "");
  std::strcpy(texts_[2], "Version 1.0.6");
  panel->setCaptions(texts_[0], texts_[1], texts_[2], {0, 0, 1, 1}, {0, 0, 1, 1}, {42, 361, 192, 373});
  panel->setCaptionColor(kColorWhite);

  if (!releaseFollower_) releaseFollower_ = std::make_unique<dsp::SlewLimiter>(kReleaseFollowStep);
  const bool built = buildControls();
  windowOpen_.store(powerSwitch_ != nullptr, std::memory_order_relaxed);
  if (!built) return 0;

  syncPowerDisplay(kParamAGOn, savedPowerState_.load(std::memory_order_relaxed), true);
  syncPowerDisplay(kParamOnOff, 1, true);
  requestUpdate();
  return 1;
}

bool DynamicsPanel::buildControls() {
  const DynamicsEditorHost& host = *dynamicsHost_;
  const ParameterStore& ranges = ranges_;
  auto value = [&host](std::int32_t id) { return host.value(id); };
  auto normalised = [&host](std::int32_t id) { return host.normalised(id); };

  moduleSwitch_[0] = addSwitch(23, 15, 2, 1006, value(kParamAGOn));
  moduleSwitch_[1] = addSwitch(23, 297, 3, 1007, value(kParamALOn));
  moduleSwitch_[2] = addSwitch(158, 15, 4, 1008, value(kParamCOn));
  moduleSwitch_[3] = addSwitch(291, 15, 5, 1009, value(kParamSCOn));
  powerSwitch_ = addSwitch(375, 338, 44, 1028, value(kParamOnOff));
  powerSwitch_->acceptMouse(false);
  // The bypass switch's image does not exist: it has no size and cannot be seen.
  bypassSwitch_ = addSwitch(323, 270, 45, 1029, value(kParamBypass));
  bypassSwitch_->acceptMouse(false);
  moduleSwitch_[4] = addSwitch(291, 110, 6, 1010, value(kParamLOn));

  gateThreshKnob_ = addKnob(36, 140, 7, normalised(kParamAGThresh));
  savedGateAttack_ = normalised(kParamAGAttack);
  gateAttackKnob_ = addKnob(95, 140, 8, savedGateAttack_);
  gateAttackKnob_->acceptMouse(value(kParamAGPredict) == 0.0f);
  gateHoldKnob_ = addKnob(36, 223, 9, normalised(kParamAGHold));
  savedGateRelease_ = normalised(kParamAGRelease);
  gateReleaseKnob_ = addKnob(95, 223, 10, savedGateRelease_);
  gateReleaseKnob_->acceptMouse(value(kParamAGAuto) == 0.0f);
  gateAutoSwitch_ = addSwitch(82, 268, 11, 1017, value(kParamAGAuto));
  gatePredictSwitch_ = addSwitch(82, 185, 14, 1014, value(kParamAGPredict));
  calibrationActive_ = value(kParamAGCalib);
  gateCalibSwitch_ = addSwitch(23, 185, 15, 1015, calibrationActive_);
  gateCalibSwitch_->acceptMouse(value(kParamAGOn) != 0.0f);

  // A field of an automatic setting shows "Auto" (or "Predict") and takes no
  // typing while the automatic mode is on.
  auto autoField = [&](ControlBase* field, std::int32_t modeId, std::int32_t id) {
    const bool automatic = normalised(modeId) != 0.0f;
    field->setValue(automatic ? -1.0f : value(id));
    field->acceptMouse(!automatic);
  };
  auto* gateThresh = makeField<NumericEntryField>(frame_, this, {23, 169, 71, 180}, 17, ranges, kParamAGThresh,
                                                  decibelFilter);
  gateThresh->setValue(value(kParamAGThresh));
  gateThresh->setEdgeColor(kColorBlack);
  gateThresh->setJustification(1);
  gateThreshField_ = gateThresh;
  gateAttackField_ = makeField<AutoValueEntryField>(frame_, this, {82, 169, 130, 180}, 18, ranges, kParamAGAttack,
                                                    predictFilter);
  autoField(gateAttackField_, kParamAGPredict, kParamAGAttack);
  gateHoldField_ = makeField<NumericEntryField>(frame_, this, {23, 252, 71, 263}, 20, ranges, kParamAGHold,
                                                wholeMillisecondFilter);
  gateHoldField_->setValue(value(kParamAGHold));
  gateReleaseField_ = makeField<AutoValueEntryField>(frame_, this, {82, 252, 130, 263}, 19, ranges, kParamAGRelease,
                                                     wholeMillisecondFilter);
  autoField(gateReleaseField_, kParamAGAuto, kParamAGRelease);

  ImageResource* track = image(1012);
  gateModeFader_ = new StepFader({40, 85, 40 + track->width(), 85 + track->height()}, this, 12, image(1013), track,
                                 {0, 0}, kFaderHorizontal, 3);
  frame_->appendView(gateModeFader_);
  gateModeFader_->setHandleOrigin({0, 0});
  gateModeFader_->setValue(normalised(kParamAGMode));

  ImageResource* strip = image(1016);
  frequencyRange_ =
      new FrequencyRangeControl({25, 49, 25 + strip->width(), 49 + strip->height()}, this, 16, 2, strip, 0, 0);
  frame_->appendView(frequencyRange_);
  frequencyRange_->configure(3);
  lowHighPair_[0] = normalised(kParamAGLowFreq);
  lowHighPair_[1] = normalised(kParamAGHighFreq);
  frequencyRange_->setPair(lowHighPair_);

  ImageResource* lampsLit = image(1003);
  gateLamps_ = new (std::nothrow)
      StateLampRow({40, 111, 40 + lampsLit->width(), 111 + lampsLit->height()}, lampsLit, image(1004));
  if (!gateLamps_) return false;
  frame_->appendView(gateLamps_);

  levelThreshKnob_ = addKnob(36, 328, 22, normalised(kParamALThresh));
  levelThreshField_ = makeField<NumericEntryField>(frame_, this, {23, 357, 71, 368}, 23, ranges, kParamALThresh,
                                                   decibelFilter);
  levelThreshField_->setValue(value(kParamALThresh));

  image(1018);  // the vertical track is part of the panel image
  ImageResource* handle = image(1019);
  const std::int32_t hw = handle->width() / 2;
  const std::int32_t hh = handle->height() / 2;
  levelModeFader_ = new StepFader({88 - hw, 310 - hh, 88 + hw, 348 + hh}, this, 21, handle, gBackground,
                                  {88 - hw, 310 - hh}, kFaderVertical, 3);
  frame_->appendView(levelModeFader_);
  levelModeFader_->setValue(normalised(kParamALMode));

  compThreshKnob_ = addKnob(171, 223, 24, normalised(kParamCThresh));
  compRatioKnob_ = addKnob(230, 223, 25, normalised(kParamCRatio));
  compAttackKnob_ = addKnob(171, 282, 26, normalised(kParamCAttack));
  savedCompRelease_ = normalised(kParamCRelease);
  compReleaseKnob_ = addKnob(230, 282, 27, savedCompRelease_);
  compReleaseKnob_->acceptMouse(normalised(kParamCAuto) == 0.0f);
  compMakeUpKnob_ = addKnob(171, 354, 28, normalised(kParamCMakeUp));
  compThreshField_ = makeField<NumericEntryField>(frame_, this, {158, 252, 206, 263}, 32, ranges, kParamCThresh,
                                                  decibelFilter);
  compThreshField_->setValue(value(kParamCThresh));
  compRatioField_ =
      makeField<NumericEntryField>(frame_, this, {217, 252, 265, 263}, 33, ranges, kParamCRatio, ratioFilter);
  compRatioField_->setValue(value(kParamCRatio));
  compAttackField_ = makeField<NumericEntryField>(frame_, this, {158, 311, 206, 322}, 34, ranges, kParamCAttack,
                                                  millisecondFilter);
  compAttackField_->setValue(value(kParamCAttack));
  compReleaseField_ = makeField<AutoValueEntryField>(frame_, this, {217, 311, 265, 322}, 35, ranges, kParamCRelease,
                                                     wholeMillisecondFilter);
  autoField(compReleaseField_, kParamCAuto, kParamCRelease);
  compMakeUpField_ = makeField<NumericEntryField>(frame_, this, {158, 384, 206, 395}, 36, ranges, kParamCMakeUp,
                                                  decibelFilter);
  compMakeUpField_->setValue(value(kParamCMakeUp));

  ImageResource* grid = image(1020);
  transferCurve_ = new TransferCurveView({159, 48, 159 + grid->width(), 48 + grid->height()}, 2, grid, 0, 0);
  frame_->appendView(transferCurve_);
  transferCurve_->configure(-60.0f, 0.0f, -60.0f, 0.0f, kColorGreen);
  curveThreshold_ = value(kParamCThresh);
  curveIntercept_ = value(kParamCThresh) * (1.0f - 1.0f / value(kParamCRatio));
  transferCurve_->setCurve(curveThreshold_, curveIntercept_, value(kParamCMakeUp));

  ImageResource* barLit = image(1021);
  gainReductionMeter_ =
      new GainReductionMeter({159, 168, 159 + barLit->width(), 168 + barLit->height()}, barLit, image(1022), 12);
  frame_->appendView(gainReductionMeter_);

  compAutoSwitch_ = addSwitch(217, 338, 31, 1023, value(kParamCAuto));

  ImageResource* scale = image(1024);
  softClipMeter_ = new LinearFader({301, 53, 301 + scale->width(), 53 + scale->height()}, this, 37, image(1025),
                                   scale, {0, 0}, kFaderHorizontal, 0, 0, 0);
  frame_->appendView(softClipMeter_);
  softClipMeter_->setHandleOrigin({0, 0});
  softClipMeter_->acceptMouse(false);
  softClipMeter_->setValue(0.0f);

  limThreshKnob_ = addKnob(304, 140, 38, normalised(kParamLThresh));
  savedLimRelease_ = normalised(kParamLRelease);
  limReleaseKnob_ = addKnob(363, 140, 39, savedLimRelease_);
  limReleaseKnob_->acceptMouse(value(kParamLAuto) == 0.0f);
  limThreshField_ = makeField<NumericEntryField>(frame_, this, {291, 169, 339, 180}, 42, ranges, kParamLThresh,
                                                 decibelFilter);
  limThreshField_->setValue(value(kParamLThresh));
  limReleaseField_ = makeField<AutoValueEntryField>(frame_, this, {350, 169, 399, 180}, 43, ranges, kParamLRelease,
                                                    wholeMillisecondFilter);
  limAutoState_ = value(kParamLAuto);
  autoField(limReleaseField_, kParamLAuto, kParamLRelease);
  limAutoSwitch_ = addSwitch(350, 185, 41, 1026, limAutoState_);
  limiterLamp_ = addSwitch(326, 185, 40, 1027, 0.0f);
  limiterLamp_->acceptMouse(false);
  return true;
}

void DynamicsPanel::forgetControls() {
  creditsPanel_ = nullptr;
  for (auto& s : moduleSwitch_) s = nullptr;
  powerSwitch_ = bypassSwitch_ = nullptr;
  gateThreshKnob_ = gateAttackKnob_ = gateHoldKnob_ = gateReleaseKnob_ = nullptr;
  levelThreshKnob_ = nullptr;
  compThreshKnob_ = compRatioKnob_ = compAttackKnob_ = compReleaseKnob_ = compMakeUpKnob_ = nullptr;
  limThreshKnob_ = limReleaseKnob_ = nullptr;
  gateAutoSwitch_ = gatePredictSwitch_ = gateCalibSwitch_ = compAutoSwitch_ = limAutoSwitch_ = nullptr;
  limiterLamp_ = nullptr;
  gateThreshField_ = gateAttackField_ = gateHoldField_ = gateReleaseField_ = nullptr;
  levelThreshField_ = nullptr;
  compThreshField_ = compRatioField_ = compAttackField_ = compReleaseField_ = compMakeUpField_ = nullptr;
  limThreshField_ = limReleaseField_ = nullptr;
  gateModeFader_ = levelModeFader_ = nullptr;
  frequencyRange_ = nullptr;
  gateLamps_ = nullptr;
  softClipMeter_ = nullptr;
  gainReductionMeter_ = nullptr;
  transferCurve_ = nullptr;
}

void DynamicsPanel::close() {
  windowOpen_.store(false, std::memory_order_relaxed);
  if (powerSwitch_)
    savedPowerState_.store(static_cast<std::int32_t>(powerSwitch_->value()), std::memory_order_relaxed);
  // The frame releases every view it holds.
  delete frame_;
  frame_ = nullptr;
  forgetControls();
  releaseFollower_.reset();
  // Only an editor that opened holds a reference on the shared background.
  if (bitmaps_ && gBackground) {
    const std::int32_t before = gBackground->refCount();
    gBackground->releaseRef();
    if (before <= 1) gBackground = nullptr;
  }
  delete bitmaps_;
  bitmaps_ = nullptr;
}

float DynamicsPanel::defaultValueForTag(ControlBase* control) {
  return control ? defaultValueOfTag(control->paramIndex()) : 0.0f;
}

float DynamicsPanel::defaultValueOfTag(std::int32_t tag) const {
  if (!dynamicsHost_) return 0.0f;
  if (tag == 44) return ranges_.defaultValue(kParamOnOff);
  if (tag == 45) return ranges_.defaultValue(kParamBypass);
  // The numeric fields and the frequency range reset nothing: no default.
  const bool field = (tag >= 16 && tag <= 20) || tag == 23 || (tag >= 32 && tag <= 36) || tag == 42 || tag == 43;
  const std::int32_t id = field ? -1 : parameterOfTag(tag);
  if (id < 0) return 0.0f;
  return ranges_.normalise(id, ranges_.defaultValue(id));
}

std::int32_t DynamicsPanel::parameterOfTag(std::int32_t tag) {
  if (tag >= 2 && tag <= 12) return tag - 1;  // module switches, gate knobs, AGAuto, AGMode
  if (tag == 14 || tag == 15) return tag - 2;  // AGPredict, AGCalib
  if (tag == 21 || tag == 22) return tag - 5;  // ALMode, ALThresh
  if (tag >= 24 && tag <= 28) return tag - 6;  // compressor knobs
  if (tag >= 32 && tag <= 36) return tag - 14;  // compressor fields
  if (tag == 38 || tag == 39) return tag - 14;  // LThresh, LRelease
  switch (tag) {
    case 16: return kParamAGLowFreq;
    case 17: return kParamAGThresh;
    case 18: return kParamAGAttack;
    case 19: return kParamAGRelease;
    case 20: return kParamAGHold;
    case 23: return kParamALThresh;
    case 31: return kParamCAuto;
    case 37: return kParamSoftClip;
    case 40: return kParamLimit;
    case 41: return kParamLAuto;
    case 42: return kParamLThresh;
    case 43: return kParamLRelease;
    case 44: return kParamOnOff;
    case 45: return kParamBypass;
    default: return -1;
  }
}

void DynamicsPanel::idle() {
  if (!dynamicsHost_) return;
  DynamicsEditorHost& host = *dynamicsHost_;
  takeMeterDelay();
  showDeferredParameters([this](std::int32_t index, float value) {
    showParameter(index, value);
    requestUpdate();
  });
  DynamicsReadouts readouts;
  host.readouts(readouts);

  // A finished calibration shows its threshold a couple of ticks later, once
  // the processing has written it.
  if (gateThreshField_ && calibrationFinishStage_ == kCalibrationShowStage) {
    if (gateThreshKnob_) gateThreshKnob_->setValue(readouts.gateThresholdNormalised);
    gateThreshField_->setValue(readouts.gateThreshold);
    calibrationFinishStage_ = 0;
  } else if (calibrationFinishStage_ > 0) {
    ++calibrationFinishStage_;
  }

  const bool powered = powerSwitch_ && powerSwitch_->value() != 0.0f;
  float gateState = 0.5f;
  if (gateLamps_ && powered) {
    gateState = gateStateDelay_->push(readouts.gateState);
    gateLamps_->setLevel(gateState);
  }
  // The automatic release is only worth following while the gate moves.
  if (gateReleaseKnob_ && releaseFollower_ && host.normalised(kParamAGAuto) != 0.0f && gateState == 1.0f)
    gateReleaseKnob_->setValue(releaseFollower_->step(readouts.gateReleaseInUse));

  if (calibrationActive_ != 0.0f && gateCalibSwitch_) {
    const std::int32_t t = calibrationTicks_;
    calibrationTicks_ = t + 1;
    if (t % kCalibrationBlinkTicks == 0) gateCalibSwitch_->setValue(gateCalibSwitch_->value() == 0.0f ? 1.0f : 0.0f);
    // The count ends on its 120th tick, after the twelfth blink.
    if (t >= kCalibrationTicks) {
      calibrationTicks_ = 1;
      calibrationActive_ = 0.0f;
      host.setUntold(kParamAGCalib, 0.0f);
      calibrationFinishStage_ = 1;
    }
  }

  if (gainReductionMeter_ && powered)
    gainReductionMeter_->setLevel(gainReductionSlew_->step(gainReductionDelay_->push(readouts.gainReduction)));
  if (compReleaseKnob_ && host.value(kParamCAuto) != 0.0f) compReleaseKnob_->setValue(readouts.compReleaseInUse);
  if (softClipMeter_ && powered) {
    float s = readouts.softClip;
    if (s > 1.0f) s = 1.0f;
    softClipMeter_->setValue(softClipSlew_->step(softClipDelay_->push(s)));
  }
  // The lamp follows the limiter even with the power off.
  if (limiterLamp_ && powerSwitch_) limiterLamp_->setValue(limitLampDelay_->push(readouts.limiting));
  if (limAutoState_.load(std::memory_order_relaxed) != 0.0f && limReleaseKnob_)
    limReleaseKnob_->setValue(readouts.limReleaseInUse);

  ToolkitWindow::idle();
}
