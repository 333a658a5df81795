#pragma once

#include <cstdint>

class ParameterStore;
namespace dsp {
class ProcessingChain;
}

// What a parameter written into the store sets off beyond the store itself,
// whichever binding wrote it: a changed LAuto makes the chain (when there is
// one) take every change made so far at once, and a changed power or module
// switch asks to tell the host whether anything processes. Returns the value of
// that on/off message (0 or 1), or kNoOnOffMessage when there is nothing to tell.
constexpr std::int32_t kNoOnOffMessage = -1;
std::int32_t parameterFollowUps(ParameterStore& store, dsp::ProcessingChain* chain, std::int32_t id);

// The number of modules switched on: a running sum over AGOn to LOn, truncated
// at each step.
std::int32_t moduleSum(const ParameterStore& store);
