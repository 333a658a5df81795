#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "../gui/FrameFixture.h"
#include "ControlLookup.h"
#include "binding/DynamicsEditor.h"
#include "binding/DynamicsEffect.h"
#include "model/DynamicsParameterTable.h"
#include "gui/ControlBase.h"

// A dynamics effect with its editor, whose window opens in the test's host
// window; the host is the callback the test gives.
class EditorWindowFixture : public HostWindowTest {
 protected:
  explicit EditorWindowFixture(HostCallback host) : hostCallback_(host) {}

  void SetUp() override {
    HostWindowTest::SetUp();
    effect = std::make_unique<DynamicsEffect>(hostCallback_);
    effect->initialise();
    editor = &static_cast<DynamicsEditor*>(effect->editor())->panel();
    store = effect->parameters();
  }

  void TearDown() override {
    editor->close();
    effect.reset();
    HostWindowTest::TearDown();
  }

  void openEditor() {
    ASSERT_EQ(editor->open(host_), 1);
    ASSERT_NE(editor->frame(), nullptr);
  }

  ControlBase* control(std::int32_t tag) const {
    ControlBase* c = controlWithTag(editor->frame(), tag);
    if (!c) ADD_FAILURE() << "no control with tag " << tag;
    return c;
  }

  std::unique_ptr<DynamicsEffect> effect;
  // The effect's editor's panel, which the tests open and drive directly.
  DynamicsPanel* editor = nullptr;
  DynamicsParameterTable* store = nullptr;

 private:
  HostCallback hostCallback_;
};
