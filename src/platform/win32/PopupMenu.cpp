#include "platform/PopupMenu.h"
#include "platform/win32/Scaling.h"

#include <windows.h>

#include <mutex>

namespace platform {
namespace {

std::mutex lock;
bool chosen = false;
std::string chosenText;
int offered = 0;
popup_test::OfferedMenu last;

// The system's own menu, run by the system until it is done; its command is
// the item's id.
int trackMenu(WindowHandle window, PixelPoint point, const PopupMenuItem* items, int count) {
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

}  // namespace

int showPopupMenu(WindowHandle window, PixelPoint point, const PopupMenuItem* items, int count) {
  if (!items || count <= 0) return 0;
  bool pick = false;
  std::string text;
  {
    std::lock_guard<std::mutex> guard(lock);
    ++offered;
    last.window = window;
    last.point = point;
    last.items.clear();
    for (int i = 0; i < count; ++i) last.items.push_back({items[i].text ? items[i].text : "", items[i].id, items[i].checked});
    pick = chosen;
    text = chosenText;
    chosen = false;
  }
  if (!pick) return trackMenu(window, point, items, count);
  for (int i = 0; i < count; ++i)
    if (items[i].text && text == items[i].text) return items[i].id;
  return 0;
}

namespace popup_test {

void pickFromNextMenu(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock);
  chosen = true;
  chosenText = text;
}

int offeredMenuCount() {
  std::lock_guard<std::mutex> guard(lock);
  return offered;
}

OfferedMenu lastOfferedMenu() {
  std::lock_guard<std::mutex> guard(lock);
  return last;
}

}  // namespace popup_test
}  // namespace platform
