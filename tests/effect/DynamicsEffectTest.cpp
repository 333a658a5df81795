/*
 * Runs the whole effect against a small host callback and checks what reaches its editor and its
 * parameter store. A recording editor notes each parameter message before passing it on, which
 * shows the order in which initialisation sends the values. The other tests set up a host delay or
 * a parameter change and then read the result from the editor or the store. The editor exists only
 * after initialise has been called.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/DynamicsEditor.h"
#include "effect/DynamicsEffect.h"
#include "effect/DynamicsParameterTable.h"
#include "shell/Opcodes.h"

namespace {

// Shared by all tests through the callback, so a test that changes it must set it back to 0.
XfpWord hostDelay = 0;

XfpWord XFP_CALL delayHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  if (opcode == kHostVersion) return 2200;
  if (opcode == kHostOutputDelay) return hostDelay;
  return 0;
}

struct Received {
  std::int32_t index;
  bool data;
};

class RecordingEditor : public DynamicsEditor {
 public:
  RecordingEditor(EffectBase* effect, DynamicsParameterTable* parameters, std::vector<Received>* log)
      : DynamicsEditor(effect, parameters), log_(log) {}
  void setParameter(std::int32_t index, float value) override {
    log_->push_back({index, false});
    DynamicsEditor::setParameter(index, value);
  }
  void parameterDataChanged(std::int32_t id, const void* data, std::int32_t size, std::int32_t offset) override {
    log_->push_back({id, true});
    DynamicsEditor::parameterDataChanged(id, data, size, offset);
  }

 private:
  std::vector<Received>* log_;
};

class RecordingEffect : public DynamicsEffect {
 public:
  RecordingEffect() : DynamicsEffect(delayHost) {}
  bool createEditor() override {
    new RecordingEditor(this, parameters(), &log);
    return true;
  }
  // Destroyed before the base class part of the effect, so the editor must not be sent parameters
  // from the base destructor.
  std::vector<Received> log;
};

TEST(DynamicsEffect, InitialisationPassesEveryStoredValueToTheEditorInIdOrder) {
  RecordingEffect effect;
  ASSERT_TRUE(effect.initialise());
  // Must stop the test on failure, as the loop below indexes the log without checking.
  ASSERT_EQ(effect.log.size(), 32u);
  for (std::int32_t id = 0; id < 32; ++id) {
    EXPECT_EQ(effect.log[id].index, id);
    EXPECT_EQ(effect.log[id].data, id == kParamData) << id;
  }
  EXPECT_EQ(effect.programBlockSize(), 556);
}

TEST(DynamicsEffect, MeterDelayFollowsTheHostsOutputDelay) {
  const struct {
    XfpWord frames;
    float ticks;
  } cases[] = {{441, 1.0f}, {0, 3.0f}, {1323, 3.0f}, {-5, 3.0f}};
  // 441 frames at 44100 Hz are 10 ms, which is one tick. Without a positive delay from the host
  // the result is 3 ticks, the same as for 1323 frames.
  for (const auto& c : cases) {
    hostDelay = c.frames;
    DynamicsEffect effect(delayHost);
    effect.initialise();
    effect.setSampleRate(44100.0f);
    auto* editor = static_cast<DynamicsEditor*>(effect.editor());
    EXPECT_EQ(editor->meterDelayTicks(), c.ticks) << c.frames;
  }
  hostDelay = 0;
}

TEST(DynamicsEffect, SwitchingAnAutomaticReleaseOffRestoresTheLastRelease) {
  DynamicsEffect effect(delayHost);
  effect.initialise();
  DynamicsParameterTable& store = *effect.parameters();
  effect.setParameter(kParamAGRelease, 0.25f);
  // The chain now publishes its own release times into the store.
  store.setValueSilently(kParamAGRelease, 123.0f);
  effect.setParameter(kParamAGAuto, 0.0f);
  // The expected value takes the same trip through units and back as the stored one, so that
  // rounding cannot break the exact comparison with 0.25.
  EXPECT_EQ(store.peekNormalised(kParamAGRelease), store.normalise(kParamAGRelease, store.denormalise(kParamAGRelease, 0.25f)));
  EXPECT_TRUE(store.isChanged(kParamAGRelease));

  effect.setParameter(kParamLRelease, 0.5f);
  effect.setParameter(kParamLAuto, 0.0f);
  EXPECT_EQ(store.peekValue(kParamLRelease), store.denormalise(kParamLRelease, 0.5f));
}

}  // namespace
