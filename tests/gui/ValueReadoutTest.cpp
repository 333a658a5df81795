/*
 * Checks what a value readout paints and when it asks to be painted again. The painting tests
 * render a readout into a small in-memory surface and compare it with the same picture drawn by
 * hand through a canvas, with a map of letters, or with the source image's pixels. The remaining
 * tests watch the repaint flag: set at construction unless the readout is invisible, cleared by
 * painting, and raised by setters that change the look.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ControlImages.h"
#include "Surface.h"
#include "gui/Canvas.h"
#include "gui/ImageResource.h"
#include "gui/ValueReadout.h"

using platform::ColorRef;
namespace images = control_images;

namespace {

constexpr ColorRef kPaper = 0x123456;
const Rect kBounds{2, 3, 40, 17};

ColorRef ref(const Color& c) { return packedColor(c); }

// What a canvas draws for text alone, to compare a readout's text with.
std::vector<ColorRef> textAlone(const char* text, const Rect& rect, int font, int emphasis, const Color& color,
                                int alignment) {
  // Size and paper must match those in painted(), because the tests compare the two pixel vectors
  // whole.
  Surface s(48, 24, kPaper);
  Canvas canvas(nullptr, s.context(), nullptr);
  canvas.selectFont(font, 0, emphasis);
  canvas.setTextColor(color);
  canvas.drawText(text, rect, false, alignment);
  return s.pixels();
}

// Each call starts from a fresh surface, so nothing of an earlier paint can show through.
std::vector<ColorRef> painted(ValueReadout& readout) {
  Surface s(48, 24, kPaper);
  Canvas canvas(nullptr, s.context(), nullptr);
  readout.paint(&canvas);
  return s.pixels();
}

// The letter and the factor of ten set this apart from the default text: 0.5 becomes "U5" and not
// "0.50". The buffer passed in must hold at least 256 characters.
void upperFormatter(float value, char* out) { std::snprintf(out, 256, "U%.0f", double(value * 10.0f)); }
void dataFormatter(float value, char* out, std::intptr_t data) {
  std::snprintf(out, 256, "D%d:%.0f", int(data), double(value * 10.0f));
}

TEST(ValueReadout, ShowsTheValueThroughTheFormatterWithDataThenThePlainOneThenTwoDecimals) {
  struct Case {
    const char* name;
    std::function<void(ValueReadout&)> setUp;
    const char* shown;
  } cases[] = {
      {"none", [](ValueReadout&) {}, "0.50"},
      {"plain", [](ValueReadout& r) { r.setFormatter(upperFormatter); }, "U5"},
      {"with data",
       [](ValueReadout& r) {
         // Both formatters are set, and the one with data must supply the text: 7 is the stored
         // data and 0.5 times 10 gives the 5 in "D7:5".
         r.setFormatter(upperFormatter);
         r.setFormatterWithData(dataFormatter, 7);
       },
       "D7:5"},
  };
  for (const Case& c : cases) {
    ValueReadout readout(kBounds, nullptr, 0);
    // A transparent readout without a 3D frame paints neither field nor outline, which leaves the
    // text alone to compare.
    readout.setTransparent(true);
    readout.setValue(0.5f);
    c.setUp(readout);
    // Font 3, no emphasis, white and centred are what a new readout uses, since the test sets none
    // of them.
    EXPECT_EQ(painted(readout), textAlone(c.shown, kBounds, 3, 0, kColorWhite, kAlignCenter)) << c.name;
    EXPECT_FALSE(readout.needsRepaint()) << c.name;
  }
}

TEST(ValueReadout, DrawsItsTextInItsFontEmphasisColourAndJustificationWithTheShadowUnderIt) {
  ValueReadout readout(kBounds, nullptr, kLookDropShadow);
  readout.setTransparent(true);
  readout.setValue(0.25f);
  readout.chooseFont(2);
  readout.setFontEmphasis(kFontBold);
  readout.setLabelColor(kColorYellow);
  readout.setDropShadowColor(kColorBlue);
  readout.setJustification(kAlignRight);

  Surface expected(48, 24, kPaper);
  {
    Canvas canvas(nullptr, expected.context(), nullptr);
    canvas.selectFont(2, 0, kFontBold);
    canvas.setTextColor(kColorBlue);
    // The shadow rectangle is the bounds moved one pixel right and down, from {2, 3, 40, 17} to
    // {3, 4, 41, 18}. It is drawn first so that the label covers it where they overlap.
    canvas.drawText("0.25", {3, 4, 41, 18}, false, kAlignRight);
    canvas.setTextColor(kColorYellow);
    canvas.drawText("0.25", kBounds, false, kAlignRight);
  }
  EXPECT_EQ(painted(readout), expected.pixels());
}

// The rows of the bounds and one pixel around them: F field colour, E edge
// colour, . untouched.
std::string frameRows(ValueReadout& readout) {
  // With bounds {1, 1, 9, 7} the outline lies on column 9 and row 7 themselves, so right and
  // bottom are included here, unlike for a backdrop image. Columns 10 and 11 and rows 8 and 9 must
  // stay paper.
  Surface s(12, 10, kPaper);
  Canvas canvas(nullptr, s.context(), nullptr);
  readout.paint(&canvas);
  std::string rows;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      const ColorRef c = s.at(x, y);
      // Any other colour becomes a question mark, which no expected map contains, so a stray
      // colour fails the comparison.
      rows += c == ref(kColorGreen) ? 'F' : c == ref(kColorRed) ? 'E' : c == kPaper ? '.' : '?';
    }
    rows += '\n';
  }
  return rows;
}

TEST(ValueReadout, BackgroundAndFrameFollowTheLookAndTheTransparency) {
  // In the 3D frames the top and left lines own the corners they share with the other two: the top
  // right and bottom left pixels have the top and left colour, and only the bottom right one has
  // the other. The invisible look wins over both the frame and the opaque background.
  const struct {
    std::int32_t look;
    bool transparent;
    const char* rows;
  } cases[] = {
      // Filled inside, outlined in the edge colour.
      {0, false,
       "............\n"
       ".EEEEEEEEE..\n"
       ".EFFFFFFFE..\n"
       ".EFFFFFFFE..\n"
       ".EFFFFFFFE..\n"
       ".EFFFFFFFE..\n"
       ".EFFFFFFFE..\n"
       ".EEEEEEEEE..\n"
       "............\n"
       "............\n"},
      // Sunken: top and left in the field colour, bottom and right in the edge colour.
      {kLookSunkenFrame, false,
       "............\n"
       ".FFFFFFFFF..\n"
       ".FFFFFFFFE..\n"
       ".FFFFFFFFE..\n"
       ".FFFFFFFFE..\n"
       ".FFFFFFFFE..\n"
       ".FFFFFFFFE..\n"
       ".FEEEEEEEE..\n"
       "............\n"
       "............\n"},
      {kLookRaisedFrame, false,
       "............\n"
       ".EEEEEEEEE..\n"
       ".EFFFFFFFF..\n"
       ".EFFFFFFFF..\n"
       ".EFFFFFFFF..\n"
       ".EFFFFFFFF..\n"
       ".EFFFFFFFF..\n"
       ".EFFFFFFFF..\n"
       "............\n"
       "............\n"},
      // Transparent: no background, only the edges of a 3D frame.
      {0, true,
       "............\n"
       "............\n"
       "............\n"
       "............\n"
       "............\n"
       "............\n"
       "............\n"
       "............\n"
       "............\n"
       "............\n"},
      {kLookRaisedFrame, true,
       "............\n"
       ".EEEEEEEEE..\n"
       ".E.......F..\n"
       ".E.......F..\n"
       ".E.......F..\n"
       ".E.......F..\n"
       ".E.......F..\n"
       ".EFFFFFFFF..\n"
       "............\n"
       "............\n"},
      {kLookInvisible | kLookSunkenFrame, false,
       "............\n"
       "............\n"
       "............\n"
       "............\n"
       "............\n"
       "............\n"
       "............\n"
       "............\n"
       "............\n"
       "............\n"},
  };
  for (const auto& c : cases) {
    // Text is switched off because its white pixels would turn up as question marks in the map.
    ValueReadout readout({1, 1, 9, 7}, nullptr, c.look | kLookNoText);
    readout.setTransparent(c.transparent);
    readout.setFieldColor(kColorGreen);
    readout.setEdgeColor(kColorRed);
    EXPECT_EQ(frameRows(readout), c.rows) << "look " << c.look << " transparent " << c.transparent;
    // Painting clears the flag even for the invisible look, which draws nothing.
    EXPECT_FALSE(readout.needsRepaint());
  }
}

TEST(ValueReadout, AnInvisibleReadoutStartsWithoutAPendingRepaint) {
  EXPECT_TRUE(ValueReadout(kBounds, nullptr, 0).needsRepaint());
  EXPECT_FALSE(ValueReadout(kBounds, nullptr, kLookInvisible).needsRepaint());
}

class ValueReadoutImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { images::install(); }
};

TEST_F(ValueReadoutImageTest, TheBackdropIsDrawnFromItsOriginOpaqueOrKeyed) {
  // The test keeps its own reference through both rounds and drops it once the readouts are gone.
  auto* image = new ImageResource(images::kHandle);
  for (bool transparent : {false, true}) {
    // These bounds cover three by three image pixels, columns and rows 1 to 3, so the key-coloured
    // corner falls on (3, 3).
    ValueReadout readout({1, 1, 4, 4}, image, kLookNoText);
    readout.setTransparent(transparent);
    readout.setBackdropOrigin({1, 1});
    Surface s(6, 6, kPaper);
    Canvas canvas(nullptr, s.context(), nullptr);
    readout.paint(&canvas);
    // Image and surface coordinates coincide; the image's bottom-right corner
    // has the key colour.
    for (int y = 1; y < 4; ++y)
      for (int x = 1; x < 4; ++x)
        if (x != 3 || y != 3) {
          EXPECT_EQ(s.at(x, y), images::pixelOf(images::kHandle, x, y)) << x << y;
        }
    // An opaque backdrop copies the key colour like any other pixel, while a transparent one
    // leaves the paper showing there.
    EXPECT_EQ(s.at(3, 3), transparent ? kPaper : images::kKey) << transparent;
    EXPECT_EQ(s.at(0, 0), kPaper);
    EXPECT_EQ(s.at(4, 4), kPaper);
  }
  image->releaseRef();
}

TEST(ValueReadout, VisibleSettersAskForARepaintOnlyWhenTheyChangeSomething) {
  // Each "same" setter passes the value a new readout already has. The colours differ from it in
  // the fourth byte alone, 9 against 0, so that byte must not count as a change, while a blue of
  // 254 instead of 255 must.
  struct Setter {
    const char* name;
    std::function<void(ValueReadout&)> same;
    std::function<void(ValueReadout&)> different;
  } setters[] = {
      {"font", [](ValueReadout& r) { r.chooseFont(3); }, [](ValueReadout& r) { r.chooseFont(6); }},
      {"label", [](ValueReadout& r) { r.setLabelColor({255, 255, 255, 9}); },
       [](ValueReadout& r) { r.setLabelColor({255, 255, 254, 0}); }},
      {"field", [](ValueReadout& r) { r.setFieldColor({0, 0, 0, 9}); },
       [](ValueReadout& r) { r.setFieldColor(kColorGrey); }},
      {"edge", [](ValueReadout& r) { r.setEdgeColor({0, 0, 0, 9}); },
       [](ValueReadout& r) { r.setEdgeColor(kColorGrey); }},
      {"shadow", [](ValueReadout& r) { r.setDropShadowColor({255, 0, 0, 9}); },
       [](ValueReadout& r) { r.setDropShadowColor(kColorGrey); }},
      {"justification", [](ValueReadout& r) { r.setJustification(kAlignCenter); },
       [](ValueReadout& r) { r.setJustification(kAlignLeft); }},
      {"look", [](ValueReadout& r) { r.setLook(0); }, [](ValueReadout& r) { r.setLook(kLookDropShadow); }},
      {"emphasis", [](ValueReadout& r) { r.setFontEmphasis(0); },
       [](ValueReadout& r) { r.setFontEmphasis(kFontItalic); }},
  };
  for (const Setter& s : setters) {
    ValueReadout readout(kBounds, nullptr, 0);
    // A new readout already wants a repaint, so the flag is cleared first; otherwise the setter's
    // effect could not be seen.
    readout.markForRepaint(false);
    s.same(readout);
    EXPECT_FALSE(readout.needsRepaint()) << s.name;
    s.different(readout);
    EXPECT_TRUE(readout.needsRepaint()) << s.name;
  }

  ValueReadout readout(kBounds, nullptr, 0);
  readout.markForRepaint(false);
  // These setters store their value without raising the flag, even where it affects the picture,
  // as the origin and the formatters do. Code that changes them on a visible readout has to ask
  // for the repaint itself.
  readout.setBackdropOrigin({5, 5});
  readout.setFormatter(upperFormatter);
  readout.setFormatterWithData(dataFormatter, 3);
  readout.setClearTextBackground(false);
  readout.setSpareSetting(4);
  EXPECT_FALSE(readout.needsRepaint());
  EXPECT_EQ(readout.backdropOrigin(), (Point{5, 5}));
  // The user data is the number handed over together with the formatter, here 3.
  EXPECT_EQ(readout.userData(), 3);
  EXPECT_FALSE(readout.clearTextBackground());
}

TEST(ValueReadout, TextOnAFilledBackgroundUsesTheFieldColourBehindIt) {
  // Opaque text on an image-less readout gets the field colour as background,
  // which the fill set on the device context.
  ValueReadout readout(kBounds, nullptr, 0);
  readout.setValue(0.5f);
  readout.setFieldColor(kColorGreen);
  readout.setEdgeColor(kColorGreen);
  readout.setClearTextBackground(false);
  Surface expected(48, 24, kPaper);
  {
    Canvas canvas(nullptr, expected.context(), nullptr);
    // The steps repeat the readout's own order: fill, outline, then text. Text drawn before the
    // fill would be covered by it and would not have the field colour as its background.
    canvas.setBrushColor(kColorGreen);
    canvas.fillRectInterior(kBounds);
    canvas.setPenColor(kColorGreen);
    canvas.strokeRect(kBounds);
    canvas.selectFont(3, 0, 0);
    canvas.setTextColor(kColorWhite);
    // The third argument is true here, unlike in the other tests, and asks for opaque text to
    // match the background clearing turned off above.
    canvas.drawText("0.50", kBounds, true, kAlignCenter);
  }
  EXPECT_EQ(painted(readout), expected.pixels());
}

}  // namespace
