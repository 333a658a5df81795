/*
 * Draws on a device context with one pen, brush and font at a time, and reads the mouse and
 * modifier keys for the drag loops. The constructor keeps the objects it finds selected, and the
 * destructor selects them again before it deletes its own. A change of pen, brush or font makes
 * the new object, selects it and only then deletes the old one, because an object still selected
 * in a device context must not be deleted. Pointer positions are worked out from the window origin
 * read at construction.
 */
#include "gui/Canvas.h"

#include <cstring>
#include <new>

using namespace platform;

namespace {

struct FontEntry {
  const char* face;
  int height;
};

// Indexed by font id. Entries 0 and 3 are both Arial 12 and differ only in weight, since
// selectFont makes entry 0 bold.
const FontEntry kFonts[kFontCount] = {
    {"Arial", 12}, {"Arial", 18}, {"Arial", 14}, {"Arial", 12},
    {"Arial", 11}, {"Arial", 10}, {"Arial", 9},  {"Symbol", 13},
};

constexpr int kBoldFont = 0;
constexpr int kDecorativeFont = 7;
constexpr int kDottedStyle = 1;
// Up to 30 points are converted on the stack; the 31st makes strokePolyline allocate.
constexpr int kPolylineBufferPoints = 30;

PenStyle penStyleOf(int style) { return style == kDottedStyle ? PenStyle::kDotted : PenStyle::kSolid; }

}  // namespace

Canvas::Canvas(RootFrame* frame, DrawContext deviceContext, void* window)
    : deviceContext_(deviceContext), window_(window), frame_(frame) {
  // Without a device context no drawing object is made, but the origin below is still read, so
  // such a canvas can still report the pointer.
  if (deviceContext_) {
    savedBrush_ = currentObject(deviceContext_, ObjectKind::kBrush);
    savedPen_ = currentObject(deviceContext_, ObjectKind::kPen);
    savedFont_ = currentObject(deviceContext_, ObjectKind::kFont);
    setBackgroundMode(deviceContext_, BackgroundMode::kTransparent);
    pen_ = createPen(penStyleOf(penStyle_), penWidth_, packedColor(penColor_));
    selectObject(deviceContext_, pen_);
    brush_ = createSolidBrush(packedColor(brushColor_));
    selectObject(deviceContext_, brush_);
    platform::setTextColor(deviceContext_, packedColor(textColor_));
  }
  if (window_) {
    PixelPoint origin;
    windowScreenOrigin(window_, origin);
    windowOrigin_ = {origin.x, origin.y};
  }
}

Canvas::~Canvas() {
  if (deviceContext_) {
    // The found objects go back in first, which frees the canvas's own from the device context for
    // the deletes below. font_ stays null unless selectFont was called.
    if (savedBrush_) selectObject(deviceContext_, savedBrush_);
    if (savedPen_) selectObject(deviceContext_, savedPen_);
    if (savedFont_) selectObject(deviceContext_, savedFont_);
  }
  if (brush_) deleteObject(brush_);
  if (pen_) deleteObject(pen_);
  if (font_) deleteObject(font_);
}

void Canvas::penMoveTo(const Point& point) { moveTo(deviceContext_, point.x, point.y); }
void Canvas::penLineTo(const Point& point) { lineTo(deviceContext_, point.x, point.y); }

void Canvas::strokePolyline(const Point* points, int count) {
  if (!points || count <= 0) return;
  PixelPoint local[kPolylineBufferPoints];
  PixelPoint* converted = local;
  if (count > kPolylineBufferPoints) {
    // A failed allocation returns null instead of throwing, and the line is then simply not drawn.
    converted = new (std::nothrow) PixelPoint[count];
    if (!converted) return;
  }
  for (int i = 0; i < count; ++i) converted[i] = {points[i].x, points[i].y};
  polyline(deviceContext_, converted, count);
  if (converted != local) delete[] converted;
}

// Every segment leaves out its end point, but the next one starts there, and the last ends on the
// first corner, so no corner is missing.
void Canvas::strokeRect(const Rect& rect) {
  penMoveTo({rect.left, rect.top});
  penLineTo({rect.right, rect.top});
  penLineTo({rect.right, rect.bottom});
  penLineTo({rect.left, rect.bottom});
  penLineTo({rect.left, rect.top});
}

void Canvas::fillRectInterior(const Rect& rect) {
  // Without a pen the system fills one pixel less to the right and bottom, so
  // the rectangle is given one pixel larger there.
  DrawObject previous = selectObject(deviceContext_, nullPen());
  // For {0, 0, 10, 10} this passes 1, 1, 11, 11 and fills pixels 1 to 9 both ways, leaving the
  // outline drawn by strokeRect untouched.
  rectangle(deviceContext_, rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1);
  if (previous) selectObject(deviceContext_, previous);
}

// Builds the pen anew from the stored style, width and colour, so a setter changes its field first
// and then calls this.
void Canvas::replacePen() {
  DrawObject old = pen_;
  pen_ = createPen(penStyleOf(penStyle_), penWidth_, packedColor(penColor_));
  selectObject(deviceContext_, pen_);
  if (old) deleteObject(old);
}

void Canvas::setPenStyle(int style) {
  penStyle_ = style;
  replacePen();
}

void Canvas::setPenColor(const Color& color) {
  penColor_ = color;
  replacePen();
}

// Also sets the background colour, so opaque text stands on the brush colour. If no brush can be
// made, the old one stays selected and owned.
void Canvas::setBrushColor(const Color& color) {
  brushColor_ = color;
  setBackgroundColor(deviceContext_, packedColor(color));
  DrawObject brush = createSolidBrush(packedColor(color));
  if (!brush) return;
  DrawObject old = brush_;
  brush_ = brush;
  selectObject(deviceContext_, brush_);
  if (old) deleteObject(old);
}

void Canvas::setTextColor(const Color& color) {
  textColor_ = color;
  // The qualifier is needed: the member of the same name hides the platform function.
  platform::setTextColor(deviceContext_, packedColor(color));
}

void Canvas::selectFont(int fontId, int size, int styleBits) {
  // An unknown id falls back to entry 0, so it also comes out bold.
  if (fontId < 0 || fontId >= kFontCount) fontId = 0;
  fontId_ = fontId;
  fontSize_ = size != 0 ? size : kFonts[fontId].height;
  FontDescription d;
  // On Windows a negative height asks for the height of the characters, not of the whole cell.
  // Font 1 with size 0 gives -18.
  d.height = -fontSize_;
  d.weight = (styleBits & kFontBold) || fontId == kBoldFont ? kFontWeightBold : kFontWeightNormal;
  d.italic = (styleBits & kFontItalic) != 0;
  d.underline = (styleBits & kFontUnderline) != 0;
  d.strikeOut = false;
  d.charset = kCharsetAnsi;
  d.outPrecision = kOutStringPrecision;
  d.clipPrecision = kClipStrokePrecision;
  d.quality = kDefaultQuality;
  d.pitchAndFamily = fontId == kDecorativeFont ? kFamilyDecorative : (kVariablePitch | kFamilySwiss);
  std::strncpy(d.faceName, kFonts[fontId].face, kFaceNameSize - 1);
  DrawObject old = font_;
  font_ = createFont(d);
  selectObject(deviceContext_, font_);
  if (old) deleteObject(old);
}

void Canvas::drawText(const char* text, const Rect& rect, bool opaque, int alignment) {
  if (!text) return;
  // Opaque holds for this one text; the mode goes back to transparent at the end, as the
  // constructor set it.
  setBackgroundMode(deviceContext_, opaque ? BackgroundMode::kOpaque : BackgroundMode::kTransparent);
  unsigned format = kTextSingleLine | kTextVerticalCenter | kTextNoPrefix;
  int left = rect.left;
  if (alignment == kAlignCenter) {
    format |= kTextCenter;
  } else if (alignment == kAlignRight) {
    format |= kTextRight;
  } else {
    format |= kTextLeft;
    // Left-aligned text starts one pixel inside the rectangle.
    ++left;
  }
  platform::drawText(deviceContext_, text, left, rect.top, rect.right, rect.bottom, format);
  setBackgroundMode(deviceContext_, BackgroundMode::kTransparent);
}

// Reads the keys as they are now. Left button with control gives 1 | 16 = 17, which is
// kMouseResetGesture; a further key changes the sum, and trackDrag's exact comparison then fails.
int Canvas::pointerState() {
  int state = 0;
  if (isKeyDown(Key::kLeftButton)) state |= kMouseLeft;
  if (isKeyDown(Key::kMiddleButton)) state |= kMouseMiddle;
  if (isKeyDown(Key::kRightButton)) state |= kMouseRight;
  if (isKeyDown(Key::kShift)) state |= kMouseShift;
  if (isKeyDown(Key::kControl)) state |= kMouseControl;
  if (isKeyDown(Key::kAlt)) state |= kMouseAlt;
  return state;
}

void Canvas::pointerPosition(Point& out) {
  PixelPoint screen;
  cursorScreenPosition(screen);
  // With the cursor at (500, 300) and the window origin at (480, 250) the result is (20, 50).
  out = {screen.x - windowOrigin_.x, screen.y - windowOrigin_.y};
}
