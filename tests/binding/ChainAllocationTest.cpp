// Once the chain is built, the audio path allocates nothing. Every allocation of
// this program goes through the counting operators of CountingAllocations.h.

#include <gtest/gtest.h>

#include <vector>

#include "CountingAllocations.h"
#include "binding/DynamicsEffect.h"
#include "model/DynamicsParameterTable.h"
#include "model/ProcessingChain.h"
#include "shell/Opcodes.h"

namespace {

// The buffers and the pointer list are built before counting starts, so only the work of the store
// and the chain falls inside the counted stretch.
TEST(ChainAllocation, ProcessApplyParametersAndMetersAllocateNothing) {
  for (int channels : {1, 2}) {
    DynamicsParameterTable store;
    dsp::ProcessingChain chain(channels, 44100.0, channels);
    // Marking everything changed makes the first applyParameters, still uncounted, take over the
    // whole store, the key-filter frequencies included.
    store.markAllChanged();
    for (int id : {kParamOnOff, kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn, kParamAGMode})
      store.setValue(id, 1.0f);
    chain.applyParameters(store);

    std::vector<std::vector<float>> buffers(channels, std::vector<float>(4096));
    // A ramp from -0.9 to 1.02 that repeats every 97 samples, so some samples lie just above full
    // scale.
    for (auto& b : buffers)
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = (i % 97) / 50.0f - 0.9f;
    std::vector<float*> ptrs;
    for (auto& b : buffers) ptrs.push_back(b.data());

    allocations = 0;
    counting = true;
    for (int round = 0; round < 20; ++round) {
      // Every setting except the key-filter frequencies, whose redesign may allocate.
      for (int id = 0; id < kHostParameterCount; ++id)
        if (id != kParamAGLowFreq && id != kParamAGHighFreq) store.setValue(id, store.peekValue(id));
      // Moves from -30 down to -49 over the rounds, so every round has a real change to apply.
      store.setValue(kParamCThresh, -30.0f - round);
      chain.applyParameters(store);
      // Block lengths run from 1 to 3744 frames, within the 4096 of the buffers, and the chain
      // works in place.
      chain.process(ptrs.data(), ptrs.data(), 1 + round * 197);
      chain.updateMeters(store);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0) << channels << " channels";
  }
}

XfpWord XFP_CALL quietHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

// The effect's process calls, which hand the chain over from the host's
// threads, allocate nothing either once it is built.
TEST(ChainAllocation, TheEffectsProcessCallsAllocateNothing) {
  DynamicsEffect effect(quietHost);
  ASSERT_TRUE(effect.initialise());
  for (std::int32_t id : {kParamOnOff, kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn})
    effect.setParameter(id, 1.0f);
  effect.resume();
  std::vector<float> left(4096), right(4096), outLeft(4096), outRight(4096);
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = right[i] = (i % 97) / 50.0f - 0.9f;
  float* inputs[] = {left.data(), right.data()};
  float* outputs[] = {outLeft.data(), outRight.data()};

  allocations = 0;
  counting = true;
  for (int round = 0; round < 20; ++round) {
    // Written straight to the store, so the process call itself has to take the change over while
    // allocations are counted.
    effect.parameters()->setValue(kParamCThresh, -30.0f - round);
    effect.parameters()->setMeterRequest(true);
    if (round % 2)
      effect.processAccumulating(inputs, outputs, 1 + round * 197);
    else
      effect.processOverwriting(inputs, outputs, 1 + round * 197);
  }
  // Counting stops before the expectation, since the test framework may allocate on its own.
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
}

// Guards the two tests above: their zero means something only if the operators really count. The
// vector object and its ten elements are separate allocations, hence at least 2.
TEST(ChainAllocation, TheCounterSeesAllocations) {
  allocations = 0;
  counting = true;
  auto* p = new std::vector<int>(10);
  counting = false;
  delete p;
  EXPECT_GE(allocations.load(), 2);
}

}  // namespace
