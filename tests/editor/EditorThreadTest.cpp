// The editor's controls belong to the thread that opened its window: a change
// that arrives on any other thread reaches the store at once and the controls
// at the next idle.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "EditorWindowFixture.h"
#include "binding/DynamicsEditor.h"
#include "binding/DynamicsEffect.h"
#include "model/DynamicsParameterTable.h"
#include "gui/ControlBase.h"
#include "gui/RootFrame.h"
#include "shell/Opcodes.h"

namespace {

XfpWord XFP_CALL quietHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

struct Change {
  std::int32_t index;
  float value;
};

class EditorThreadTest : public EditorWindowFixture {
 protected:
  EditorThreadTest() : EditorWindowFixture(quietHost) {}

  // The changes as the host's automation thread makes them, one after another.
  void fromAnotherThread(const std::vector<Change>& changes) {
    std::thread host([&] {
      for (const Change& c : changes) effect->setParameter(c.index, c.value);
    });
    host.join();
  }
};

TEST_F(EditorThreadTest, AChangeFromAnotherThreadShowsAtTheNextIdle) {
  openEditor();
  const float knobBefore = control(24)->value();
  const float fieldBefore = control(32)->value();
  fromAnotherThread({{kParamCThresh, 0.25f}, {kParamCRatio, 0.5f}});
  EXPECT_EQ(store->peekNormalised(kParamCThresh), 0.25f);
  EXPECT_EQ(control(24)->value(), knobBefore);
  EXPECT_EQ(control(32)->value(), fieldBefore);

  editor->idle();
  EXPECT_EQ(control(24)->value(), 0.25f);
  EXPECT_EQ(control(32)->value(), store->peekValue(kParamCThresh));
  EXPECT_EQ(control(25)->value(), 0.5f);
  EXPECT_EQ(editor->curveThreshold(), -45.0f);
  EXPECT_FLOAT_EQ(editor->curveIntercept(), -45.0f * (1.0f - 1.0f / 4.5f));
}

// The power display follows whichever change came last, as it does when the
// same changes arrive on the editor's own thread.
TEST_F(EditorThreadTest, ChangesShowInTheOrderTheyWereMade) {
  const struct {
    std::vector<Change> changes;
    float power;
    float compressorSwitch;
  } cases[] = {
      {{{kParamCOn, 1.0f}, {kParamOnOff, 0.0f}}, 0.0f, 0.0f},
      {{{kParamOnOff, 0.0f}, {kParamCOn, 1.0f}}, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    effect->setParameter(kParamCOn, 0.0f);
    effect->setParameter(kParamOnOff, 0.0f);
    openEditor();
    fromAnotherThread(c.changes);
    editor->idle();
    EXPECT_EQ(control(44)->value(), c.power);
    EXPECT_EQ(control(4)->value(), c.compressorSwitch);
    editor->close();
  }
}

// Restoring a release when an automatic mode goes off, and the power that a
// stage switched on brings, change what is processed: they cannot wait.
TEST_F(EditorThreadTest, WhatTheEditorWritesIntoTheStoreHappensAtOnce) {
  openEditor();
  fromAnotherThread({{kParamAGRelease, 0.25f}});
  store->setValueSilently(kParamAGRelease, 123.0f);  // the processing's own release
  fromAnotherThread({{kParamAGAuto, 0.0f}, {kParamCOn, 1.0f}});
  EXPECT_EQ(store->peekNormalised(kParamAGRelease),
            store->normalise(kParamAGRelease, store->denormalise(kParamAGRelease, 0.25f)));
  EXPECT_EQ(store->peekValue(kParamOnOff), 1.0f);
  EXPECT_FALSE(control(10)->acceptsMouse());

  editor->idle();
  EXPECT_EQ(control(10)->value(), 0.25f);
  EXPECT_TRUE(control(10)->acceptsMouse());
  EXPECT_EQ(control(44)->value(), 1.0f);
}

// A change that was waiting when the window opened is already in what the
// window was built from; a change waiting when it closed has no control left.
TEST_F(EditorThreadTest, ChangesWaitingAcrossOpenAndCloseAreHarmless) {
  openEditor();
  fromAnotherThread({{kParamCThresh, 0.25f}});
  editor->close();
  editor->idle();
  fromAnotherThread({{kParamCThresh, 0.75f}});
  openEditor();
  EXPECT_EQ(control(24)->value(), store->peekNormalised(kParamCThresh));
  control(24)->setValue(0.5f);  // the user has moved it since
  editor->idle();
  EXPECT_EQ(control(24)->value(), 0.5f);
}

// The host keeps automating while the user opens and closes the window.
TEST_F(EditorThreadTest, AutomationWhileTheWindowOpensAndClosesTouchesNoFreedControl) {
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (std::int32_t round = 0; !done.load(); ++round)
      for (std::int32_t index = 0; index < DynamicsEffect::kHostParameters; ++index)
        effect->setParameter(index, float((round + index) % 3) * 0.5f);
  });
  for (int i = 0; i < 100; ++i) {
    openEditor();
    editor->idle();
    editor->close();
  }
  done = true;
  host.join();
}

}  // namespace
