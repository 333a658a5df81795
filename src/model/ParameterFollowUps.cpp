/*
 * Works out what a switch change sets off: a stage switch may move the power and yields a message
 * either way, the power switch yields 1 only while a stage is on, and other ids yield nothing.
 */
#include "model/ParameterFollowUps.h"

#include "model/DynamicsParameterTable.h"

std::int32_t moduleSum(const ParameterStore& store) {
  std::int32_t s = 0;
  for (std::int32_t id = kParamAGOn; id <= kParamLOn; ++id)
    s = static_cast<std::int32_t>(store.peekValue(id) + static_cast<float>(s));
  return s;
}

bool couplePower(ParameterStore& store) {
  const float power = store.anySwitchOn() ? 1.0f : 0.0f;
  // Writing an equal value would still raise the power's changed flag.
  if (store.peekValue(kParamOnOff) == power) return false;
  store.setValue(kParamOnOff, power);
  return true;
}

FollowUps parameterFollowUps(ParameterStore& store, std::int32_t id) {
  FollowUps result;
  if (id == kParamOnOff) {
    if (static_cast<std::int32_t>(store.peekValue(kParamOnOff)) == 0)
      result.onOffMessage = 0;
    else if (moduleSum(store) >= 1)
      result.onOffMessage = 1;
  } else if (id >= kParamAGOn && id <= kParamLOn) {
    result.powerChanged = couplePower(store);
    const std::int32_t s = moduleSum(store);
    // Three stages on give 1, none gives 0.
    result.onOffMessage = s < 1 ? s : 1;
  }
  return result;
}
