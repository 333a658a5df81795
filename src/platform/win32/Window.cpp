#include "platform/Window.h"

#include <windows.h>

namespace platform {
namespace {

HWND hwnd(WindowHandle window) { return static_cast<HWND>(window); }
DrawContext wrap(HDC context) { return reinterpret_cast<DrawContext>(context); }
WNDPROC systemProcedure(WindowProcedure procedure) { return reinterpret_cast<WNDPROC>(procedure); }

static_assert(sizeof(PAINTSTRUCT) <= sizeof(PaintRecord::reserved), "PaintRecord must hold a PAINTSTRUCT");

PAINTSTRUCT& paintStruct(PaintRecord& paint) { return *reinterpret_cast<PAINTSTRUCT*>(paint.reserved); }

LPCSTR cursorName(CursorShape shape) {
  switch (shape) {
    case CursorShape::kWait:
      return IDC_WAIT;
    case CursorShape::kSizeWestEast:
      return IDC_SIZEWE;
    case CursorShape::kSizeNorthSouth:
      return IDC_SIZENS;
    case CursorShape::kSizeAll:
      return IDC_SIZEALL;
    case CursorShape::kSizeNortheastSouthwest:
      return IDC_SIZENESW;
    case CursorShape::kSizeNorthwestSoutheast:
      return IDC_SIZENWSE;
    case CursorShape::kArrow:
      break;
  }
  return IDC_ARROW;
}

int colorIndex(SystemColor color) {
  switch (color) {
    case SystemColor::kButtonFace:
      break;
  }
  return COLOR_BTNFACE;
}

}  // namespace

bool registerWindowClass(const WindowClassDescription& description) {
  WNDCLASSA wc{};
  wc.style = description.style;
  wc.lpfnWndProc = systemProcedure(description.procedure);
  wc.hInstance = static_cast<HINSTANCE>(description.module);
  wc.hCursor = LoadCursorA(nullptr, cursorName(description.cursor));
  wc.hbrBackground = GetSysColorBrush(colorIndex(description.background));
  wc.lpszClassName = description.name;
  return RegisterClassA(&wc) != 0;
}

bool unregisterWindowClass(const char* name, void* module) {
  return UnregisterClassA(name, static_cast<HINSTANCE>(module)) != 0;
}

bool isWindowClassRegistered(const char* name, void* module) {
  WNDCLASSA wc;
  return GetClassInfoA(static_cast<HINSTANCE>(module), name, &wc) != 0;
}

WindowHandle createWindow(const WindowDescription& d) {
  return CreateWindowExA(d.extendedStyle, d.className, d.title, d.style, d.x, d.y, d.width, d.height,
                         hwnd(d.parent), nullptr, static_cast<HINSTANCE>(d.module), nullptr);
}

bool destroyWindow(WindowHandle window) { return DestroyWindow(hwnd(window)) != 0; }

bool isWindow(WindowHandle window) { return window && IsWindow(hwnd(window)); }

WindowHandle parentWindow(WindowHandle window) { return GetParent(hwnd(window)); }

bool windowSize(WindowHandle window, int& width, int& height) {
  RECT r{};
  bool ok = GetClientRect(hwnd(window), &r) != 0;
  width = r.right - r.left;
  height = r.bottom - r.top;
  return ok;
}

// The system's windows are drawn at their device pixels, one to one.
bool setWindowScale(WindowHandle window, double scale) { return IsWindow(hwnd(window)) && scale == 1.0; }

double windowScale(WindowHandle) { return 1.0; }

double desktopScale(WindowHandle) { return 1.0; }

std::uint32_t windowStyle(WindowHandle window) { return std::uint32_t(GetWindowLongA(hwnd(window), GWL_STYLE)); }

int windowText(WindowHandle window, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  return GetWindowTextA(hwnd(window), buffer, size);
}

void setWindowUserData(WindowHandle window, void* data) {
  SetWindowLongPtrA(hwnd(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
}

void* windowUserData(WindowHandle window) {
  return reinterpret_cast<void*>(GetWindowLongPtrA(hwnd(window), GWLP_USERDATA));
}

WindowProcedure setWindowProcedure(WindowHandle window, WindowProcedure procedure) {
  return reinterpret_cast<WindowProcedure>(
      SetWindowLongPtrA(hwnd(window), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

MessageResult callWindowProcedure(WindowProcedure procedure, WindowHandle window, MessageId message,
                                  WordParam wordParam, LongParam longParam) {
  return CallWindowProcA(systemProcedure(procedure), hwnd(window), message, wordParam, longParam);
}

MessageResult defaultWindowProcedure(WindowHandle window, MessageId message, WordParam wordParam,
                                     LongParam longParam) {
  return DefWindowProcA(hwnd(window), message, wordParam, longParam);
}

MessageResult sendMessage(WindowHandle window, MessageId message, WordParam wordParam, LongParam longParam) {
  return SendMessageA(hwnd(window), message, wordParam, longParam);
}

bool invalidateWindow(WindowHandle window, const PixelRect* rect, bool erase) {
  RECT r;
  if (rect) r = {rect->left, rect->top, rect->right, rect->bottom};
  return InvalidateRect(hwnd(window), rect ? &r : nullptr, erase) != 0;
}

bool windowUpdateRect(WindowHandle window, PixelRect* area, bool erase) {
  RECT r{};
  BOOL pending = GetUpdateRect(hwnd(window), area ? &r : nullptr, erase);
  if (area) *area = {r.left, r.top, r.right, r.bottom};
  return pending != 0;
}

bool updateWindow(WindowHandle window) { return UpdateWindow(hwnd(window)) != 0; }

DrawContext beginPaint(WindowHandle window, PaintRecord& paint) {
  PAINTSTRUCT& ps = paintStruct(paint);
  HDC context = BeginPaint(hwnd(window), &ps);
  paint.context = wrap(context);
  paint.area = {ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
  paint.erase = ps.fErase != 0;
  return paint.context;
}

void endPaint(WindowHandle window, PaintRecord& paint) {
  EndPaint(hwnd(window), &paintStruct(paint));
  paint.context = nullptr;
}

WindowHandle setKeyboardFocus(WindowHandle window) { return SetFocus(hwnd(window)); }
WindowHandle keyboardFocus() { return GetFocus(); }

CursorHandle systemCursor(CursorShape shape) {
  return reinterpret_cast<CursorHandle>(LoadCursorA(nullptr, cursorName(shape)));
}

CursorHandle currentCursor() { return reinterpret_cast<CursorHandle>(GetCursor()); }

CursorHandle setCursor(CursorHandle cursor) {
  return reinterpret_cast<CursorHandle>(SetCursor(reinterpret_cast<HCURSOR>(cursor)));
}

std::uint32_t doubleClickTime() { return GetDoubleClickTime(); }

}  // namespace platform
