// The LV2 plug-in as a host sees it through lilv: its ports against the
// parameter table, its delay and latency port at several rates and block
// lengths, the state, and allocation-free runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Lv2Rig.h"
#include "binding/DynamicsEffect.h"
#include "model/DynamicsParameterTable.h"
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

// The offset of the first byte in which two blocks differ, or their size.
std::size_t firstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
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
    // The power is on in a new instance, the host's to switch.
    EXPECT_EQ(defaults[i], id == kParamOnOff ? 1.0f : table.defaultValue(id)) << i;
    if (i < static_cast<std::uint32_t>(kHostParameterCount)) {
      const LilvNode* symbol = lilv_port_get_symbol(world.plugin(), lilv_plugin_get_port_by_index(world.plugin(), i));
      EXPECT_STREQ(lilv_node_as_string(symbol), table.name(id)) << i;
    }
  }
}

// Rates from 8 kHz to 768 kHz are taken; outside them the plug-in is not made,
// and at both ends the latency stays within the declared range.
TEST(Lv2Plugin, RefusesRatesOutsideItsRange) {
  Lv2World world;
  for (double rate : {0.0, -44100.0, std::nan(""), HUGE_VAL, 7999.0, 768001.0, 1e9}) {
    Lv2Instance instance(world, rate);
    EXPECT_FALSE(instance.ok()) << rate;
  }
  const LilvPort* latency = lilv_plugin_get_port_by_index(world.plugin(), lv2_ports::kLatencyPort);
  LilvNode *unused = nullptr, *declared = nullptr;
  lilv_port_get_range(world.plugin(), latency, &unused, nullptr, &declared);
  ASSERT_NE(declared, nullptr);
  for (double rate : {8000.0, 768000.0}) {
    Lv2Instance instance(world, rate);
    ASSERT_TRUE(instance.ok()) << rate;
    std::vector<float> left(64), right(64);
    instance.render(left, right, 64);
    EXPECT_GT(instance.control(lv2_ports::kLatencyPort), 0.0f) << rate;
    EXPECT_LE(instance.control(lv2_ports::kLatencyPort), lilv_node_as_float(declared)) << rate;
  }
  lilv_node_free(declared);
  lilv_node_free(unused);
}

// A host may pass a feature without a URI; the plug-in looks past it and still
// finds the URID map behind it, which its state needs.
TEST(Lv2Plugin, AFeatureWithoutAUriIsPassedOver) {
  Lv2World world;
  const LV2_Feature hole{nullptr, nullptr};
  const LV2_Feature map{LV2_URID__map, world.urids().feature()};
  const LV2_Feature* features[] = {&hole, &map, nullptr};
  LilvInstance* instance = lilv_plugin_instantiate(world.plugin(), 44100.0, features);
  ASSERT_NE(instance, nullptr);
  const auto* state =
      static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
  ASSERT_NE(state, nullptr);
  int stored = 0;
  const auto store = [](LV2_State_Handle handle, uint32_t, const void*, size_t size, uint32_t, uint32_t) {
    *static_cast<int*>(handle) = static_cast<int>(size);
    return LV2_STATE_SUCCESS;
  };
  EXPECT_EQ(state->save(lilv_instance_get_handle(instance), store, &stored, 0, nullptr), LV2_STATE_SUCCESS);
  EXPECT_EQ(stored, 556);
  EXPECT_EQ(lilv_instance_get_extension_data(instance, nullptr), nullptr);
  lilv_instance_free(instance);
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

// Port values as a host saves and restores them beside the state.
struct PortValues {
  Lv2Instance* instance;
  LV2_URID floatType;
};

const void* portValue(const char* symbol, void* data, uint32_t* size, uint32_t* type) {
  auto* values = static_cast<PortValues*>(data);
  *size = sizeof(float);
  *type = values->floatType;
  return &values->instance->control(symbol);
}

void setPortValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
  auto* values = static_cast<PortValues*>(data);
  if (size == sizeof(float) && type == values->floatType)
    std::memcpy(&values->instance->control(symbol), value, sizeof(float));
}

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
  PortValues firstPorts{&first, world.urids().id(LV2_ATOM__Float)};
  LilvState* state = lilv_state_new_from_instance(world.plugin(), first.instance(), world.urids().feature(), nullptr,
                                                  nullptr, nullptr, nullptr, portValue, &firstPorts, 0, nullptr);
  ASSERT_NE(state, nullptr);

  Lv2Instance second(world, 44100.0);
  PortValues secondPorts{&second, world.urids().id(LV2_ATOM__Float)};
  lilv_state_restore(state, second.instance(), setPortValue, &secondPorts, 0, nullptr);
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

// Whatever block a host restores, whole or damaged, and whatever the ports held
// meanwhile, the next run plays what the ports say, as an instance that never
// saw a state does.
TEST(Lv2Plugin, AfterARestoreThePortsAreTakenAgain) {
  Lv2World world;
  std::vector<unsigned char> other;
  {
    Lv2Instance source(world, 44100.0);
    everyStageOn(source);
    source.control("AGThresh") = 0.0f;  // a gate that never opens
    std::vector<float> left(64), right(64);
    source.render(left, right, 64);
    other = source.savedBlock();
  }
  std::vector<unsigned char> garbage(556);
  std::uint32_t noise = 7;
  for (unsigned char& byte : garbage) byte = static_cast<unsigned char>((noise = noise * 1664525u + 1013904223u) >> 24);
  const std::vector<std::vector<unsigned char>> blocks = {other, garbage, std::vector<unsigned char>(556, 0x7F),
                                                          std::vector<unsigned char>(556, 0x80)};
  std::vector<float> left, right;
  testSignal(left, right, 16384, 44100.0);
  std::vector<float> expectedLeft = left, expectedRight = right;
  Lv2Instance reference(world, 44100.0);
  reference.control("COn") = 1.0f;
  reference.control("CThresh") = -30.0f;
  reference.render(expectedLeft, expectedRight, 512);

  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (bool settledFirst : {false, true}) {
      Lv2Instance instance(world, 44100.0);
      instance.control("COn") = 1.0f;
      instance.control("CThresh") = -30.0f;
      // Ports already taken, or (as Ardour does) still at the defaults when the
      // block comes and set only afterwards.
      if (settledFirst) {
        std::vector<float> l(1), r(1);
        instance.render(l, r, 1);
        instance.activate();
      }
      EXPECT_EQ(instance.restoreBlock(blocks[b]), LV2_STATE_SUCCESS) << b;
      std::vector<float> outLeft = left, outRight = right;
      instance.render(outLeft, outRight, 512);
      EXPECT_EQ(outLeft, expectedLeft) << "block " << b << (settledFirst ? ", ports taken before" : "");
      EXPECT_EQ(outRight, expectedRight) << "block " << b;
    }
  }
}

// Saving, restoring and saving again gives the same bytes, with the automatic
// releases choosing releases meanwhile.
TEST(Lv2Plugin, SaveRestoreSaveGivesTheSameBytes) {
  Lv2World world;
  Lv2Instance instance(world, 44100.0);
  everyStageOn(instance);
  std::vector<float> left, right;
  testSignal(left, right, 44100, 44100.0);
  instance.render(left, right, 256);
  ASSERT_NE(instance.control("CReleaseNow"), instance.control("CRelease")) << "the release did not move";
  const std::vector<unsigned char> saved = instance.savedBlock();
  ASSERT_EQ(instance.restoreBlock(saved), LV2_STATE_SUCCESS);
  EXPECT_EQ(instance.savedBlock(), saved);
  testSignal(left, right, 8192, 44100.0);
  instance.render(left, right, 256);
  EXPECT_EQ(instance.savedBlock(), saved) << "at byte " << firstDifference(instance.savedBlock(), saved);
}

// The power port alone switches the processing, whatever the stage ports say
// and in whichever order they were set; nothing moves it but the host.
TEST(Lv2Plugin, ThePowerIsThePortsAlone) {
  struct Step {
    std::vector<std::pair<const char*, float>> ports;
  };
  struct Case {
    const char* name;
    Step first, second;
    bool processed;
  };
  const Case cases[] = {
      {"a new instance", {{}}, {{}}, false},
      {"a stage switched on", {{{"COn", 1.0f}}}, {{}}, true},
      {"a stage on while the power is off", {{{"onOff", 0.0f}}}, {{{"COn", 1.0f}}}, false},
      {"the power off after a stage", {{{"COn", 1.0f}}}, {{{"onOff", 0.0f}}}, false},
      {"the power on again", {{{"onOff", 0.0f}, {"COn", 1.0f}}}, {{{"onOff", 1.0f}}}, true},
      {"the last stage off", {{{"COn", 1.0f}}}, {{{"COn", 0.0f}}}, false},
  };
  Lv2World world;
  std::vector<float> left, right;
  testSignal(left, right, 16384, 44100.0);
  const std::size_t half = left.size() / 2;
  auto render = [&](const Case& c, std::vector<float>& outLeft, std::vector<float>& outRight, float* power) {
    Lv2Instance instance(world, 44100.0);
    instance.control("CThresh") = -30.0f;
    outLeft = left;
    outRight = right;
    std::vector<float> l(outLeft.begin(), outLeft.begin() + half), r(outRight.begin(), outRight.begin() + half);
    for (const auto& p : c.first.ports) instance.control(p.first) = p.second;
    instance.render(l, r, 512);
    for (const auto& p : c.second.ports) instance.control(p.first) = p.second;
    const float before = instance.control("onOff");
    std::vector<float> l2(outLeft.begin() + half, outLeft.end()), r2(outRight.begin() + half, outRight.end());
    instance.render(l2, r2, 512);
    if (power) *power = instance.control("onOff") - before;
    std::copy(l2.begin(), l2.end(), outLeft.begin() + half);
    std::copy(r2.begin(), r2.end(), outRight.begin() + half);
  };
  std::vector<float> plainLeft, plainRight;
  render(cases[0], plainLeft, plainRight, nullptr);
  for (const Case& c : cases) {
    std::vector<float> outLeft, outRight;
    float moved = 0.0f;
    render(c, outLeft, outRight, &moved);
    EXPECT_EQ(moved, 0.0f) << c.name << ": the power port was written";
    // The end of the second half, past the latency and any fade.
    const std::vector<float> tail(outLeft.end() - 4096, outLeft.end());
    const std::vector<float> plainTail(plainLeft.end() - 4096, plainLeft.end());
    if (c.processed)
      EXPECT_NE(tail, plainTail) << c.name;
    else
      EXPECT_EQ(tail, plainTail) << c.name;
  }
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

  // Of a chunk only what no port carries is taken: the name (and the data
  // parameter); the values stay the ports'.
  ASSERT_EQ(instance.restoreBlock(fromEffect), LV2_STATE_SUCCESS);
  std::vector<unsigned char> expected = block;
  std::copy(fromEffect.begin() + 116, fromEffect.begin() + 516, expected.begin() + 116);
  std::copy(fromEffect.begin() + 524, fromEffect.end(), expected.begin() + 524);
  EXPECT_EQ(instance.savedBlock(), expected);
  // A block of any other size changes nothing.
  EXPECT_NE(instance.restoreBlock(std::vector<unsigned char>(555)), LV2_STATE_SUCCESS);
  EXPECT_EQ(instance.savedBlock(), expected);
}

// A port takes a value as the binary interface takes the same value from a
// host: limited to the range and rounded to the step. Both store the same
// block, with the automatic releases off and on: neither holds the releases
// the processing chose.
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
  for (const float automaticOn : {0.0f, 1.0f})
  for (const Case& c : cases) {
    Lv2Instance instance(world, 44100.0);
    for (const char* automatic : {"AGAuto", "CAuto", "LAuto"}) instance.control(automatic) = automaticOn;
    instance.control(static_cast<std::uint32_t>(c.id)) = c.value;
    std::vector<float> left(1), right(1);
    instance.render(left, right, 1);

    DynamicsEffect effect(quietHost);
    ASSERT_TRUE(effect.initialise());
    // The port's power is on from the start.
    effect.setParameter(kParamOnOff, 1.0f);
    for (std::int32_t automatic : {kParamAGAuto, kParamCAuto, kParamLAuto}) effect.setParameter(automatic, automaticOn);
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
    const std::vector<unsigned char> chunk = programChunk(effect);
    EXPECT_EQ(instance.savedBlock(), chunk) << table.name(c.id) << " automatic " << automaticOn << " at byte "
                                            << firstDifference(instance.savedBlock(), chunk);
  }
}

}  // namespace
