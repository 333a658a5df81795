/*
 * Plays the system's side of drag and drop in memory. A fake data object hands out blocks of
 * memory, which the lock, size, file and release calls find again through their handle; what is
 * taken, locked and released is counted on the data object that made the block. dragOverWindow
 * takes the registered target of a window through a whole drag, and a table of made-up shortcuts
 * answers resolveShortcut. Handles are looked up in tables of live records before they are
 * followed, so a stale one gives an empty answer.
 */
#include "platform/Drop.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessSystem.h"
#include "platform/headless/HeadlessWindow.h"

struct platform::DropDataRecord {
  headless::FakeDropContent content;
  headless::FakeDropStats stats;
};

namespace platform {
namespace {

// One block of global memory handed out by a data object: the text with its
// terminator, or the file list.
struct Medium {
  // May be deleted before the block is, so look it up in liveData before following it.
  DropDataRecord* owner = nullptr;
  std::vector<char> bytes;
  std::vector<std::string> files;
  // Locks not yet undone; a release takes them off the owner's locksHeld.
  int locks = 0;
};

// Membership is tested by pointer value alone, so a deleted or null handle can be asked about
// without reading through it.
std::set<DropDataRecord*> liveData;
std::set<Medium*> liveMedia;
// Registrations by window handle. Handles are never used again, so a
// registration can still be revoked after its window went. Every thread's
// windows register here; the lock guards the two maps.
std::mutex tables;
std::map<WindowHandle, DropTarget*> targets;
// Keys are folded to lower case, so lookups must fold too; the paths are kept as given.
std::map<std::string, std::string> shortcuts;

// The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
std::string folded(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

Medium* mediumOf(const DropMedium& medium) {
  auto* m = static_cast<Medium*>(medium.memory);
  return liveMedia.count(m) ? m : nullptr;
}

// capacity must be at least 1, or capacity - 1 wraps around; callers check it. With capacity 4,
// "abcdef" becomes "abc" and its terminator.
void copyCut(char* to, std::size_t capacity, const std::string& from) {
  std::size_t n = std::min(from.size(), capacity - 1);
  std::memcpy(to, from.data(), n);
  to[n] = 0;
}

}  // namespace

bool registerDropTarget(WindowHandle window, DropTarget* target) {
  // As with the system, only a thread that uses OLE may register.
  if (!target || headless::oleUseDepth() == 0 || !isWindow(window)) return false;
  {
    std::lock_guard<std::mutex> lock(tables);
    // emplace keeps an existing registration, so a second one for the same window fails before any
    // reference is taken.
    if (!targets.emplace(window, target).second) return false;
  }
  target->addRef();
  return true;
}

bool revokeDropTarget(WindowHandle window) {
  DropTarget* target = nullptr;
  {
    std::lock_guard<std::mutex> lock(tables);
    auto it = targets.find(window);
    if (it == targets.end()) return false;
    target = it->second;
    targets.erase(it);
  }
  // Gives back the reference registerDropTarget took. The lock is already released, so a target
  // that calls back into these functions cannot deadlock.
  target->release();
  return true;
}

bool dropDataOffers(DropData data, DropFormat format) {
  if (!liveData.count(data)) return false;
  return format == DropFormat::kText ? data->content.offersText : data->content.offersFiles;
}

// The medium is emptied first, so a failed call leaves nothing to release. On success the caller
// owns the block until releaseDropMedium.
bool dropDataGet(DropData data, DropFormat format, DropMedium& medium) {
  medium = DropMedium{};
  if (!dropDataOffers(data, format)) return false;
  auto* m = new Medium;
  m->owner = data;
  if (format == DropFormat::kText) {
    m->bytes.assign(data->content.text.begin(), data->content.text.end());
    m->bytes.push_back(0);
  } else {
    m->files = data->content.files;
    // Each name keeps its terminator and one more zero ends the list: "a" and "bc" give a, 0, b,
    // c, 0, 0, six bytes.
    for (const std::string& f : m->files)
      m->bytes.insert(m->bytes.end(), f.c_str(), f.c_str() + f.size() + 1);
    m->bytes.push_back(0);
  }
  liveMedia.insert(m);
  ++data->stats.mediaTaken;
  medium.memory = m;
  // Only a mark: releaseDropMedium tests it for null to choose which counter goes up.
  if (data->content.withReleaseObject) medium.releaseObject = m;
  return true;
}

// Frees the block even when its data object is gone; only the counting is skipped then. Emptying
// the medium makes a second release of it do nothing.
void releaseDropMedium(DropMedium& medium) {
  Medium* m = mediumOf(medium);
  if (m && liveData.count(m->owner)) {
    if (medium.releaseObject)
      ++m->owner->stats.mediaReleasedThroughObject;
    else
      ++m->owner->stats.mediaFreed;
    m->owner->stats.locksHeld -= m->locks;
  }
  if (m) {
    liveMedia.erase(m);
    delete m;
  }
  medium = DropMedium{};
}

// The pointer stays good until the block is released, since its bytes do not change after
// dropDataGet.
void* lockDropMemory(const DropMedium& medium) {
  Medium* m = mediumOf(medium);
  if (!m) return nullptr;
  ++m->locks;
  if (liveData.count(m->owner)) ++m->owner->stats.locksHeld;
  return m->bytes.data();
}

std::size_t dropMemorySize(const DropMedium& medium) {
  Medium* m = mediumOf(medium);
  return m ? m->bytes.size() : 0;
}

void unlockDropMemory(const DropMedium& medium) {
  Medium* m = mediumOf(medium);
  // An unlock without a lock is ignored, which keeps both counts from going below zero.
  if (!m || m->locks == 0) return;
  --m->locks;
  if (liveData.count(m->owner)) --m->owner->stats.locksHeld;
}

std::uint32_t dropFileCount(const DropMedium& medium) {
  Medium* m = mediumOf(medium);
  return m ? std::uint32_t(m->files.size()) : 0;
}

bool dropFileName(const DropMedium& medium, std::uint32_t index, char* name, std::size_t capacity) {
  Medium* m = mediumOf(medium);
  if (!m || !name || capacity == 0 || index >= m->files.size() || m->files[index].empty()) return false;
  copyCut(name, capacity, m->files[index]);
  return true;
}

// path is both input and output: a known link name is overwritten with its target, cut to
// capacity, and an unknown one is left as it was.
bool resolveShortcut(char* path, std::size_t capacity, std::uint32_t) {
  if (!path || capacity == 0) return false;
  std::lock_guard<std::mutex> lock(tables);
  auto it = shortcuts.find(folded(path));
  if (it == shortcuts.end()) return false;
  copyCut(path, capacity, it->second);
  return true;
}

namespace headless {

DropData createFakeDropData(const FakeDropContent& content) {
  auto* data = new DropDataRecord;
  data->content = content;
  liveData.insert(data);
  return data;
}

FakeDropStats fakeDropStats(DropData data) { return liveData.count(data) ? data->stats : FakeDropStats{}; }

void deleteFakeDropData(DropData data) {
  if (liveData.erase(data)) delete data;
}

// Adds no reference; a caller that keeps the pointer across calls must take its own, as
// dragOverWindow does.
DropTarget* registeredDropTarget(WindowHandle window) {
  std::lock_guard<std::mutex> lock(tables);
  auto it = targets.find(window);
  return it == targets.end() ? nullptr : it->second;
}

// Enter, over, then drop or leave, in that order. point is relative to the window: with the origin
// at (100, 50), (10, 5) is passed on as (110, 55).
DragOutcome dragOverWindow(WindowHandle window, DropData data, PixelPoint point, std::uint32_t keyState,
                           bool drop) {
  DragOutcome outcome;
  DropTarget* target = registeredDropTarget(window);
  if (!target) return outcome;
  outcome.targetFound = true;
  PixelPoint origin;
  windowScreenOrigin(window, origin);
  PixelPoint screen{origin.x + point.x, origin.y + point.y};
  setCursorScreenPosition(screen);
  const std::uint32_t allowed = kDropEffectCopy | kDropEffectMove;
  // The target stays alive through the drag, as the system keeps a reference.
  target->addRef();
  outcome.enterEffect = allowed;
  target->dragEnter(data, keyState, screen, &outcome.enterEffect);
  // Each step starts again from the full set of allowed effects, so a refusal in dragEnter does
  // not carry over; only the answer to dragOver decides about the drop.
  outcome.overEffect = allowed;
  target->dragOver(keyState, screen, &outcome.overEffect);
  // A target that refused the last position gets no drop, only the leave.
  if (drop && outcome.overEffect != kDropEffectNone) {
    outcome.finalEffect = allowed;
    outcome.result = target->drop(data, keyState, screen, &outcome.finalEffect);
  } else {
    outcome.result = target->dragLeave();
  }
  target->release();
  return outcome;
}

void registerShortcut(const std::string& linkName, const std::string& targetShortPath) {
  std::lock_guard<std::mutex> lock(tables);
  shortcuts[folded(linkName)] = targetShortPath;
}

void removeShortcuts() {
  std::lock_guard<std::mutex> lock(tables);
  shortcuts.clear();
}

}  // namespace headless
}  // namespace platform
