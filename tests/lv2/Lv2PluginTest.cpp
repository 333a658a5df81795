// The LV2 plug-in as a host sees it through lilv: its ports against the
// parameter table, its delay and latency port at several rates and block
// lengths, the state, and allocation-free runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Lv2Rig.h"
#include "effect/DynamicsEffect.h"
#include "effect/DynamicsParameterTable.h"
#include "shell/Opcodes.h"

namespace {

// A signal that moves every stage: bursts of a tone over a little noise.
void testSignal(std::vector<float>& left, std::vector<float>& right, std::size_t frames, double rate) {
  left.resize(frames);
  right.resize(frames);
  std::uint32_t noise = 1;
  for (std::size_t i = 0; i < frames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = static_cast<double>(i) / rate;
    const double burst = std::fmod(t, 0.25) < 0.08 ? 0.9 : 0.02;
    const double n = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.01;
    left[i] = static_cast<float>(burst * std::sin(2.0 * M_PI * 220.0 * t) + n);
    right[i] = static_cast<float>(burst * std::sin(2.0 * M_PI * 330.0 * t) - n);
  }
}

// The descriptor-based effect, with a host that answers only its version.
XfpWord XFP_CALL quietHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

std::vector<unsigned char> programChunk(DynamicsEffect& effect) {
  void* chunk = nullptr;
  const std::int32_t size = effect.saveChunk(&chunk, true);
  const auto* bytes = static_cast<const unsigned char*>(chunk);
  return std::vector<unsigned char>(bytes, bytes + size);
}

void everyStageOn(Lv2Instance& instance) {
  for (const char* symbol : {"onOff", "AGOn", "ALOn", "COn", "SCOn", "LOn"}) instance.control(symbol) = 1.0f;
  instance.control("AGThresh") = -50.0f;
  instance.control("CThresh") = -30.0f;
  instance.control("CRatio") = 4.0f;
  instance.control("LThresh") = -6.0f;
}

TEST(Lv2Plugin, PortsCarryTheTablesNamesRangesAndDefaults) {
  Lv2World world;
  ASSERT_NE(world.plugin(), nullptr) << "no plug-in " HD_LV2_URI " in " HD_LV2_BUNDLE;
  ASSERT_EQ(lilv_plugin_get_num_ports(world.plugin()), lv2_ports::kPortCount);
  std::vector<float> minimum(lv2_ports::kPortCount), maximum(lv2_ports::kPortCount), defaults(lv2_ports::kPortCount);
  lilv_plugin_get_port_ranges_float(world.plugin(), minimum.data(), maximum.data(), defaults.data());
  DynamicsParameterTable table;
  for (std::uint32_t i = 0; i < lv2_ports::kPortCount; ++i) {
    const std::int32_t id = lv2_ports::port(i).parameter;
    if (id < 0) continue;
    EXPECT_EQ(minimum[i], table.minimum(id)) << i;
    EXPECT_EQ(maximum[i], table.maximum(id)) << i;
    EXPECT_EQ(defaults[i], table.defaultValue(id)) << i;
    if (i < static_cast<std::uint32_t>(kHostParameterCount)) {
      const LilvNode* symbol = lilv_port_get_symbol(world.plugin(), lilv_plugin_get_port_by_index(world.plugin(), i));
      EXPECT_STREQ(lilv_node_as_string(symbol), table.name(id)) << i;
    }
  }
}

TEST(Lv2Plugin, RefusesRatesTheChainCannotBeBuiltFor) {
  Lv2World world;
  for (double rate : {0.0, -44100.0, std::nan(""), HUGE_VAL}) {
    Lv2Instance instance(world, rate);
    EXPECT_FALSE(instance.ok()) << rate;
  }
}

struct RateCase {
  double rate;
  float latency;  // frames
};

class Lv2PluginAtRate : public ::testing::TestWithParam<RateCase> {};

// Whatever the host's block length, the output is the same, and an impulse
// comes out exactly as many frames later as the latency port says.
TEST_P(Lv2PluginAtRate, LatencyPortIsTheDelayAtEveryBlockLength) {
  const RateCase c = GetParam();
  Lv2World world;
  std::vector<float> reference;
  for (std::size_t block : {4096, 512, 64, 1}) {
    Lv2Instance instance(world, c.rate);
    ASSERT_TRUE(instance.ok());
    everyStageOn(instance);
    std::vector<float> left, right;
    testSignal(left, right, 3 * 4096, c.rate);
    instance.render(left, right, block);
    EXPECT_EQ(instance.control(lv2_ports::kLatencyPort), c.latency) << block;
    if (reference.empty())
      reference = left;
    else
      EXPECT_EQ(left, reference) << "block length " << block;

    // Power off: the signal passes, delayed by the latency alone.
    Lv2Instance plain(world, c.rate);
    const std::size_t frames = static_cast<std::size_t>(c.latency) + 2000;
    std::vector<float> impulseLeft(frames), impulseRight(frames);
    impulseLeft[100] = 0.5f;
    impulseRight[100] = -0.25f;
    plain.render(impulseLeft, impulseRight, block);
    const std::size_t delayed = 100 + static_cast<std::size_t>(plain.control(lv2_ports::kLatencyPort));
    ASSERT_LT(delayed, frames);
    EXPECT_EQ(impulseLeft[delayed], 0.5f) << block;
    EXPECT_EQ(impulseRight[delayed], -0.25f) << block;
    impulseLeft[delayed] = impulseRight[delayed] = 0.0f;
    EXPECT_EQ(impulseLeft, std::vector<float>(frames)) << "nothing else comes out, block " << block;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, Lv2PluginAtRate,
                         ::testing::Values(RateCase{44100.0, 1212.0f}, RateCase{48000.0, 1275.0f},
                                           RateCase{96000.0, 2043.0f},
                                           RateCase{22050.0, 860.0f}),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.rate)); });

TEST(Lv2Plugin, RestoredStateGivesASecondInstanceTheSameOutput) {
  Lv2World world;
  std::vector<float> left, right;
  testSignal(left, right, 8192, 44100.0);
  std::vector<float> silenceLeft(512), silenceRight(512);

  Lv2Instance first(world, 44100.0);
  everyStageOn(first);
  first.control("AGAuto") = 0.0f;
  first.control("AGRelease") = 200.0f;
  first.render(silenceLeft, silenceRight, 512);
  LilvState* state = lilv_state_new_from_instance(world.plugin(), first.instance(), world.urids().feature(), nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
  ASSERT_NE(state, nullptr);

  // Its ports stay at the defaults: the values come from the state alone.
  Lv2Instance second(world, 44100.0);
  lilv_state_restore(state, second.instance(), nullptr, nullptr, 0, nullptr);
  lilv_state_free(state);
  second.render(silenceLeft, silenceRight, 512);
  EXPECT_EQ(second.savedBlock(), first.savedBlock());

  std::vector<float> firstLeft = left, firstRight = right, secondLeft = left, secondRight = right;
  first.render(firstLeft, firstRight, 512);
  second.render(secondLeft, secondRight, 512);
  EXPECT_EQ(secondLeft, firstLeft);
  EXPECT_EQ(secondRight, firstRight);

  // And the settings matter: a default instance sounds different.
  Lv2Instance plain(world, 44100.0);
  plain.render(silenceLeft, silenceRight, 512);
  plain.render(left, right, 512);
  EXPECT_NE(left, firstLeft);
}

TEST(Lv2Plugin, MetersReachTheOutputPorts) {
  Lv2World world;
  Lv2Instance instance(world, 44100.0);
  everyStageOn(instance);
  instance.control("LThresh") = -12.0f;
  // The gate closes between the bursts, quickly enough to reach its red lamp.
  instance.control("AGThresh") = -20.0f;
  instance.control("AGAuto") = 0.0f;
  instance.control("AGRelease") = 10.0f;
  std::vector<float> left, right;
  testSignal(left, right, 44100, 44100.0);
  float deepestReduction = 0.0f;
  bool limited = false, redLamp = false, greenLamp = false, releaseMoved = false;
  for (std::size_t at = 0; at + 512 <= left.size(); at += 512) {
    std::vector<float> l(left.begin() + at, left.begin() + at + 512), r(right.begin() + at, right.begin() + at + 512);
    instance.render(l, r, 512);
    deepestReduction = std::min(deepestReduction, instance.control("CVu"));
    limited = limited || instance.control("Limit") == 1.0f;
    redLamp = redLamp || instance.control("AGVu") == 0.0f;
    greenLamp = greenLamp || instance.control("AGVu") == 2.0f;
    releaseMoved = releaseMoved || instance.control("CReleaseNow") != instance.control("CRelease");
    EXPECT_GE(instance.control("SoftClip"), 0.0f);
    EXPECT_LE(instance.control("SoftClip"), 1.0f);
  }
  EXPECT_LT(deepestReduction, -3.0f);
  EXPECT_TRUE(limited);
  EXPECT_TRUE(redLamp);
  EXPECT_TRUE(greenLamp);
  EXPECT_TRUE(releaseMoved) << "the automatic release shows on its port";
}

// The state is the binary interface's program chunk: 556 bytes, big-endian
// normalised values, and a chunk from the descriptor-based effect loads as is.
TEST(Lv2Plugin, StateIsTheProgramChunkOfTheBinaryInterface) {
  Lv2World world;
  Lv2Instance instance(world, 44100.0);
  instance.control("AGThresh") = -30.0f;
  std::vector<float> left(64), right(64);
  instance.render(left, right, 64);
  const std::vector<unsigned char> block = instance.savedBlock();
  ASSERT_EQ(block.size(), 556u);
  EXPECT_EQ(std::vector<unsigned char>(block.begin() + 24, block.begin() + 28),
            (std::vector<unsigned char>{0x3F, 0x00, 0x00, 0x00}));
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 524), "Init 1");

  DynamicsEffect effect(quietHost);
  ASSERT_TRUE(effect.initialise());
  effect.setParameter(kParamCRatio, 0.5f);
  char name[] = "From the other host";
  effect.renameProgram(name);
  const std::vector<unsigned char> fromEffect = programChunk(effect);

  ASSERT_EQ(instance.restoreBlock(fromEffect), LV2_STATE_SUCCESS);
  EXPECT_EQ(instance.savedBlock(), fromEffect);
  // A block of any other size changes nothing.
  EXPECT_NE(instance.restoreBlock(std::vector<unsigned char>(555)), LV2_STATE_SUCCESS);
  EXPECT_EQ(instance.savedBlock(), fromEffect);
}

// A port takes a value as the binary interface takes the same value from a
// host: limited to the range and rounded to the step. Both store the same block.
TEST(Lv2Plugin, PortValuesAreTakenAsTheBinaryInterfaceTakesThem) {
  struct Case {
    std::int32_t id;
    float value;
  };
  const Case cases[] = {
      {kParamCRatio, 4.04f},   {kParamAGThresh, -30.2f}, {kParamCAttack, 10.0f},
      {kParamAGMode, 1.4f},    {kParamLThresh, 5.0f},    {kParamAGLowFreq, 19.0f},
      {kParamALMode, 0.8f},    {kParamCOn, 0.7f},
  };
  Lv2World world;
  DynamicsParameterTable table;
  for (const Case& c : cases) {
    Lv2Instance instance(world, 44100.0);
    instance.control(static_cast<std::uint32_t>(c.id)) = c.value;
    std::vector<float> left(1), right(1);
    instance.render(left, right, 1);

    DynamicsEffect effect(quietHost);
    ASSERT_TRUE(effect.initialise());
    const float limited = std::min(std::max(c.value, table.minimum(c.id)), table.maximum(c.id));
    effect.setParameter(c.id, table.normalise(c.id, limited));
    // One frame through each, so that both publish the meters (the automatic
    // releases among them) into the block alike.
    effect.setSampleRate(44100.0f);
    effect.resume();
    float in[2] = {}, out[2] = {};
    float* inputs[2] = {&in[0], &in[1]};
    float* outputs[2] = {&out[0], &out[1]};
    effect.processOverwriting(inputs, outputs, 1);
    EXPECT_EQ(instance.savedBlock(), programChunk(effect)) << table.name(c.id);
  }
}

}  // namespace
