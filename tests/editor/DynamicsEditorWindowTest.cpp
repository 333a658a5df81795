/*
 * Opens the editor in a window and checks the traffic between its controls, the parameter store
 * and a host callback that records what it hears. Changes from the host side go in through the
 * effect and must show in the controls; changes from the user go in through a control, or as mouse
 * and key messages, and must reach the store and the record. Meter values are written to the
 * readouts and come to the controls through idle calls, so those tests count ticks. The records
 * are globals shared by the tests and are emptied before each one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../gui/Surface.h"
#include "EditorWindowFixture.h"
#include "editor/BitmapSet.h"
#include "binding/DynamicsEditor.h"
#include "editor/StateLampRow.h"
#include "binding/DynamicsEffect.h"
#include "model/DynamicsParameterTable.h"
#include "gui/Canvas.h"
#include "gui/ControlBase.h"
#include "gui/ImageResource.h"
#include "gui/RootFrame.h"
#include "gui/TextEntryField.h"
#include "shell/Opcodes.h"
#ifndef _WIN32
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessWindow.h"
#endif

namespace {

// What the host heard through automation: index and normalised value.
std::vector<std::pair<std::int32_t, float>> gAutomation;
// The begin-edit and end-edit notifications: opcode and index.
std::vector<std::pair<std::int32_t, std::int32_t>> gEdits;
// What the host does at its idle calls during a drag (a person letting go).
std::function<void()> gOnHostIdle;

// The callback is a plain function with no object of its own, so what it hears goes into the
// globals above. Opcodes it does not know get 0. The idle hook is tested before the call because
// calling an empty std::function throws.
XfpWord XFP_CALL recordingHost(EffectDescriptor*, std::int32_t opcode, std::int32_t index, XfpWord, void*,
                               float opt) {
  if (opcode == kHostVersion) return 2200;
  if (opcode == kHostParameterChanged) gAutomation.emplace_back(index, opt);
  if (opcode == kHostBeginEdit || opcode == kHostEndEdit) gEdits.emplace_back(opcode, index);
  if (opcode == kHostIdle && gOnHostIdle) gOnHostIdle();
  return 0;
}


class DynamicsEditorWindowTest : public EditorWindowFixture {
 protected:
  DynamicsEditorWindowTest() : EditorWindowFixture(recordingHost) {}

  void SetUp() override {
    gAutomation.clear();
    gEdits.clear();
    // A hook may hold references to the locals of the test that set it, so it must be gone before
    // another test makes the host idle.
    gOnHostIdle = nullptr;
    // Runs after the clearing, so that whatever the host hears during this set-up is not wiped
    // out.
    EditorWindowFixture::SetUp();
  }

  // The first view of type T in the frame's order, or null if there is none or no frame is open.
  // It reaches views such as the lamps, which are not controls and have no tag to look up.
  template <typename T>
  T* viewOf() const {
    RootFrame* frame = editor->frame();
    for (std::int32_t i = 0; frame && i < frame->viewCount(); ++i)
      if (auto* v = dynamic_cast<T*>(frame->view(i))) return v;
    return nullptr;
  }

  // What a control does after a click has changed its value.
  void userSets(std::int32_t tag, float value) {
    // A missing control ends only this helper, with a failure recorded; the calling test goes on.
    ControlBase* c = control(tag);
    ASSERT_NE(c, nullptr);
    c->setValue(value);
    Canvas canvas(editor->frame(), surface.context(), nullptr);
    editor->controlChanged(&canvas, c);
  }

  void setStages(float agOn, float alOn, float cOn, float scOn, float lOn) {
    const float values[] = {agOn, alOn, cOn, scOn, lOn};
    // Counts on the five switch parameters having consecutive ids from kParamAGOn, in the order of
    // the arguments. The values go in through the effect, as a host's would, so an open editor is
    // told of them too.
    for (std::int32_t i = 0; i < 5; ++i) effect->setParameter(kParamAGOn + i, values[i]);
  }

  // As large as the editor's window; it only lends userSets a context to make a canvas from.
  Surface surface{420, 418};
};

TEST_F(DynamicsEditorWindowTest, ReportsItsSizeOnlyOnceOpenedAndSharesTheBackgroundWhileAnyIsOpen) {
  EditorRect* rect = nullptr;
  // The effect hands out a pointer to a rectangle that it keeps. The checks after opening read
  // through the same pointer without asking again, so the rectangle has to be updated in place.
  effect->dispatch(kOpEditorGetRect, 0, 0, &rect, 0.0f);
  ASSERT_NE(rect, nullptr);
  // The four sides joined by OR are zero only if each of them is zero.
  EXPECT_EQ(rect->top | rect->left | rect->bottom | rect->right, 0);

  openEditor();
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 418);
  EXPECT_EQ(rect->right, 420);
  ASSERT_NE(editor->bitmaps(), nullptr);
  // The ids at the edges: 1001 and 1032 give null, while 1029 and 1031 give an image object whose
  // width or height is zero. Code that fetches a bitmap has to tell the two cases apart.
  EXPECT_EQ(editor->bitmaps()->get(1002)->width(), 420);
  EXPECT_EQ(editor->bitmaps()->get(1029)->width(), 0);
  EXPECT_EQ(editor->bitmaps()->get(1031)->height(), 0);
  EXPECT_EQ(editor->bitmaps()->get(1001), nullptr);
  EXPECT_EQ(editor->bitmaps()->get(1032), nullptr);
  ImageResource* background = DynamicsPanel::sharedBackground();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(editor->frame()->backdrop(), background);

  DynamicsEffect other(recordingHost);
  other.initialise();
  DynamicsPanel* second = &static_cast<DynamicsEditor*>(other.editor())->panel();
  ASSERT_EQ(second->open(host_), 1);
  EXPECT_EQ(DynamicsPanel::sharedBackground(), background);
  // The first editor to open is the first to close, so the background must outlive the editor that
  // was there when it appeared and go only with the last one.
  editor->close();
  EXPECT_EQ(editor->frame(), nullptr);
  EXPECT_EQ(editor->bitmaps(), nullptr);
  EXPECT_EQ(DynamicsPanel::sharedBackground(), background);
  second->close();
  EXPECT_EQ(DynamicsPanel::sharedBackground(), nullptr);

  // Open again: everything is built anew.
  openEditor();
  EXPECT_NE(DynamicsPanel::sharedBackground(), nullptr);
  EXPECT_NE(control(44), nullptr);
}

TEST_F(DynamicsEditorWindowTest, BuildsTheControlsInTableOrderWithTheirRectangles) {
  openEditor();
  // Tag −1 stands for the views that are not controls (lamps, curve, bar).
  const struct {
    std::int32_t tag;
    Rect bounds;
  } expected[] = {
      {0, {35, 378, 124, 398}},
      {2, {23, 15, 72, 29}},      {3, {23, 297, 72, 311}},    {4, {158, 15, 207, 29}},
      {5, {291, 15, 340, 29}},    {44, {375, 338, 400, 352}}, {45, {323, 270, 323, 270}},
      {6, {291, 110, 340, 124}},  {7, {36, 140, 58, 162}},    {8, {95, 140, 117, 162}},
      {9, {36, 223, 58, 245}},    {10, {95, 223, 117, 245}},  {11, {82, 268, 131, 282}},
      {14, {82, 185, 131, 199}},  {15, {23, 185, 72, 199}},   {17, {23, 169, 71, 180}},
      {18, {82, 169, 130, 180}},  {20, {23, 252, 71, 263}},   {19, {82, 252, 130, 263}},
      {12, {40, 85, 116, 92}},    {16, {25, 49, 129, 65}},    {-1, {40, 111, 112, 123}},
      {22, {36, 328, 58, 350}},   {23, {23, 357, 71, 368}},   {21, {83, 307, 93, 351}},
      {24, {171, 223, 193, 245}}, {25, {230, 223, 252, 245}}, {26, {171, 282, 193, 304}},
      {27, {230, 282, 252, 304}}, {28, {171, 354, 193, 376}}, {32, {158, 252, 206, 263}},
      {33, {217, 252, 265, 263}}, {34, {158, 311, 206, 322}}, {35, {217, 311, 265, 322}},
      {36, {158, 384, 206, 395}}, {-1, {159, 48, 249, 124}},  {-1, {159, 168, 255, 176}},
      {31, {217, 338, 266, 352}}, {37, {301, 53, 388, 84}},   {38, {304, 140, 326, 162}},
      {39, {363, 140, 385, 162}}, {42, {291, 169, 339, 180}}, {43, {350, 169, 399, 180}},
      {41, {350, 185, 399, 199}}, {40, {326, 185, 340, 199}},
  };
  RootFrame* frame = editor->frame();
  // Fatal on purpose: the loop indexes the table by view number, and a frame with more views would
  // read past its end.
  ASSERT_EQ(frame->viewCount(), std::int32_t(std::size(expected)));
  for (std::int32_t i = 0; i < frame->viewCount(); ++i) {
    ViewBase* view = frame->view(i);
    auto* c = dynamic_cast<ControlBase*>(view);
    EXPECT_EQ(c ? c->paramIndex() : -1, expected[i].tag) << "view " << i;
    EXPECT_EQ(view->bounds(), expected[i].bounds) << "view " << i;
  }
  // Display-only controls, and the knobs and fields of the automatic modes
  // (all on by default), refuse the mouse; those fields show the marker.
  for (std::int32_t tag : {44, 45, 37, 40, 8, 18, 10, 19, 27, 35, 39, 43, 15})
    EXPECT_FALSE(control(tag)->acceptsMouse()) << tag;
  for (std::int32_t tag : {2, 7, 17, 11, 14, 16, 31, 33}) EXPECT_TRUE(control(tag)->acceptsMouse()) << tag;
  for (std::int32_t tag : {18, 19, 35, 43})
    EXPECT_STREQ(dynamic_cast<TextEntryField*>(control(tag))->text(), "-1.000000") << tag;
  EXPECT_FLOAT_EQ(control(17)->value(), -40.0f);
  EXPECT_FLOAT_EQ(control(34)->value(), 10.0f);
}

// Fields give values in the parameter's units; the host hears them normalised.
TEST_F(DynamicsEditorWindowTest, TypedValuesReachTheirParameterAndTheHost) {
  // Fields 19 and 35 are the releases of the gate and the compressor. In the automatic modes they
  // show the marker and refuse the mouse, so both modes are left before the window opens.
  effect->setParameter(kParamAGAuto, 0.0f);
  effect->setParameter(kParamCAuto, 0.0f);
  openEditor();
  const struct {
    std::int32_t tag;
    std::int32_t id;
    float typed;
  } cases[] = {{17, kParamAGThresh, -30.0f}, {20, kParamAGHold, 100.0f}, {19, kParamAGRelease, 200.0f},
               {23, kParamALThresh, -50.0f}, {33, kParamCRatio, 4.0f},   {35, kParamCRelease, 500.0f},
               {36, kParamCMakeUp, 6.0f},    {42, kParamLThresh, -6.0f}};
  for (const auto& c : cases) {
    gAutomation.clear();
    userSets(c.tag, c.typed);
    EXPECT_EQ(store->peekValue(c.id), c.typed) << c.tag;
    // One typed value must give exactly one event. The check is fatal because the next lines read
    // the first element.
    ASSERT_EQ(gAutomation.size(), 1u) << c.tag;
    EXPECT_EQ(gAutomation[0].first, c.id) << c.tag;
    EXPECT_FLOAT_EQ(gAutomation[0].second, store->normalise(c.id, c.typed)) << c.tag;
    EXPECT_EQ(control(c.tag)->value(), c.typed) << c.tag;
  }
  // The ratio typed above is 4, which gives the factor 1 - 1/4 = 0.75; -20 is the compressor's
  // threshold, which no case has touched.
  EXPECT_FLOAT_EQ(editor->curveIntercept(), -20.0f * 0.75f);
}

TEST_F(DynamicsEditorWindowTest, AStageSwitchedOnFromNothingTurnsThePowerOnAndTellsTheHostBothStates) {
  openEditor();
  ASSERT_EQ(store->peekValue(kParamOnOff), 0.0f);
  gAutomation.clear();
  userSets(4, 1.0f);
  EXPECT_EQ(store->peekValue(kParamCOn), 1.0f);
  EXPECT_EQ(store->peekValue(kParamOnOff), 1.0f);
  EXPECT_EQ(control(44)->value(), 1.0f);
  EXPECT_TRUE(control(44)->acceptsMouse());
  EXPECT_TRUE(control(45)->acceptsMouse());
  // The host hears the stage's old state and then the new one, 0 and 1. The power switch changes
  // as well, but no event for kParamOnOff may appear.
  const std::vector<std::pair<std::int32_t, float>> events = {{kParamCOn, 0.0f}, {kParamCOn, 1.0f}};
  EXPECT_EQ(gAutomation, events);

  // It was the only stage on, so switching it off takes the power with it, and the power switch
  // refuses the mouse again.
  userSets(4, 0.0f);
  EXPECT_EQ(store->peekValue(kParamOnOff), 0.0f);
  EXPECT_EQ(control(44)->value(), 0.0f);
  EXPECT_FALSE(control(44)->acceptsMouse());
}

TEST_F(DynamicsEditorWindowTest, PowerOffShowsEveryStageOffAndKeepsTheirValuesForPowerOn) {
  setStages(1, 0, 1, 1, 1);
  openEditor();
  effect->setParameter(kParamOnOff, 1.0f);
  for (std::int32_t tag : {2, 4, 5, 6}) EXPECT_EQ(control(tag)->value(), 1.0f) << tag;

  effect->setParameter(kParamOnOff, 0.0f);
  // Only the display goes to zero. The store still holds 1 for the four stages that were on, and
  // the power's return below relies on that.
  for (std::int32_t tag : {2, 3, 4, 5, 6, 45}) EXPECT_EQ(control(tag)->value(), 0.0f) << tag;
  EXPECT_FALSE(control(45)->acceptsMouse());
  EXPECT_EQ(viewOf<StateLampRow>()->litIndex(), 2);
  for (std::int32_t id : {kParamAGOn, kParamCOn, kParamSCOn, kParamLOn}) EXPECT_EQ(store->peekValue(id), 1.0f) << id;

  // The power state survives closing and opening the window.
  editor->close();
  EXPECT_EQ(editor->savedPowerState(), 0);
  openEditor();
  EXPECT_EQ(control(44)->value(), 0.0f);
  EXPECT_EQ(control(2)->value(), 0.0f);

  // The stages come back from their stored values, so tag 3, whose stage was off from the start,
  // must stay at 0.
  effect->setParameter(kParamOnOff, 1.0f);
  for (std::int32_t tag : {2, 4, 5, 6}) EXPECT_EQ(control(tag)->value(), 1.0f) << tag;
  EXPECT_EQ(control(3)->value(), 0.0f);
  EXPECT_TRUE(control(45)->acceptsMouse());
}

TEST_F(DynamicsEditorWindowTest, LeavingTheAutomaticReleaseRestoresTheLastReleaseFromTheEffect) {
  effect->setParameter(kParamAGAuto, 1.0f);
  openEditor();
  EXPECT_FALSE(control(10)->acceptsMouse());
  effect->setParameter(kParamAGRelease, 0.25f);
  // Read back from the store rather than taken as 0.25, since the last check compares the store
  // with what it held after the effect's own change.
  const float fromEffect = store->peekNormalised(kParamAGRelease);
  // The processing then picks its own release and the knob follows it.
  store->setNormalised(kParamAGRelease, 0.8f);
  control(10)->setValue(0.8f);
  gAutomation.clear();

  // Both the knob and the store stand at 0.8 now, so the 0.25 can only come from the value the
  // effect was last given. The change came from the host's side, so nothing is reported back.
  effect->setParameter(kParamAGAuto, 0.0f);
  EXPECT_EQ(control(10)->value(), 0.25f);
  EXPECT_TRUE(control(10)->acceptsMouse());
  EXPECT_FLOAT_EQ(store->peekNormalised(kParamAGRelease), fromEffect);
  EXPECT_TRUE(gAutomation.empty());
}

// A delay line of length 5 shows zero for five ticks and the first value on the sixth.
TEST_F(DynamicsEditorWindowTest, MetersShowZeroUntilTheDelayLineFillsAndKeepTheirDelayAcrossOpenings) {
  setStages(1, 0, 1, 1, 1);
  openEditor();
  effect->setParameter(kParamOnOff, 1.0f);
  store->readouts().set(ChainReadouts::kSoftClipPeak, 1.7f);
  store->readouts().set(ChainReadouts::kGateState, 1.0f);
  store->readouts().set(ChainReadouts::kLimiterActive, 1.0f);
  for (int tick = 1; tick <= 5; ++tick) {
    editor->idle();
    EXPECT_EQ(control(37)->value(), 0.0f) << tick;
    EXPECT_EQ(control(40)->value(), 0.0f) << tick;
    // With the power on, lamp 0 is lit while the delayed gate state is 0 and lamp 1 once it is 1;
    // lamp 2 belongs to the power being off.
    EXPECT_EQ(viewOf<StateLampRow>()->litIndex(), 0) << tick;
  }
  editor->idle();
  EXPECT_EQ(control(37)->value(), 1.0f);  // limited to the end of the scale
  EXPECT_EQ(control(40)->value(), 1.0f);
  EXPECT_EQ(viewOf<StateLampRow>()->litIndex(), 1);

  editor->close();
  openEditor();
  // One idle is enough this time: the delay lines keep their contents while the window is closed,
  // so the new meter starts at 1 instead of waiting five more ticks.
  editor->idle();
  EXPECT_EQ(control(37)->value(), 1.0f);
  // Whatever the idles opened for reading in the store must be closed again, or the depth would
  // stay above zero.
  EXPECT_EQ(store->editorReadDepth(), 0);
  EXPECT_TRUE(store->meterRequest());
}

TEST_F(DynamicsEditorWindowTest, KnobsOfTheAutomaticReleasesFollowTheProcessing) {
  setStages(1, 0, 1, 0, 1);
  openEditor();
  effect->setParameter(kParamOnOff, 1.0f);
  store->readouts().set(ChainReadouts::kGateState, 1.0f);  // the gate is moving
  // Readouts carry values in the parameter's units and knobs show normalised ones, so 0.5 is
  // converted here and expected back as 0.5 below.
  store->readouts().set(ChainReadouts::kGateRelease, store->denormalise(kParamAGRelease, 0.5f));
  store->readouts().set(ChainReadouts::kCompressorRelease, store->denormalise(kParamCRelease, 0.3f));
  store->readouts().set(ChainReadouts::kLimiterRelease, store->denormalise(kParamLRelease, 0.7f));
  editor->idle();
  // The compressor's and the limiter's releases do not wait for the gate's state: the first tick
  // already shows them.
  EXPECT_FLOAT_EQ(control(27)->value(), 0.3f);
  EXPECT_FLOAT_EQ(control(39)->value(), 0.7f);
  const float before = control(10)->value();
  // The gate release moves only once the delayed gate state says "moving", and
  // then in small steps.
  for (int tick = 2; tick <= 4; ++tick) editor->idle();
  EXPECT_EQ(control(10)->value(), before);
  editor->idle();
  const float first = control(10)->value();
  EXPECT_GT(first, 0.0f);
  // A knob that jumped would already stand at 0.5. The forty ticks that follow are enough for the
  // small steps to arrive there.
  EXPECT_LT(first, 0.5f);
  for (int tick = 0; tick < 40; ++tick) editor->idle();
  EXPECT_FLOAT_EQ(control(10)->value(), 0.5f);
}

TEST_F(DynamicsEditorWindowTest, CalibrationBlinksTwelveTimesThenEndsQuietly) {
  openEditor();
  EXPECT_FALSE(control(15)->acceptsMouse());
  // The calibration switch takes the mouse only while the gate is on.
  effect->setParameter(kParamAGOn, 1.0f);
  EXPECT_TRUE(control(15)->acceptsMouse());
  gAutomation.clear();

  userSets(15, 1.0f);
  EXPECT_EQ(store->peekValue(kParamAGCalib), 1.0f);
  EXPECT_EQ(editor->calibrationActive(), 1.0f);
  int toggles = 0;
  float shown = control(15)->value();
  for (int tick = 1; tick < 120; ++tick) {
    editor->idle();
    if (control(15)->value() != shown) ++toggles;
    shown = control(15)->value();
  }
  // The twelve blinks take 120 ticks, and the loop stops after 119. Starting from 1, eleven
  // changes leave the switch at 0; the twelfth would light it again, but the reset in the same
  // tick puts it back to 0.
  EXPECT_EQ(toggles, 11);
  EXPECT_EQ(shown, 0.0f);
  EXPECT_EQ(editor->calibrationActive(), 1.0f);

  editor->idle();  // the 120th tick: the twelfth blink, then the reset
  EXPECT_EQ(editor->calibrationActive(), 0.0f);
  // The tick counter starts again at 1, not at 0.
  EXPECT_EQ(editor->calibrationTicks(), 1);
  EXPECT_EQ(store->peekValue(kParamAGCalib), 0.0f);
  EXPECT_EQ(control(15)->value(), 0.0f);
  EXPECT_EQ(editor->calibrationFinishStage(), 1);
  // The processing writes the measured threshold; the next tick after the
  // stage reaches 3 shows it.
  store->setValue(kParamAGThresh, -25.0f);
  // The stage goes from 1 to 3 in these two ticks. The threshold was written straight into the
  // store, past the editor, so the knob and the field change only when the third tick ends the
  // sequence and returns the stage to 0.
  editor->idle();
  editor->idle();
  EXPECT_EQ(editor->calibrationFinishStage(), 3);
  editor->idle();
  EXPECT_EQ(editor->calibrationFinishStage(), 0);
  EXPECT_FLOAT_EQ(control(7)->value(), store->normalise(kParamAGThresh, -25.0f));
  EXPECT_FLOAT_EQ(control(17)->value(), -25.0f);
  // AGMode, AGPredict and AGCalib never reach the host.
  EXPECT_TRUE(gAutomation.empty());
}

TEST_F(DynamicsEditorWindowTest, AStageTheHostSwitchedOnWhileTheWindowWasClosedOpensWithThePowerOn) {
  // Only the stage is set, not the power. Opening has to notice this and switch the power on in
  // the store, without telling the host.
  effect->setParameter(kParamCOn, 1.0f);
  openEditor();
  EXPECT_EQ(store->peekValue(kParamOnOff), 1.0f);
  EXPECT_EQ(control(44)->value(), 1.0f);
  EXPECT_EQ(control(4)->value(), 1.0f);
  EXPECT_TRUE(gAutomation.empty());
}


#ifndef _WIN32
// The editor's window driven as a person's hand drives it, through its messages.
class EditorHandTest : public DynamicsEditorWindowTest {
 protected:
  void SetUp() override {
    DynamicsEditorWindowTest::SetUp();
    // The headless key state is shared by the whole program, so a button left down by an earlier
    // test would look like a drag here. It is released again in TearDown for the tests that
    // follow.
    platform::headless::releaseAllKeys();
    openEditor();
    window = editor->frame()->window();
    // Drops what opening the window may have reported. gEdits is not emptied here, so the tests
    // that compare it also require that opening begins no edit.
    gAutomation.clear();
  }
  void TearDown() override {
    platform::headless::releaseAllKeys();
    DynamicsEditorWindowTest::TearDown();
  }

  // The window of the editor's frame, valid only while the editor stays open.
  platform::WindowHandle window = nullptr;
};

TEST_F(EditorHandTest, AQuickClickOnAStageSwitchSwitchesItAndThePower) {
  // The point lies inside the rectangle of tag 4, {158, 15, 207, 29}.
  platform::headless::tapMouse(window, {182, 22});
  EXPECT_EQ(store->peekValue(kParamCOn), 1.0f);
  EXPECT_EQ(store->peekValue(kParamOnOff), 1.0f);
  const std::vector<std::pair<std::int32_t, float>> events = {{kParamCOn, 0.0f}, {kParamCOn, 1.0f}};
  EXPECT_EQ(gAutomation, events);
}

TEST_F(EditorHandTest, ControlClickOnAKnobRestoresTheParametersDefaultInsideOneEdit) {
  // Moved away from the default first, or the click would have nothing to restore. The single
  // event expected below also shows that a change made by the host is not sent back to it.
  effect->setParameter(kParamCRatio, 0.9f);
  platform::headless::pressMouse(window, {241, 234}, platform::headless::MouseButton::kLeft,
                                 platform::kMouseKeyControl);
  platform::headless::releaseMouse(window, {241, 234});
  EXPECT_EQ(store->peekValue(kParamCRatio), store->defaultValue(kParamCRatio));
  ASSERT_EQ(gAutomation.size(), 1u);
  EXPECT_EQ(gAutomation[0].first, kParamCRatio);
  EXPECT_FLOAT_EQ(gAutomation[0].second, store->normalise(kParamCRatio, store->defaultValue(kParamCRatio)));
  const std::vector<std::pair<std::int32_t, std::int32_t>> edits = {{kHostBeginEdit, kParamCRatio}, {kHostEndEdit, kParamCRatio}};
  EXPECT_EQ(gEdits, edits);
}

TEST_F(EditorHandTest, APressHeldOnTheModeSelectorTellsTheHostOnceInOneEdit) {
  int idles = 0;
  // Lets go of the button at the fifth idle call that the host gets during the press.
  gOnHostIdle = [&idles]() {
    if (++idles == 5) platform::headless::setKeyDown(platform::Key::kLeftButton, false);
  };
  // The press is on the top edge of the selector, which stands for 1. No release message is sent:
  // the press ends inside this call, once the hook has changed the key state, and so the count is
  // already 5 on return.
  platform::headless::pressMouse(window, {88, 307});
  EXPECT_EQ(idles, 5);
  const std::vector<std::pair<std::int32_t, float>> events = {{kParamALMode, 1.0f}};
  EXPECT_EQ(gAutomation, events);
  const std::vector<std::pair<std::int32_t, std::int32_t>> edits = {{kHostBeginEdit, kParamALMode}, {kHostEndEdit, kParamALMode}};
  EXPECT_EQ(gEdits, edits);
}

TEST_F(EditorHandTest, AWheelNotchOverAKnobStepsItsParameterInOneEdit) {
  const float before = store->peekNormalised(kParamCRatio);
  // 120 is one notch of the wheel, and the knob under the point moves up by a tenth of its range.
  platform::headless::turnWheel(window, {241, 234}, 120);
  EXPECT_NEAR(store->peekNormalised(kParamCRatio), before + 0.1f, 0.01f);
  ASSERT_EQ(gAutomation.size(), 1u);
  EXPECT_EQ(gAutomation[0].first, kParamCRatio);
  const std::vector<std::pair<std::int32_t, std::int32_t>> edits = {{kHostBeginEdit, kParamCRatio}, {kHostEndEdit, kParamCRatio}};
  EXPECT_EQ(gEdits, edits);
}

TEST_F(EditorHandTest, EscapeInANumericFieldKeepsTheValueAndTellsTheHostNothing) {
  const float before = store->peekValue(kParamCThresh);
  platform::headless::pressMouse(window, {180, 257});
  platform::headless::releaseMouse(window, {180, 257});
  ASSERT_TRUE(editor->isEditingText());
  // The click has opened a text box with a window of its own, which holds the keyboard focus. The
  // keys must go to that box, not to the editor's window.
  platform::WindowHandle box = platform::keyboardFocus();
  platform::sendMessage(box, platform::kMessageChar, '5', 1);
  platform::sendMessage(box, platform::kMessageKeyDown, platform::kKeyEscape, 1);
  EXPECT_FALSE(platform::isWindow(box));
  EXPECT_FALSE(editor->isEditingText());
  // A click where no control lies, to show that leaving the field afterwards does not bring back
  // the typed 5.
  platform::headless::tapMouse(window, {10, 410});
  EXPECT_EQ(store->peekValue(kParamCThresh), before);
  EXPECT_TRUE(gAutomation.empty());
}
#endif

}  // namespace
