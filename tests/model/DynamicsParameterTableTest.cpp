/*
 * Builds a fresh store in each test and holds it to a table written out by hand, so that a changed
 * default, range or step fails under its id. The other tests pin how values move: normalised
 * numbers become stepped values and are limited on the way in, writes raise a changed flag and the
 * count kept beside it, and takes lower both again. Construction leaves 32 of the 33 parameters
 * flagged, and the later counts start from there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/DynamicsParameterTable.h"

namespace {

// One row of expectations. value serves for both the current and the default value, which are
// equal until something is written.
struct Expected {
  const char* name;
  float value;
  float minimum;
  float maximum;
  // Zero means continuous, as in the data row.
  float step;
  int kindFlag;
  int tracked;
  // In bytes: 4 for a plain value, 400 for the data block.
  int size;
};

// The table in id order.
const Expected kTable[kDynamicsParameterCount] = {
    {"bypass", 0, 0, 1, 1, 1, 1, 4},
    {"AGOn", 0, 0, 1, 1, 1, 1, 4},
    {"ALOn", 0, 0, 1, 1, 1, 1, 4},
    {"COn", 0, 0, 1, 1, 1, 1, 4},
    {"SCOn", 0, 0, 1, 1, 1, 1, 4},
    {"LOn", 0, 0, 1, 1, 1, 1, 4},
    {"AGThresh", -40, -60, 0, 0.5f, 1, 1, 4},
    {"AGAttack", 1, 0.1f, 100, 0.1f, 1, 1, 4},
    {"AGHold", 1, 0, 1000, 1, 1, 1, 4},
    {"AGRelease", 30, 10, 1000, 1, 1, 1, 4},
    {"AGAuto", 1, 0, 1, 1, 1, 1, 4},
    {"AGMode", 0, 0, 2, 1, 1, 1, 4},
    {"AGPredict", 1, 0, 1, 1, 1, 1, 4},
    {"AGCalib", 0, 0, 1, 1, 1, 1, 4},
    {"AGLowFreq", 5189, 20, 10000, 1, 1, 1, 4},
    {"AGHighFreq", 8886, 20, 10000, 1, 1, 1, 4},
    {"ALMode", 0.5f, 0, 1, 0.5f, 1, 1, 4},
    {"ALThresh", -60, -90, -10, 0.5f, 1, 1, 4},
    {"CThresh", -20, -60, 0, 0.5f, 1, 1, 4},
    {"CRatio", 2, 1, 8, 0.1f, 1, 1, 4},
    {"CAttack", 10, 0.1f, 100, 0.1f, 1, 1, 4},
    {"CRelease", 10, 10, 1000, 1, 1, 1, 4},
    {"CMakeUp", 0, 0, 24, 0.5f, 1, 1, 4},
    {"CAuto", 1, 0, 1, 1, 1, 1, 4},
    {"LThresh", 0, -12, 0, 0.5f, 1, 1, 4},
    {"LRelease", 10, 10, 1000, 1, 1, 1, 4},
    {"LAuto", 1, 0, 1, 1, 1, 1, 4},
    {"onOff", 0, 0, 1, 1, 1, 1, 4},
    {"Limit", 0, 0, 1, 1, 0, 1, 4},
    {"", 0, 0, 1, 0, 1, 1, 400},
    {"CVu", 0, -20, 0, 2, 0, 1, 4},
    {"SoftClip", 0, 0, 1, 0.01f, 0, 0, 4},
    {"AGVu", 2, 0, 2, 1, 0, 1, 4},
};

TEST(DynamicsParameterTable, RecordsMatchTheTable) {
  DynamicsParameterTable store;
  ASSERT_EQ(store.count(), 33);
  for (int id = 0; id < kDynamicsParameterCount; ++id) {
    const Expected& e = kTable[id];
    const ParameterRecord* r = store.record(id);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(store.name(id), e.name) << id;
    EXPECT_STREQ(store.label(id), "") << id;
    EXPECT_EQ(store.peekValue(id), e.value) << id;
    EXPECT_EQ(store.defaultValue(id), e.value) << id;
    EXPECT_EQ(store.minimum(id), e.minimum) << id;
    EXPECT_EQ(store.maximum(id), e.maximum) << id;
    EXPECT_EQ(store.step(id), e.step) << id;
    EXPECT_EQ(r->kindFlag, e.kindFlag) << id;
    EXPECT_EQ(r->tracked, e.tracked) << id;
    EXPECT_EQ(r->size, e.size) << id;
    EXPECT_EQ(r->reserved, -1) << id;
    // Compared exactly, so the store has to form the reciprocal in float just as here.
    EXPECT_EQ(r->scale, 1.0f / (e.maximum - e.minimum)) << id;
    // For the gate threshold this is (0 + 60) / 0.5 = 120 steps. The data row has step 0 and must
    // give 0, not a division by zero.
    EXPECT_EQ(r->stepCount, e.step > 0 ? (e.maximum - e.minimum) / e.step : 0.0f) << id;
    EXPECT_EQ(store.isData(id), id == kParamData) << id;
    EXPECT_EQ(store.dataSize(id), e.size) << id;
  }
}

// Registering a tracked parameter flags it, so a first reader sees the whole table as new.
// SoftClip is the one untracked row, hence 33 - 1 = 32.
TEST(DynamicsParameterTable, EveryTrackedParameterStartsChanged) {
  DynamicsParameterTable store;
  EXPECT_EQ(store.changedCount(), 32);
  for (int id = 0; id < kDynamicsParameterCount; ++id) {
    EXPECT_EQ(store.isChanged(id), id != kParamSoftClip) << id;
  }
  EXPECT_TRUE(store.meterRequest());
  EXPECT_EQ(store.editorReadDepth(), 0);
  EXPECT_EQ(store.programLoadDepth(), 0);
}

// (-40 + 60) / 60 is a third, which float cannot hold exactly, so the second check allows
// rounding.
TEST(DynamicsParameterTable, DefaultGateThreshold) {
  DynamicsParameterTable store;
  EXPECT_EQ(store.peekValue(kParamAGThresh), -40.0f);
  EXPECT_FLOAT_EQ(store.peekNormalised(kParamAGThresh), 1.0f / 3.0f);
}

TEST(DynamicsParameterTable, DenormalisationExamples) {
  // denormalise itself does not clamp; the store keeps the value in range.
  const struct {
    int id;
    float n;
    float expected;
    // Differs from expected where n lies outside 0 to 1: the threshold's 30 is held to its maximum
    // 0 and its -90 to its minimum -60.
    float stored;
  } cases[] = {
      {kParamAGThresh, 0.5f, -30.0f, -30.0f},  // k = 60
      {kParamCRatio, 0.5f, 4.5f, 4.5f},        // k = 35
      {kParamALMode, 0.3f, 0.5f, 0.5f},        // k = 1
      {kParamCThresh, 0.999f, 0.0f, 0.0f},     // k = 120
      {kParamAGMode, 0.74f, 1.0f, 1.0f},
      {kParamAGMode, 0.76f, 2.0f, 2.0f},
      {kParamLThresh, 1.0f, 0.0f, 0.0f},
      {kParamLThresh, 0.0f, -12.0f, -12.0f},
      {kParamAGAttack, 0.0f, 0.1f, 0.1f},  // one step from zero is not within it
      {kParamCVu, 0.96f, 0.0f, 0.0f},      // k = 10: -20 + 20
      {kParamAGThresh, 1.5f, 30.0f, 0.0f},
      {kParamAGThresh, -0.5f, -90.0f, -60.0f},
      {kParamData, 0.25f, 0.25f, 0.25f},  // continuous
      {kParamData, 1.5f, 1.5f, 1.0f},
  };
  DynamicsParameterTable store;
  for (const auto& c : cases) {
    // The step number is n times the step count, rounded to nearest: for the gate mode 0.74 * 2 =
    // 1.48 gives step 1, and 0.76 * 2 = 1.52 gives step 2.
    EXPECT_EQ(store.denormalise(c.id, c.n), c.expected) << store.name(c.id) << " " << c.n;
    store.setNormalised(c.id, c.n);
    EXPECT_EQ(store.peekValue(c.id), c.stored) << store.name(c.id) << " " << c.n;
  }
  // A result snapped to zero is +0.0.
  EXPECT_FALSE(std::signbit(store.denormalise(kParamCThresh, 0.999f)));
}

// Neither limits nor rounds to a step. The value 30 lies above the maximum and gives (30 + 60) /
// 60; the expectation multiplies by the reciprocal so that its float rounding matches the stored
// scale.
TEST(DynamicsParameterTable, NormalisationIsPlainLinear) {
  DynamicsParameterTable store;
  EXPECT_EQ(store.normalise(kParamCThresh, -60.0f), 0.0f);
  EXPECT_EQ(store.normalise(kParamCThresh, 0.0f), 1.0f);
  EXPECT_EQ(store.normalise(kParamCThresh, -30.0f), 0.5f);
  EXPECT_EQ(store.normalise(kParamCThresh, 30.0f), 90.0f * (1.0f / 60.0f));  // about 1.5
  EXPECT_EQ(store.normalise(kParamAGMode, 1.0f), 0.5f);
}

// An ordinary write stores the value but leaves flag and count alone. forceChanged ignores the
// tracking setting, and a second call does not count the same flag again.
TEST(DynamicsParameterTable, SoftClipIsNotTracked) {
  DynamicsParameterTable store;
  store.setValue(kParamSoftClip, 0.5f);
  EXPECT_EQ(store.changedCount(), 32);
  EXPECT_FALSE(store.isChanged(kParamSoftClip));
  EXPECT_EQ(store.peekValue(kParamSoftClip), 0.5f);
  store.forceChanged(kParamSoftClip);
  EXPECT_EQ(store.changedCount(), 33);
  EXPECT_TRUE(store.isChanged(kParamSoftClip));
  store.forceChanged(kParamSoftClip);
  EXPECT_EQ(store.changedCount(), 33);
}

// The count drops only when a flag really goes from set to clear; otherwise repeated takes would
// drive it below the number of flags.
TEST(DynamicsParameterTable, TakingAnUnchangedValueLeavesTheCount) {
  DynamicsParameterTable store;
  EXPECT_EQ(store.takeValue(kParamCThresh), -20.0f);
  EXPECT_EQ(store.changedCount(), 31);
  EXPECT_FALSE(store.isChanged(kParamCThresh));
  EXPECT_EQ(store.takeValue(kParamCThresh), -20.0f);
  EXPECT_EQ(store.changedCount(), 31);
}

TEST(DynamicsParameterTable, DataBlockIsZeroFilledAndCopiedWhole) {
  DynamicsParameterTable store;
  unsigned char block[400];
  // A filler other than zero, so the zeros checked below must have come from the store.
  std::memset(block, 0xAA, sizeof block);
  // Size 0 with offset 0 asks for the whole block.
  store.takeData(kParamData, block, 0, 0);
  for (unsigned char b : block) ASSERT_EQ(b, 0);
  EXPECT_FALSE(store.isChanged(kParamData));
  EXPECT_EQ(store.changedCount(), 31);

  // Multiplying by 7 and keeping the low byte runs through 256 different values before repeating,
  // so a shifted or shortened copy would not compare equal.
  for (int i = 0; i < 400; ++i) block[i] = static_cast<unsigned char>(i * 7);
  store.setData(kParamData, block, 0, 0);
  EXPECT_TRUE(store.isChanged(kParamData));
  EXPECT_EQ(store.changedCount(), 32);

  unsigned char back[400] = {};
  // Unlike takeData, getData leaves the changed flag set.
  store.getData(kParamData, back, 0, 0);
  EXPECT_EQ(std::memcmp(back, block, sizeof block), 0);
  EXPECT_TRUE(store.isChanged(kParamData));
}

TEST(DynamicsParameterTable, AnySwitchOn) {
  DynamicsParameterTable store;
  EXPECT_FALSE(store.anySwitchOn());
  for (int id = 0; id <= 5; ++id) {
    // A new store for each id, so that a single switch is on and the answer cannot come from an
    // earlier one.
    DynamicsParameterTable s;
    s.setValue(id, 1.0f);
    EXPECT_TRUE(s.anySwitchOn()) << id;
  }
  store.setValue(kParamOnOff, 1.0f);  // not a module switch
  store.setValue(kParamAGAuto, 1.0f);
  EXPECT_FALSE(store.anySwitchOn());
  store.setValue(kParamCOn, 0.9f);  // truncated toward zero
  EXPECT_FALSE(store.anySwitchOn());
  store.setValue(kParamCOn, -1.5f);  // limited to 0: off
  EXPECT_FALSE(store.anySwitchOn());
}

}  // namespace
