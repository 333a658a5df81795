/*
 * Chooses between a setting and what the processing reports in its place. An id is mapped to its
 * readout, a release is also checked against its automatic switch and for NaN, and the winning
 * value is returned in units or normalised. Settings are only peeked at, so displaying them clears
 * no changed flag.
 */
#include "model/ChainReadouts.h"

#include <cmath>
#include <limits>

#include "model/DynamicsParameterTable.h"

// The display parameters start at their defaults; a release is NaN until the
// automatic mode has chosen one, and the setting shows meanwhile.
ChainReadouts::ChainReadouts() {
  const float none = std::numeric_limits<float>::quiet_NaN();
  // In the order of the Readout enum; the 2 matches AGVu's default.
  const float initial[kCount] = {2.0f, none, none, none, 0.0f, 0.0f, 0.0f};
  for (std::int32_t r = 0; r < kCount; ++r) values_[r].store(initial[r], std::memory_order_relaxed);
}

std::int32_t ChainReadouts::automaticSwitchOf(std::int32_t release) {
  switch (release) {
    case kParamAGRelease: return kParamAGAuto;
    case kParamCRelease: return kParamCAuto;
    case kParamLRelease: return kParamLAuto;
    default: return -1;
  }
}

std::int32_t ChainReadouts::shownAs(std::int32_t id) {
  switch (id) {
    case kParamAGVu: return kGateState;
    case kParamAGRelease: return kGateRelease;
    case kParamCRelease: return kCompressorRelease;
    case kParamLRelease: return kLimiterRelease;
    case kParamCVu: return kCompressorGain;
    case kParamSoftClip: return kSoftClipPeak;
    case kParamLimit: return kLimiterActive;
    default: return -1;
  }
}

bool ChainReadouts::showsReadout(const ParameterStore& settings, std::int32_t id) const {
  const std::int32_t r = shownAs(id);
  if (r < 0) return false;
  const std::int32_t automatic = automaticSwitchOf(id);
  // With the switch off the setting shows, even if an earlier chosen release is still stored.
  if (automatic >= 0 && settings.peekValue(automatic) == 0.0f) return false;
  return !std::isnan(get(static_cast<Readout>(r)));
}

float ChainReadouts::shownValue(const ParameterStore& settings, std::int32_t id) const {
  return showsReadout(settings, id) ? get(static_cast<Readout>(shownAs(id))) : settings.peekValue(id);
}

// A CVu readout of -5 in the range -20 to 0 gives (-5 + 20) / 20 = 0.75.
float ChainReadouts::shownNormalised(const ParameterStore& settings, std::int32_t id) const {
  return settings.normalise(id, shownValue(settings, id));
}
