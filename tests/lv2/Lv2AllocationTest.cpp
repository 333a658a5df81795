// A run of the LV2 plug-in allocates nothing, whatever changed on its ports.
// Every allocation of this program, the plug-in's included, goes through the
// counting operators of CountingAllocations.h.

#include <gtest/gtest.h>

#include "CountingAllocations.h"
#include "Lv2Rig.h"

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
