/*
 * Takes a text field through its whole life of editing: a click puts the system's edit box over
 * it, keys go to the window with the focus, and Enter, a press elsewhere or the loss of the focus
 * commits the text, while Escape drops it. A commit of a new text reaches the listener, which
 * repaints the field. The fixture builds the frame, the field and the listener on the host window,
 * and its helpers send the messages a user would cause. Tests that need control of mouse, clock or
 * object counts run on the headless backend alone, and the last two tests use fields without any
 * frame.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "StillEditor.h"
#include "Surface.h"
#include "gui/Canvas.h"
#include "gui/ControlListener.h"
#include "gui/TextEntryField.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#ifndef _WIN32
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessSystem.h"
#include "platform/headless/HeadlessWindow.h"
#endif

using namespace platform;

namespace {

// The field is 60 wide and 14 high. kInField lies inside it and kElsewhere outside.
const Rect kFieldBounds{20, 30, 80, 44};
const Point kInField{50, 37};
const Point kElsewhere{300, 300};
// The same colour as the {0x90, 0x60, 0x30} given to setFieldColor: a ColorRef holds red in its
// lowest byte and blue in the third.
constexpr ColorRef kField = 0x306090;

// Records the text of every change and repaints as the editor does.
class TextRecorder : public ControlListener {
 public:
  // The cast holds because this listener is given to text fields only. The refresh matters to the
  // tests as well, which expect no repaint to be pending after a commit.
  void controlChanged(Canvas* canvas, ControlBase* control) override {
    char text[kReadoutTextSize];
    static_cast<TextEntryField*>(control)->copyText(text);
    texts.push_back(text);
    control->refresh(canvas);
  }
  std::vector<std::string> texts;
};

// Keys as a keyboard delivers them to the window with the focus: key down, the
// character the system makes of it, key up.
void pressKey(WordParam key, char character) {
  // The focus is looked up for each key, since one key may open or close the box. A key down such
  // as Enter can destroy the target, so it is checked again before each further message.
  WindowHandle target = keyboardFocus();
  ASSERT_NE(target, nullptr);
  sendMessage(target, kMessageKeyDown, key, 1);
  // Going through unsigned char keeps a character above 127 from being extended to a negative
  // number.
  if (character && isWindow(target))
    sendMessage(target, kMessageChar, WordParam(static_cast<unsigned char>(character)), 1);
  // The two top bits say that the key was down and is now being released; the low part is a repeat
  // count of 1.
  if (isWindow(target)) sendMessage(target, kMessageKeyUp, key, LongParam(0xC0000001u));
}

WordParam keyOf(char c) {
  if (c >= '0' && c <= '9') return WordParam(c);
  // Key codes of letters are those of the capitals, so 'b' gives the code of 'B'.
  if (c >= 'a' && c <= 'z') return WordParam(c - 'a' + 'A');
  switch (c) {
    case ',':
      return 0xBC;
    case '-':
      return 0xBD;
    case '.':
      return 0xBE;
    // Capitals end here too: the 'B' of "dB" is sent with the key code of the space bar. The text
    // still comes out right, because pressKey sends the character separately.
    default:
      return 0x20;
  }
}

void type(const std::string& text) {
  for (char c : text) pressKey(keyOf(c), c);
}

void pressEnter() { pressKey(kKeyReturn, '\r'); }

std::string textOf(WindowHandle window) {
  char text[1024];
  windowText(window, text, sizeof text);
  return text;
}

// The frame is the only object the fixture releases; the field belongs to it once appended, so the
// field pointer must not be used after the frame or the field has gone.
class TextEntryFieldTest : public HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
#ifndef _WIN32
    // A key left down by an earlier test would otherwise count as pressed here.
    headless::releaseAllKeys();
#endif
  }

  void TearDown() override {
    // Released before the base class cleans up, because the frame sits in its host window. It is
    // null if a test added no field.
    if (frame) frame->releaseRef();
    HostWindowTest::TearDown();
  }

  TextEntryField* addField(const char* text, std::int32_t look = 0, FrameOwner* editor = nullptr) {
    frame = new RootFrame({0, 0, kWidth, kHeight}, host_, editor);
    field = new TextEntryField(kFieldBounds, &listener, 7, text, nullptr, look);
    field->setFieldColor({0x90, 0x60, 0x30, 0});
    field->setLabelColor(kColorYellow);
    frame->appendView(field);
    // Lets the first paint happen now, so that later checks see only what the test itself causes.
    pumpPaints();
    return field;
  }

  // A press of the left button on the field. Windows takes the button's state
  // from the hardware, so there the press is made by the frame's steps instead.
  void clickField() {
#ifdef _WIN32
    frame->setEditingView(field);
    field->beginEditing(nullptr);
#else
    // Unlike clickFrame, this also sets the state of the button and not just the messages.
    headless::pressMouse(frame->window(), {kInField.x, kInField.y});
    headless::releaseMouse(frame->window(), {kInField.x, kInField.y});
#endif
  }

  // Sends the two messages without touching the button's state, so code that asks for that state
  // finds the button up.
  void clickFrame(const Point& p) {
    sendMessage(frame->window(), kMessageLeftButtonDown, kMouseKeyLeft, pointParam(p.x, p.y));
    sendMessage(frame->window(), kMessageLeftButtonUp, 0, pointParam(p.x, p.y));
  }

  ColorRef framePixel(int x, int y) {
    DrawContext context = windowDrawContext(frame->window());
    ColorRef c = pixel(context, x, y);
    releaseWindowDrawContext(frame->window(), context);
    return c;
  }

  RootFrame* frame = nullptr;
  TextEntryField* field = nullptr;
  TextRecorder listener;
};

TEST_F(TextEntryFieldTest, AClickOpensTheSystemEditBoxOverTheFieldWithItsTextSelectedInItsFont) {
  addField("-12.5 dB");
  field->chooseFont(6);
  clickField();

  WindowHandle box = field->editWindow();
  ASSERT_TRUE(isWindow(box));
  EXPECT_EQ(frame->editingView(), field);
  EXPECT_EQ(parentWindow(box), frame->window());
  EXPECT_EQ(keyboardFocus(), box);
  EXPECT_EQ(textOf(box), "-12.5 dB");
  // Starts from 99 so that a message that fills in nothing fails the checks. The selection must
  // run from 0 to 8, the length of "-12.5 dB".
  std::uint32_t start = 99, end = 99;
  sendMessage(box, kMessageEditGetSelection, WordParam(&start), LongParam(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 8u);

  PixelPoint boxOrigin{}, frameOrigin{};
  windowScreenOrigin(box, boxOrigin);
  windowScreenOrigin(frame->window(), frameOrigin);
  // Taking the difference of two screen positions makes the check independent of where the host
  // window stands.
  EXPECT_EQ(boxOrigin.x - frameOrigin.x, kFieldBounds.left);
  EXPECT_EQ(boxOrigin.y - frameOrigin.y, kFieldBounds.top);
  int width = 0, height = 0;
  windowSize(box, width, height);
  // The box is one pixel larger each way than the field's bounds, here 61 by 15.
  EXPECT_EQ(width, kFieldBounds.width() + 1);
  EXPECT_EQ(height, kFieldBounds.height() + 1);

  // Font 6 of the table, at normal weight.
  auto font = reinterpret_cast<DrawObject>(sendMessage(box, kMessageGetFont, 0, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font, field->editFont());
  FontDescription d;
  ASSERT_TRUE(describeFont(font, d));
  EXPECT_STREQ(d.faceName, "Arial");
  // A negative height asks for the height of the characters and not of the whole line cell.
  EXPECT_EQ(d.height, -9);
  EXPECT_EQ(d.weight, kFontWeightNormal);
  EXPECT_FALSE(d.italic || d.underline || d.strikeOut);
  EXPECT_EQ(d.pitchAndFamily, kVariablePitch | kFamilySwiss);
}

TEST_F(TextEntryFieldTest, TheBoxAlignsItsTextAsTheFieldIsJustified) {
  addField("x");
  // 5 is none of the known justifications and must come out centred.
  const struct {
    std::int32_t justification;
    std::uint32_t alignment;
  } cases[] = {{kAlignLeft, kEditLeft}, {kAlignCenter, kEditCenter}, {kAlignRight, kEditRight}, {5, kEditCenter}};
  for (const auto& c : cases) {
    field->setJustification(c.justification);
    clickField();
    ASSERT_TRUE(isWindow(field->editWindow()));
    const std::uint32_t style = windowStyle(field->editWindow());
    const std::uint32_t expected = kWindowChild | kWindowVisible | kEditAutoHorizontalScroll | c.alignment;
    // Left alignment has no bit of its own, so the mask takes in the centre and right bits as
    // well; a box that is wrongly centred then fails the left case.
    EXPECT_EQ(style & (expected | kEditCenter | kEditRight), expected) << c.justification;
    // Closes the box, so that the next click makes a new one with the next alignment. The text is
    // unchanged.
    pressEnter();
  }
}

TEST_F(TextEntryFieldTest, EnterTakesTheTypedTextOverTellsTheListenerOnceAndClosesTheBox) {
  addField("-12.5 dB");
  clickField();
  WindowHandle box = field->editWindow();
  type("1,5");
  EXPECT_EQ(textOf(box), "1,5");  // typing replaced the selected text
  pressEnter();

  EXPECT_EQ(listener.texts, std::vector<std::string>{"1,5"});
  EXPECT_STREQ(field->text(), "1,5");
  EXPECT_FALSE(isWindow(box));
  EXPECT_EQ(field->editWindow(), nullptr);
  EXPECT_EQ(field->editFont(), nullptr);
  EXPECT_EQ(field->editBoxBrush(), nullptr);
  EXPECT_EQ(frame->editingView(), nullptr);
  // The listener's refresh during the commit has already redrawn the field, and the pixel below
  // near its corner shows the field's colour where the box was.
  EXPECT_FALSE(field->needsRepaint());
  EXPECT_EQ(framePixel(kFieldBounds.left + 2, kFieldBounds.top + 2), kField);
}

TEST_F(TextEntryFieldTest, APressElsewhereInTheFrameOrTheLossOfTheFocusCommitsToo) {
  addField("a");
  clickField();
  type("b");
  clickFrame(kElsewhere);
  // The result is "b" and not "ab" because the box opens with the old text selected.
  EXPECT_EQ(listener.texts, std::vector<std::string>{"b"});
  EXPECT_EQ(field->editWindow(), nullptr);
  EXPECT_EQ(frame->editingView(), nullptr);

  clickField();
  WindowHandle box = field->editWindow();
  type("c");
  setKeyboardFocus(host_);
  // One entry for each commit: closing the box takes the focus away too, and that must not report
  // the text again.
  EXPECT_EQ(listener.texts, (std::vector<std::string>{"b", "c"}));
  EXPECT_FALSE(isWindow(box));
  EXPECT_EQ(frame->editingView(), nullptr);
}

TEST_F(TextEntryFieldTest, EscapeClosesTheBoxAndKeepsTheTextAsItWasTellingNothing) {
  addField("-12.5 dB");
  clickField();
  WindowHandle box = field->editWindow();
  type("3");
  // The key down already closes the box, so pressKey finds no window left for the character and
  // the key up.
  pressKey(kKeyEscape, '\x1b');
  EXPECT_FALSE(isWindow(box));
  EXPECT_EQ(field->editWindow(), nullptr);
  EXPECT_EQ(field->editFont(), nullptr);
  EXPECT_EQ(frame->editingView(), nullptr);
  EXPECT_STREQ(field->text(), "-12.5 dB");
  // Nothing is left to commit at the next click.
  clickFrame(kElsewhere);
  EXPECT_TRUE(listener.texts.empty());
  EXPECT_STREQ(field->text(), "-12.5 dB");
  EXPECT_EQ(framePixel(kFieldBounds.left + 2, kFieldBounds.top + 2), kField);
}

// The press message says the button is down; by the time it is handled it may
// be up again (a tap, a fast click), and it still opens the box.
TEST_F(TextEntryFieldTest, APressMessageOpensTheBoxWhenTheButtonIsAlreadyUp) {
  addField("a");
  clickFrame(kInField);
  EXPECT_NE(field->editWindow(), nullptr);
  EXPECT_EQ(frame->editingView(), field);
  pressEnter();
}

TEST_F(TextEntryFieldTest, CommittingTheSameTextRepaintsWithoutTellingTheListener) {
  addField("-40.0 dB");
  clickField();
  type("-40.0 dB");
  // With the same text the listener is not called and cannot refresh the field, so the field
  // itself must clear this flag.
  field->markForRepaint(true);
  pressEnter();
  EXPECT_TRUE(listener.texts.empty());
  EXPECT_EQ(field->editWindow(), nullptr);
  EXPECT_FALSE(field->needsRepaint());
}

TEST_F(TextEntryFieldTest, TheBoxHandsOverAtMost254Characters) {
  addField("");
  clickField();
  type(std::string(300, '7'));
  pressEnter();
  // One less than the 255 characters a field keeps when its text is set by code, as the last test
  // shows.
  EXPECT_EQ(std::strlen(field->text()), std::size_t(TextEntryField::kEditTextLimit));
  EXPECT_EQ(listener.texts.size(), 1u);
}

TEST_F(TextEntryFieldTest, TheBoxIsDrawnInTheFieldsColoursWithABrushTheFieldGivesBack) {
  addField("9");
  clickField();
  WindowHandle box = field->editWindow();
  // The box asks for its colours when it first paints, which under a busy
  // window system may come a moment after it was shown.
  for (int tries = 0; tries < 200 && !field->editBoxBrush(); ++tries) {
    // Sleeps only when there was nothing to paint, which bounds the idle wait at 200 times 10 ms,
    // or two seconds.
    if (pumpPaints() == 0) platform::sleepMilliseconds(10);
  }
  DrawObject brush = field->editBoxBrush();
  ASSERT_NE(brush, nullptr);
  DrawContext context = windowDrawContext(box);
  // A point by the corner, clear of the centred digit, so it shows the brush and not the text.
  EXPECT_EQ(pixel(context, 3, 1), kField);
  releaseWindowDrawContext(box, context);
  pressEnter();
  EXPECT_EQ(field->editBoxBrush(), nullptr);
}

TEST_F(TextEntryFieldTest, AFieldThatGoesWhileEditingTakesItsBoxAlong) {
  addField("1");
  clickField();
  WindowHandle box = field->editWindow();
  // Only the box handle and the frame are used from here on, as the field may no longer exist.
  frame->detachView(field, true);
  EXPECT_FALSE(isWindow(box));
  EXPECT_EQ(frame->editingView(), nullptr);
  EXPECT_TRUE(listener.texts.empty());
}

#ifndef _WIN32
// Presses with the left button come from the headless mouse.
TEST_F(TextEntryFieldTest, WithTheDoubleClickLookOnlyTwoClicksWithinTheDoubleClickTimeOpenTheBox) {
  StillEditor editor;
  addField("5", kLookDoubleClickEdit, &editor);
  headless::setDoubleClickTime(500);
  // 1500 is exactly 500 after 1000 and already too late. It does not start a new pair either, as
  // 1700 comes only 200 later and opens nothing. 1700 is the first click of the next pair, and
  // 2199, 499 later, completes it.
  const struct {
    std::uint32_t at;
    bool opens;
  } clicks[] = {{1000, false}, {1500, false}, {1700, false}, {2199, true}};
  for (const auto& c : clicks) {
    headless::setTickCount(c.at);
    clickField();
    EXPECT_EQ(field->editWindow() != nullptr, c.opens) << c.at;
  }
  pressEnter();
}

TEST_F(TextEntryFieldTest, WithoutAnEditorTheDoubleClickLookOpensOnOneClick) {
  addField("5", kLookDoubleClickEdit);
  clickField();
  EXPECT_NE(field->editWindow(), nullptr);
  pressEnter();
}

TEST_F(TextEntryFieldTest, OnlyALeftPressOnAFieldTakingTheMouseAndNotEditingOpensABox) {
  addField("5");
  // Only serves to give handleMouseDown a canvas; nothing on it is looked at.
  Surface s(4, 4);
  Canvas canvas(frame, s.context(), frame->window());
  Point where = kInField;

  headless::setKeyDown(Key::kRightButton, true);
  field->handleMouseDown(&canvas, &where);
  EXPECT_EQ(field->editWindow(), nullptr);
  headless::releaseAllKeys();

  headless::setKeyDown(Key::kLeftButton, true);
  field->acceptMouse(false);
  field->handleMouseDown(&canvas, &where);
  EXPECT_EQ(field->editWindow(), nullptr);
  field->acceptMouse(true);

  // Now the left button is down and the field takes the mouse, so the same call opens the box. The
  // call after it must leave that box alone and make no second window.
  field->handleMouseDown(&canvas, &where);
  WindowHandle box = field->editWindow();
  ASSERT_NE(box, nullptr);
  const int windows = headless::liveWindows();
  field->handleMouseDown(&canvas, &where);
  EXPECT_EQ(field->editWindow(), box);
  EXPECT_EQ(headless::liveWindows(), windows);
  headless::releaseAllKeys();
  pressEnter();
}

TEST_F(TextEntryFieldTest, EditingGivesBackEveryObjectItMade) {
  addField("5");
  // Counted after addField has painted, so objects that belong to the frame and the field are part
  // of the baseline.
  const int objects = headless::liveDrawObjects();
  const int contexts = headless::liveDrawContexts();
  clickField();
  // Makes the box paint, so that its colours are asked for and the brush counts among the objects
  // to give back.
  pumpPaints();
  type("6");
  pressEnter();
  EXPECT_EQ(headless::liveDrawObjects(), objects);
  EXPECT_EQ(headless::liveDrawContexts(), contexts);
}
#endif

// The text a field shows, against what a canvas draws for that text alone.
std::vector<ColorRef> shown(TextEntryField& field) {
  // The surface reaches past the field's right and bottom edges at 80 and 44, so ink outside the
  // bounds shows as a difference too.
  Surface s(90, 50, 0x123456);
  Canvas canvas(nullptr, s.context(), nullptr);
  field.paint(&canvas);
  return s.pixels();
}

std::vector<ColorRef> textAlone(const char* text) {
  Surface s(90, 50, 0x123456);
  Canvas canvas(nullptr, s.context(), nullptr);
  // Font 3, white and centred must match what a new field uses, because the tests compare the two
  // pictures pixel by pixel.
  canvas.selectFont(3, 0, 0);
  canvas.setTextColor(kColorWhite);
  canvas.drawText(text, kFieldBounds, false, kAlignCenter);
  return s.pixels();
}

void bracketFilter(char* text, char* out) { std::snprintf(out, kReadoutTextSize, "[%s]", text); }
void taggedFilter(char* text, char* out, std::intptr_t data) {
  // The cast is needed because %d takes an int and intptr_t may be wider.
  std::snprintf(out, kReadoutTextSize, "%d:%s", int(data), text);
}

TEST(TextEntryFieldDisplay, ShowsTheTextThroughTheFilterWithDataThenThePlainOneThenAsItIs) {
  TextEntryField plain(kFieldBounds, nullptr, 0, "12", nullptr, 0);
  TextEntryField filtered(kFieldBounds, nullptr, 0, "12", nullptr, 0);
  filtered.setDisplayFilter(bracketFilter);
  TextEntryField tagged(kFieldBounds, nullptr, 0, "12", nullptr, 0);
  tagged.setDisplayFilter(bracketFilter);
  tagged.setDisplayFilterWithData(taggedFilter, 4);
  // A transparent field leaves the surface's background as it is, which is what textAlone has
  // behind its text.
  for (TextEntryField* f : {&plain, &filtered, &tagged}) f->setTransparent(true);
  EXPECT_EQ(shown(plain), textAlone("12"));
  EXPECT_EQ(shown(filtered), textAlone("[12]"));
  EXPECT_EQ(shown(tagged), textAlone("4:12"));
  EXPECT_EQ(tagged.userData(), 4);
}

TEST(TextEntryFieldText, AssignTextAsksForARepaintOnlyForADifferentTextAndKeeps255Characters) {
  TextEntryField field(kFieldBounds, nullptr, 0, nullptr, nullptr, 0);
  EXPECT_STREQ(field.text(), "");
  // Cleared first, so that a request seen below can come only from assignText.
  field.markForRepaint(false);
  field.assignText("");
  // The text is empty already, so a null pointer must neither crash nor count as a change.
  field.assignText(nullptr);
  EXPECT_FALSE(field.needsRepaint());
  field.assignText("abc");
  EXPECT_TRUE(field.needsRepaint());
  field.markForRepaint(false);
  field.assignText("abc");
  EXPECT_FALSE(field.needsRepaint());

  char out[kReadoutTextSize] = "";
  field.copyText(out);
  EXPECT_STREQ(out, "abc");
  // A null target must be accepted without a write.
  field.copyText(nullptr);

  const std::string longText(400, 'x');
  TextEntryField longField(kFieldBounds, nullptr, 0, longText.c_str(), nullptr, 0);
  EXPECT_EQ(std::string(longField.text()), longText.substr(0, 255));
}

}  // namespace
