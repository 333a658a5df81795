#include "platform/PopupMenu.h"

#include <mutex>

// What every backend shares: a menu a test has chosen from is recorded and
// answered here; any other goes to the backend's own.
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
  if (!pick) return showSystemPopupMenu(window, point, items, count);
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
