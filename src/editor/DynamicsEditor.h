#pragma once

#include <cstdint>
#include <memory>

#include "dsp/SlewLimiter.h"
#include "editor/ValueDelayLine.h"
#include "shell/EditorBase.h"

class DynamicsParameterTable;

// The plug-in's editor. The object lives as long as its effect; its window and
// controls exist only while the host has it open. While no window exists every
// step that shows something is skipped, but what the editor writes into the
// parameter store (a saved release written back when an automatic mode is
// switched off) and the state it keeps still happen, because they change what
// the processing does.
class DynamicsEditor : public EditorBase {
 public:
  static constexpr int kMeterDelayDefault = 5;

  DynamicsEditor(EffectBase* effect, DynamicsParameterTable* parameters);
  ~DynamicsEditor() override;

  void idle() override;
  void setParameter(std::int32_t index, float value) override;
  float defaultValueForTag(ControlBase* control) override;
  /* 16 */ virtual void parameterDataChanged(std::int32_t id, const void* data, std::int32_t size,
                                             std::int32_t offset);
  /* 17 */ virtual void setMeterDelay(float ticks);
  /* 18 */ virtual std::int32_t switchPowerOn();
  /* 19 */ virtual void switchPowerOff();

  // The default of the parameter behind a control tag, as the control resets
  // to it: switches of the power and bypass in their own units, the others
  // normalised; 0.0 for tags without a default.
  float defaultValueOfTag(std::int32_t tag) const;

  float meterDelayTicks() const { return meterDelayTicks_; }
  std::int32_t savedPowerState() const { return savedPowerState_; }
  const ValueDelayLine& gateStateDelay() const { return *gateStateDelay_; }
  float curveThreshold() const { return curveThreshold_; }
  float curveIntercept() const { return curveIntercept_; }
  float lowFrequency() const { return lowHighPair_[0]; }
  float highFrequency() const { return lowHighPair_[1]; }

 private:
  bool anyOn() const;
  void syncPowerDisplay(std::int32_t which, std::int32_t update);
  void rebuildDelayLines(std::int32_t length);

  DynamicsParameterTable* parameters_;

  std::unique_ptr<dsp::SlewLimiter> gainReductionSlew_;
  std::unique_ptr<dsp::SlewLimiter> softClipSlew_;
  std::unique_ptr<ValueDelayLine> gateStateDelay_;
  std::unique_ptr<ValueDelayLine> gainReductionDelay_;
  std::unique_ptr<ValueDelayLine> softClipDelay_;
  std::unique_ptr<ValueDelayLine> limitLampDelay_;

  float savedGateAttack_ = 0.0f;
  float savedGateRelease_ = 0.0f;
  float savedCompRelease_ = 0.0f;
  float savedLimRelease_ = 0.0f;
  float limAutoState_ = 0.0f;
  float lowHighPair_[2] = {0.0f, 0.0f};
  float curveThreshold_ = 0.0f;
  float curveIntercept_ = 0.0f;
  float calibrationActive_ = 0.0f;
  std::int32_t calibrationTicks_ = 1;
  std::int32_t calibrationFinishStage_ = 0;
  std::int32_t savedPowerState_ = 0;
  float meterDelayTicks_ = static_cast<float>(kMeterDelayDefault);
};
