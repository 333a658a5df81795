/*
 * Puts the portable window calls on top of Win32 and lets a window carry a scale factor, so that
 * callers work in logical pixels while the system works in device pixels. The factor lives in a
 * window property; createWindow hands a parent's factor to its children and setWindowScale changes
 * it for a whole tree. On the way in, scaledEntry turns mouse positions into logical ones before
 * it calls the class's own procedure, which registerWindowClass noted in a table shared by the
 * process. On the way out, sizes and rectangles are converted by the factor of the window they
 * belong to.
 */
#include "platform/Window.h"

#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdint>

#include "platform/win32/Scaling.h"

namespace platform {
namespace {

using win32::kUnscaled;
using win32::toDevice;
using win32::toLogicalFloor;
using win32::toLogicalNearest;

// The property of a scaled window that holds its factor in thousandths.
constexpr char kScaleProperty[] = "HDWindowScale";

HWND hwnd(WindowHandle window) { return static_cast<HWND>(window); }
DrawContext wrap(HDC context) { return reinterpret_cast<DrawContext>(context); }
WNDPROC systemProcedure(WindowProcedure procedure) { return reinterpret_cast<WNDPROC>(procedure); }

static_assert(sizeof(PAINTSTRUCT) <= sizeof(PaintRecord::reserved), "PaintRecord must hold a PAINTSTRUCT");

// The system's structure lives inside the caller's record, so the record given to beginPaint must
// be the one given to endPaint.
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

// The toolkit's classes are registered with scaledEntry, which finds the
// class's own procedure here by the class's atom and hands it mouse positions
// in logical pixels. A slot is written procedure first, atom last.
struct ClassProcedure {
  // Zero marks a free slot; the system gives no class that atom.
  std::atomic<ATOM> atom{0};
  std::atomic<WindowProcedure> procedure{nullptr};
};
constexpr int kClassSlots = 32;
ClassProcedure classProcedures[kClassSlots];

WindowProcedure classProcedure(HWND window) {
  const ATOM atom = ATOM(GetClassWord(window, GCW_ATOM));
  if (!atom) return nullptr;
  for (ClassProcedure& slot : classProcedures)
    if (slot.atom.load(std::memory_order_acquire) == atom) return slot.procedure.load(std::memory_order_relaxed);
  return nullptr;
}

bool isClientMouseMessage(UINT message) {
  // WM_MOUSEWHEEL and 0x020E are left out because their positions are on the screen, not in the
  // client area; scaledEntry treats them apart.
  return message >= WM_MOUSEFIRST && message <= 0x020D && message != WM_MOUSEWHEEL && message != 0x020E;
}

// A point of a mouse message: signed 16-bit coordinates.
POINT pointOf(LPARAM longParam) {
  // The sign matters for positions left of or above the client area, as come with a captured
  // mouse: a low word of 0xFFFB must be -5, not 65531.
  return {LONG(std::int16_t(longParam & 0xFFFF)), LONG(std::int16_t(longParam >> 16 & 0xFFFF))};
}

LPARAM paramOf(POINT p) { return LPARAM(pointParam(int(p.x), int(p.y))); }

// A screen position over a scaled window as the window's logical pixels see
// it: the window's corner stays, the distance from it shrinks by the factor.
POINT logicalScreenPoint(HWND window, POINT screen, int key) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return screen;
  // At 2000 with the window's left edge at 100, screen position 300 becomes 100 + 200 / 2 = 200.
  return {r.left + toLogicalFloor(screen.x - r.left, key), r.top + toLogicalFloor(screen.y - r.top, key)};
}

LRESULT CALLBACK scaledEntry(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
  WindowProcedure procedure = classProcedure(window);
  if (!procedure) return DefWindowProcA(window, message, wordParam, longParam);
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN)
    win32::setPointerWindow(window);
  const int key = win32::windowScaleKey(window);
  if (key != kUnscaled) {
    if (isClientMouseMessage(message)) {
      POINT p = pointOf(longParam);
      // At 1500, device pixels 99 and 100 both arrive as logical pixel 66.
      longParam = paramOf({toLogicalFloor(p.x, key), toLogicalFloor(p.y, key)});
    } else if (message == WM_MOUSEWHEEL || message == 0x020E) {
      longParam = paramOf(logicalScreenPoint(window, pointOf(longParam), key));
    }
  }
  return procedure(window, message, wordParam, longParam);
}

bool rememberClass(ATOM atom, WindowProcedure procedure) {
  for (ClassProcedure& slot : classProcedures) {
    if (slot.atom.load(std::memory_order_acquire) != 0) continue;
    slot.procedure.store(procedure, std::memory_order_relaxed);
    ATOM expected = 0;
    if (slot.atom.compare_exchange_strong(expected, atom, std::memory_order_release)) return true;
  }
  return false;
}

void forgetClass(ATOM atom) {
  for (ClassProcedure& slot : classProcedures) {
    ATOM expected = atom;
    slot.atom.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
  }
}

void setScaleKey(HWND window, int key) {
  // Factor 1 is kept as no property at all, which windowScaleKey reads as kUnscaled.
  if (key == kUnscaled)
    RemovePropA(window, kScaleProperty);
  else
    SetPropA(window, kScaleProperty, reinterpret_cast<HANDLE>(std::intptr_t(key)));
}

// The window's place in its parent's client area and its client size.
void placement(HWND window, RECT& place, SIZE& client) {
  RECT r{};
  GetWindowRect(window, &r);
  HWND parent = GetParent(window);
  // GetParent also gives the owner of a popup, so the style decides; without WS_CHILD the place
  // stays in screen coordinates.
  if (parent && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  place = r;
  RECT c{};
  GetClientRect(window, &c);
  client = {c.right - c.left, c.bottom - c.top};
}

// Gives the window the factor key, its client area the device size of its
// logical size and, when it is a child of a scaled window (moved), its place
// the device position of its logical one; then the same for its children.
void rescale(HWND window, int key, bool moved) {
  const int old = win32::windowScaleKey(window);
  RECT place;
  SIZE client;
  placement(window, place, client);
  // The outermost window keeps its place, so its position is carried through unscaled. A child's
  // position is converted with the child's own factors, old and new, which its parent is taken to
  // share.
  const int parentKey = moved ? key : kUnscaled;
  const int parentOld = moved ? old : kUnscaled;
  const int x = toLogicalNearest(place.left, parentOld);
  const int y = toLogicalNearest(place.top, parentOld);
  // Sizes must be read back with the old factor. Above 1 the nearest rounding restores them
  // exactly: logical 101 at 1500 is 152 device pixels, and 152 gives 101 again.
  const int width = toLogicalNearest(client.cx, old);
  const int height = toLogicalNearest(client.cy, old);
  // Comes after the old factor was used and before SetWindowPos, whose size messages reach the
  // window at once; a windowSize call made there must see the new factor.
  setScaleKey(window, key);
  const int deviceX = toDevice(x, parentKey);
  const int deviceY = toDevice(y, parentKey);
  // Frame and borders are not scaled: their thickness is carried over in device pixels.
  const int border = (place.right - place.left) - client.cx;
  const int borderY = (place.bottom - place.top) - client.cy;
  // A child's edges lie where its logical ones map to, as createWindow places it.
  const int deviceWidth = moved ? toDevice(x + width, key) - deviceX : toDevice(width, key);
  // Mapping both edges lets neighbours meet: at 1500, y 1 and height 1 run from device 2 to 3, one
  // row high, and a sibling at y 2 starts at 3.
  const int deviceHeight = moved ? toDevice(y + height, key) - deviceY : toDevice(height, key);
  SetWindowPos(window, nullptr, deviceX, deviceY, deviceWidth + border, deviceHeight + borderY,
               SWP_NOZORDER | SWP_NOACTIVATE | (moved ? 0 : SWP_NOMOVE));
  // Each child reads its own old factor before it takes the new one. SWP_NOZORDER above keeps the
  // sibling order, so the walk neither skips nor repeats a child.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    rescale(child, key, true);
}

}  // namespace

namespace win32 {

int windowScaleKey(HWND window) {
  if (!window) return kUnscaled;
  const auto key = int(reinterpret_cast<std::intptr_t>(GetPropA(window, kScaleProperty)));
  return key > 0 ? key : kUnscaled;
}

}  // namespace win32

bool registerWindowClass(const WindowClassDescription& description) {
  WNDCLASSA wc{};
  wc.style = description.style;
  wc.lpfnWndProc = scaledEntry;
  wc.hInstance = static_cast<HINSTANCE>(description.module);
  wc.hCursor = LoadCursorA(nullptr, cursorName(description.cursor));
  wc.hbrBackground = GetSysColorBrush(colorIndex(description.background));
  wc.lpszClassName = description.name;
  if (!description.procedure) wc.lpfnWndProc = DefWindowProcA;
  const ATOM atom = RegisterClassA(&wc);
  if (!atom) return false;
  if (description.procedure && !rememberClass(atom, description.procedure)) {
    // No slot left: the class does without logical mouse positions.
    UnregisterClassA(description.name, wc.hInstance);
    // With scaledEntry and no slot each message would end in DefWindowProcA, so the class is
    // registered anew with its own procedure.
    wc.lpfnWndProc = systemProcedure(description.procedure);
    return RegisterClassA(&wc) != 0;
  }
  return true;
}

bool unregisterWindowClass(const char* name, void* module) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // The atom has to be fetched while the class still exists. Its slot is freed only after
  // unregistering worked, since a class that still has windows cannot be unregistered and needs
  // its procedure.
  const ATOM atom = ATOM(GetClassInfoExA(static_cast<HINSTANCE>(module), name, &wc));
  if (!UnregisterClassA(name, static_cast<HINSTANCE>(module))) return false;
  if (atom) forgetClass(atom);
  return true;
}

bool isWindowClassRegistered(const char* name, void* module) {
  WNDCLASSA wc;
  return GetClassInfoA(static_cast<HINSTANCE>(module), name, &wc) != 0;
}

// A child of a scaled window is placed and sized in device pixels and takes
// the factor; an edit box there is the system's own, drawn at device pixels.
WindowHandle createWindow(const WindowDescription& d) {
  // Popups and other top-level windows start unscaled, even with a scaled owner.
  const int key = (d.style & WS_CHILD) ? win32::windowScaleKey(hwnd(d.parent)) : kUnscaled;
  const int x = toDevice(d.x, key);
  const int y = toDevice(d.y, key);
  HWND window = CreateWindowExA(d.extendedStyle, d.className, d.title, d.style, x, y,
                                toDevice(d.x + d.width, key) - x, toDevice(d.y + d.height, key) - y,
                                hwnd(d.parent), nullptr, static_cast<HINSTANCE>(d.module), nullptr);
  if (window && key != kUnscaled) setScaleKey(window, key);
  return window;
}

bool destroyWindow(WindowHandle window) {
  for (HWND child = GetWindow(hwnd(window), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    RemovePropA(child, kScaleProperty);
  RemovePropA(hwnd(window), kScaleProperty);
  return DestroyWindow(hwnd(window)) != 0;
}

bool isWindow(WindowHandle window) { return window && IsWindow(hwnd(window)); }

WindowHandle parentWindow(WindowHandle window) { return GetParent(hwnd(window)); }

bool windowSize(WindowHandle window, int& width, int& height) {
  // Starts as zeros, so a failed call reports a size of 0 by 0.
  RECT r{};
  bool ok = GetClientRect(hwnd(window), &r) != 0;
  const int key = win32::windowScaleKey(hwnd(window));
  width = toLogicalNearest(r.right - r.left, key);
  height = toLogicalNearest(r.bottom - r.top, key);
  return ok;
}

bool setWindowScale(WindowHandle window, double scale) {
  // Written as a negated range so that a NaN, which fails both comparisons, is turned away too.
  if (!IsWindow(hwnd(window)) || !(scale >= 0.5 && scale <= 4.0)) return false;
  const int key = win32::scaleKeyOf(scale);
  if (key == win32::windowScaleKey(hwnd(window))) return true;
  rescale(hwnd(window), key, false);
  RedrawWindow(hwnd(window), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return true;
}

double windowScale(WindowHandle window) { return win32::windowScaleKey(hwnd(window)) / 1000.0; }

// The DPI of the window's monitor where the system tells it (a host that is
// aware of the monitors' DPI gets the real one), else the system's; 96 is 1.
double desktopScale(WindowHandle window) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  // Looked up at run time because older systems lack the function; then, or when it answers 0, the
  // screen's LOGPIXELSX serves instead.
  static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  UINT dpi = 0;
  if (dpiForWindow && window && IsWindow(hwnd(window))) dpi = dpiForWindow(hwnd(window));
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    if (screen) {
      dpi = UINT(GetDeviceCaps(screen, LOGPIXELSX));
      ReleaseDC(nullptr, screen);
    }
  }
  if (dpi == 0) return 1.0;
  // In quarter steps, as the other backends take the desktop's factor.
  const double factor = std::floor(dpi / 96.0 * 4.0 + 0.5) / 4.0;
  // Held between 1 and 2: 110 DPI is 1.146 and rounds to 1.25, 144 gives 1.5, 288 would be 3 and
  // is cut to 2.
  return factor < 1.0 ? 1.0 : factor > 2.0 ? 2.0 : factor;
}

std::uint32_t windowStyle(WindowHandle window) { return std::uint32_t(GetWindowLongA(hwnd(window), GWL_STYLE)); }

int windowText(WindowHandle window, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Leaves an empty string if the call below fails; a result of 0 means that or an empty title.
  buffer[0] = 0;
  return GetWindowTextA(hwnd(window), buffer, size);
}

void setWindowUserData(WindowHandle window, void* data) {
  SetWindowLongPtrA(hwnd(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
}

void* windowUserData(WindowHandle window) {
  return reinterpret_cast<void*>(GetWindowLongPtrA(hwnd(window), GWLP_USERDATA));
}

// The new procedure comes before scaledEntry and so sees device positions; they turn logical only
// when it passes the message on to the returned one.
WindowProcedure setWindowProcedure(WindowHandle window, WindowProcedure procedure) {
  return reinterpret_cast<WindowProcedure>(
      SetWindowLongPtrA(hwnd(window), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

MessageResult callWindowProcedure(WindowProcedure procedure, WindowHandle window, MessageId message,
                                  WordParam wordParam, LongParam longParam) {
  // The former procedure may be a handle that only CallWindowProcA understands, so it must not be
  // called directly.
  return CallWindowProcA(systemProcedure(procedure), hwnd(window), message, wordParam, longParam);
}

MessageResult defaultWindowProcedure(WindowHandle window, MessageId message, WordParam wordParam,
                                     LongParam longParam) {
  return DefWindowProcA(hwnd(window), message, wordParam, longParam);
}

// A font given to a scaled window (an edit box) is its twin at the factor's height.
MessageResult sendMessage(WindowHandle window, MessageId message, WordParam wordParam, LongParam longParam) {
  if (message == WM_SETFONT && wordParam) {
    // A caller's font must outlive the window's use of it, as the twin is deleted with it.
    const int key = win32::windowScaleKey(hwnd(window));
    if (key != kUnscaled) wordParam = WordParam(win32::scaledFont(reinterpret_cast<HFONT>(wordParam), key));
  }
  return SendMessageA(hwnd(window), message, wordParam, longParam);
}

namespace {

// Rounds outwards so that a partly covered logical pixel is repainted whole: at 1500, device 4 to
// 8 becomes logical 2 to 6.
PixelRect logicalArea(const RECT& r, int key) {
  return {toLogicalFloor(r.left, key), toLogicalFloor(r.top, key), win32::toLogicalCeil(r.right, key),
          win32::toLogicalCeil(r.bottom, key)};
}

}  // namespace

bool invalidateWindow(WindowHandle window, const PixelRect* rect, bool erase) {
  RECT r;
  if (rect) {
    const int key = win32::windowScaleKey(hwnd(window));
    r = {toDevice(rect->left, key), toDevice(rect->top, key), toDevice(rect->right, key),
         toDevice(rect->bottom, key)};
  }
  return InvalidateRect(hwnd(window), rect ? &r : nullptr, erase) != 0;
}

bool windowUpdateRect(WindowHandle window, PixelRect* area, bool erase) {
  RECT r{};
  BOOL pending = GetUpdateRect(hwnd(window), area ? &r : nullptr, erase);
  if (area) *area = logicalArea(r, win32::windowScaleKey(hwnd(window)));
  return pending != 0;
}

bool updateWindow(WindowHandle window) { return UpdateWindow(hwnd(window)) != 0; }

DrawContext beginPaint(WindowHandle window, PaintRecord& paint) {
  PAINTSTRUCT& ps = paintStruct(paint);
  // BeginPaint empties the update region, and its context stays valid only until endPaint.
  HDC context = BeginPaint(hwnd(window), &ps);
  paint.context = wrap(context);
  paint.area = logicalArea(ps.rcPaint, win32::windowScaleKey(hwnd(window)));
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
  // System cursors are shared; nobody has to destroy them.
  return reinterpret_cast<CursorHandle>(LoadCursorA(nullptr, cursorName(shape)));
}

CursorHandle currentCursor() { return reinterpret_cast<CursorHandle>(GetCursor()); }

CursorHandle setCursor(CursorHandle cursor) {
  return reinterpret_cast<CursorHandle>(SetCursor(reinterpret_cast<HCURSOR>(cursor)));
}

std::uint32_t doubleClickTime() { return GetDoubleClickTime(); }

}  // namespace platform
