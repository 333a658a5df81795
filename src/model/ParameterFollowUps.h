#pragma once

#include <cstdint>

class ParameterStore;

// What a parameter written into the store sets off beyond the store itself,
// whichever binding wrote it. The chain is not touched: it takes every change
// through the store's changed flags on the processing thread.
constexpr std::int32_t kNoOnOffMessage = -1;
struct FollowUps {
  // The value of the host's on/off message (0 or 1) that a changed power or
  // module switch asks for, or kNoOnOffMessage when there is nothing to tell.
  std::int32_t onOffMessage = kNoOnOffMessage;
  // Whether the power switch was moved by the module switches.
  bool powerChanged = false;
};
FollowUps parameterFollowUps(ParameterStore& store, std::int32_t id);

// Switching any stage on turns the power on and switching the last one off
// turns it off: the chain runs the stages only while the power is on. Like the
// release write-backs this goes into the store without telling the host.
// Returns whether the power changed.
bool couplePower(ParameterStore& store);

// The number of modules switched on: a running sum over AGOn to LOn, truncated
// at each step.
std::int32_t moduleSum(const ParameterStore& store);
