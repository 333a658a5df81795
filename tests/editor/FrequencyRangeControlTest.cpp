#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../gui/EditRecording.h"
#include "editor/FrequencyRangeControl.h"
#include "gui/Canvas.h"
#include "gui/ControlListener.h"
#include "gui/ImageResource.h"
#include "../gui/Surface.h"
#include "PatternImages.h"
#ifndef _WIN32
#include "gui/RootFrame.h"
#include "platform/headless/HeadlessGraphics.h"
#include "shell/EffectBase.h"
#include "shell/Opcodes.h"
#endif

using platform::ColorRef;
using platform::colorRef;

namespace {

// Where the editor puts the control, and its tag.
constexpr Rect kBounds{25, 49, 129, 65};
constexpr std::int32_t kTag = 16;
constexpr ColorRef kFill = 0x030201;

class FrequencyRangeControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pattern_images::install(); }
  void SetUp() override { image = new ImageResource(pattern_images::kStrip); }
  void TearDown() override { image->releaseRef(); }

  // Built and configured as the editor does, with the edges at the pair.
  template <class Control = FrequencyRangeControl>
  Control* makeControl(ControlListener* listener, float low, float high) {
    auto* control = new Control(kBounds, listener, kTag, 2, image, 0, 0);
    control->configure(3);
    const float pair[2] = {low, high};
    control->setPair(pair);
    return control;
  }

  ImageResource* image = nullptr;
};

// One character per pixel of the strip: '.' where the strip image shows its
// own pixel, 'b' the band, a letter for each handle shade, ' ' the untouched
// surface and '?' anything else.
char legend(const Surface& s, int x, int y) {
  const ColorRef c = s.at(x, y);
  if (c == pattern_images::pixelOf(x - kBounds.left, y - kBounds.top)) return '.';
  struct Ink {
    ColorRef color;
    char letter;
  };
  static const Ink inks[] = {
      {kFill, ' '},
      {colorRef(0, 130, 0), 'b'},
      {colorRef(204, 255, 255), 'W'},
      {colorRef(102, 153, 153), 'm'},
      {colorRef(68, 68, 68), 'd'},
      {colorRef(34, 34, 34), 'k'},
      {colorRef(51, 51, 102), 'n'},
      {colorRef(153, 204, 204), 'l'},
  };
  for (const Ink& ink : inks)
    if (c == ink.color) return ink.letter;
  return '?';
}

std::string picture(const Surface& s, int left, int top, int right, int bottom) {
  std::string text;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) text += legend(s, x, y);
    text += '\n';
  }
  return text;
}

TEST_F(FrequencyRangeControlTest, EdgesMapLinearlyOverTheWidth) {
  const struct {
    float low, high;
    float lowEdge, highEdge;
  } cases[] = {{0.5f, 0.75f, 77.0f, 103.0f},
               {0.0f, 1.0f, 25.0f, 129.0f},
               {1.0f / 104.0f, 0.25f, 26.0f, 51.0f}};
  for (const auto& c : cases) {
    FrequencyRangeControl* control = makeControl(nullptr, c.low, c.high);
    EXPECT_FLOAT_EQ(control->lowEdge(), c.lowEdge) << c.low;
    EXPECT_FLOAT_EQ(control->highEdge(), c.highEdge) << c.high;
    float pair[2] = {-1.0f, -1.0f};
    control->getPair(pair);
    EXPECT_FLOAT_EQ(pair[0], c.low);
    EXPECT_FLOAT_EQ(pair[1], c.high);
    control->releaseRef();
  }
}

TEST_F(FrequencyRangeControlTest, PaintsTheStripTheBandAndBothHandles) {
  // lowX and highX are the first columns of the two handles.
  const struct {
    float low, high;
    int lowX, highX;
  } cases[] = {{0.5f, 0.75f, 77, 97}, {0.0f, 1.0f, 25, 123}};
  for (const auto& c : cases) {
    Surface s(140, 70, kFill);
    FrequencyRangeControl* control = makeControl(nullptr, c.low, c.high);
    {
      Canvas canvas(nullptr, s.context(), nullptr);
      control->paint(&canvas);
    }
    control->releaseRef();

    // Rows of the strip, each built from the image left of the low handle, the
    // low handle, the gap (band or image), the high handle and the image right
    // of it.
    const int before = c.lowX - kBounds.left;
    const int gap = c.highX - (c.lowX + 6);
    const int after = kBounds.right - (c.highX + 6);
    auto row = [&](const char* handle, char between) {
      return std::string(before, '.') + handle + std::string(gap, between) + handle +
             std::string(after, '.') + '\n';
    };
    std::string expected = row("Wllnnn", '.');
    for (int y = 50; y <= 55; ++y) expected += row("Wmmdkn", '.');
    for (int y = 56; y <= 59; ++y) expected += row("Wmmdkn", 'b');
    for (int y = 60; y <= 63; ++y) expected += row("Wmmdkn", '.');
    expected += row("l....l", '.');
    EXPECT_EQ(picture(s, kBounds.left, kBounds.top, kBounds.right, kBounds.bottom), expected) << c.low;

    // Nothing outside the strip's 104 × 16 pixels.
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x)
        if (x < kBounds.left || x >= kBounds.right || y < kBounds.top || y >= kBounds.bottom) {
          ASSERT_EQ(s.at(x, y), kFill) << x << "," << y;
        }
  }
}

TEST_F(FrequencyRangeControlTest, RefreshPaintsOnlyAfterTheEdgesWereSet) {
  Surface s(140, 70, kFill);
  auto* control = new FrequencyRangeControl(kBounds, nullptr, kTag, 2, image, 0, 0);
  control->configure(3);
  Canvas canvas(nullptr, s.context(), nullptr);
  // The inherited repaint flag is set on a new control; it does not count.
  ASSERT_TRUE(control->needsRepaint());
  control->refresh(&canvas);
  EXPECT_EQ(s.at(kBounds.left + 50, kBounds.top + 1), kFill);

  const float pair[2] = {0.5f, 0.75f};
  control->setPair(pair);
  control->refresh(&canvas);
  EXPECT_EQ(legend(s, kBounds.left + 50, kBounds.top + 1), '.');
  EXPECT_FALSE(control->repaintPending());

  s.fillAll(kFill);
  control->refresh(&canvas);
  EXPECT_EQ(s.at(kBounds.left + 50, kBounds.top + 1), kFill);
  control->releaseRef();
}

#ifndef _WIN32
namespace headless = platform::headless;
using platform::Key;

struct Edges {
  float low, high;
  bool operator==(const Edges& o) const { return low == o.low && high == o.high; }
};

std::ostream& operator<<(std::ostream& out, const Edges& e) {
  return out << "(" << e.low << ", " << e.high << ")";
}

// Takes the edges at every report, as the editor takes the pair.
class Recorder : public ControlListener {
 public:
  void controlChanged(Canvas*, ControlBase* control) override {
    auto* range = static_cast<FrequencyRangeControl*>(control);
    reports.push_back({range->lowEdge(), range->highEdge()});
  }
  std::vector<Edges> reports;
};

// Walks the pointer along a path, one position per pass of the drag loop, and
// lets the button go after the last.
class PathControl : public FrequencyRangeControl {
 public:
  using FrequencyRangeControl::FrequencyRangeControl;
  void pumpWhileTracking() override {
    ++pumps;
    if (pumps < int(path.size()))
      headless::setCursorScreenPosition({path[pumps].x, path[pumps].y});
    else
      headless::setKeyDown(Key::kLeftButton, false);
  }
  std::vector<Point> path;
  int pumps = 0;
};

class FrequencyRangeDragTest : public FrequencyRangeControlTest {
 protected:
  void SetUp() override {
    FrequencyRangeControlTest::SetUp();
    headless::releaseAllKeys();
  }
  void TearDown() override {
    headless::releaseAllKeys();
    FrequencyRangeControlTest::TearDown();
  }

  // A press at the first point of the path, held along the rest of it.
  static void drag(PathControl* control, std::vector<Point> path) {
    control->path = path;
    control->pumps = 0;
    headless::setCursorScreenPosition({path[0].x, path[0].y});
    headless::setKeyDown(Key::kLeftButton, true);
    Canvas canvas(nullptr, nullptr, nullptr);
    Point press = path[0];
    control->handleMouseDown(&canvas, &press);
  }

  Recorder recorder;
};

TEST_F(FrequencyRangeDragTest, GripZonesCoverEachHandleAndTheLowOneComesFirst) {
  // Edges at 77 and 103: the low zone spans 74..84, the high one 96..103, both
  // over the strip's full height. A drag to column 60 shows which edge was
  // taken: the low one goes to 61, the high one would end up at 77 + 14.
  const Edges low{61, 103}, high{77, 91}, none{77, 103};
  const struct {
    Point press;
    Edges result;
  } cases[] = {{{73, 57}, none},  {{74, 57}, low},  {{84, 57}, low},  {{85, 57}, none},
               {{95, 57}, none},  {{96, 57}, high}, {{103, 57}, high}, {{104, 57}, none},
               {{80, 49}, low},   {{80, 65}, low},  {{80, 48}, none},  {{100, 66}, none}};
  for (const auto& c : cases) {
    auto* control = makeControl<PathControl>(&recorder, 0.5f, 0.75f);
    drag(control, {c.press, {60, 57}});
    EXPECT_EQ((Edges{control->lowEdge(), control->highEdge()}), c.result) << c.press.x << "," << c.press.y;
    if (c.result == none) {
      EXPECT_EQ(control->pumps, 0) << c.press.x << ": no drag at all";
    }
    control->releaseRef();
  }
}

TEST_F(FrequencyRangeDragTest, AtTheSmallestGapAPressBetweenTheHandlesTakesTheLowEdge) {
  auto* control = makeControl<PathControl>(&recorder, 0.5f, 0.75f);
  drag(control, {{80, 57}, {120, 57}});
  ASSERT_EQ((Edges{control->lowEdge(), control->highEdge()}), (Edges{89, 103}));
  // 96 = lowEdge + 7 is the last column of the low zone and the first of the high one.
  drag(control, {{96, 57}, {60, 57}});
  EXPECT_EQ((Edges{control->lowEdge(), control->highEdge()}), (Edges{61, 103}));
  control->releaseRef();
}

TEST_F(FrequencyRangeDragTest, TheDraggedEdgeGivesWayToKeepTheGap) {
  {
    // The low edge pushed right is put back 14 pixels before the high one at
    // every step; the high edge never moves.
    auto* control = makeControl<PathControl>(&recorder, 0.5f, 0.75f);
    drag(control, {{78, 57}, {84, 57}, {95, 57}, {120, 57}, {70, 57}});
    EXPECT_EQ(recorder.reports, (std::vector<Edges>{{85, 103}, {89, 103}, {89, 103}, {71, 103}}));
    control->releaseRef();
  }
  recorder.reports.clear();
  {
    // The high edge pulled left past the low one stops 14 pixels after it.
    auto* control = makeControl<PathControl>(&recorder, 0.5f, 0.75f);
    drag(control, {{100, 57}, {95, 57}, {85, 57}, {40, 57}, {110, 57}});
    EXPECT_EQ(recorder.reports, (std::vector<Edges>{{77, 96}, {77, 91}, {77, 91}, {77, 111}}));
    control->releaseRef();
  }
}

TEST_F(FrequencyRangeDragTest, EdgesReachFromOnePastTheLeftToTheRightEdge) {
  auto* control = makeControl<PathControl>(&recorder, 0.5f, 0.75f);
  // Columns 24 and 129 lie outside the area a drag follows.
  drag(control, {{80, 57}, {25, 57}, {24, 57}});
  drag(control, {{100, 57}, {128, 57}, {129, 57}});
  EXPECT_EQ(recorder.reports, (std::vector<Edges>{{26, 103}, {26, 129}}));
  float pair[2];
  control->getPair(pair);
  EXPECT_FLOAT_EQ(pair[0], 1.0f / 104.0f);
  EXPECT_EQ(pair[1], 1.0f);
  control->releaseRef();
}

TEST_F(FrequencyRangeDragTest, FollowsOnlyNewPositionsInsideTheStrip) {
  auto* control = makeControl<PathControl>(&recorder, 0.5f, 0.75f);
  // The press point itself and a pointer that stays put are no steps. Above
  // or below the strip the edge stays; back inside at the last position taken
  // is no step either, anywhere else is.
  drag(control, {{80, 57}, {80, 57}, {60, 57}, {60, 57}, {50, 48}, {50, 66}, {60, 57}, {50, 65}, {45, 49}});
  EXPECT_EQ(recorder.reports, (std::vector<Edges>{{61, 103}, {51, 103}, {46, 103}}));
  EXPECT_EQ(control->pumps, 9) << "one pump per pass";
  EXPECT_TRUE(control->repaintPending());
  control->releaseRef();
}

TEST_F(FrequencyRangeDragTest, APressWithoutTheButtonHeldDragsNothing) {
  auto* control = makeControl<PathControl>(&recorder, 0.5f, 0.75f);
  control->refresh(nullptr);
  control->path = {{80, 57}};
  headless::setCursorScreenPosition({60, 57});
  Canvas canvas(nullptr, nullptr, nullptr);
  Point press{80, 57};
  control->handleMouseDown(&canvas, &press);
  EXPECT_TRUE(recorder.reports.empty());
  EXPECT_EQ(control->pumps, 0);
  EXPECT_FALSE(control->repaintPending());
  control->releaseRef();
}


TEST_F(FrequencyRangeDragTest, APressMessageWithTheButtonAlreadyUpTakesOnePass) {
  auto* control = makeControl<PathControl>(&recorder, 0.5f, 0.75f);
  control->path = {{80, 57}};
  headless::setCursorScreenPosition({80, 57});
  Canvas canvas(nullptr, nullptr, nullptr);
  canvas.holdPress(kMouseLeft);
  Point press{80, 57};
  control->handleMouseDown(&canvas, &press);
  EXPECT_EQ(control->pumps, 1);
  EXPECT_TRUE(recorder.reports.empty()) << "the pointer did not move";
  control->releaseRef();
}

TEST_F(FrequencyRangeDragTest, TellsTheHostWhereTheEditBeginsAndEnds) {
  EditRecordingFrame edits;
  EditingRecorder& listener = edits.listener;
  auto* control = makeControl<PathControl>(&listener, 0.5f, 0.75f);
  control->setOwnerFrame(edits.frame);

  drag(control, {{90, 57}, {60, 57}});
  EXPECT_TRUE(hostEdits.empty()) << "a press beside both handles edits nothing";
  drag(control, {{80, 57}, {60, 57}, {70, 57}});
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{kHostBeginEdit, kTag},
                                                                         {kHostEndEdit, kTag}};
  EXPECT_EQ(hostEdits, expected);
  EXPECT_EQ(listener.editsAtReport, (std::vector<std::size_t>{1, 1})) << "every step inside the edit";

  control->setOwnerFrame(nullptr);
  control->releaseRef();
}
#endif

}  // namespace
