/*
 * Checks the rectangle and colour helpers and the behaviour a plain view starts with: reference
 * counting, the repaint flag, mouse acceptance and the hit area. A small probe view counts paints,
 * reports its own destruction and can force the reference count to values that ordinary use would
 * not reach.
 */
#include <gtest/gtest.h>

#include "gui/Geometry.h"
#include "gui/ViewBase.h"

namespace {

TEST(Geometry, RectanglesContainTheirRightAndBottomEdges) {
  // Width is right minus left, 20, yet contains accepts x from 10 to 30, which is 21 values.
  const Rect r{10, 20, 30, 40};
  EXPECT_EQ(r.width(), 20);
  EXPECT_EQ(r.height(), 20);
  const struct {
    Point p;
    bool inside;
  } cases[] = {{{10, 20}, true}, {{30, 40}, true},  {{30, 20}, true},  {{10, 40}, true}, {{20, 30}, true},
               {{9, 30}, false}, {{31, 30}, false}, {{20, 19}, false}, {{20, 41}, false}};
  for (const auto& c : cases) EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(Geometry, ColoursReachTheSystemAsRedGreenBlueWithoutTheFourthByte) {
  // Red ends up in the lowest byte and blue in the third, so 12 34 56 reads backwards as 0x563412,
  // and the 78 is dropped.
  EXPECT_EQ(packedColor(Color{0x12, 0x34, 0x56, 0x78}), 0x563412u);
  EXPECT_EQ(packedColor(kColorMagenta), 0xFF00FFu);
  EXPECT_EQ(packedColor(kColorGrey), 0x7F7F7Fu);
  // Once packed, the transparent key and white can't be told apart.
  EXPECT_EQ(packedColor(kTransparentKey), packedColor(kColorWhite));
  for (const Color& c : {kColorWhite, kColorGrey, kColorRed, kColorGreen, kColorBlue, kColorYellow,
                         kColorMagenta, kColorCyan, kColorBlack, kTransparentKey})
    EXPECT_EQ(c.unused, 0);
}

// The destruction flag belongs to the test and must outlive the view, since the destructor writes
// through the pointer.
class ProbeView : public ViewBase {
 public:
  ProbeView(const Rect& bounds, bool* destroyed = nullptr) : ViewBase(bounds), destroyed_(destroyed) {}
  ~ProbeView() override {
    if (destroyed_) *destroyed_ = true;
  }
  void paint(Canvas*) override { ++paints; }
  void forceCount(int count) { refCount_ = count; }

  int paints = 0;

 private:
  bool* destroyed_;
};

TEST(ViewBase, DeletesItselfWhenTheLastReferenceGoes) {
  bool destroyed = false;
  // The view must come from new, because the last releaseRef deletes it.
  ViewBase* view = new ProbeView({0, 0, 5, 5}, &destroyed);
  EXPECT_EQ(view->refCount(), 1);
  view->addRef();
  EXPECT_EQ(view->refCount(), 2);
  view->releaseRef();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(view->refCount(), 1);
  view->releaseRef();
  EXPECT_TRUE(destroyed);
}

TEST(ViewBase, ACountAtZeroOrBelowIsLeftAlone) {
  for (int count : {0, -3}) {
    bool destroyed = false;
    ProbeView view({0, 0, 1, 1}, &destroyed);
    view.forceCount(count);
    // Releasing at 0 or -3 must neither lower the count nor delete the view, which lives on the
    // stack.
    view.releaseRef();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(view.refCount(), count);
    view.forceCount(1);
    view.addRef();
    view.forceCount(-1);  // keeps the stack object from deleting itself
  }
}

TEST(ViewBase, RefreshPaintsOnlyWhatNeedsIt) {
  ProbeView view({1, 2, 3, 4});
  EXPECT_TRUE(view.needsRepaint());
  // The probe ignores its canvas, so null will do. Its paint does not touch the flag either, so
  // refresh has to clear it for the second call to do nothing.
  view.refresh(nullptr);
  view.refresh(nullptr);
  EXPECT_EQ(view.paints, 1);
  EXPECT_FALSE(view.needsRepaint());
  view.setBounds({5, 6, 7, 8});
  EXPECT_TRUE(view.needsRepaint());
  view.refresh(nullptr);
  EXPECT_EQ(view.paints, 2);
  EXPECT_EQ(view.bounds(), (Rect{5, 6, 7, 8}));
}

TEST(ViewBase, StartsTakingTheMouseOpaqueWithItsBoundsAsHitArea) {
  ViewBase view({1, 2, 3, 4});
  Rect area{};
  // The rectangle comes back twice, as the return value and in the argument.
  EXPECT_EQ(view.hitArea(area), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(area, (Rect{1, 2, 3, 4}));
  EXPECT_TRUE(view.acceptsMouse());
  EXPECT_FALSE(view.isTransparent());
  EXPECT_EQ(view.ownerFrame(), nullptr);
  // The hit area is only kept; the bounds stay what they were.
  view.setHitArea({0, 0, 9, 9});
  EXPECT_EQ(view.hitArea(area), (Rect{0, 0, 9, 9}));
  EXPECT_EQ(view.bounds(), (Rect{1, 2, 3, 4}));
  view.acceptMouse(false);
  view.setTransparent(true);
  EXPECT_FALSE(view.acceptsMouse());
  EXPECT_TRUE(view.isTransparent());
  Point where{2, 3};
  EXPECT_FALSE(view.handleWheel(nullptr, &where, 1.0f));
  EXPECT_FALSE(view.handleDrop(nullptr, 0, 0, &where));
  EXPECT_TRUE(view.attachedTo(nullptr));
  EXPECT_TRUE(view.detachedFrom(nullptr));
}

}  // namespace
