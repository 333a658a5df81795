#include "platform/PopupMenu.h"

#include <mutex>

#include "platform/headless/DisplayLink.h"

namespace platform {
namespace {

std::mutex lock;
bool chosen = false;
std::string chosenText;
int offered = 0;
popup_test::OfferedMenu last;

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
  if (pick) {
    for (int i = 0; i < count; ++i)
      if (items[i].text && text == items[i].text) return items[i].id;
    return 0;
  }
  int picked = 0;
  if (headless::DisplayLink* link = headless::displayLink())
    if (link->popupMenu(window, point, items, count, picked)) return picked;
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
