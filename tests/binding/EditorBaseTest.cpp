#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../gui/EffectHost.h"
#include "binding/EditorBase.h"
#include "gui/ToolkitWindow.h"
#include "shell/EffectBase.h"
#include "shell/Opcodes.h"
#if !defined(_WIN32)
#include "platform/System.h"
#include "platform/headless/HeadlessSystem.h"
#endif

namespace {

#if !defined(_WIN32)
// Opcodes the host callback has received, in order. Shared by the process, so a test clears it
// before relying on its contents.
std::vector<std::int32_t> hostOpcodes;
// When set, pumpHost idles this editor from within kHostIdle. It must be null again before the
// editor is destroyed.
EditorCore* editorToIdle = nullptr;

XfpWord XFP_CALL pumpHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  hostOpcodes.push_back(opcode);
  // A host that idles the editor from inside its idle call.
  if (opcode == kHostIdle && editorToIdle) editorToIdle->idle();
  return 0;
}
#endif

class PlainEffect : public EffectBase {
 public:
  explicit PlainEffect(HostCallback host = nullptr) : EffectBase(host, 1, 1) {}
  void processAccumulating(float**, float**, std::int32_t) override {}
};

// The window and its host come first, so that both exist when the editor
// base takes the window over.
struct WindowHolder : EffectHostHolder {
  explicit WindowHolder(EffectBase* effect) : EffectHostHolder(effect) {}
  ToolkitWindow plainWindow{&effectHost};
};

// Counts the updates that idle hands out in place of drawing anything.
class CountingEditor : private WindowHolder, public EditorBase {
 public:
  explicit CountingEditor(EffectBase* effect) : WindowHolder(effect), EditorBase(effect, plainWindow) {}
  void update() override { ++updates; }
  int updates = 0;
};

TEST(EditorBase, RegistersWithItsEffectAndReportsItsRectangle) {
  PlainEffect effect;
  auto* editor = new CountingEditor(&effect);
  EXPECT_EQ(effect.editor(), editor);
  EXPECT_EQ(effect.descriptor()->flags & kFlagHasEditor, kFlagHasEditor);
  EditorRect* rect = nullptr;
  EXPECT_EQ(effect.dispatch(kOpEditorGetRect, 0, 0, &rect, 0.0f), 1);
  ASSERT_NE(rect, nullptr);
  // Or-ing the four sides gives 0 only if each of them is 0.
  EXPECT_EQ(rect->top | rect->left | rect->bottom | rect->right, 0);
  EXPECT_EQ(effect.dispatch(kOpEditorKeyDown, 'a', 0, nullptr, 0.0f), -1);
}

// The mode lives in one global: it is set through the first editor and changed back through the
// other effect's dispatcher, which also leaves it at 0 for later tests.
TEST(EditorBase, KnobModeIsSharedByEveryEditor) {
  PlainEffect a, b;
  auto* first = new CountingEditor(&a);
  new CountingEditor(&b);
  EXPECT_EQ(first->setRotaryMode(2), 1);
  EXPECT_EQ(gModuleKnobMode, 2);
  EXPECT_EQ(b.dispatch(kOpEditorKnobMode, 0, 0, nullptr, 0.0f), 1);
  EXPECT_EQ(gModuleKnobMode, 0);
}

TEST(EditorBase, TextsThatDoNotFitAreIgnored) {
  PlainEffect effect;
  auto* editor = new CountingEditor(&effect);
  EXPECT_STREQ(editor->text(0), "????????????");
  // 62 characters is the longest text accepted. One of 63 is refused whole rather than cut, so the
  // earlier text stays.
  const std::string tooLong(63, 'x'), fits(62, 'y');
  editor->setTexts(tooLong.c_str(), fits.c_str(), "three");
  EXPECT_STREQ(editor->text(0), "????????????");
  EXPECT_EQ(std::string(editor->text(1)), fits);
  EXPECT_STREQ(editor->text(2), "three");
}

TEST(EditorBase, ParameterChangesAndOpeningAskForAnUpdateAtTheNextIdle) {
  PlainEffect effect;
  auto* editor = new CountingEditor(&effect);
  editor->setParameter(0, 1.0f);
  editor->idle();
  // The first idle uses up the request, so this second one must not update again.
  editor->idle();
  EXPECT_EQ(editor->updates, 1);
  // Only the address matters: it stands for the parent window and is handed back by systemWindow.
  int parent = 0;
  EXPECT_EQ(editor->open(&parent), 0);
  EXPECT_EQ(editor->systemWindow(), &parent);
  editor->idle();
  EXPECT_EQ(editor->updates, 2);
}

#if !defined(_WIN32)
// The headless clock moves only when told, so the pump's timing can be checked.
TEST(EditorBase, PumpWhileTrackingCallsTheHostAtMostEveryFiftyMilliseconds) {
  PlainEffect effect(pumpHost);
  platform::headless::setTickCount(1000);
  auto* editor = new CountingEditor(&effect);  // last pump: 1000
  // Building the effect and the editor may already have called the host, and those calls are not
  // part of the check.
  hostOpcodes.clear();
  const int dispatchedBefore = platform::headless::dispatchedPaintMessages();
  platform::headless::postPaintMessages(1);

  platform::headless::setTickCount(1040);  // 40 ms later: sleeps 4 ms, nothing else
  editor->pumpWhileTracking();
  EXPECT_EQ(platform::tickCount(), 1044u);
  EXPECT_TRUE(hostOpcodes.empty());
  EXPECT_EQ(platform::headless::dispatchedPaintMessages(), dispatchedBefore);

  // The early call did not count as a pump, so the interval still runs from 1000 and 50 ms have
  // passed.
  platform::headless::setTickCount(1050);  // 50 ms: sleeps, then pumps and calls the host
  editorToIdle = editor;
  // Leaves exactly one update pending, so a second one from the nested idle would show in the
  // count.
  editor->requestUpdate();
  editor->pumpWhileTracking();
  editorToIdle = nullptr;
  EXPECT_EQ(hostOpcodes, std::vector<std::int32_t>{kHostIdle});
  EXPECT_EQ(platform::headless::dispatchedPaintMessages(), dispatchedBefore + 1);
  EXPECT_EQ(editor->updates, 1);  // the host's nested idle did not update again

  platform::headless::setTickCount(1200);  // long after: no sleep
  editor->pumpWhileTracking();
  EXPECT_EQ(platform::tickCount(), 1200u);
  EXPECT_EQ(hostOpcodes.size(), 2u);
}

TEST(EditorBase, HoldsTheProcessOleUseWhileItLives) {
  const int before = platform::headless::oleUseDepth();
  {
    PlainEffect effect;
    // Not deleted here: the effect takes the editor with it at the end of this block, and the
    // depth must then be back where it was.
    new CountingEditor(&effect);
    EXPECT_EQ(platform::headless::oleUseDepth(), before + 1);
  }
  EXPECT_EQ(platform::headless::oleUseDepth(), before);
}
#endif

}  // namespace
