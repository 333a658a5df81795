#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The window a host opens a plug-in's editor in, for the tools and tests; never
// used by the plug-in itself.
namespace platform {

struct HostWindow;

// A shown top-level window whose client area has the given size; on failure
// answers null and describes why in error.
HostWindow* openHostWindow(const char* title, int width, int height, std::string& error);
// A window on the screen a person sees and closes. Where every window is on
// the screen (Windows) it is openHostWindow's; where openHostWindow's window is
// one for the plug-in's headless drawing (Linux), this one is on the X display.
HostWindow* openScreenHostWindow(const char* title, int width, int height, std::string& error);
// Whether the person has closed the window; it stays to be given to closeHostWindow.
bool hostWindowClosed(HostWindow* window);
void closeHostWindow(HostWindow* window);
// Gives the client area a new size.
bool resizeHostWindow(HostWindow* window, int width, int height);
// What the plug-in's editor is given as its parent window.
void* hostWindowHandle(const HostWindow* window);
// What the window's client area shows on the screen, row by row from the top,
// as red | green << 8 | blue << 16: for a window of openScreenHostWindow, on
// systems that let a program read the screen back. False otherwise, or when
// it needs more than capacity pixels.
bool readHostWindowPixels(HostWindow* window, std::uint32_t* pixels, std::int64_t capacity);
// Dispatches every message waiting for the calling thread's windows.
void pumpHostMessages();
// A click of the left button at (x, y) of the client area, made through the
// system's input as a mouse makes it: the pointer moves there, the button goes
// down and up, and the messages are dispatched after each. The window is put
// above all others first. False where the system has no such input, or when
// the point is not in the window.
bool clickInHostWindow(HostWindow* window, int x, int y);

// Input as a mouse and a keyboard make it, through the system's input queue;
// nothing is dispatched here. Each answers false where the system has no such
// input. raiseHostWindow puts the window above all others and in front.
bool raiseHostWindow(HostWindow* window);
// Moves the pointer to (x, y) of the window's client area.
bool sendPointerTo(HostWindow* window, int x, int y);
bool sendLeftButton(bool down);
// One turn of the wheel; 120 is a notch away from the user.
bool sendWheel(int distance);
// A key pressed and let go, by its virtual-key code.
bool sendKey(int virtualKey);
// What the screen shows of the window's client area, row by row from the top,
// as the system's colour values (red in the lowest byte); false when it cannot
// be read or capacity is less than its width times its height.
bool copyScreenOfHostWindow(HostWindow* window, std::uint32_t* pixels, std::size_t capacity);
// Shows a popup menu of a few items at (x, y) of the client area until a key
// or click closes it, which the caller sends from another thread.
bool showMenuInHostWindow(HostWindow* window, int x, int y);
// A window at (x, y) of the window's client area that covers it until closed
// with closeHostWindow.
HostWindow* openCoveringWindow(HostWindow* window, int x, int y, int width, int height);

// A host window that embeds the editor as some hosts do: hostWindowHandle is a
// child with a one-pixel border, so the editor sits one pixel in from the
// client area's corner. Windows only.
HostWindow* openBorderedHostWindow(const char* title, int width, int height, std::string& error);
// What such a host makes of an expose of the editor's area (x, y) width x
// height after another window covered it: the editor's pixels there are the
// covering window's colour (red in the lowest byte), nothing else of the
// editor is waiting to be painted, and the editor is asked to repaint the area
// moved one pixel up and left, which misses its last column and row. False
// without an editor in the window.
bool exposeLikeBorderedHost(HostWindow* window, int x, int y, int width, int height, std::uint32_t colour);

}  // namespace platform
