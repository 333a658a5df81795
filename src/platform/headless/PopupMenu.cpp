#include "platform/PopupMenu.h"

#include "platform/headless/DisplayLink.h"

namespace platform {

// Without a display there is nothing to show a menu on: it is dismissed.
int showSystemPopupMenu(WindowHandle window, PixelPoint point, const PopupMenuItem* items, int count) {
  int picked = 0;
  if (headless::DisplayLink* link = headless::displayLink())
    if (link->popupMenu(window, point, items, count, picked)) return picked;
  return 0;
}

}  // namespace platform
