#pragma once

#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Window.h"

// A small menu of choices shown at a point of a window, as a right click
// opens one. It runs until the person picks an item or dismisses it.
namespace platform {

struct PopupMenuItem {
  const char* text;
  // Answered when the item is picked; never 0.
  int id;
  bool checked;
};

// Shows the items at point (the window's logical coordinates) and answers the
// id of the item picked, 0 when the menu was dismissed or cannot be shown.
int showPopupMenu(WindowHandle window, PixelPoint point, const PopupMenuItem* items, int count);
// The backend's own menu, which showPopupMenu shows when no test chose.
int showSystemPopupMenu(WindowHandle window, PixelPoint point, const PopupMenuItem* items, int count);

// For tests, on every backend: a menu shown while a test has chosen an item is
// not put on the screen but recorded and answered at once.
namespace popup_test {

// What was offered last: the window, the point and the items
// as they were shown.
struct OfferedMenu {
  WindowHandle window = nullptr;
  PixelPoint point{0, 0};
  struct Item {
    std::string text;
    int id;
    bool checked;
  };
  std::vector<Item> items;
};

// The next menu answers the item of this text (or is dismissed when it offers
// none such); the one after is shown as usual again. Where there is no screen
// to show it on (the headless backend without a display) a menu no test chose
// from is recorded and dismissed.
void pickFromNextMenu(const std::string& text);
// How many menus were shown, and the last of them.
int offeredMenuCount();
OfferedMenu lastOfferedMenu();

}  // namespace popup_test
}  // namespace platform
