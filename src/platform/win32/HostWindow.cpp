/*
 * Opens plain top-level Win32 windows for an editor to sit in, feeds them real mouse and keyboard
 * input through SendInput, and reads their pixels back from the screen. A HostWindow is a heap
 * record around the window handle; it comes from one of the open functions and goes back through
 * closeHostWindow, even when the window itself is already closed. Posted messages wait until the
 * queue is pumped, and windows belong to the thread that created them, so all of this has to run
 * on one thread.
 */
#include "platform/HostWindow.h"

#include <windows.h>

struct platform::HostWindow {
  HWND window;
  // Where the editor goes when that is not the window itself.
  HWND editorParent = nullptr;
};

namespace platform {
namespace {

constexpr char kClassName[] = "HalvornReferenceHost";
// No sizing frame and no maximise box, so the person cannot stretch the window. The same style
// must go to AdjustWindowRect and CreateWindowExA, or the client area comes out at the wrong size.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(window, message, w, l);
}

std::string lastError(const char* what) { return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")"; }

bool sendButton(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  return SendInput(1, &input, sizeof input) == 1;
}

}  // namespace

HostWindow* openHostWindow(const char* title, int width, int height, std::string& error) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = hostProcedure;
  windowClass.hInstance = module;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  // The class stays registered after the first window, so on later openings RegisterClassA fails
  // with ERROR_CLASS_ALREADY_EXISTS, which counts as success.
  if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    error = lastError("registering the host's window class");
    return nullptr;
  }
  RECT frame{0, 0, width, height};
  AdjustWindowRect(&frame, kStyle, FALSE);
  // At the screen's corner, so that all of it is on the screen.
  HWND window = CreateWindowExA(0, kClassName, title, kStyle, 0, 0, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, module, nullptr);
  if (!window) {
    error = lastError("creating the host's window");
    return nullptr;
  }
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  UpdateWindow(window);
  pumpHostMessages();
  // The caller owns the record and frees it with closeHostWindow; editorParent stays null here.
  return new HostWindow{window};
}

HostWindow* openScreenHostWindow(const char* title, int width, int height, std::string& error) {
  return openHostWindow(title, width, height, error);
}

// The default handling of the close button destroys the window.
bool hostWindowClosed(HostWindow* window) { return !window || !IsWindow(window->window); }

// DestroyWindow takes the child windows along, the bordered editorParent too; if the window is
// already gone it merely fails and the record is still freed.
void closeHostWindow(HostWindow* window) {
  if (!window) return;
  DestroyWindow(window->window);
  pumpHostMessages();
  delete window;
}

bool resizeHostWindow(HostWindow* window, int width, int height) {
  if (!window) return false;
  RECT frame{0, 0, width, height};
  AdjustWindowRect(&frame, kStyle, FALSE);
  const bool resized = SetWindowPos(window->window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
  pumpHostMessages();
  return resized;
}

// The tools take Windows pictures from the plug-in itself.
bool readHostWindowPixels(HostWindow*, std::uint32_t*, std::int64_t) { return false; }

void* hostWindowHandle(const HostWindow* window) {
  if (!window) return nullptr;
  return window->editorParent ? window->editorParent : window->window;
}

// Takes what is queued for any window of the calling thread, child and covering windows included,
// and returns as soon as the queue is empty instead of waiting.
void pumpHostMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool raiseHostWindow(HostWindow* window) {
  if (!window) return false;
  SetWindowPos(window->window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window->window);
  pumpHostMessages();
  return true;
}

bool sendPointerTo(HostWindow* window, int x, int y) {
  if (!window) return false;
  POINT point{x, y};
  if (!ClientToScreen(window->window, &point)) return false;
  // Absolute positions run from 0 to 65536 over the screen; the middle of the
  // pixel lands on it whichever way the system rounds.
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  // On a screen 1920 wide, pixel 100 gives 201 * 65536 / 3840 = 3430, and 3430 * 1920 / 65536 is
  // 100.49, well inside the pixel. The 65536LL makes the product 64 bits wide.
  input.mi.dx = LONG((2 * point.x + 1) * 65536LL / (2 * width));
  input.mi.dy = LONG((2 * point.y + 1) * 65536LL / (2 * height));
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return SendInput(1, &input, sizeof input) == 1;
}

bool sendLeftButton(bool down) { return sendButton(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP); }

bool sendWheel(int distance) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_WHEEL;
  // A negative distance keeps its bits in the unsigned field, which Windows reads back as signed:
  // -120 goes in as 0xFFFFFF88.
  input.mi.mouseData = DWORD(distance);
  return SendInput(1, &input, sizeof input) == 1;
}

bool sendKey(int virtualKey) {
  INPUT inputs[2] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = WORD(virtualKey);
    input.ki.wScan = WORD(MapVirtualKeyA(UINT(virtualKey), MAPVK_VK_TO_VSC));
  }
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  return SendInput(2, inputs, sizeof(INPUT)) == 2;
}

bool copyScreenOfHostWindow(HostWindow* window, std::uint32_t* pixels, std::size_t capacity) {
  if (!window || !pixels) return false;
  RECT client;
  if (!GetClientRect(window->window, &client)) return false;
  const int width = client.right;
  const int height = client.bottom;
  // The capacity counts pixels, not bytes.
  if (std::size_t(width) * std::size_t(height) > capacity) return false;
  POINT origin{0, 0};
  ClientToScreen(window->window, &origin);
  // Copying from the screen and not from the window's own context shows what is really visible,
  // other windows lying over it included.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY) != 0;
  // GetDIBits wants the bitmap not to be selected into a context, so it is taken out first.
  SelectObject(memory, previous);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const bool read =
      copied && GetDIBits(memory, bitmap, 0, UINT(height), pixels, &info, DIB_RGB_COLORS) == height;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // The bitmap's pixels are blue, green, red, unused from the lowest byte up.
  for (std::size_t i = 0; read && i < std::size_t(width) * std::size_t(height); ++i) {
    const std::uint32_t p = pixels[i];
    // Swaps red and blue and clears the top byte: 0x00112233 becomes 0x00332211, the byte order of
    // a COLORREF.
    pixels[i] = (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
  }
  return read;
}

bool showMenuInHostWindow(HostWindow* window, int x, int y) {
  if (!window) return false;
  POINT point{x, y};
  if (!ClientToScreen(window->window, &point)) return false;
  HMENU menu = CreatePopupMenu();
  for (int i = 0; i < 8; ++i) AppendMenuA(menu, MF_STRING, UINT_PTR(i + 1), "A rather long menu item");
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, point.x, point.y, 0, window->window, nullptr);
  DestroyMenu(menu);
  pumpHostMessages();
  return true;
}

HostWindow* openCoveringWindow(HostWindow* window, int x, int y, int width, int height) {
  if (!window) return nullptr;
  POINT point{x, y};
  if (!ClientToScreen(window->window, &point)) return nullptr;
  // The cover has no owner, so closing the host leaves it standing; it needs its own
  // closeHostWindow.
  HWND cover = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE | SS_BLACKRECT, point.x,
                               point.y, width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!cover) return nullptr;
  UpdateWindow(cover);
  pumpHostMessages();
  return new HostWindow{cover};
}

HostWindow* openBorderedHostWindow(const char* title, int width, int height, std::string& error) {
  // The border takes one pixel on each side: for 300 by 200 the child is 302 by 202 and leaves the
  // editor exactly 300 by 200.
  HostWindow* host = openHostWindow(title, width + 2, height + 2, error);
  if (!host) return nullptr;
  host->editorParent = CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPCHILDREN, 0, 0,
                                       width + 2, height + 2, host->window, nullptr, GetModuleHandleA(nullptr),
                                       nullptr);
  if (!host->editorParent) {
    error = lastError("creating the bordered child");
    closeHostWindow(host);
    return nullptr;
  }
  UpdateWindow(host->editorParent);
  pumpHostMessages();
  return host;
}

bool exposeLikeBorderedHost(HostWindow* window, int x, int y, int width, int height, std::uint32_t colour) {
  if (!window || !window->editorParent) return false;
  HWND editor = GetWindow(window->editorParent, GW_CHILD);
  if (!editor) return false;
  // Drops whatever is still waiting to be painted, so that the next paint covers just the request
  // below.
  ValidateRect(editor, nullptr);
  HDC context = GetDC(editor);
  HBRUSH brush = CreateSolidBrush(COLORREF(colour & 0xFFFFFF));
  RECT area{x, y, x + width, y + height};
  FillRect(context, &area, brush);
  DeleteObject(brush);
  ReleaseDC(editor, context);
  // The request lies one pixel up and left of the filled area. With x 10 and width 20, columns 10
  // to 29 are filled but 9 to 28 requested, so column 29 keeps the fill colour if the editor
  // paints only what was asked for.
  RECT request{x - 1, y - 1, x - 1 + width, y - 1 + height};
  InvalidateRect(editor, &request, FALSE);
  UpdateWindow(editor);
  return true;
}

bool clickInHostWindow(HostWindow* window, int x, int y) {
  // Other programs' windows on the same screen must not take the click.
  if (!raiseHostWindow(window)) return false;
  POINT point{x, y};
  if (!ClientToScreen(window->window, &point)) return false;
  HWND under = WindowFromPoint(point);
  // Gives up when the pixel belongs to a window outside this one's tree, which would get the click
  // instead.
  if (under != window->window && !IsChild(window->window, under)) return false;
  if (!SetCursorPos(point.x, point.y)) return false;
  pumpHostMessages();
  // The press is handled while the button is still down, as a person's is.
  if (!sendButton(MOUSEEVENTF_LEFTDOWN)) return false;
  pumpHostMessages();
  const bool released = sendButton(MOUSEEVENTF_LEFTUP);
  pumpHostMessages();
  return released;
}

}  // namespace platform
