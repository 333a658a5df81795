/*
 * Drives RootFrame mainly by sending messages to its window, then checks what reaches the views,
 * the host callback and the window system. Views are mostly RecordingView objects whose counters
 * and logs are compared before and after. A test takes a bare frame from the fixture, or opens a
 * FrameEditor, which owns its frame and passes edit notifications through an effect to
 * recordingHost. The registered window class is shared between frames, so a test has to release
 * its frames for the next one to find the use count at zero. The last test runs a frame with no
 * parent and so no window, to check list and reference handling alone.
 */
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "EffectHost.h"
#include "FrameFixture.h"
#include "Surface.h"
#include "gui/EditBoxColors.h"
#include "gui/FrameLink.h"
#include "gui/ImageResource.h"
#include "gui/ToolkitWindow.h"
#include "platform/Graphics.h"
#include "shell/EffectBase.h"
#include "shell/Opcodes.h"
#ifndef _WIN32
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessWindow.h"
#endif

using namespace platform;

namespace {

// The backdrop of RootFrameTest.rc: 4 × 2 pixels.
constexpr int kBackdrop = 9301;
// Stored row by row: pixel (x, y) is entry y * 4 + x, so (2, 1) is entry 6, 0x1E140A. All eight
// values differ, so a flipped or shifted drawing shows up. On Windows the array is not registered
// with anything, so the bitmap in the resource script must hold the same pixels.
const ColorRef kBackdropPixels[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF,
                                    0xFFFF00, 0xFF00FF, 0x1E140A, 0x3264C8};

// Rebuilds the name independently of RootFrame: "Plugin" and the low 32 bits of the module handle,
// padded to eight hex digits. A handle of 0x400000 gives Plugin00400000. The 14 characters and the
// terminator fit the buffer.
std::string expectedClassName() {
  char name[32];
  std::snprintf(name, sizeof name, "Plugin%08x", unsigned(reinterpret_cast<std::uintptr_t>(moduleHandle())));
  return name;
}

// Looks the class up by the rebuilt name and not by RootFrame::windowClassName(), so it still
// gives an answer when no frame exists.
bool classRegistered() { return isWindowClassRegistered(expectedClassName().c_str(), moduleHandle()); }

// Sends the message synchronously, so the views' counters are up to date on return. The key word
// says left button even for right and middle messages; the message itself decides which button it
// is. Coordinates are relative to the frame's window.
MessageResult press(RootFrame* frame, MessageId message, int x, int y) {
  return sendMessage(frame->window(), message, kMouseKeyLeft, pointParam(x, y));
}

MessageResult click(RootFrame* frame, int x, int y) { return press(frame, kMessageLeftButtonDown, x, y); }

// The context is borrowed from the window and has to be given back, so the pixel is copied out
// before the release.
ColorRef windowPixelAt(void* window, int x, int y) {
  DrawContext context = windowDrawContext(window);
  ColorRef c = pixel(context, x, y);
  releaseWindowDrawContext(window, context);
  return c;
}

// Opcode and index of each host call, in order. It is shared by the whole suite and nothing
// empties it between tests, so a test clears it just before the calls it wants to compare.
std::vector<std::pair<std::int32_t, std::int32_t>> hostCalls;
// The reply to every opcode, including any asked while an effect or editor is being set up. A test
// that changes it puts it back to 0 for the tests after it.
XfpWord hostAnswer = 0;

XfpWord XFP_CALL recordingHost(EffectDescriptor*, std::int32_t opcode, std::int32_t index, XfpWord, void*,
                               float) {
  hostCalls.push_back({opcode, index});
  return hostAnswer;
}

class PlainEffect : public EffectBase {
 public:
  PlainEffect() : EffectBase(recordingHost, 1, 1) {}
  void processAccumulating(float**, float**, std::int32_t) override {}
};

// A window whose open and close make and delete its frame, as the plug-in's
// panel does.
class FrameEditor : private EffectHostHolder, public ToolkitWindow {
 public:
  // Bases are constructed in the order they are declared, so EffectHostHolder has to stay first:
  // it is complete when ToolkitWindow receives &effectHost, and it is destroyed after
  // ToolkitWindow.
  explicit FrameEditor(EffectBase* effect) : EffectHostHolder(effect), ToolkitWindow(&effectHost) {}
  // Closing has to happen here, while the object is still a FrameEditor: a virtual call from a
  // base destructor would no longer reach this close.
  ~FrameEditor() override { close(); }
  std::int32_t open(void* parent) override {
    ToolkitWindow::open(parent);
    frame_ = new RootFrame({0, 0, 420, 418}, parent, this, host());
    return 1;
  }
  // Clearing the pointer makes a second call harmless. That matters because the destructor calls
  // close again after a test has closed the editor itself.
  void close() override {
    if (frame_) frame_->releaseRef();
    frame_ = nullptr;
  }
};

class EditBoxView : public RecordingView, public EditBoxColors {
 public:
  EditBoxView() : RecordingView("edit", {10, 10, 100, 30}) {}
  Color editBoxTextColor() override { return kColorYellow; }
  Color editBoxFieldColor() override { return kColorBlue; }
  // Returned by reference so that the frame can replace the brush in place. The view does not
  // delete it, so the last one is left to the test.
  DrawObject& editBoxBrush() override { return brush; }
  DrawObject brush = nullptr;
};

class RootFrameTest : public HostWindowTest {
 protected:
  // Runs once before the first test of the suite. Headless builds have no resource script, so the
  // backdrop's pixels are registered by hand under the same id.
  static void SetUpTestSuite() {
#ifndef _WIN32
    headless::registerBitmapResource(kBackdrop, 4, 2, kBackdropPixels);
#endif
  }
};

TEST_F(RootFrameTest, OpensAVisibleChildWindowAtTheParentsCornerWithTheFrameInItsUserData) {
  RootFrame* frame = makeFrame();
  void* window = frame->window();
  ASSERT_TRUE(isWindow(window));
  EXPECT_EQ(parentWindow(window), host_);
  EXPECT_EQ(windowUserData(window), frame);
  int width = 0, height = 0;
  EXPECT_TRUE(windowSize(window, width, height));
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  PixelPoint origin{};
  EXPECT_TRUE(windowScreenOrigin(window, origin));
  EXPECT_EQ(origin.x, kHostX);
  EXPECT_EQ(origin.y, kHostY);
  EXPECT_EQ(RootFrame::windowClassName(), expectedClassName());
  EXPECT_TRUE(classRegistered());
  EXPECT_TRUE(frame->fileDropEnabled());
  EXPECT_TRUE(frame->windowAlive());

  // This drops the last reference, and the frame takes its window and the class with it. The
  // window handle was saved earlier because the frame may not be touched from here on.
  frame->releaseRef();
  EXPECT_FALSE(isWindow(window));
  EXPECT_FALSE(classRegistered());
}

TEST_F(RootFrameTest, FramesShareTheWindowClassUntilTheLastOneCloses) {
  ASSERT_FALSE(classRegistered());
  RootFrame* first = makeFrame();
  RootFrame* second = makeFrame();
  EXPECT_TRUE(isWindow(second->window()));
  // The use count follows the open frames: 2 here, 1 after the first release, 2 again with the
  // third frame, then 0. The class is unregistered only on reaching 0.
  EXPECT_EQ(RootFrame::windowClassUseCount(), 2);
  first->releaseRef();
  EXPECT_EQ(RootFrame::windowClassUseCount(), 1);
  EXPECT_TRUE(classRegistered());
  // The class still makes windows for the frame that remains.
  RootFrame* third = makeFrame();
  EXPECT_TRUE(isWindow(third->window()));
  third->releaseRef();
  second->releaseRef();
  EXPECT_EQ(RootFrame::windowClassUseCount(), 0);
  EXPECT_FALSE(classRegistered());
}

TEST_F(RootFrameTest, APressGoesToTheTopmostViewTakingTheMouseWhoseBoundsHoldItEdgesIncluded) {
  RootFrame* frame = makeFrame();
  auto* back = new RecordingView("back", {10, 10, 50, 50});
  auto* front = new RecordingView("front", {40, 40, 80, 80});
  auto* base = new RecordingView("base", {90, 90, 130, 130});
  auto* deaf = new RecordingView("deaf", {100, 100, 120, 120});
  // Appended last, so it lies on top of base. A press at (110, 110) is inside both, and because
  // this view refuses the mouse, base gets it.
  deaf->acceptMouse(false);
  for (ViewBase* v : {static_cast<ViewBase*>(back), static_cast<ViewBase*>(front),
                      static_cast<ViewBase*>(base), static_cast<ViewBase*>(deaf)})
    ASSERT_TRUE(frame->appendView(v));
  RecordingView* views[] = {back, front, base, deaf};

  // Bounds include their right and bottom edges. (50, 50) is the last point of back and also
  // inside front, so the later view wins; (80, 80) still hits front, while (81, 80) is one pixel
  // past it and hits nothing.
  const struct {
    MessageId message;
    Point where;
    RecordingView* hit;
  } cases[] = {
      {kMessageLeftButtonDown, {10, 10}, back},    {kMessageLeftButtonDown, {50, 20}, back},
      {kMessageLeftButtonDown, {50, 50}, front},   {kMessageLeftButtonDown, {80, 80}, front},
      {kMessageRightButtonDown, {80, 80}, front},  {kMessageMiddleButtonDown, {45, 12}, back},
      {kMessageLeftButtonDown, {81, 80}, nullptr}, {kMessageLeftButtonDown, {110, 110}, base},
      {kMessageLeftButtonDown, {130, 130}, base},  {kMessageLeftButtonDown, {131, 130}, nullptr},
  };
  for (const auto& c : cases) {
    int before[4];
    // The counters keep adding up across the cases, so each case compares against a snapshot. This
    // also proves that the other three views saw nothing.
    for (int i = 0; i < 4; ++i) before[i] = views[i]->presses;
    EXPECT_EQ(press(frame, c.message, c.where.x, c.where.y), 0);
    for (int i = 0; i < 4; ++i) {
      const bool hit = views[i] == c.hit;
      EXPECT_EQ(views[i]->presses - before[i], hit ? 1 : 0) << c.where.x << "," << c.where.y << " view " << i;
      if (hit) {
        EXPECT_EQ(views[i]->lastPress, c.where);
        EXPECT_TRUE(views[i]->pressHadContext);
      }
    }
  }
  frame->releaseRef();
}

// The system's buttons may be up again by the time a press is handled; the
// message's own button and its keys are the press.
TEST_F(RootFrameTest, APressCarriesTheButtonAndKeysOfItsMessage) {
  RootFrame* frame = makeFrame();
  auto* view = new RecordingView("view", {0, 0, 100, 100});
  frame->appendView(view);
  // The button comes from the message and the rest from the keys. A left press with keys 0 still
  // reports the left button, left with control equals the reset gesture, and a middle press with
  // the left key held reports both.
  const struct {
    MessageId message;
    WordParam keys;
    int state;
  } cases[] = {{kMessageLeftButtonDown, kMouseKeyLeft, kMouseLeft},
               {kMessageLeftButtonDown, kMouseKeyLeft | kMouseKeyControl, kMouseResetGesture},
               {kMessageLeftButtonDown, 0, kMouseLeft},
               {kMessageRightButtonDown, kMouseKeyRight | kMouseKeyShift, kMouseRight | kMouseShift},
               {kMessageMiddleButtonDown, kMouseKeyMiddle | kMouseKeyLeft, kMouseMiddle | kMouseLeft}};
  for (const auto& c : cases) {
    sendMessage(frame->window(), c.message, c.keys, pointParam(10, 10));
    EXPECT_EQ(view->pressState, c.state) << c.message << " " << c.keys;
  }
  frame->releaseRef();
}

TEST_F(RootFrameTest, AnOverlayTakesEveryPressInsideItAndSwallowsTheRest) {
  RootFrame* frame = makeFrame();
  auto* below = new RecordingView("below", {0, 0, 419, 417});
  frame->appendView(below);
  RecordingView overlay("overlay", {200, 200, 260, 260});
  RecordingView other("other", {0, 0, 10, 10});

  ASSERT_TRUE(frame->setOverlayView(&overlay));
  EXPECT_EQ(overlay.attaches, 1);
  // A second overlay is refused while one is set; the first stays in place and the refused view is
  // never attached.
  EXPECT_FALSE(frame->setOverlayView(&other));
  EXPECT_EQ(frame->overlayView(), &overlay);
  EXPECT_EQ(other.attaches, 0);

  // (10, 10) is outside the overlay but inside the view below, and neither gets the press. (260,
  // 260) is the overlay's far corner, which still counts as inside.
  click(frame, 10, 10);
  EXPECT_EQ(below->presses, 0);
  EXPECT_EQ(overlay.presses, 0);
  click(frame, 260, 260);
  EXPECT_EQ(overlay.presses, 1);
  EXPECT_EQ(below->presses, 0);

  EXPECT_TRUE(frame->setOverlayView(nullptr));
  EXPECT_EQ(overlay.detaches, 1);
  click(frame, 10, 10);
  EXPECT_EQ(below->presses, 1);
  frame->releaseRef();
}

TEST_F(RootFrameTest, APressFirstClosesTheOpenTextBoxThenGoesWhereItWasAimed) {
  RootFrame* frame = makeFrame();
  EventLog log;
  auto* field = new RecordingView("field", {10, 10, 100, 30}, &log);
  auto* knob = new RecordingView("knob", {200, 200, 300, 300}, &log);
  frame->appendView(field);
  frame->appendView(knob);

  frame->setEditingView(field);
  click(frame, 250, 250);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"field endEditing", "knob press"}));
  EXPECT_EQ(field->endEditingCanvas, nullptr);
  EXPECT_EQ(frame->editingView(), nullptr);

  // A view that does not let go of the editing itself is let go by the frame.
  ViewBase plain({0, 0, 1, 1});
  // This view is not in the frame's list and has no code of its own for the end of editing, so the
  // frame must clear its pointer itself. The same click still goes on to the field at (20, 20).
  frame->setEditingView(&plain);
  click(frame, 20, 20);
  EXPECT_EQ(frame->editingView(), nullptr);
  EXPECT_EQ(field->presses, 1);
  frame->releaseRef();
}

TEST_F(RootFrameTest, AWindowPaintDrawsTheBackdropThenTheViewsThenTheOverlayAndKeepsPendingRepaints) {
  RootFrame* frame = makeFrame();
  auto* image = new ImageResource(kBackdrop);
  ASSERT_EQ(image->width(), 4);
  frame->setBackdrop(image);
  EXPECT_EQ(image->refCount(), 2);
  EventLog log;
  auto* clean = new RecordingView("clean", {300, 300, 310, 310}, &log);
  auto* pending = new RecordingView("pending", {320, 300, 330, 310}, &log);
  RecordingView overlay("overlay", {350, 300, 360, 310}, &log);
  // Marked as needing no repaint, yet the window paint below draws it, because such a paint covers
  // everything. The pending view keeps its mark through that paint, so a later idle pass draws it
  // again.
  clean->markForRepaint(false);
  frame->appendView(clean);
  frame->appendView(pending);
  frame->setOverlayView(&overlay);

  EXPECT_TRUE(frame->firstPaintPending());
  // Before the first window paint this does nothing, even with a view marked for repaint.
  frame->repaintIfNeeded();
  EXPECT_TRUE(log.entries.empty());

  EXPECT_GT(pumpPaints(), 0);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"clean paint", "pending paint", "overlay paint"}));
  EXPECT_FALSE(frame->firstPaintPending());
  EXPECT_FALSE(clean->needsRepaint());
  EXPECT_TRUE(pending->needsRepaint());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(windowPixelAt(frame->window(), x, y), kBackdropPixels[y * 4 + x]) << x << "," << y;

  frame->setOverlayView(nullptr);
  frame->releaseRef();
  EXPECT_EQ(image->refCount(), 1);
  image->releaseRef();
}

TEST_F(RootFrameTest, AnEditBoxGetsItsColoursAndAFreshBrushFromTheEditingView) {
  RootFrame* frame = makeFrame();
  EditBoxView view;
  frame->setEditingView(&view);
  Surface box(4, 4);
  // The word parameter carries the edit box's drawing context, and the result is the brush for its
  // background, which must be the one stored in the view.
  MessageResult first = sendMessage(frame->window(), kMessageControlColorEdit, WordParam(box.context()), 0);
  ASSERT_NE(view.brush, nullptr);
  EXPECT_EQ(first, reinterpret_cast<MessageResult>(view.brush));
  // Both setters return the previous colour, so setting 0 is a way to read what the frame had
  // chosen.
  EXPECT_EQ(platform::setTextColor(box.context(), 0), packedColor(kColorYellow));
  EXPECT_EQ(setBackgroundColor(box.context(), 0), packedColor(kColorBlue));
#ifndef _WIN32
  const int objects = headless::liveDrawObjects();
  sendMessage(frame->window(), kMessageControlColorEdit, WordParam(box.context()), 0);
  EXPECT_EQ(headless::liveDrawObjects(), objects);  // the previous brush was deleted
#endif
  deleteObject(view.brush);
  frame->setEditingView(nullptr);
  frame->releaseRef();
}

TEST_F(RootFrameTest, CursorShapesComeFromTheSystemAndShapeZeroRestoresTheFirstOneSeen) {
  RootFrame* frame = makeFrame();
  CursorHandle before = currentCursor();
  const struct {
    int shape;
    CursorShape system;
  } cases[] = {{1, CursorShape::kWait},
               {2, CursorShape::kSizeWestEast},
               {3, CursorShape::kSizeNorthSouth},
               {4, CursorShape::kSizeAll},
               {5, CursorShape::kSizeNortheastSouthwest},
               {6, CursorShape::kSizeNorthwestSoutheast}};
  for (const auto& c : cases) {
    frame->setCursorShape(c.shape);
    EXPECT_EQ(currentCursor(), systemCursor(c.system)) << c.shape;
  }
  // An unknown shape leaves the cursor as it was, here still shape 6. Shape 0 then goes back to
  // the cursor from before the first change, not to the previous shape.
  frame->setCursorShape(7);
  EXPECT_EQ(currentCursor(), systemCursor(CursorShape::kSizeNorthwestSoutheast));
  frame->setCursorShape(0);
  EXPECT_EQ(currentCursor(), before);
  frame->releaseRef();
}

TEST_F(RootFrameTest, EditNotificationsReachTheHostThroughTheEditorsEffect) {
  auto* effect = new PlainEffect;
  auto* editor = new FrameEditor(effect);
  editor->open(host_);
  RootFrame* frame = editor->frame();
  EXPECT_EQ(frameEditor(frame), editor);
  EXPECT_EQ(frameWindow(frame), frame->window());
  // Drops whatever the host was asked during construction and opening, so that the comparison sees
  // the two edit calls alone.
  hostCalls.clear();
  hostAnswer = 1;
  frameNotifyBeginEdit(frame, 7);
  EXPECT_EQ(frameNotifyEndEdit(frame, 7), 1);
  EXPECT_EQ(hostCalls,
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{kHostBeginEdit, 7}, {kHostEndEdit, 7}}));
  hostAnswer = 0;
  delete editor;  // and its frame
  delete effect;

  // A frame without an editor has no route to a host, so ending an edit answers 0.
  RootFrame* alone = makeFrame();
  EXPECT_EQ(alone->notifyEndEdit(7), 0);
  alone->releaseRef();
}

TEST_F(RootFrameTest, IdleRepaintsNothingBeforeTheFirstPaintAndThenOnlyWhatNeedsIt) {
  auto* effect = new PlainEffect;
  auto* editor = new FrameEditor(effect);
  editor->open(host_);
  RootFrame* frame = editor->frame();
  auto* a = new RecordingView("a", {10, 10, 20, 20});
  auto* b = new RecordingView("b", {30, 10, 40, 20});
  frame->appendView(a);
  frame->appendView(b);
  a->markForRepaint(false);
  b->markForRepaint(false);

  // Paint counts of a and b through this test: 0 and 0 before the first paint, 1 and 1 after it, 2
  // and 2 from the frame's own mark, 3 and 2 once a alone is marked, 4 and 3 after repaint.
  editor->idle();
  EXPECT_EQ(a->paints + b->paints, 0);
  pumpPaints();
  EXPECT_EQ(a->paints, 1);
  EXPECT_EQ(b->paints, 1);
  // The frame itself is new and needs painting once: all of it.
  editor->idle();
  EXPECT_EQ(a->paints, 2);
  EXPECT_EQ(b->paints, 2);
  EXPECT_FALSE(frame->needsRepaint());
  editor->idle();
  EXPECT_EQ(a->paints + b->paints, 4);
  a->markForRepaint(true);
  editor->idle();
  EXPECT_EQ(a->paints, 3);
  EXPECT_EQ(b->paints, 2);
  EXPECT_FALSE(a->needsRepaint());
  // repaint paints everything at once, whatever needs it.
  editor->repaint();
  EXPECT_EQ(a->paints, 4);
  EXPECT_EQ(b->paints, 3);

  // The host destroys its window before closing the editor.
  destroyWindow(host_);
  EXPECT_FALSE(frame->windowAlive());
  EXPECT_EQ(frame->parentWindow(), nullptr);
  a->markForRepaint(true);
  editor->idle();
  editor->repaint();
  EXPECT_EQ(a->paints, 4);
  // The window is already gone, but closing must still give back the frame's use of the class, or
  // the class would stay registered.
  editor->close();
  EXPECT_EQ(RootFrame::windowClassUseCount(), 0);
  EXPECT_FALSE(classRegistered());
  delete editor;
  delete effect;
}

TEST_F(RootFrameTest, KeyboardIsWantedExactlyWhileAViewOfTheFrameEditsText) {
  auto* effect = new PlainEffect;
  auto* editor = new FrameEditor(effect);
  EXPECT_FALSE(editor->isEditingText());
  editor->open(host_);
  EXPECT_FALSE(editor->isEditingText());
  RecordingView field("field", {10, 10, 100, 30});
  editor->frame()->setEditingView(&field);
  EXPECT_TRUE(editor->isEditingText());
  editor->frame()->setEditingView(nullptr);
  EXPECT_FALSE(editor->isEditingText());
  delete editor;
  delete effect;
}

#ifndef _WIN32
// The headless cursor can be put anywhere, which the wheel routing needs.
TEST_F(RootFrameTest, TheWheelOfTheEditorAndOfTheWindowGoesToTheViewUnderTheCursorWithItsPosition) {
  auto* effect = new PlainEffect;
  auto* editor = new FrameEditor(effect);
  editor->open(host_);
  RootFrame* frame = editor->frame();
  auto* knob = new RecordingView("knob", {10, 10, 50, 50});
  auto* deaf = new RecordingView("deaf", {60, 60, 100, 100});
  deaf->acceptMouse(false);
  deaf->wheelResult = false;
  frame->appendView(knob);
  frame->appendView(deaf);

  // The cursor is set in screen coordinates; taking off the host's origin gives (50, 50) in the
  // frame, the knob's last point inside.
  headless::setCursorScreenPosition({kHostX + 50, kHostY + 50});
  EXPECT_EQ(editor->wheel(3), 1);
  EXPECT_EQ(knob->lastWheel, (Point{50, 50}));
  EXPECT_EQ(knob->lastDistance, 3.0f);
  EXPECT_TRUE(knob->wheelHadContext);
  // Whether the view takes the mouse is not asked; its answer is the result.
  headless::setCursorScreenPosition({kHostX + 80, kHostY + 80});
  // The 0 is the view's own wheelResult, as the count below shows the step arrived. At (55, 55),
  // between the two views, the 0 means that no view was hit.
  EXPECT_EQ(editor->wheel(-2), 0);
  EXPECT_EQ(deaf->wheels, 1);
  headless::setCursorScreenPosition({kHostX + 55, kHostY + 55});
  EXPECT_EQ(editor->wheel(1), 0);
  // The window's wheel messages go the same way, in notches of 120.
  EXPECT_EQ(headless::turnWheel(frame->window(), {20, 20}, -240), 0);
  EXPECT_EQ(knob->wheels, 2);
  EXPECT_EQ(knob->lastWheel, (Point{20, 20}));
  EXPECT_EQ(knob->lastDistance, -2.0f);
  headless::turnWheel(frame->window(), {30, 30}, 60, kMouseKeyShift);
  EXPECT_EQ(knob->lastDistance, 0.5f);
  EXPECT_EQ(deaf->wheels, 1);
  delete editor;
  delete effect;
}
#endif

TEST(RootFrameViews, TheListGrowsByTenKeepsOrderAndReleasesItsViewsAtTheEnd) {
  // With no parent the frame makes no window and does not register the class, which leaves the
  // view list to be tested by itself.
  auto* frame = new RootFrame({0, 0, 100, 100}, nullptr, nullptr);
  EXPECT_EQ(frame->window(), nullptr);
  EXPECT_EQ(RootFrame::windowClassUseCount(), 0);
  EXPECT_FALSE(frame->enableFileDrop(true));

  std::vector<RecordingView*> views;
  // Expected capacity after each append: 10 for the first ten views, 20 from the 11th and 30 from
  // the 21st.
  const int capacities[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 20, 20,
                            20, 20, 20, 20, 20, 20, 20, 30, 30, 30, 30, 30};
  for (int capacity : capacities) {
    views.push_back(new RecordingView("v", {0, 0, 5, 5}));
    views.back()->addRef();  // one for the test, one for the frame
    ASSERT_TRUE(frame->appendView(views.back()));
    EXPECT_EQ(frame->viewCapacity(), capacity);
  }
  EXPECT_EQ(frame->viewCount(), 25);
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(frame->view(i), views[i]);
    EXPECT_EQ(views[i]->ownerFrame(), frame);
    EXPECT_EQ(views[i]->attaches, 1);
  }

  // With true the frame releases its reference, leaving the test's one. With false, as for
  // views[4] below, the frame's reference passes to the caller, so the count stays 2 and the test
  // has to release it.
  EXPECT_TRUE(frame->detachView(views[3], true));
  EXPECT_EQ(frame->viewCount(), 24);
  EXPECT_EQ(frame->view(3), views[4]);
  EXPECT_EQ(frame->view(23), views[24]);
  EXPECT_FALSE(frame->containsView(views[3]));
  EXPECT_EQ(views[3]->detaches, 1);
  EXPECT_EQ(views[3]->refCount(), 1);
  EXPECT_TRUE(frame->detachView(views[4], false));
  EXPECT_EQ(views[4]->refCount(), 2);
  views[4]->releaseRef();

  auto* extra = new RecordingView("extra", {0, 0, 5, 5});
  frame->appendView(extra);
  frame->setEditingView(views[0]);
  // Detaching everything first ends the editing in views[0], then frees the list, so the capacity
  // drops to 0. The references are left to the caller, which is why views[10] still counts 2.
  EXPECT_TRUE(frame->detachAllViews(false));
  EXPECT_EQ(views[0]->editEnds, 1);
  EXPECT_EQ(frame->editingView(), nullptr);
  EXPECT_EQ(frame->viewCount(), 0);
  EXPECT_EQ(frame->viewCapacity(), 0);
  EXPECT_EQ(views[10]->refCount(), 2);
  EXPECT_EQ(extra->detaches, 1);
  extra->releaseRef();

  // The frame's last reference on a view goes with the frame.
  bool gone = false;
  // No addRef is needed: these 23 views kept their second reference through detachAllViews(false),
  // and the frame takes it over again. The two detached singly no longer have one to give.
  for (RecordingView* v : views)
    if (v != views[3] && v != views[4]) frame->appendView(v);
  frame->appendView(new RecordingView("last", {0, 0, 5, 5}, nullptr, &gone));
  // Neither repaint call may draw without a window; the zero paint counts at the end check this.
  frame->repaintIfNeeded();
  frame->repaintView(nullptr);
  delete frame;
  EXPECT_TRUE(gone);
  for (RecordingView* v : views) {
    EXPECT_EQ(v->refCount(), 1);
    EXPECT_EQ(v->paints, 0);
    v->releaseRef();
  }
}

}  // namespace
