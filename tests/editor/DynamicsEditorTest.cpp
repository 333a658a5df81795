/*
 * Runs the delay line on its own, then the editor panel without opening a window. A panel reads
 * its parameters through a host object wrapped around a parameter table, so a test writes the
 * table, calls the panel and reads the result from its getters. One test takes a whole effect
 * instead, to see what an idle of its editor leaves in the table.
 */
#include <gtest/gtest.h>

#include <thread>

#include "StoreEditorHost.h"
#include "binding/DynamicsEditor.h"
#include "editor/DynamicsPanel.h"
#include "editor/ValueDelayLine.h"
#include "binding/DynamicsEffect.h"
#include "model/DynamicsParameterTable.h"

namespace {

// The line starts full of zeros, so with length 3 the first three pushes return 0 and the fourth
// returns the 1.0 of the first.
TEST(ValueDelayLine, GivesBackWhatWasPushedLengthPushesEarlier) {
  ValueDelayLine line(3);
  EXPECT_EQ(line.push(1.0f), 0.0f);
  EXPECT_EQ(line.push(2.0f), 0.0f);
  EXPECT_EQ(line.push(3.0f), 0.0f);
  EXPECT_EQ(line.push(4.0f), 1.0f);
  EXPECT_EQ(line.push(5.0f), 2.0f);
  ValueDelayLine one(1);
  EXPECT_EQ(one.push(5.0f), 0.0f);
  EXPECT_EQ(one.push(6.0f), 5.0f);
}

TEST(DynamicsEditor, MeterDelayLengths) {
  DynamicsParameterTable store;
  StoreEditorHost host(store);
  DynamicsPanel editor(&host);
  EXPECT_EQ(editor.gateStateDelay().length(), 5);
  // Zero and negative ticks fall back to 10. The length drops the fraction but is at least 1, so
  // 7.9 is kept as 7.9 with length 7, and 0.5 gives length 1.
  const struct {
    float ticks;
    float kept;
    int length;
  } cases[] = {{0.5f, 0.5f, 1}, {-2.0f, 10.0f, 10}, {0.0f, 10.0f, 10}, {3.0f, 3.0f, 3}, {7.9f, 7.9f, 7}};
  for (const auto& c : cases) {
    editor.setMeterDelay(c.ticks);
    EXPECT_EQ(editor.meterDelayTicks(), c.kept) << c.ticks;
    EXPECT_EQ(editor.gateStateDelay().length(), c.length) << c.ticks;
  }
}

// A stream change on another thread does not touch the lines the idle pushes
// into: the user-interface thread builds them at its next idle.
TEST(DynamicsEditor, AMeterDelayFromAnotherThreadWaitsForTheIdle) {
  DynamicsParameterTable store;
  StoreEditorHost host(store);
  DynamicsPanel editor(&host);
  const ValueDelayLine* before = &editor.gateStateDelay();
  // Joined at once, so the other thread's call has ended before anything is read here.
  std::thread([&editor] { editor.setMeterDelay(7.0f); }).join();
  EXPECT_EQ(editor.meterDelayTicks(), 7.0f);
  EXPECT_EQ(&editor.gateStateDelay(), before);
  EXPECT_EQ(editor.gateStateDelay().length(), 5);
  editor.idle();
  EXPECT_EQ(editor.gateStateDelay().length(), 7);
}

TEST(DynamicsEditor, DefaultValuesByTag) {
  DynamicsParameterTable store;
  StoreEditorHost host(store);
  DynamicsPanel editor(&host);
  const struct {
    int tag;
    float value;
  } cases[] = {{44, 0.0f},          {45, 0.0f},        {2, 0.0f},  {7, 1.0f / 3.0f}, {11, 1.0f},
               {12, 0.0f},          {14, 1.0f},        {15, 0.0f}, {21, 0.5f},       {22, 0.375f},
               {24, 2.0f / 3.0f},   {25, 1.0f / 7.0f}, {31, 1.0f}, {37, 0.0f},       {38, 1.0f},
               {40, 0.0f},          {41, 1.0f},        {13, 0.0f}, {16, 0.0f},       {17, 0.0f},
               {0, 0.0f},           {99, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(editor.defaultValueOfTag(c.tag), c.value) << "tag " << c.tag;
  // Tag 7 gave one third with a host; without one it gives zero.
  DynamicsPanel without(nullptr);
  EXPECT_EQ(without.defaultValueOfTag(7), 0.0f);
}

TEST(DynamicsEditor, IdleHandsTheMetersBackToTheAudioSide) {
  DynamicsEffect effect(nullptr);
  ASSERT_TRUE(effect.initialise());
  DynamicsParameterTable& store = *effect.parameters();
  // Cleared first, so that a true afterwards can only come from the idle.
  store.setMeterRequest(false);
  effect.editor()->idle();
  EXPECT_TRUE(store.meterRequest());
  EXPECT_EQ(store.editorReadDepth(), 0);
}

TEST(DynamicsEditor, KeepsTheCompressorCurve) {
  DynamicsParameterTable store;
  StoreEditorHost host(store);
  DynamicsPanel editor(&host);
  store.setValue(kParamCThresh, -30.0f);
  store.setValue(kParamCRatio, 4.0f);
  // Only the threshold is announced, yet the intercept must already count with ratio 4: -30 * (1 -
  // 1/4) = -22.5. Ratio 2 below gives -30 * (1 - 1/2) = -15.
  editor.setParameter(kParamCThresh, store.peekNormalised(kParamCThresh));
  EXPECT_EQ(editor.curveThreshold(), -30.0f);
  EXPECT_FLOAT_EQ(editor.curveIntercept(), -22.5f);
  store.setValue(kParamCRatio, 2.0f);
  editor.setParameter(kParamCRatio, store.peekNormalised(kParamCRatio));
  EXPECT_FLOAT_EQ(editor.curveIntercept(), -15.0f);
}

}  // namespace
