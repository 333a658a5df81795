#include "platform/PopupMenu.h"
#include "platform/win32/Scaling.h"

#include <windows.h>

namespace platform {

// The system's own menu, run by the system until it is done; its command is
// the item's id.
int showSystemPopupMenu(WindowHandle window, PixelPoint point, const PopupMenuItem* items, int count) {
  HWND owner = static_cast<HWND>(window);
  if (!IsWindow(owner)) return 0;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  for (int i = 0; i < count; ++i) {
    const UINT flags = MF_STRING | (items[i].checked ? MF_CHECKED : MF_UNCHECKED);
    AppendMenuA(menu, flags, UINT_PTR(items[i].id), items[i].text ? items[i].text : "");
  }
  // The point is in the window's logical pixels; the system places the
  // menu in the screen's.
  const int key = win32::windowScaleKey(owner);
  POINT at{win32::toDevice(point.x, key), win32::toDevice(point.y, key)};
  ClientToScreen(owner, &at);
  // The owner must be the foreground window for the menu to go away when
  // the person clicks elsewhere.
  SetForegroundWindow(owner);
  const int picked = int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                                        at.x, at.y, 0, owner, nullptr));
  DestroyMenu(menu);
  return picked;
}

}  // namespace platform
