/*
 * Checks the three points a transfer curve is reduced to, and then the pixels it leaves over the
 * grid image. Each test builds a view with both axes from -60 to 0 dB, sets threshold, intercept
 * and make-up, and looks at the points or paints onto a surface filled with a colour that marks
 * untouched pixels. A view starts without a curve, and a refresh draws nothing until setCurve has
 * been called.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/TransferCurveView.h"
#include "gui/Canvas.h"
#include "gui/ImageResource.h"
#include "../gui/Surface.h"
#include "PatternImages.h"

using platform::ColorRef;

namespace {

// Where the editor puts the view.
constexpr Rect kBounds{159, 48, 249, 124};
constexpr ColorRef kFill = 0x030201;
constexpr ColorRef kGreen = 0x00FF00;

// All in dB. The intercept is the output at 0 dB input before make-up: threshold -20 with
// intercept -10 rises 10 dB over the last 20, which is ratio 2.
struct Curve {
  float threshold, intercept, makeUp;
};

class TransferCurveViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pattern_images::install(); }
  void SetUp() override { image = new ImageResource(pattern_images::kGrid); }
  void TearDown() override { image->releaseRef(); }

  // Built and configured as the editor does: both axes -60..0 dB, green.
  TransferCurveView* makeView(const Curve& curve) {
    auto* view = new TransferCurveView(kBounds, 2, image, 0, 0);
    view->configure(-60.0f, 0.0f, -60.0f, 0.0f, kColorGreen);
    view->setCurve(curve.threshold, curve.intercept, curve.makeUp);
    return view;
  }

  ImageResource* image = nullptr;
};

TEST_F(TransferCurveViewTest, PointsOfTheCurveEndWhereItLeavesTheTopOfTheGrid) {
  // Columns run from 159 to 248 and rows from 123 up to 48. An input of -20 dB is 40/60 of 89
  // columns, so x is 218, and 40/60 of 75 rows, so y is 73. The cut at the top fits whole pixel
  // points: in the third case the uncut segment goes from (218, 54) to (248, 41), and the 6 rows
  // up to 48 take 13 columns, giving 231.
  const struct {
    const char* what;
    Curve curve;
    Point p0, p1, p2;
  } cases[] = {
      {"threshold -20, ratio 2", {-20, -10, 0}, {159, 123}, {218, 73}, {248, 60}},
      {"knee above the grid", {0, 0, 12}, {159, 108}, {230, 48}, {230, 48}},
      {"compressed segment leaves the grid", {-20, -10, 15}, {159, 104}, {218, 54}, {231, 48}},
      {"ratio 1", {-30, 0, 0}, {159, 123}, {203, 85}, {248, 48}},
      {"ratio 1 raised by make-up", {-30, 0, 6}, {159, 115}, {203, 78}, {238, 48}},
  };
  for (const auto& c : cases) {
    TransferCurveView* view = makeView(c.curve);
    ASSERT_EQ(view->pointCount(), 3);
    EXPECT_EQ(view->point(0), c.p0) << c.what;
    EXPECT_EQ(view->point(1), c.p1) << c.what;
    EXPECT_EQ(view->point(2), c.p2) << c.what;
    view->releaseRef();
  }
}

// The grid shows everywhere inside the bounds except where the curve is, and
// nothing is drawn outside; the curve, x-major everywhere here, has exactly one
// pixel in every column from its start up to the column before its end.
void expectCurveOverGrid(const Surface& s, const Point& start, const Point& end, const char* what) {
  std::vector<int> perColumn(std::size_t(s.width()), 0);
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      const ColorRef c = s.at(x, y);
      const bool inside = x >= kBounds.left && x < kBounds.right && y >= kBounds.top && y < kBounds.bottom;
      if (!inside) {
        // A fatal failure leaves only this helper, not the test that called it, which avoids one
        // message for each further pixel.
        ASSERT_EQ(c, kFill) << what << ": " << x << "," << y;
      } else if (c == kGreen) {
        ++perColumn[std::size_t(x)];
      } else {
        ASSERT_EQ(c, pattern_images::pixelOf(x - kBounds.left, y - kBounds.top))
            << what << ": " << x << "," << y;
      }
    }
  }
  // Counting by column finds gaps as well as doubled pixels, for instance where the two segments
  // meet at the knee.
  for (int x = kBounds.left; x < kBounds.right; ++x)
    EXPECT_EQ(perColumn[std::size_t(x)], x >= start.x && x < end.x ? 1 : 0) << what << ": column " << x;
  EXPECT_EQ(s.at(start.x, start.y), kGreen) << what;
  EXPECT_NE(s.at(end.x, end.y), kGreen) << what << ": the last point is not drawn";
}

TEST_F(TransferCurveViewTest, DrawsTheCurveOverTheGrid) {
  Surface s(260, 130, kFill);
  TransferCurveView* view = makeView({-20, -10, 0});
  {
    Canvas canvas(nullptr, s.context(), nullptr);
    view->paint(&canvas);
  }
  expectCurveOverGrid(s, {159, 123}, {248, 60}, "threshold -20");
  EXPECT_EQ(s.at(218, 73), kGreen) << "the knee";
  view->releaseRef();
}

TEST_F(TransferCurveViewTest, ACurveCutAtTheTopRowStopsThere) {
  Surface s(260, 130, kFill);
  TransferCurveView* view = makeView({0, 0, 12});
  {
    Canvas canvas(nullptr, s.context(), nullptr);
    view->paint(&canvas);
  }
  // Knee and end are the same point here, so the second segment has no length and must add no
  // pixel.
  expectCurveOverGrid(s, {159, 108}, {230, 48}, "knee above the grid");
  view->releaseRef();
}

TEST_F(TransferCurveViewTest, RefreshPaintsOnlyAfterTheCurveChanged) {
  Surface s(260, 130, kFill);
  auto* view = new TransferCurveView(kBounds, 2, image, 0, 0);
  view->configure(-60.0f, 0.0f, -60.0f, 0.0f, kColorGreen);
  Canvas canvas(nullptr, s.context(), nullptr);
  // The view asks for a repaint from the start, yet the refresh below leaves the surface alone
  // because no curve is set.
  ASSERT_TRUE(view->needsRepaint());
  view->refresh(&canvas);
  EXPECT_EQ(s.at(kBounds.left + 5, kBounds.top + 5), kFill);

  view->setCurve(-20.0f, -10.0f, 0.0f);
  view->refresh(&canvas);
  // Five pixels in from the top left corner the curve is far away, so this pixel shows that the
  // grid was drawn too.
  EXPECT_EQ(s.at(kBounds.left + 5, kBounds.top + 5), pattern_images::pixelOf(5, 5));
  EXPECT_EQ(s.at(159, 123), kGreen);

  // Wipes the drawn curve, so that a needless second paint would bring the green pixel back.
  s.fillAll(kFill);
  view->refresh(&canvas);
  EXPECT_EQ(s.at(159, 123), kFill);
  view->releaseRef();
}

}  // namespace
