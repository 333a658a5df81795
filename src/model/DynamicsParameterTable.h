#pragma once

#include <cstdint>

#include "model/ChainReadouts.h"
#include "model/ParameterStore.h"

// Parameter ids of the dynamics processor. The host sees ids 0 to 28 as its
// parameter indices; 29 to 32 are internal.
enum DynamicsParameterId : std::int32_t {
  kParamBypass = 0,
  kParamAGOn = 1,
  kParamALOn = 2,
  kParamCOn = 3,
  kParamSCOn = 4,
  kParamLOn = 5,
  kParamAGThresh = 6,
  kParamAGAttack = 7,
  kParamAGHold = 8,
  kParamAGRelease = 9,
  kParamAGAuto = 10,
  kParamAGMode = 11,
  kParamAGPredict = 12,
  kParamAGCalib = 13,
  kParamAGLowFreq = 14,
  kParamAGHighFreq = 15,
  kParamALMode = 16,
  kParamALThresh = 17,
  kParamCThresh = 18,
  kParamCRatio = 19,
  kParamCAttack = 20,
  kParamCRelease = 21,
  kParamCMakeUp = 22,
  kParamCAuto = 23,
  kParamLThresh = 24,
  kParamLRelease = 25,
  kParamLAuto = 26,
  kParamOnOff = 27,
  kParamLimit = 28,
  kParamData = 29,
  kParamCVu = 30,
  kParamSoftClip = 31,
  kParamAGVu = 32,
};

constexpr std::int32_t kDynamicsParameterCount = 33;
constexpr std::int32_t kHostParameterCount = 29;
constexpr std::int32_t kParamDataSize = 400;

// The store with the 33 parameters of the dynamics processor registered, and
// beside it, in no parameter's slot, what the processing writes for display.
class DynamicsParameterTable : public ParameterStore {
 public:
  DynamicsParameterTable();
  /* 0 */ ~DynamicsParameterTable() override;

  ChainReadouts& readouts() { return readouts_; }
  const ChainReadouts& readouts() const { return readouts_; }

 private:
  ChainReadouts readouts_;
};
