/*
 * Shows the size menu and answers which factor to draw at. Both entry points start from
 * remembered(), which prefers a choice held in memory over the settings file; offer() writes the
 * picked choice and keeps it in memory only when the writing fails.
 */
#include "gui/ScaleMenu.h"

#include <atomic>
#include <string>

#include "platform/PopupMenu.h"

namespace scale_menu {
namespace {

struct Entry {
  ScaleChoice choice;
  const char* text;
};
constexpr Entry kEntries[] = {{ScaleChoice::kScale100, "100 %"},
                              {ScaleChoice::kScale150, "150 %"},
                              {ScaleChoice::kScale200, "200 %"},
                              {ScaleChoice::kFollowHost, "follow the host"}};
constexpr int kEntryCount = int(sizeof kEntries / sizeof kEntries[0]);

// A choice the file could not take holds for the editors of this process
// until one is written.
constexpr int kNoUnsaved = -1;
std::atomic<int> unsaved{kNoUnsaved};

ScaleChoice remembered() {
  const int kept = unsaved.load(std::memory_order_relaxed);
  if (kept != kNoUnsaved) return ScaleChoice(kept);
  const std::string file = scaleSettingsFile(false);
  return file.empty() ? ScaleChoice::kFollowHost : readScaleChoice(file);
}

}  // namespace

double factorFor(double hostScale) {
  const ScaleChoice choice = remembered();
  // The 1.0f is never used, since kFollowHost is answered first; the host's factor thus stays a
  // double.
  return choice == ScaleChoice::kFollowHost ? hostScale : double(scaleOf(choice, 1.0f));
}

bool offer(platform::WindowHandle window, Point where) {
  const ScaleChoice current = remembered();
  platform::PopupMenuItem items[kEntryCount];
  // Ids start at 1, so picked - 1 is the index and an answer outside 1 to 4 means no choice.
  for (int i = 0; i < kEntryCount; ++i) items[i] = {kEntries[i].text, i + 1, kEntries[i].choice == current};
  const int picked = platform::showPopupMenu(window, {where.x, where.y}, items, kEntryCount);
  if (picked < 1 || picked > kEntryCount) return false;
  const ScaleChoice choice = kEntries[picked - 1].choice;
  const bool written = writeScaleChoice(scaleSettingsFile(true), choice);
  // A successful write also clears an older unsaved choice, which would otherwise hide the file.
  unsaved.store(written ? kNoUnsaved : int(choice), std::memory_order_relaxed);
  return true;
}

}  // namespace scale_menu
