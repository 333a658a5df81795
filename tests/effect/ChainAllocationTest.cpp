// Once the chain is built, the audio path allocates nothing. Every allocation of
// this program goes through the counting operators below.

#include <gtest/gtest.h>

// The replaced operators below pair malloc with free; the compiler cannot see
// that every delete here meets a new of this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "effect/DynamicsParameterTable.h"
#include "effect/ProcessingChain.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (counting.load()) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting.load()) ++allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(ChainAllocation, ProcessApplyParametersAndMetersAllocateNothing) {
  for (int channels : {1, 2}) {
    DynamicsParameterTable store;
    dsp::ProcessingChain chain(channels, 44100.0, channels);
    store.markAllChanged();
    for (int id : {kParamOnOff, kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn, kParamAGMode})
      store.setValue(id, 1.0f);
    chain.applyParameters(store);

    std::vector<std::vector<float>> buffers(channels, std::vector<float>(4096));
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
      store.setValue(kParamCThresh, -30.0f - round);
      chain.applyParameters(store);
      chain.process(ptrs.data(), ptrs.data(), 1 + round * 197);
      chain.updateMeters(store);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0) << channels << " channels";
  }
}

TEST(ChainAllocation, TheCounterSeesAllocations) {
  allocations = 0;
  counting = true;
  auto* p = new std::vector<int>(10);
  counting = false;
  delete p;
  EXPECT_GE(allocations.load(), 2);
}

}  // namespace
