/*
 * Works out what follows a parameter write: applying the store to the chain, or an on/off message
 * taken from the power switch and the module sum.
 */
#include "effect/ParameterFollowUps.h"

#include "effect/DynamicsParameterTable.h"
#include "effect/ProcessingChain.h"

std::int32_t moduleSum(const ParameterStore& store) {
  std::int32_t s = 0;
  for (std::int32_t id = kParamAGOn; id <= kParamLOn; ++id)
    s = static_cast<std::int32_t>(store.peekValue(id) + static_cast<float>(s));
  // Each step drops the fraction: 0.6 and 0.6 sum to 0.
  return s;
}

std::int32_t parameterFollowUps(ParameterStore& store, dsp::ProcessingChain* chain, std::int32_t id) {
  if (id == kParamLAuto) {
    if (chain) chain->applyParameters(store);
  } else if (id == kParamOnOff) {
    if (static_cast<std::int32_t>(store.peekValue(kParamOnOff)) == 0) return 0;
    // Power on with a sum below 1 falls through to no message.
    if (moduleSum(store) >= 1) return 1;
  } else if (id >= kParamAGOn && id <= kParamLOn) {
    const std::int32_t s = moduleSum(store);
    return s < 1 ? s : 1;
  }
  return kNoOnOffMessage;
}
