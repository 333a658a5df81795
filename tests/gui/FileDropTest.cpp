#include <cstring>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "gui/FileDropTarget.h"
#include "platform/Drop.h"
#ifndef _WIN32
#include "platform/headless/HeadlessWindow.h"
#endif

using namespace platform;

namespace {

// A drop target that only counts references, to see whether a window is taken.
class ProbeTarget : public DropTarget {
 public:
  ResultCode queryInterface(InterfaceKind kind, void** object) override {
    *object = nullptr;
    if (kind == InterfaceKind::kOther) return kResultNoInterface;
    *object = static_cast<DropTarget*>(this);
    addRef();
    return kResultOk;
  }
  std::uint32_t addRef() override { return std::uint32_t(++references); }
  std::uint32_t release() override { return std::uint32_t(--references); }
  ResultCode dragEnter(DropData, std::uint32_t, PixelPoint, std::uint32_t*) override { return kResultOk; }
  ResultCode dragOver(std::uint32_t, PixelPoint, std::uint32_t*) override { return kResultOk; }
  ResultCode dragLeave() override { return kResultOk; }
  ResultCode drop(DropData, std::uint32_t, PixelPoint, std::uint32_t*) override { return kResultOk; }
  ~ProbeTarget() override = default;

  int references = 0;
};

TEST(FileDropTarget, AnswersForItsTwoInterfacesOnlyAndCountsItsReferences) {
  auto* target = new FileDropTarget(nullptr);
  EXPECT_EQ(target->refCount(), 0);
  for (InterfaceKind kind : {InterfaceKind::kUnknown, InterfaceKind::kDropTarget}) {
    void* object = nullptr;
    EXPECT_EQ(target->queryInterface(kind, &object), kResultOk);
    EXPECT_EQ(object, static_cast<DropTarget*>(target));
  }
  EXPECT_EQ(target->refCount(), 2);
  void* object = target;
  EXPECT_EQ(target->queryInterface(InterfaceKind::kOther, &object), kResultNoInterface);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(target->addRef(), 3u);
  EXPECT_EQ(target->release(), 2u);
  EXPECT_EQ(target->release(), 1u);
  EXPECT_EQ(target->release(), 0u);  // and gone
}

TEST(FileDropTarget, OnlyNamesEndingInLnkAreResolvedAndAFailedResolutionKeepsTheName) {
  const char* unchanged[] = {"C:\\Music\\take.wav", "C:\\Links\\missing.lnk", "C:\\Links\\dir.lnk\\inner",
                             "C:\\Links\\take.lnkx", "lnk"};
  for (const char* name : unchanged) {
    char buffer[FileDropTarget::kNameBufferSize];
    std::strcpy(buffer, name);
    FileDropTarget::resolveIfShortcut(buffer);
    EXPECT_STREQ(buffer, name);
  }
}

using FileDropTest = HostWindowTest;

TEST_F(FileDropTest, TheFrameHoldsTheWindowsRegistrationFromItsOpeningToItsEnd) {
  RootFrame* frame = makeFrame();
  void* window = frame->window();
  ASSERT_TRUE(frame->fileDropEnabled());
  ProbeTarget probe;
  EXPECT_FALSE(registerDropTarget(window, &probe));
  EXPECT_TRUE(frame->enableFileDrop(false));
  EXPECT_FALSE(frame->fileDropEnabled());
  ASSERT_TRUE(registerDropTarget(window, &probe));
  EXPECT_GE(probe.references, 1);
  EXPECT_TRUE(revokeDropTarget(window));
  EXPECT_EQ(probe.references, 0);
  // Asking again to stop is no error.
  EXPECT_TRUE(frame->enableFileDrop(false));
  EXPECT_TRUE(frame->enableFileDrop(true));
  EXPECT_FALSE(registerDropTarget(window, &probe));
  frame->releaseRef();
}

#ifndef _WIN32
// The system's drag loop cannot be driven from a test under Wine: drags and
// drops run on the headless backend only.

class HeadlessDropTest : public HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
    frame_ = makeFrame();
  }
  void TearDown() override {
    frame_->releaseRef();
    for (DropData d : data_) headless::deleteFakeDropData(d);
    headless::removeShortcuts();
    HostWindowTest::TearDown();
  }

  DropData text(const std::string& t, bool withReleaseObject = false) {
    headless::FakeDropContent content;
    content.offersText = true;
    content.text = t;
    content.withReleaseObject = withReleaseObject;
    return make(content);
  }
  DropData files(const std::vector<std::string>& names, bool withReleaseObject = false) {
    headless::FakeDropContent content;
    content.offersFiles = true;
    content.files = names;
    content.withReleaseObject = withReleaseObject;
    return make(content);
  }
  DropData make(const headless::FakeDropContent& content) {
    data_.push_back(headless::createFakeDropData(content));
    return data_.back();
  }
  RecordingView* takingView(const Rect& bounds) {
    auto* view = new RecordingView("taker", bounds);
    view->takesDrops = true;
    frame_->appendView(view);
    return view;
  }
  headless::DragOutcome dropAt(DropData data, PixelPoint where, std::uint32_t keys = kMouseKeyLeft) {
    return headless::dragOverWindow(frame_->window(), data, where, keys, true);
  }

  RootFrame* frame_ = nullptr;
  std::vector<DropData> data_;
};

TEST_F(HeadlessDropTest, DraggingTextOrFilesShowsCopyWithOrWithoutControlAndAnythingElseNoDrop) {
  headless::FakeDropContent neither;
  // Never move: a source that honours it would delete its original.
  const struct {
    DropData data;
    std::uint32_t keys;
    std::uint32_t effect;
  } cases[] = {{text("x"), kMouseKeyLeft, kDropEffectCopy},
               {text("x"), kMouseKeyLeft | kMouseKeyControl, kDropEffectCopy},
               {files({"C:\\a.wav"}), kMouseKeyLeft, kDropEffectCopy},
               {files({"C:\\a.wav"}), kMouseKeyControl, kDropEffectCopy},
               {make(neither), kMouseKeyLeft | kMouseKeyControl, kDropEffectNone}};
  for (const auto& c : cases) {
    headless::DragOutcome outcome = headless::dragOverWindow(frame_->window(), c.data, {5, 5}, c.keys, false);
    ASSERT_TRUE(outcome.targetFound);
    EXPECT_EQ(outcome.enterEffect, c.effect) << c.keys;
    EXPECT_EQ(outcome.overEffect, c.effect) << c.keys;
  }
}

TEST_F(HeadlessDropTest, DroppedTextGoesToTheTopmostMouseViewThatTakesItAtTheCursor) {
  RecordingView* bottom = takingView({0, 0, 419, 417});
  auto* refusing = new RecordingView("refusing", {100, 100, 200, 200});
  frame_->appendView(refusing);
  RecordingView* deaf = takingView({140, 140, 160, 160});
  deaf->acceptMouse(false);
  DropData data = text("hello");

  headless::DragOutcome outcome = dropAt(data, {150, 150});
  EXPECT_EQ(outcome.result, kResultOk);
  // The data was read, not taken away.
  EXPECT_EQ(outcome.finalEffect, kDropEffectCopy);
  EXPECT_TRUE(deaf->drops.empty());
  ASSERT_EQ(refusing->drops.size(), 1u);
  ASSERT_EQ(bottom->drops.size(), 1u);
  const RecordingView::Drop& drop = bottom->drops[0];
  EXPECT_EQ(drop.kind, FileDropTarget::kDropText);
  EXPECT_EQ(drop.count, 6);  // the block's size, terminator included
  EXPECT_EQ(drop.items, std::vector<std::string>{"hello"});
  EXPECT_EQ(drop.where, (Point{150, 150}));
  headless::FakeDropStats stats = headless::fakeDropStats(data);
  EXPECT_EQ(stats.mediaTaken, 1);
  EXPECT_EQ(stats.mediaFreed, 1);
  EXPECT_EQ(stats.locksHeld, 0);
}

TEST_F(HeadlessDropTest, ADropThatNoViewTakesTellsTheSourceNothingWasDone) {
  auto* refusing = new RecordingView("refusing", {0, 0, 100, 100});
  frame_->appendView(refusing);
  for (DropData data : {text("x"), files({"C:\\a.wav"})}) {
    headless::DragOutcome outcome = dropAt(data, {10, 10});
    EXPECT_EQ(outcome.overEffect, kDropEffectCopy);
    EXPECT_EQ(outcome.finalEffect, kDropEffectNone);
  }
  EXPECT_EQ(refusing->drops.size(), 2u);
}

TEST_F(HeadlessDropTest, TextIsTakenBeforeTheFileListWhenBothAreOffered) {
  RecordingView* view = takingView({0, 0, 100, 100});
  headless::FakeDropContent both;
  both.offersText = both.offersFiles = true;
  both.text = "words";
  both.files = {"C:\\a.wav"};
  DropData data = make(both);
  dropAt(data, {10, 10});
  ASSERT_EQ(view->drops.size(), 1u);
  EXPECT_EQ(view->drops[0].kind, FileDropTarget::kDropText);
  EXPECT_EQ(headless::fakeDropStats(data).mediaTaken, 1);
}

TEST_F(HeadlessDropTest, DroppedFilesArriveInOrderWithShortcutsReplacedByTheirTargets) {
  RecordingView* view = takingView({0, 0, 100, 100});
  headless::registerShortcut("C:\\Links\\Take.lnk", "C:\\MUSIC\\TAKE~1.WAV");
  headless::registerShortcut("C:\\Links\\take.lnk.txt", "C:\\WRONG");
  DropData data = files({"C:\\Music\\a.wav", "C:\\LINKS\\TAKE.LNK", "C:\\Links\\gone.lnk",
                         "C:\\Links\\take.lnk.txt", std::string(1500, 'n')},
                        true);
  dropAt(data, {100, 100});
  ASSERT_EQ(view->drops.size(), 1u);
  const RecordingView::Drop& drop = view->drops[0];
  EXPECT_EQ(drop.kind, FileDropTarget::kDropFiles);
  EXPECT_EQ(drop.count, 5);
  EXPECT_EQ(drop.items,
            (std::vector<std::string>{"C:\\Music\\a.wav", "C:\\MUSIC\\TAKE~1.WAV", "C:\\Links\\gone.lnk",
                                      "C:\\Links\\take.lnk.txt", std::string(1023, 'n')}));
  headless::FakeDropStats stats = headless::fakeDropStats(data);
  EXPECT_EQ(stats.mediaReleasedThroughObject, 1);
  EXPECT_EQ(stats.mediaFreed, 0);
}

TEST_F(HeadlessDropTest, NothingIsOfferedWhileAnOverlayOrATextBoxIsOpenButTheDataIsGivenBack) {
  RecordingView* view = takingView({0, 0, 100, 100});
  RecordingView overlay("overlay", {0, 0, 100, 100});
  DropData data = text("x");
  frame_->setOverlayView(&overlay);
  dropAt(data, {10, 10});
  frame_->setOverlayView(nullptr);
  frame_->setEditingView(view);
  dropAt(data, {10, 10});
  frame_->setEditingView(nullptr);
  EXPECT_TRUE(view->drops.empty());
  EXPECT_TRUE(overlay.drops.empty());
  EXPECT_EQ(headless::fakeDropStats(data).mediaFreed, 2);
  dropAt(data, {10, 10});
  EXPECT_EQ(view->drops.size(), 1u);
}

TEST_F(HeadlessDropTest, ADropOfNeitherTextNorFilesEndsWithoutOfferingAnything) {
  RecordingView* view = takingView({0, 0, 100, 100});
  DropData data = make(headless::FakeDropContent{});
  DropTarget* target = headless::registeredDropTarget(frame_->window());
  ASSERT_NE(target, nullptr);
  std::uint32_t effect = kDropEffectMove;
  EXPECT_EQ(target->drop(data, 0, {kHostX + 10, kHostY + 10}, &effect), kResultOk);
  EXPECT_EQ(effect, kDropEffectNone);
  EXPECT_TRUE(view->drops.empty());
}

TEST_F(HeadlessDropTest, TheRegistrationHoldsTheTargetsOnlyReferenceUntilTheFrameCloses) {
  auto* target = static_cast<FileDropTarget*>(headless::registeredDropTarget(frame_->window()));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->refCount(), 1);
  EXPECT_EQ(target->frame(), frame_);
  RootFrame* other = makeFrame();
  void* window = other->window();
  ASSERT_NE(headless::registeredDropTarget(window), nullptr);
  other->releaseRef();
  EXPECT_EQ(headless::registeredDropTarget(window), nullptr);
}
#endif

}  // namespace
