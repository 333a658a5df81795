#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "dsp/SlewLimiter.h"
#include "editor/DynamicsEditorHost.h"
#include "editor/ValueDelayLine.h"
#include "gui/ControlListener.h"
#include "gui/ToolkitWindow.h"
#include "model/DynamicsParameterTable.h"

class BitmapSet;
class ControlBase;
class FrequencyRangeControl;
class GainReductionMeter;
class ImageResource;
class LinearFader;
class RotaryControl;
class StateLampRow;
class StepFader;
class ToggleSwitch;
class TransferCurveView;
class ViewBase;

constexpr std::int32_t kEditorBackgroundBitmapId = 1001;
constexpr std::int32_t kEditorFirstBitmapId = 1002;
constexpr std::int32_t kEditorBitmapCount = 30;

// The plug-in's editor panel. The object lives as long as its host; its window and
// controls exist only while the host has it open. It reads and changes values
// only through its host: every change it makes, its own follow-ups included (a
// saved release given back when an automatic mode is switched off, the power
// switch kept in line), is a request to the host. While no window exists every
// step that shows something is skipped, but those requests and the state the
// editor keeps still happen, because they change what the processing does. The
// same holds for a change that arrives on a thread other than the window's: its
// requests and kept state happen at once, its controls show it at the window's
// next idle.
class DynamicsPanel : public ToolkitWindow, public ControlListener {
 public:
  static constexpr int kMeterDelayDefault = 5;

  // The host is the panel's only way to its values; null for a panel that
  // shows and edits nothing.
  explicit DynamicsPanel(DynamicsEditorHost* host);
  ~DynamicsPanel() override;

  std::int32_t open(void* parentWindow) override;
  void close() override;
  void idle() override;
  void setParameter(std::int32_t index, float value) override;
  float defaultValueForTag(ControlBase* control) override;
  // Besides the window's operations: a data parameter a program load brings
  // (nothing to show), the meters' delay in idle ticks, and the power turned
  // on (the switch shows it only while a stage is on) or off.
  void parameterDataChanged(std::int32_t id, const void* data, std::int32_t size, std::int32_t offset);
  void setMeterDelay(float ticks);
  std::int32_t switchPowerOn();
  void switchPowerOff();

  void controlChanged(Canvas* canvas, ControlBase* control) override;

  // The background image every open editor of the module shares; null while
  // none is open.
  static ImageResource* sharedBackground();

  // The default of the parameter behind a control tag, as the control resets
  // to it: switches of the power and bypass in their own units, the others
  // normalised; 0.0 for tags without a default.
  float defaultValueOfTag(std::int32_t tag) const;
  // The parameter a control with this tag changes, as the host must hear of it
  // at the begin and end of an edit; the frequency range, which moves both
  // edges, counts as its lower edge. -1 for tags without a parameter.
  static std::int32_t parameterOfTag(std::int32_t tag);

  float meterDelayTicks() const { return meterDelayTicks_.load(std::memory_order_relaxed); }
  std::int32_t savedPowerState() const { return savedPowerState_.load(std::memory_order_relaxed); }
  const ValueDelayLine& gateStateDelay() const { return *gateStateDelay_; }
  float curveThreshold() const { return curveThreshold_; }
  float curveIntercept() const { return curveIntercept_; }
  float lowFrequency() const { return lowHighPair_[0]; }
  float highFrequency() const { return lowHighPair_[1]; }
  float calibrationActive() const { return calibrationActive_; }
  std::int32_t calibrationTicks() const { return calibrationTicks_; }
  std::int32_t calibrationFinishStage() const { return calibrationFinishStage_; }
  const BitmapSet* bitmaps() const { return bitmaps_; }

 private:
  bool anyOn() const;
  void syncPowerDisplay(std::int32_t which, std::int32_t update, bool writeStore);
  void keepParameter(std::int32_t index, float v);
  void showParameter(std::int32_t index, float v);
  void rebuildDelayLines(std::int32_t length);
  static std::int32_t meterDelayLength(float ticks);
  // Builds the delay lines for a length handed over from another thread.
  void takeMeterDelay();
  // The window's pieces, in the order the frame holds them.
  bool buildControls();
  ToggleSwitch* addSwitch(std::int32_t x, std::int32_t y, std::int32_t tag, std::int32_t imageId,
                          float value);
  RotaryControl* addKnob(std::int32_t x, std::int32_t y, std::int32_t tag, float value);
  ImageResource* image(std::int32_t id) const;
  // Knob and field of an automatic mode: "Auto" shown and mouse off while on,
  // back to the saved value when switched off (keepParameter has asked the
  // host for it).
  void applyAutoMode(float on, RotaryControl* knob, ControlBase* field, float saved, std::int32_t id);
  // What an entry field shows: −1 stands for "Auto" or "Predict".
  void setField(ControlBase* field, float value);
  void forgetControls();

  DynamicsEditorHost* dynamicsHost_;
  // The parameters' ranges and defaults; its values are never used.
  const DynamicsParameterTable ranges_;
  BitmapSet* bitmaps_ = nullptr;

  // Controls of the open window; all null while it is closed. The frame holds
  // the only reference.
  ViewBase* creditsPanel_ = nullptr;
  ToggleSwitch* moduleSwitch_[5] = {};
  ToggleSwitch* powerSwitch_ = nullptr;
  ToggleSwitch* bypassSwitch_ = nullptr;
  RotaryControl* gateThreshKnob_ = nullptr;
  RotaryControl* gateAttackKnob_ = nullptr;
  RotaryControl* gateHoldKnob_ = nullptr;
  RotaryControl* gateReleaseKnob_ = nullptr;
  RotaryControl* levelThreshKnob_ = nullptr;
  RotaryControl* compThreshKnob_ = nullptr;
  RotaryControl* compRatioKnob_ = nullptr;
  RotaryControl* compAttackKnob_ = nullptr;
  RotaryControl* compReleaseKnob_ = nullptr;
  RotaryControl* compMakeUpKnob_ = nullptr;
  RotaryControl* limThreshKnob_ = nullptr;
  RotaryControl* limReleaseKnob_ = nullptr;
  ToggleSwitch* gateAutoSwitch_ = nullptr;
  ToggleSwitch* gatePredictSwitch_ = nullptr;
  ToggleSwitch* gateCalibSwitch_ = nullptr;
  ToggleSwitch* compAutoSwitch_ = nullptr;
  ToggleSwitch* limAutoSwitch_ = nullptr;
  ToggleSwitch* limiterLamp_ = nullptr;
  // The numeric entry fields, used through the control interface alone.
  ControlBase* gateThreshField_ = nullptr;
  ControlBase* gateAttackField_ = nullptr;
  ControlBase* gateHoldField_ = nullptr;
  ControlBase* gateReleaseField_ = nullptr;
  ControlBase* levelThreshField_ = nullptr;
  ControlBase* compThreshField_ = nullptr;
  ControlBase* compRatioField_ = nullptr;
  ControlBase* compAttackField_ = nullptr;
  ControlBase* compReleaseField_ = nullptr;
  ControlBase* compMakeUpField_ = nullptr;
  ControlBase* limThreshField_ = nullptr;
  ControlBase* limReleaseField_ = nullptr;
  StepFader* gateModeFader_ = nullptr;
  StepFader* levelModeFader_ = nullptr;
  FrequencyRangeControl* frequencyRange_ = nullptr;
  StateLampRow* gateLamps_ = nullptr;
  LinearFader* softClipMeter_ = nullptr;
  GainReductionMeter* gainReductionMeter_ = nullptr;
  TransferCurveView* transferCurve_ = nullptr;

  std::unique_ptr<dsp::SlewLimiter> releaseFollower_;

  std::unique_ptr<dsp::SlewLimiter> gainReductionSlew_;
  std::unique_ptr<dsp::SlewLimiter> softClipSlew_;
  std::unique_ptr<ValueDelayLine> gateStateDelay_;
  std::unique_ptr<ValueDelayLine> gainReductionDelay_;
  std::unique_ptr<ValueDelayLine> softClipDelay_;
  std::unique_ptr<ValueDelayLine> limitLampDelay_;

  // Written by parameter changes on any thread (keepParameter), read by the
  // window; relaxed atomics, as the store's values are.
  std::atomic<float> savedGateAttack_{0.0f};
  std::atomic<float> savedGateRelease_{0.0f};
  std::atomic<float> savedCompRelease_{0.0f};
  std::atomic<float> savedLimRelease_{0.0f};
  std::atomic<float> limAutoState_{0.0f};
  float lowHighPair_[2] = {0.0f, 0.0f};
  float curveThreshold_ = 0.0f;
  float curveIntercept_ = 0.0f;
  float calibrationActive_ = 0.0f;
  std::int32_t calibrationTicks_ = 1;
  std::int32_t calibrationFinishStage_ = 0;
  std::atomic<std::int32_t> savedPowerState_{0};
  // Whether the window's controls exist, for keepParameter on other threads.
  std::atomic<bool> windowOpen_{false};
  // Written by setMeterDelay on any thread; a length waiting for the
  // user-interface thread while meterDelayPending_ is set.
  std::atomic<float> meterDelayTicks_{static_cast<float>(kMeterDelayDefault)};
  std::atomic<bool> meterDelayPending_{false};
};
