// A run of the LV2 plug-in allocates nothing, whatever changed on its ports.
// Every allocation of this program, the plug-in's included, goes through the
// counting operators below.

#include <gtest/gtest.h>

// The replaced operators below pair malloc with free; the compiler cannot see
// that every delete here meets a new of this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <atomic>
#include <cstdlib>
#include <new>

#include "Lv2Rig.h"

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

TEST(Lv2Allocation, RunsAllocateNothing) {
  Lv2World world;
  Lv2Instance instance(world, 44100.0);
  ASSERT_TRUE(instance.ok());
  std::vector<float> left(4096), right(4096);
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = right[i] = (i % 97) / 50.0f - 0.9f;

  allocations = 0;
  counting = true;
  for (int round = 0; round < 8; ++round) {
    // Every control changes, the key filter's edges among them, so the chain
    // takes and follows up each one.
    for (std::uint32_t i = 0; i < lv2_ports::kPortCount; ++i)
      if (lv2_ports::port(i).kind == lv2_ports::Kind::kControlIn) instance.control(i) = (round % 2) ? 1.0f : 0.0f;
    instance.control("AGLowFreq") = 100.0f + round;
    instance.control("AGHighFreq") = 9000.0f - round;
    instance.control("AGMode") = static_cast<float>(round % 3);
    instance.render(left, right, round % 2 ? 4096 : 333);
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
