// The chain belongs to the processing thread: whatever the host does on its
// other threads only writes the store, and the chain takes the changes at the
// start of the next process call.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "binding/DynamicsEffect.h"
#include "model/DynamicsParameterTable.h"
#include "model/ProcessingChain.h"
#include "shell/Opcodes.h"

namespace {

XfpWord XFP_CALL quietHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

void processSome(DynamicsEffect& effect) {
  std::vector<float> left(64, 0.0f), right(64, 0.0f);
  float* channels[] = {left.data(), right.data()};
  effect.processOverwriting(channels, channels, 64);
}

// Each action leaves "AGMode" changed to 0 in the store (program 0 and 1 hold
// the defaults) while the chain still runs with key mode 2.
TEST(ProcessingThread, HostCallsLeaveTheChainAloneUntilTheNextProcessCall) {
  const struct {
    const char* name;
    std::function<void(DynamicsEffect&)> action;
  } cases[] = {
      {"LAuto automated",
       [](DynamicsEffect& e) {
         e.setParameter(kParamAGMode, 0.0f);
         e.setParameter(kParamLAuto, 0.0f);
       }},
      {"program change", [](DynamicsEffect& e) { e.setProgram(1); }},
      {"chunk load", [](DynamicsEffect& e) { e.loadChunk(nullptr, 0, true); }},
  };
  for (const auto& c : cases) {
    DynamicsEffect effect(quietHost);
    ASSERT_TRUE(effect.initialise());
    effect.resume();
    DynamicsParameterTable& store = *effect.parameters();
    effect.setParameter(kParamAGMode, 1.0f);
    processSome(effect);
    ASSERT_EQ(effect.chain()->keyMode(), 2);

    c.action(effect);
    EXPECT_EQ(effect.chain()->keyMode(), 2) << c.name;
    EXPECT_TRUE(store.isChanged(kParamAGMode)) << c.name;
    EXPECT_TRUE(store.isChanged(kParamLAuto)) << c.name;

    processSome(effect);
    EXPECT_EQ(effect.chain()->keyMode(), 0) << c.name;
    EXPECT_FALSE(store.isChanged(kParamAGMode)) << c.name;
    EXPECT_FALSE(store.isChanged(kParamLAuto)) << c.name;
  }
}

}  // namespace
