#pragma once

#include <cstdint>

#include "platform/Graphics.h"

// Windows and their messages: window classes, child windows, window procedures
// and subclassing, the user-data slot, invalidation and painting, cursor shapes.
// Message numbers, style bits and key-state bits have the system's values.
namespace platform {

// Window procedures are called by the system with its own calling convention.
#if defined(_WIN32)
#define PLATFORM_WINDOW_CALL __stdcall
#else
#define PLATFORM_WINDOW_CALL
#endif

using MessageId = std::uint32_t;
using WordParam = std::uintptr_t;
using LongParam = std::intptr_t;
using MessageResult = std::intptr_t;
using WindowProcedure = MessageResult(PLATFORM_WINDOW_CALL*)(WindowHandle window, MessageId message,
                                                             WordParam wordParam, LongParam longParam);

constexpr MessageId kMessageCreate = 0x0001;
constexpr MessageId kMessageDestroy = 0x0002;
constexpr MessageId kMessageSetFocus = 0x0007;
constexpr MessageId kMessageKillFocus = 0x0008;
constexpr MessageId kMessageSetText = 0x000C;
constexpr MessageId kMessageGetText = 0x000D;
constexpr MessageId kMessageGetTextLength = 0x000E;
constexpr MessageId kMessagePaint = 0x000F;
constexpr MessageId kMessageEraseBackground = 0x0014;
constexpr MessageId kMessageSetFont = 0x0030;
constexpr MessageId kMessageGetFont = 0x0031;
constexpr MessageId kMessageKeyDown = 0x0100;
constexpr MessageId kMessageKeyUp = 0x0101;
constexpr MessageId kMessageChar = 0x0102;
constexpr MessageId kMessageControlColorEdit = 0x0133;
constexpr MessageId kMessageMouseMove = 0x0200;
constexpr MessageId kMessageLeftButtonDown = 0x0201;
constexpr MessageId kMessageLeftButtonUp = 0x0202;
constexpr MessageId kMessageRightButtonDown = 0x0204;
constexpr MessageId kMessageRightButtonUp = 0x0205;
constexpr MessageId kMessageMiddleButtonDown = 0x0207;
constexpr MessageId kMessageMiddleButtonUp = 0x0208;
constexpr MessageId kMessageMouseWheel = 0x020A;
// The wheel distance of one notch in a wheel message.
constexpr int kWheelNotch = 120;

// Key state of mouse messages (the word parameter).
constexpr std::uint32_t kMouseKeyLeft = 0x0001;
constexpr std::uint32_t kMouseKeyRight = 0x0002;
constexpr std::uint32_t kMouseKeyShift = 0x0004;
constexpr std::uint32_t kMouseKeyControl = 0x0008;
constexpr std::uint32_t kMouseKeyMiddle = 0x0010;

// The position of a mouse message: x in the low 16 bits, y in the next 16.
constexpr LongParam pointParam(int x, int y) {
  return LongParam(std::uint32_t(x & 0xFFFF) | std::uint32_t(y & 0xFFFF) << 16);
}

constexpr std::uint32_t kClassGlobal = 0x4000;
constexpr std::uint32_t kWindowChild = 0x40000000;
constexpr std::uint32_t kWindowVisible = 0x10000000;
constexpr std::uint32_t kWindowPopup = 0x80000000;

// Virtual-key codes of key messages (the word parameter).
constexpr WordParam kKeyBackspace = 0x08;
constexpr WordParam kKeyReturn = 0x0D;
constexpr WordParam kKeyEscape = 0x1B;

// The system's one-line edit box: its class, style bits, and the messages that
// select text (word: start, long: end; -1 as end is the end of the text) and set
// the margins (word: which ones, long: left in the low word, right in the high).
constexpr char kEditClassName[] = "EDIT";
constexpr std::uint32_t kEditLeft = 0x0000;
constexpr std::uint32_t kEditCenter = 0x0001;
constexpr std::uint32_t kEditRight = 0x0002;
constexpr std::uint32_t kEditAutoHorizontalScroll = 0x0080;
constexpr MessageId kMessageEditGetSelection = 0x00B0;
constexpr MessageId kMessageEditSetSelection = 0x00B1;
constexpr MessageId kMessageEditSetMargins = 0x00D3;
constexpr WordParam kEditLeftMargin = 0x0001;
constexpr WordParam kEditRightMargin = 0x0002;

enum class CursorShape {
  kArrow,
  kWait,
  kSizeWestEast,
  kSizeNorthSouth,
  kSizeAll,
  kSizeNortheastSouthwest,
  kSizeNorthwestSoutheast
};
enum class SystemColor { kButtonFace };

struct CursorRecord;
using CursorHandle = CursorRecord*;

struct WindowClassDescription {
  const char* name = nullptr;
  void* module = nullptr;
  std::uint32_t style = 0;
  WindowProcedure procedure = nullptr;
  CursorShape cursor = CursorShape::kArrow;
  SystemColor background = SystemColor::kButtonFace;
};

struct WindowDescription {
  std::uint32_t extendedStyle = 0;
  const char* className = nullptr;
  const char* title = nullptr;
  std::uint32_t style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  WindowHandle parent = nullptr;
  void* module = nullptr;
};

struct PixelRect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// What beginPaint hands out and endPaint takes back. The system keeps more
// than the context and the area in it; that lives in the reserved bytes.
struct PaintRecord {
  DrawContext context = nullptr;
  PixelRect area{0, 0, 0, 0};
  bool erase = false;
  alignas(8) unsigned char reserved[80] = {};
};

// Classes. A global class is found by every module of the process.
bool registerWindowClass(const WindowClassDescription& description);
// Fails while windows of the class exist.
bool unregisterWindowClass(const char* name, void* module);
bool isWindowClassRegistered(const char* name, void* module);

// Windows. Destroying a window destroys its children; each gets kMessageDestroy.
WindowHandle createWindow(const WindowDescription& description);
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);
WindowHandle parentWindow(WindowHandle window);
// The client area's size, in the window's logical pixels.
bool windowSize(WindowHandle window, int& width, int& height);

// The factor by which a window's logical pixels map to the device's: sizes,
// mouse positions, update areas and drawing stay logical, a logical edge v
// lying at device pixel floor(v * factor + 0.5). A window takes its parent's
// factor when made; setting it sets it for the children too and leaves all
// of them to be painted. False when the system cannot scale the window.
bool setWindowScale(WindowHandle window, double scale);
double windowScale(WindowHandle window);
// The factor the user's desktop asks for on the window's screen, from 1 to 2;
// 1 where it asks none.
double desktopScale(WindowHandle window);

// The style bits the window has; 0 for an unknown window.
std::uint32_t windowStyle(WindowHandle window);
// Copies the window's text (an edit box's contents) into buffer, at most
// size - 1 characters and a terminating zero; answers how many were copied.
int windowText(WindowHandle window, char* buffer, int size);

// One pointer-sized slot for the window's owner; null for an unknown window.
void setWindowUserData(WindowHandle window, void* data);
void* windowUserData(WindowHandle window);

// Subclassing: answers the procedure that was in place, to be called through
// callWindowProcedure for whatever the new one passes on.
WindowProcedure setWindowProcedure(WindowHandle window, WindowProcedure procedure);
MessageResult callWindowProcedure(WindowProcedure procedure, WindowHandle window, MessageId message,
                                  WordParam wordParam, LongParam longParam);
// What the system does with a message no procedure handled.
MessageResult defaultWindowProcedure(WindowHandle window, MessageId message, WordParam wordParam,
                                     LongParam longParam);
// Calls the window's procedure at once and answers its result.
MessageResult sendMessage(WindowHandle window, MessageId message, WordParam wordParam, LongParam longParam);

// Painting. Invalidated areas add up to the window's update area; a window with
// one gets kMessagePaint when its thread next looks for messages. A null rect
// is the whole client area.
bool invalidateWindow(WindowHandle window, const PixelRect* rect, bool erase);
// True when the window has an update area; its bounds go to area when given.
bool windowUpdateRect(WindowHandle window, PixelRect* area, bool erase);
// Paints the window now if it has an update area.
bool updateWindow(WindowHandle window);
// The update area becomes empty; the context draws on the window.
DrawContext beginPaint(WindowHandle window, PaintRecord& paint);
void endPaint(WindowHandle window, PaintRecord& paint);

// The keyboard focus of the calling thread. Moving it sends kMessageKillFocus to
// the window that loses it (word: the new one) and then kMessageSetFocus to the
// one that gets it (word: the old one); answers the window that had it. A
// window that is destroyed while it or a child of it has the focus gives it to
// its parent first.
WindowHandle setKeyboardFocus(WindowHandle window);
WindowHandle keyboardFocus();

// Cursor shapes of the system, the one shown, and setting it (answers the previous).
CursorHandle systemCursor(CursorShape shape);
CursorHandle currentCursor();
CursorHandle setCursor(CursorHandle cursor);

// The longest time between the clicks of a double-click, in milliseconds.
std::uint32_t doubleClickTime();

}  // namespace platform
