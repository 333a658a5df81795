#pragma once

#include <cstdint>

class ParameterStore;

// The ten presets the plug-in ships with: the LV2 bundle's presets and the
// bank file, both written from this one list at build time. Each names only
// what differs from the defaults; the power is on in every one.
namespace factory_presets {

struct Setting {
  const char* name;  // the parameter's name, which is also its port's symbol
  float value;       // in the parameter's own units
};

struct Preset {
  const char* name;
  const char* purpose;
  const Setting* settings;  // ends with a null name
};

constexpr std::int32_t kCount = 10;
const Preset& preset(std::int32_t index);

// Puts the store's values to the defaults and then the preset's settings,
// each limited to its range and on its step.
void apply(const Preset& preset, ParameterStore& store);

}  // namespace factory_presets
