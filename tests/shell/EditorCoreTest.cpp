/*
 * Checks the editor base class alone, with neither an effect nor a window: idle() turns a pending
 * request into one update() call, and unhandled input gets fixed answers.
 */
#include <gtest/gtest.h>

#include "shell/EditorCore.h"
#include "shell/EffectBase.h"

namespace {

class CountingEditor : public EditorCore {
 public:
  CountingEditor() : EditorCore(nullptr) {}
  void update() override { ++updates; }
  int updates = 0;
};

TEST(EditorCore, IdleRunsOnePendingUpdate) {
  CountingEditor editor;
  editor.idle();
  EXPECT_EQ(editor.updates, 0);
  editor.requestUpdate();
  editor.idle();
  editor.idle();
  EXPECT_EQ(editor.updates, 1);
}

TEST(EditorCore, DefaultAnswers) {
  CountingEditor editor;
  KeyRecord key{};
  EXPECT_EQ(editor.keyDown(key), -1);
  EXPECT_EQ(editor.keyUp(key), -1);
  EXPECT_EQ(editor.setRotaryMode(2), 0);
  EXPECT_EQ(editor.wheel(1), 0);
  EditorRect dummy{};
  // Starts non-null so that the null below proves queryRect wrote it.
  EditorRect* rect = &dummy;
  EXPECT_EQ(editor.queryRect(&rect), 0);
  EXPECT_EQ(rect, nullptr);
}

}  // namespace
