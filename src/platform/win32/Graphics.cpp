#include "platform/Graphics.h"

#include <windows.h>

#include <cstring>

namespace platform {
namespace {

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

}  // namespace

DrawContext windowDrawContext(WindowHandle window) { return wrap(GetDC(hwnd(window))); }

void releaseWindowDrawContext(WindowHandle window, DrawContext context) {
  ReleaseDC(hwnd(window), dc(context));
}

bool windowScreenOrigin(WindowHandle window, PixelPoint& origin) {
  RECT rect;
  if (!window || !GetWindowRect(hwnd(window), &rect)) {
    origin = {0, 0};
    return false;
  }
  origin = {rect.left, rect.top};
  return true;
}

DrawContext createMemoryDrawContext(DrawContext compatibleWith) {
  return wrap(CreateCompatibleDC(dc(compatibleWith)));
}

void deleteDrawContext(DrawContext context) { DeleteDC(dc(context)); }

DrawObject currentObject(DrawContext context, ObjectKind kind) {
  UINT type = OBJ_PEN;
  switch (kind) {
    case ObjectKind::kPen: type = OBJ_PEN; break;
    case ObjectKind::kBrush: type = OBJ_BRUSH; break;
    case ObjectKind::kFont: type = OBJ_FONT; break;
    case ObjectKind::kBitmap: type = OBJ_BITMAP; break;
  }
  return wrap(GetCurrentObject(dc(context), type));
}

DrawObject selectObject(DrawContext context, DrawObject object) {
  return wrap(SelectObject(dc(context), gdi(object)));
}

bool deleteObject(DrawObject object) { return DeleteObject(gdi(object)) != 0; }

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

void moveTo(DrawContext context, int x, int y) { MoveToEx(dc(context), x, y, nullptr); }
void lineTo(DrawContext context, int x, int y) { LineTo(dc(context), x, y); }

bool polyline(DrawContext context, const PixelPoint* points, int count) {
  static_assert(sizeof(PixelPoint) == sizeof(POINT), "point layouts differ");
  return Polyline(dc(context), reinterpret_cast<const POINT*>(points), count) != 0;
}

bool rectangle(DrawContext context, int left, int top, int right, int bottom) {
  return Rectangle(dc(context), left, top, right, bottom) != 0;
}

int drawText(DrawContext context, const char* text, int left, int top, int right, int bottom,
             unsigned format) {
  UINT flags = 0;
  if (format & kTextCenter) flags |= DT_CENTER;
  if (format & kTextRight) flags |= DT_RIGHT;
  if (format & kTextVerticalCenter) flags |= DT_VCENTER;
  if (format & kTextSingleLine) flags |= DT_SINGLELINE;
  if (format & kTextNoPrefix) flags |= DT_NOPREFIX;
  RECT rect{left, top, right, bottom};
  return DrawTextA(dc(context), text, -1, &rect, flags);
}

ColorRef pixel(DrawContext context, int x, int y) { return GetPixel(dc(context), x, y); }

ColorRef devicePixel(DrawContext context, int x, int y) { return GetPixel(dc(context), x, y); }

ColorRef setPixel(DrawContext context, int x, int y, ColorRef color) {
  return SetPixel(dc(context), x, y, color);
}

bool blockTransfer(DrawContext target, int x, int y, int width, int height, DrawContext source,
                   int sx, int sy, RasterOp op) {
  return BitBlt(dc(target), x, y, width, height, dc(source), sx, sy, rop(op)) != 0;
}

DrawObject createCompatibleBitmap(DrawContext context, int width, int height) {
  return wrap(CreateCompatibleBitmap(dc(context), width, height));
}

DrawObject createMonochromeBitmap(int width, int height) {
  return wrap(CreateBitmap(width, height, 1, 1, nullptr));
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
  return wrap(LoadBitmapA(static_cast<HINSTANCE>(module), MAKEINTRESOURCEA(resourceId)));
}

bool cursorScreenPosition(PixelPoint& position) {
  POINT p;
  if (!GetCursorPos(&p)) {
    position = {0, 0};
    return false;
  }
  position = {p.x, p.y};
  return true;
}

bool isKeyDown(Key key) { return (GetAsyncKeyState(virtualKey(key)) & 0x8000) != 0; }

}  // namespace platform
