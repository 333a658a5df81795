/*
 * Fills the parameter store with the dynamics processor's fixed set of parameters. The constructor
 * walks one constant table and registers each row under its id; the inherited store methods then
 * find range, step and default by that id.
 */
#include "model/DynamicsParameterTable.h"

namespace {

// Range and step decide how a normalised value becomes a setting: AGThresh has (0 + 60) / 0.5 =
// 120 steps, so 0.333 gives floor(39.96 + 0.5) = 40 steps, or -60 + 20 = -40. A step of 0 turns
// this rounding off. Maximum must differ from minimum, because the store divides by their
// difference.
struct Row {
  std::int32_t id;
  const char* name;
  float value;
  float minimum;
  float maximum;
  float step;
  std::int32_t kindFlag;  // 0 for the values the processing writes back for display
  std::int32_t tracked;
  std::int32_t size;
};

// In registration order, which decides only the order of the data-block allocations.
constexpr Row kRows[] = {
    {kParamAGOn, "AGOn", 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, 4},
    {kParamALOn, "ALOn", 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, 4},
    {kParamCOn, "COn", 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, 4},
    {kParamSCOn, "SCOn", 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, 4},
    {kParamLOn, "LOn", 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, 4},
    {kParamAGThresh, "AGThresh", -40.0f, -60.0f, 0.0f, 0.5f, 1, 1, 4},
    {kParamAGAttack, "AGAttack", 1.0f, 0.1f, 100.0f, 0.1f, 1, 1, 4},
    {kParamAGHold, "AGHold", 1.0f, 0.0f, 1000.0f, 1.0f, 1, 1, 4},
    {kParamAGRelease, "AGRelease", 30.0f, 10.0f, 1000.0f, 1.0f, 1, 1, 4},
    {kParamAGAuto, "AGAuto", 1.0f, 0.0f, 1.0f, 1.0f, 1, 1, 4},
    {kParamAGMode, "AGMode", 0.0f, 0.0f, 2.0f, 1.0f, 1, 1, 4},
    {kParamAGPredict, "AGPredict", 1.0f, 0.0f, 1.0f, 1.0f, 1, 1, 4},
    {kParamAGCalib, "AGCalib", 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, 4},
    {kParamAGVu, "AGVu", 2.0f, 0.0f, 2.0f, 1.0f, 0, 1, 4},
    {kParamAGLowFreq, "AGLowFreq", 5189.0f, 20.0f, 10000.0f, 1.0f, 1, 1, 4},
    {kParamAGHighFreq, "AGHighFreq", 8886.0f, 20.0f, 10000.0f, 1.0f, 1, 1, 4},
    {kParamALMode, "ALMode", 0.5f, 0.0f, 1.0f, 0.5f, 1, 1, 4},
    {kParamALThresh, "ALThresh", -60.0f, -90.0f, -10.0f, 0.5f, 1, 1, 4},
    {kParamCThresh, "CThresh", -20.0f, -60.0f, 0.0f, 0.5f, 1, 1, 4},
    {kParamCRatio, "CRatio", 2.0f, 1.0f, 8.0f, 0.1f, 1, 1, 4},
    {kParamCAttack, "CAttack", 10.0f, 0.1f, 100.0f, 0.1f, 1, 1, 4},
    {kParamCRelease, "CRelease", 10.0f, 10.0f, 1000.0f, 1.0f, 1, 1, 4},
    {kParamCMakeUp, "CMakeUp", 0.0f, 0.0f, 24.0f, 0.5f, 1, 1, 4},
    {kParamCVu, "CVu", 0.0f, -20.0f, 0.0f, 2.0f, 0, 1, 4},
    {kParamCAuto, "CAuto", 1.0f, 0.0f, 1.0f, 1.0f, 1, 1, 4},
    {kParamSoftClip, "SoftClip", 0.0f, 0.0f, 1.0f, 0.01f, 0, 0, 4},
    {kParamLThresh, "LThresh", 0.0f, -12.0f, 0.0f, 0.5f, 1, 1, 4},
    {kParamLRelease, "LRelease", 10.0f, 10.0f, 1000.0f, 1.0f, 1, 1, 4},
    {kParamLAuto, "LAuto", 1.0f, 0.0f, 1.0f, 1.0f, 1, 1, 4},
    {kParamLimit, "Limit", 0.0f, 0.0f, 1.0f, 1.0f, 0, 1, 4},
    {kParamOnOff, "onOff", 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, 4},
    {kParamBypass, "bypass", 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, 4},
    {kParamData, "", 0.0f, 0.0f, 1.0f, 0.0f, 1, 1, kParamDataSize},
};

// Only the number of rows is compared, so ids must be kept distinct by hand: a repeated one would
// overwrite its earlier row and leave another parameter unregistered.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kDynamicsParameterCount,
              "every parameter is registered once");

}  // namespace

DynamicsParameterTable::DynamicsParameterTable() : ParameterStore(kDynamicsParameterCount) {
  for (const Row& row : kRows) {
    // Size 4 means a plain float without a data block, while kParamData gets a zeroed block of 400
    // bytes. With tracked 0, as for SoftClip, setting the value raises no changed flag.
    registerParameter(row.id, row.value, row.minimum, row.maximum, row.step, "", row.name,
                      row.kindFlag, row.tracked, row.size);
  }
}

DynamicsParameterTable::~DynamicsParameterTable() = default;
