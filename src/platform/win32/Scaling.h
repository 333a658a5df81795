#pragma once

#include <windows.h>

#include <cmath>

// The scale factors of the backend's windows and device contexts, in
// thousandths: 1000 is one device pixel to a logical one. A scaled window
// carries its factor in a window property; a memory context takes the factor
// of the context it was made compatible with, and a window's context that of
// its window.
namespace platform {
namespace win32 {

constexpr int kUnscaled = 1000;

inline int scaleKeyOf(double scale) { return int(std::floor(scale * 1000.0 + 0.5)); }

// A logical edge v lies at device pixel floor(v * factor + 0.5).
inline int toDevice(int v, int key) {
  if (key == kUnscaled) return v;
  return int(std::floor(double(v) * key / 1000.0 + 0.5));
}
// The logical pixel a device pixel lies in.
inline int toLogicalFloor(int v, int key) {
  if (key == kUnscaled) return v;
  return int(std::floor(double(v) * 1000.0 / key));
}
inline int toLogicalCeil(int v, int key) {
  if (key == kUnscaled) return v;
  return int(std::ceil(double(v) * 1000.0 / key - 1e-9));
}
inline int toLogicalNearest(int v, int key) {
  if (key == kUnscaled) return v;
  return int(std::floor(double(v) * 1000.0 / key + 0.5));
}

int windowScaleKey(HWND window);
// The window whose logical pixels the thread's cursor positions are taken in:
// the one a button was last pressed on, else the one whose screen origin the
// thread last asked for while no button was down.
void setPointerWindow(HWND window);
int contextScaleKey(HDC context);
// A font like the given one at the factor's height; kept with the font and
// deleted with it. The font itself at 1.
HFONT scaledFont(HFONT font, int key);

}  // namespace win32
}  // namespace platform
