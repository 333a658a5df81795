#include "platform/HostWindow.h"

#include <windows.h>

struct platform::HostWindow {
  HWND window;
};

namespace platform {
namespace {

constexpr char kClassName[] = "HalvornReferenceHost";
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
  return new HostWindow{window};
}

HostWindow* openScreenHostWindow(const char* title, int width, int height, std::string& error) {
  return openHostWindow(title, width, height, error);
}

// The default handling of the close button destroys the window.
bool hostWindowClosed(HostWindow* window) { return !window || !IsWindow(window->window); }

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

void* hostWindowHandle(const HostWindow* window) { return window ? window->window : nullptr; }

void pumpHostMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool clickInHostWindow(HostWindow* window, int x, int y) {
  if (!window) return false;
  // Other programs' windows on the same screen must not take the click.
  SetWindowPos(window->window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window->window);
  pumpHostMessages();
  POINT point{x, y};
  if (!ClientToScreen(window->window, &point)) return false;
  HWND under = WindowFromPoint(point);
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
