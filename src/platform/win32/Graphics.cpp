#include "platform/Graphics.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win32/Scaling.h"

namespace platform {
namespace {

using win32::kUnscaled;
using win32::toDevice;
using win32::toLogicalNearest;

HDC dc(DrawContext context) { return reinterpret_cast<HDC>(context); }
DrawContext wrap(HDC context) { return reinterpret_cast<DrawContext>(context); }
HGDIOBJ gdi(DrawObject object) { return reinterpret_cast<HGDIOBJ>(object); }
DrawObject wrap(HGDIOBJ object) { return reinterpret_cast<DrawObject>(object); }
HWND hwnd(WindowHandle window) { return static_cast<HWND>(window); }

DWORD rop(RasterOp op) {
  switch (op) {
    case RasterOp::kAnd: return SRCAND;
    case RasterOp::kOr: return SRCPAINT;
    case RasterOp::kInvertedCopy: return NOTSRCCOPY;
    case RasterOp::kCopy: break;
  }
  return SRCCOPY;
}

int virtualKey(Key key) {
  switch (key) {
    case Key::kLeftButton: return VK_LBUTTON;
    case Key::kRightButton: return VK_RBUTTON;
    case Key::kMiddleButton: return VK_MBUTTON;
    case Key::kShift: return VK_SHIFT;
    case Key::kControl: return VK_CONTROL;
    case Key::kAlt: return VK_MENU;
  }
  return 0;
}


// Memory contexts made for a scaled context keep its factor; they live on the
// thread that made them, so the table is the thread's own.
struct ContextScale {
  HDC context = nullptr;
  int key = kUnscaled;
};
constexpr int kContextSlots = 64;
thread_local ContextScale contextScales[kContextSlots];

void rememberContextScale(HDC context, int key) {
  for (ContextScale& slot : contextScales)
    if (!slot.context) {
      slot = {context, key};
      return;
    }
}

void forgetContextScale(HDC context) {
  for (ContextScale& slot : contextScales)
    if (slot.context == context) slot = {};
}

// Bitmaps made or loaded here, with the copies of each at other factors (its
// planes): a scaled context draws on the plane of its own factor, made when it
// is first selected there, from the resource's own set of that factor where
// there is one. Fonts have twins at the factors' heights likewise. Shared by
// every thread that draws; the user-interface threads alone take the lock.
// A mask made by copying all of a colour bitmap onto a monochrome one (the
// key colour as the source's background) remembers it, so that its plane at
// another factor is made from the colour bitmap's plane there, not from the
// mask at 1 enlarged.
struct Bitmap {
  HBITMAP bitmap = nullptr;
  HINSTANCE module = nullptr;
  int resourceId = 0;
  HBITMAP maskOf = nullptr;
  COLORREF maskColor = 0;
};
struct Twin {
  HGDIOBJ base = nullptr;
  int key = kUnscaled;
  HGDIOBJ twin = nullptr;
};
std::mutex objectsLock;
std::vector<Bitmap> knownBitmaps;
std::vector<Twin> twins;

using Lock = std::lock_guard<std::mutex>;

void rememberBitmap(HBITMAP bitmap, HINSTANCE module, int resourceId) {
  if (!bitmap) return;
  Lock lock(objectsLock);
  knownBitmaps.push_back({bitmap, module, resourceId});
}

// The object a twin stands for; the object itself when it is none.
HGDIOBJ baseOf(HGDIOBJ object) {
  if (!object) return object;
  Lock lock(objectsLock);
  for (const Twin& t : twins)
    if (t.twin == object) return t.base;
  return object;
}

// The resource's set at a factor: ids plus 10000 at 1.5 and 20000 at 2.
constexpr int kSetKeys[] = {1500, 2000};
int setResourceId(int resourceId, int key) { return resourceId + (key == 1500 ? 10000 : 20000); }

struct Format {
  int width = 0;
  int height = 0;
  int planes = 1;
  int bitsPerPixel = 1;
};

Format formatOf(HBITMAP bitmap) {
  BITMAP info{};
  if (!GetObjectA(bitmap, sizeof info, &info)) return {};
  return {int(info.bmWidth), int(info.bmHeight), int(info.bmPlanes), int(info.bmBitsPixel)};
}

// Copies all of from onto all of to: nearest pixels when enlarging, and when
// drawing down the system's smooth halftone.
void stretchInto(HBITMAP to, const Format& toFormat, HBITMAP from, const Format& fromFormat) {
  HDC source = CreateCompatibleDC(nullptr);
  HDC target = CreateCompatibleDC(nullptr);
  HGDIOBJ oldSource = SelectObject(source, from);
  HGDIOBJ oldTarget = SelectObject(target, to);
  const bool down = toFormat.width < fromFormat.width && fromFormat.bitsPerPixel > 1;
  SetStretchBltMode(target, down ? HALFTONE : COLORONCOLOR);
  if (down) SetBrushOrgEx(target, 0, 0, nullptr);
  StretchBlt(target, 0, 0, toFormat.width, toFormat.height, source, 0, 0, fromFormat.width, fromFormat.height,
             SRCCOPY);
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);
}

const Bitmap* knownLocked(HBITMAP bitmap) {
  for (const Bitmap& b : knownBitmaps)
    if (b.bitmap == bitmap) return &b;
  return nullptr;
}

HBITMAP makePlane(const Bitmap& base, int key);

// The mask of a colour bitmap at a factor, from a fresh plane of the bitmap
// there (its cached plane may be selected in a context at this moment).
HBITMAP makeMaskPlane(const Bitmap& mask, const Format& device, int key) {
  const Bitmap* source = knownLocked(mask.maskOf);
  if (!source) return nullptr;
  HBITMAP colour = makePlane(*source, key);
  if (!colour) return nullptr;
  HBITMAP plane = CreateBitmap(device.width, device.height, 1, 1, nullptr);
  if (plane) {
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, colour);
    HGDIOBJ oldTo = SelectObject(to, plane);
    SetBkColor(from, mask.maskColor);
    BitBlt(to, 0, 0, device.width, device.height, from, 0, 0, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
  }
  DeleteObject(colour);
  return plane;
}

HBITMAP makePlane(const Bitmap& base, int key) {
  const Format logical = formatOf(base.bitmap);
  Format device = logical;
  device.width = toDevice(logical.width, key);
  device.height = toDevice(logical.height, key);
  if (device.width <= 0 || device.height <= 0) return nullptr;
  if (base.maskOf)
    if (HBITMAP plane = makeMaskPlane(base, device, key)) return plane;
  HBITMAP source = base.bitmap;
  Format sourceFormat = logical;
  HBITMAP loaded = nullptr;
  if (base.resourceId)
    for (int setKey : kSetKeys) {
      if (setKey < key) continue;
      loaded = LoadBitmapA(base.module, MAKEINTRESOURCEA(setResourceId(base.resourceId, setKey)));
      if (!loaded) continue;
      const Format f = formatOf(loaded);
      if (setKey == key && f.width == device.width && f.height == device.height) return loaded;
      source = loaded;
      sourceFormat = f;
      break;
    }
  HBITMAP plane = CreateBitmap(device.width, device.height, UINT(sourceFormat.planes),
                               UINT(sourceFormat.bitsPerPixel), nullptr);
  if (plane) stretchInto(plane, device, source, sourceFormat);
  if (loaded) DeleteObject(loaded);
  return plane;
}

// The plane of a known bitmap at the factor; the bitmap itself at 1 and when
// it is not one of ours (a stock bitmap).
HBITMAP planeOf(HBITMAP bitmap, int key) {
  if (key == kUnscaled || !bitmap) return bitmap;
  Lock lock(objectsLock);
  for (const Twin& t : twins)
    if (t.base == bitmap && t.key == key) return static_cast<HBITMAP>(t.twin);
  const Bitmap* known = knownLocked(bitmap);
  if (!known) return bitmap;
  HBITMAP plane = makePlane(*known, key);
  if (!plane) return bitmap;
  twins.push_back({bitmap, key, plane});
  return plane;
}

// Remembers a copy of all of a colour bitmap onto a monochrome one as the
// making of a mask.
void noteMask(HDC target, HDC source, int width, int height) {
  HGDIOBJ to = baseOf(GetCurrentObject(target, OBJ_BITMAP));
  HGDIOBJ from = baseOf(GetCurrentObject(source, OBJ_BITMAP));
  Lock lock(objectsLock);
  Bitmap* mask = nullptr;
  for (Bitmap& b : knownBitmaps)
    if (b.bitmap == to) mask = &b;
  if (!mask || !knownLocked(static_cast<HBITMAP>(from))) return;
  const Format m = formatOf(mask->bitmap);
  if (m.bitsPerPixel != 1 || m.width != width || m.height != height) return;
  if (formatOf(static_cast<HBITMAP>(from)).bitsPerPixel <= 1) return;
  mask->maskOf = static_cast<HBITMAP>(from);
  mask->maskColor = GetBkColor(source);
}

// Deletes the object's twins and forgets it.
void forgetObject(HGDIOBJ object) {
  Lock lock(objectsLock);
  for (auto it = twins.begin(); it != twins.end();) {
    if (it->base == object) {
      DeleteObject(it->twin);
      it = twins.erase(it);
    } else {
      ++it;
    }
  }
  knownBitmaps.erase(std::remove_if(knownBitmaps.begin(), knownBitmaps.end(),
                                    [object](const Bitmap& b) { return b.bitmap == object; }),
                     knownBitmaps.end());
  for (Bitmap& b : knownBitmaps)
    if (b.maskOf == object) b.maskOf = nullptr;
}

// Drawing on a scaled context: every logical pixel is the block of device
// pixels it covers, and lines are those drawn at 1, each pixel a block.
int keyOf(DrawContext context) { return win32::contextScaleKey(dc(context)); }

void fillDevice(HDC context, int left, int top, int right, int bottom, COLORREF color) {
  if (left >= right || top >= bottom) return;
  const COLORREF old = SetBkColor(context, color);
  RECT r{left, top, right, bottom};
  ExtTextOutA(context, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(context, old);
}

void fillLogical(HDC context, int key, int left, int top, int right, int bottom, COLORREF color) {
  fillDevice(context, toDevice(left, key), toDevice(top, key), toDevice(right, key), toDevice(bottom, key), color);
}

// The system's dotted cosmetic pen: three pixels on, three off.
constexpr int kDotOn = 3;
constexpr int kDotPeriod = 6;

struct Pen {
  bool none = false;
  bool dotted = false;
  int width = 1;
  COLORREF color = 0;
};

Pen currentPen(HDC context) {
  LOGPEN pen{};
  Pen result;
  if (!GetObjectA(GetCurrentObject(context, OBJ_PEN), sizeof pen, &pen)) return result;
  result.none = pen.lopnStyle == PS_NULL;
  result.dotted = pen.lopnStyle == PS_DOT;
  result.width = int(pen.lopnWidth.x);
  result.color = pen.lopnColor;
  return result;
}

struct Stroke {
  HDC context;
  int key;
  Pen pen;
  int step = 0;
};

void plotPen(Stroke& s, int x, int y) {
  if (s.pen.dotted && s.pen.width <= 1) {
    const bool on = s.step % kDotPeriod < kDotOn;
    ++s.step;
    if (on)
      fillLogical(s.context, s.key, x, y, x + 1, y + 1, s.pen.color);
    else if (GetBkMode(s.context) == OPAQUE)
      fillLogical(s.context, s.key, x, y, x + 1, y + 1, GetBkColor(s.context));
    return;
  }
  if (s.pen.width <= 1) {
    fillLogical(s.context, s.key, x, y, x + 1, y + 1, s.pen.color);
    return;
  }
  // Wide pens: a round brush moved along the line.
  const int w = s.pen.width;
  const int lo = -(w / 2);
  for (int j = lo; j < lo + w; ++j)
    for (int i = lo; i < lo + w; ++i) {
      const double cx = i - lo - (w - 1) * 0.5;
      const double cy = j - lo - (w - 1) * 0.5;
      if (cx * cx + cy * cy <= w * w * 0.25 + 0.25)
        fillLogical(s.context, s.key, x + i, y + j, x + i + 1, y + j + 1, s.pen.color);
    }
}

int floorDivide(long long numerator, long long denominator) {
  long long q = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --q;
  return int(q);
}

// Offset along the minor axis after step steps of a line whose extents are
// major (positive) and signedMinor: the nearest pixel, and of two equally near
// ones the one with the smaller coordinate, as the system chooses at 1.
int minorOffset(int step, int major, int signedMinor) {
  if (major == 0) return 0;
  return -floorDivide(major - 2LL * step * signedMinor, 2LL * major);
}

// A line from (x0, y0) to (x1, y1) without its end point, in logical pixels.
void strokeLine(Stroke& s, int x0, int y0, int x1, int y1) {
  if (s.pen.none) return;
  const int dx = x1 - x0;
  const int dy = y1 - y0;
  const int adx = std::abs(dx);
  const int ady = std::abs(dy);
  const int sx = dx < 0 ? -1 : 1;
  const int sy = dy < 0 ? -1 : 1;
  const int extra = s.pen.width > 1 ? 1 : 0;
  if (adx >= ady) {
    for (int i = 0; i < adx + extra; ++i) plotPen(s, x0 + sx * i, y0 + minorOffset(i, adx, dy));
  } else {
    for (int i = 0; i < ady + extra; ++i) plotPen(s, x0 + minorOffset(i, ady, dx), y0 + sy * i);
  }
}

// The current position of a scaled context, in logical pixels.
POINT logicalPosition(HDC context, int key) {
  POINT p{};
  GetCurrentPositionEx(context, &p);
  return {toLogicalNearest(p.x, key), toLogicalNearest(p.y, key)};
}

}  // namespace

namespace win32 {

int contextScaleKey(HDC context) {
  if (!context) return kUnscaled;
  for (const ContextScale& slot : contextScales)
    if (slot.context == context) return slot.key;
  return windowScaleKey(WindowFromDC(context));
}

HFONT scaledFont(HFONT font, int key) {
  if (key == kUnscaled || !font) return font;
  Lock lock(objectsLock);
  for (const Twin& t : twins)
    if (t.base == font && t.key == key) return static_cast<HFONT>(t.twin);
  LOGFONTA d;
  if (GetObjectA(font, sizeof d, &d) != sizeof d) return font;
  const int height = std::abs(int(d.lfHeight));
  const int scaled = std::max(1, int(height * key / 1000.0 + 0.5));
  d.lfHeight = d.lfHeight < 0 ? -scaled : scaled;
  d.lfWidth = LONG(d.lfWidth * key / 1000.0 + 0.5);
  HFONT twin = CreateFontIndirectA(&d);
  if (!twin) return font;
  twins.push_back({font, key, twin});
  return twin;
}

}  // namespace win32

namespace {
}  // namespace

DrawContext windowDrawContext(WindowHandle window) { return wrap(GetDC(hwnd(window))); }

void releaseWindowDrawContext(WindowHandle window, DrawContext context) {
  ReleaseDC(hwnd(window), dc(context));
}

// The cursor over a scaled window: its corner stays where it is on the
// screen, and the cursor's distance from it is taken in logical pixels, so
// that the cursor's position less the window's origin is a logical position.
// While a button is held the window it was pressed on keeps the cursor, so
// that another editor's paint during a drag does not take it.
static thread_local HWND cursorWindow = nullptr;

void win32::setPointerWindow(HWND window) { cursorWindow = window; }

namespace {

bool anyButtonDown() {
  return ((GetAsyncKeyState(VK_LBUTTON) | GetAsyncKeyState(VK_RBUTTON) | GetAsyncKeyState(VK_MBUTTON)) & 0x8000) != 0;
}

}  // namespace

bool windowScreenOrigin(WindowHandle window, PixelPoint& origin) {
  RECT rect;
  if (!window || !GetWindowRect(hwnd(window), &rect)) {
    origin = {0, 0};
    return false;
  }
  origin = {rect.left, rect.top};
  if (!cursorWindow || !IsWindow(cursorWindow) || !anyButtonDown()) cursorWindow = hwnd(window);
  return true;
}

DrawContext createMemoryDrawContext(DrawContext compatibleWith) {
  HDC context = CreateCompatibleDC(dc(compatibleWith));
  const int key = win32::contextScaleKey(dc(compatibleWith));
  if (context && key != kUnscaled) rememberContextScale(context, key);
  return wrap(context);
}

void deleteDrawContext(DrawContext context) {
  forgetContextScale(dc(context));
  DeleteDC(dc(context));
}

DrawObject currentObject(DrawContext context, ObjectKind kind) {
  UINT type = OBJ_PEN;
  switch (kind) {
    case ObjectKind::kPen: type = OBJ_PEN; break;
    case ObjectKind::kBrush: type = OBJ_BRUSH; break;
    case ObjectKind::kFont: type = OBJ_FONT; break;
    case ObjectKind::kBitmap: type = OBJ_BITMAP; break;
  }
  HGDIOBJ current = GetCurrentObject(dc(context), type);
  if (type == OBJ_FONT || type == OBJ_BITMAP) current = baseOf(current);
  return wrap(current);
}

// A scaled context takes the plane of a bitmap and the twin of a font at its
// factor; what it answers and what it is asked for are the objects themselves.
DrawObject selectObject(DrawContext context, DrawObject object) {
  const int key = keyOf(context);
  HGDIOBJ selected = gdi(object);
  if (key != kUnscaled && selected) {
    const DWORD type = GetObjectType(selected);
    if (type == OBJ_BITMAP) selected = planeOf(static_cast<HBITMAP>(selected), key);
    if (type == OBJ_FONT) selected = win32::scaledFont(static_cast<HFONT>(selected), key);
  }
  HGDIOBJ previous = SelectObject(dc(context), selected);
  if (key != kUnscaled) previous = baseOf(previous);
  return wrap(previous);
}

bool deleteObject(DrawObject object) {
  forgetObject(gdi(object));
  return DeleteObject(gdi(object)) != 0;
}

DrawObject nullPen() { return wrap(GetStockObject(NULL_PEN)); }

DrawObject createPen(PenStyle style, int width, ColorRef color) {
  return wrap(CreatePen(style == PenStyle::kDotted ? PS_DOT : PS_SOLID, width, color));
}

DrawObject createSolidBrush(ColorRef color) { return wrap(CreateSolidBrush(color)); }

DrawObject createFont(const FontDescription& d) {
  LOGFONTA font{};
  font.lfHeight = d.height;
  font.lfWidth = d.width;
  font.lfEscapement = d.escapement;
  font.lfOrientation = d.orientation;
  font.lfWeight = d.weight;
  font.lfItalic = d.italic;
  font.lfUnderline = d.underline;
  font.lfStrikeOut = d.strikeOut;
  font.lfCharSet = d.charset;
  font.lfOutPrecision = d.outPrecision;
  font.lfClipPrecision = d.clipPrecision;
  font.lfQuality = d.quality;
  font.lfPitchAndFamily = d.pitchAndFamily;
  static_assert(sizeof font.lfFaceName == kFaceNameSize, "face name sizes differ");
  std::memcpy(font.lfFaceName, d.faceName, kFaceNameSize);
  font.lfFaceName[kFaceNameSize - 1] = 0;
  return wrap(CreateFontIndirectA(&font));
}

bool describeFont(DrawObject font, FontDescription& out) {
  LOGFONTA d;
  if (GetObjectA(gdi(font), sizeof d, &d) != sizeof d) return false;
  out.height = d.lfHeight;
  out.width = d.lfWidth;
  out.escapement = d.lfEscapement;
  out.orientation = d.lfOrientation;
  out.weight = d.lfWeight;
  out.italic = d.lfItalic != 0;
  out.underline = d.lfUnderline != 0;
  out.strikeOut = d.lfStrikeOut != 0;
  out.charset = d.lfCharSet;
  out.outPrecision = d.lfOutPrecision;
  out.clipPrecision = d.lfClipPrecision;
  out.quality = d.lfQuality;
  out.pitchAndFamily = d.lfPitchAndFamily;
  std::memcpy(out.faceName, d.lfFaceName, kFaceNameSize);
  return true;
}

BackgroundMode setBackgroundMode(DrawContext context, BackgroundMode mode) {
  int previous = SetBkMode(dc(context), mode == BackgroundMode::kOpaque ? OPAQUE : TRANSPARENT);
  return previous == OPAQUE ? BackgroundMode::kOpaque : BackgroundMode::kTransparent;
}

ColorRef setBackgroundColor(DrawContext context, ColorRef color) {
  return SetBkColor(dc(context), color);
}

ColorRef setTextColor(DrawContext context, ColorRef color) {
  return SetTextColor(dc(context), color);
}

int mapMode(DrawContext context) { return GetMapMode(dc(context)); }
int setMapMode(DrawContext context, int mode) { return SetMapMode(dc(context), mode); }

bool deviceToLogical(DrawContext context, PixelPoint& point) {
  POINT p{point.x, point.y};
  if (!DPtoLP(dc(context), &p, 1)) return false;
  point = {p.x, p.y};
  return true;
}

void moveTo(DrawContext context, int x, int y) {
  const int key = keyOf(context);
  MoveToEx(dc(context), toDevice(x, key), toDevice(y, key), nullptr);
}

void lineTo(DrawContext context, int x, int y) {
  const int key = keyOf(context);
  if (key == kUnscaled) {
    LineTo(dc(context), x, y);
    return;
  }
  const POINT from = logicalPosition(dc(context), key);
  Stroke stroke{dc(context), key, currentPen(dc(context))};
  strokeLine(stroke, from.x, from.y, x, y);
  MoveToEx(dc(context), toDevice(x, key), toDevice(y, key), nullptr);
}

bool polyline(DrawContext context, const PixelPoint* points, int count) {
  static_assert(sizeof(PixelPoint) == sizeof(POINT), "point layouts differ");
  const int key = keyOf(context);
  if (key == kUnscaled) return Polyline(dc(context), reinterpret_cast<const POINT*>(points), count) != 0;
  if (!points || count < 2) return false;
  Stroke stroke{dc(context), key, currentPen(dc(context))};
  for (int i = 1; i < count; ++i) strokeLine(stroke, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  return true;
}

bool rectangle(DrawContext context, int left, int top, int right, int bottom) {
  const int key = keyOf(context);
  if (key == kUnscaled) return Rectangle(dc(context), left, top, right, bottom) != 0;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return true;
  HDC h = dc(context);
  Stroke stroke{h, key, currentPen(h)};
  LOGBRUSH brush{};
  const bool filled = GetObjectA(GetCurrentObject(h, OBJ_BRUSH), sizeof brush, &brush) && brush.lbStyle != BS_NULL;
  if (stroke.pen.none) {
    if (filled) fillLogical(h, key, left, top, right - 1, bottom - 1, brush.lbColor);
    return true;
  }
  if (filled) fillLogical(h, key, left + 1, top + 1, right - 1, bottom - 1, brush.lbColor);
  // One closed path from the top-right corner anticlockwise, so that a dotted
  // pattern runs on around the corners.
  const int r = right - 1;
  const int b = bottom - 1;
  strokeLine(stroke, r, top, left, top);
  strokeLine(stroke, left, top, left, b);
  strokeLine(stroke, left, b, r, b);
  strokeLine(stroke, r, b, r, top);
  return true;
}

int drawText(DrawContext context, const char* text, int left, int top, int right, int bottom,
             unsigned format) {
  UINT flags = 0;
  if (format & kTextCenter) flags |= DT_CENTER;
  if (format & kTextRight) flags |= DT_RIGHT;
  if (format & kTextVerticalCenter) flags |= DT_VCENTER;
  if (format & kTextSingleLine) flags |= DT_SINGLELINE;
  if (format & kTextNoPrefix) flags |= DT_NOPREFIX;
  // The selected font of a scaled context is already the one at its factor.
  const int key = keyOf(context);
  RECT rect{toDevice(left, key), toDevice(top, key), toDevice(right, key), toDevice(bottom, key)};
  const int height = DrawTextA(dc(context), text, -1, &rect, flags);
  return key == kUnscaled ? height : toLogicalNearest(height, key);
}

ColorRef pixel(DrawContext context, int x, int y) {
  const int key = keyOf(context);
  return GetPixel(dc(context), toDevice(x, key), toDevice(y, key));
}

ColorRef devicePixel(DrawContext context, int x, int y) { return GetPixel(dc(context), x, y); }

ColorRef setPixel(DrawContext context, int x, int y, ColorRef color) {
  const int key = keyOf(context);
  if (key == kUnscaled) return SetPixel(dc(context), x, y, color);
  fillLogical(dc(context), key, x, y, x + 1, y + 1, color);
  return GetPixel(dc(context), toDevice(x, key), toDevice(y, key));
}

bool blockTransfer(DrawContext target, int x, int y, int width, int height, DrawContext source,
                   int sx, int sy, RasterOp op) {
  if (op == RasterOp::kCopy && x == 0 && y == 0 && sx == 0 && sy == 0) noteMask(dc(target), dc(source), width, height);
  const int to = keyOf(target);
  const int from = keyOf(source);
  if (to == kUnscaled && from == kUnscaled)
    return BitBlt(dc(target), x, y, width, height, dc(source), sx, sy, rop(op)) != 0;
  const int tx = toDevice(x, to);
  const int ty = toDevice(y, to);
  const int tw = toDevice(x + width, to) - tx;
  const int th = toDevice(y + height, to) - ty;
  if (to == from)
    return BitBlt(dc(target), tx, ty, tw, th, dc(source), toDevice(sx, from), toDevice(sy, from), rop(op)) != 0;
  // The source's bitmap is read at the target's factor, from its plane there.
  HBITMAP selected = static_cast<HBITMAP>(baseOf(GetCurrentObject(dc(source), OBJ_BITMAP)));
  HBITMAP plane = selected ? planeOf(selected, to) : nullptr;
  if (plane && plane != GetCurrentObject(dc(source), OBJ_BITMAP)) {
    HDC reader = CreateCompatibleDC(dc(target));
    HGDIOBJ old = SelectObject(reader, plane);
    const bool ok = old && BitBlt(dc(target), tx, ty, tw, th, reader, toDevice(sx, to), toDevice(sy, to), rop(op));
    if (old) SelectObject(reader, old);
    DeleteDC(reader);
    if (ok) return true;
  }
  const int fx = toDevice(sx, from);
  const int fy = toDevice(sy, from);
  SetStretchBltMode(dc(target), COLORONCOLOR);
  return StretchBlt(dc(target), tx, ty, tw, th, dc(source), fx, fy, toDevice(sx + width, from) - fx,
                    toDevice(sy + height, from) - fy, rop(op)) != 0;
}

// Made at their logical size; a scaled context draws on their planes.
DrawObject createCompatibleBitmap(DrawContext context, int width, int height) {
  HBITMAP bitmap = CreateCompatibleBitmap(dc(context), width, height);
  rememberBitmap(bitmap, nullptr, 0);
  return wrap(bitmap);
}

DrawObject createMonochromeBitmap(int width, int height) {
  HBITMAP bitmap = CreateBitmap(width, height, 1, 1, nullptr);
  rememberBitmap(bitmap, nullptr, 0);
  return wrap(bitmap);
}

bool bitmapSize(DrawObject bitmap, int& width, int& height) {
  BITMAP info;
  if (!bitmap || GetObjectA(gdi(bitmap), sizeof info, &info) != sizeof info) {
    width = height = 0;
    return false;
  }
  width = info.bmWidth;
  height = info.bmHeight;
  return true;
}

DrawObject loadBitmapResource(void* module, int resourceId) {
  // A null module would ask for the system's own bitmaps, which are not ours.
  if (!module) return nullptr;
  HBITMAP bitmap = LoadBitmapA(static_cast<HINSTANCE>(module), MAKEINTRESOURCEA(resourceId));
  rememberBitmap(bitmap, static_cast<HINSTANCE>(module), resourceId);
  return wrap(bitmap);
}

bool cursorScreenPosition(PixelPoint& position) {
  POINT p;
  if (!GetCursorPos(&p)) {
    position = {0, 0};
    return false;
  }
  position = {p.x, p.y};
  const int key = cursorWindow ? win32::windowScaleKey(cursorWindow) : kUnscaled;
  RECT rect;
  if (key != kUnscaled && GetWindowRect(cursorWindow, &rect))
    position = {rect.left + win32::toLogicalFloor(p.x - rect.left, key),
                rect.top + win32::toLogicalFloor(p.y - rect.top, key)};
  return true;
}

bool isKeyDown(Key key) { return (GetAsyncKeyState(virtualKey(key)) & 0x8000) != 0; }

}  // namespace platform
