/*
 * Takes part in the system's drag and drop for the frame window. dragEnter decides from the
 * offered formats whether the drag is acceptable, and dragOver repeats that answer as the pointer
 * moves. drop fetches the data afresh, hands it to the frame as an array of strings and reports
 * back whether it was taken. The strings live only for the length of that call, so whoever takes
 * them must copy what it keeps.
 */
#include "gui/FileDropTarget.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "gui/Geometry.h"
#include "gui/RootFrame.h"

using namespace platform;

namespace {

// Both strings must end together: ".LNK" matches, ".ln" and ".lnk2" do not.
bool isShortcutExtension(const char* extension) {
  const char* lnk = ".lnk";
  for (; *extension && *lnk; ++extension, ++lnk)
    if (std::tolower(static_cast<unsigned char>(*extension)) != *lnk) return false;
  return *extension == 0 && *lnk == 0;
}

}  // namespace

FileDropTarget::FileDropTarget(RootFrame* frame) : frame_(frame) {}

FileDropTarget::~FileDropTarget() = default;

ResultCode FileDropTarget::queryInterface(InterfaceKind kind, void** object) {
  if (!object) return kResultNoInterface;
  if (kind == InterfaceKind::kUnknown || kind == InterfaceKind::kDropTarget) {
    *object = static_cast<DropTarget*>(this);
    // The pointer handed out carries a reference, which the caller gives back with release.
    addRef();
    return kResultOk;
  }
  *object = nullptr;
  return kResultNoInterface;
}

std::uint32_t FileDropTarget::addRef() { return std::uint32_t(++refCount_); }

std::uint32_t FileDropTarget::release() {
  if (--refCount_ == 0) {
    delete this;
    // The object is gone here, so the count can no longer be read from its member.
    return 0;
  }
  return std::uint32_t(refCount_);
}

ResultCode FileDropTarget::dragEnter(DropData data, std::uint32_t keyState, PixelPoint point,
                                     std::uint32_t* effect) {
  // Cleared on every entry, since dragLeave leaves the answer of the previous drag standing.
  accepting_ = false;
  if (dropDataOffers(data, DropFormat::kText) || dropDataOffers(data, DropFormat::kFileList)) {
    accepting_ = true;
    return dragOver(keyState, point, effect);
  }
  if (effect) *effect = kDropEffectNone;
  return kResultOk;
}

ResultCode FileDropTarget::dragOver(std::uint32_t, PixelPoint, std::uint32_t* effect) {
  if (!effect) return kResultOk;
  // Never move: a source told so deletes its original. The data is only read.
  *effect = accepting_ && (*effect & kDropEffectCopy) ? kDropEffectCopy : kDropEffectNone;
  return kResultOk;
}

ResultCode FileDropTarget::dragLeave() { return kResultOk; }

ResultCode FileDropTarget::drop(DropData data, std::uint32_t, PixelPoint, std::uint32_t* effect) {
  // The source hears copy only when a view took the data, none otherwise.
  const std::uint32_t allowed = effect ? *effect : 0;
  // Set before anything can return early, so a drop without a frame or a known format reports
  // none.
  if (effect) *effect = kDropEffectNone;
  if (!frame_) return kResultOk;
  DropMedium medium;
  bool taken = false;
  if (dropDataGet(data, DropFormat::kText, medium)) {
    taken = dropText(medium);
  } else if (dropDataGet(data, DropFormat::kFileList, medium)) {
    taken = dropFiles(medium);
  } else {
    dragLeave();
    return kResultOk;
  }
  // Copy is reported only if the source allowed it: a taken drop from a source that allows only a
  // move still answers none.
  if (effect && taken && (allowed & kDropEffectCopy)) *effect = kDropEffectCopy;
  // Reached only when one of the two fetches filled the medium; the branch without data has
  // already returned.
  releaseDropMedium(medium);
  dragLeave();
  return kResultOk;
}

// The frame gets a pointer straight into the locked memory, good only until the unlock, and the
// size of the memory block instead of a count of items.
bool FileDropTarget::dropText(const DropMedium& medium) {
  void* memory = lockDropMemory(medium);
  std::size_t size = dropMemorySize(medium);
  bool taken = false;
  if (memory && size) {
    char* items[1] = {static_cast<char*>(memory)};
    Point where;
    frame_->cursorInWindow(where);
    taken = frame_->handleDrop(items, std::int32_t(size), kDropText, &where);
  }
  if (memory) unlockDropMemory(medium);
  return taken;
}

bool FileDropTarget::dropFiles(const DropMedium& medium) {
  std::uint32_t count = dropFileCount(medium);
  // Plain allocations: nothing here may throw into the system that called.
  auto** items = static_cast<char**>(std::malloc((count ? count : 1) * sizeof(char*)));
  if (!items) return false;
  // Counts the names stored, not the files dropped, so a skipped file leaves no gap: of three
  // files with the second unreadable, items 0 and 1 are filled.
  std::int32_t names = 0;
  char name[kNameBufferSize];
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!dropFileName(medium, i, name, sizeof name)) continue;
    resolveIfShortcut(name);
    std::size_t length = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(std::malloc(length));
    if (!copy) continue;
    std::memcpy(copy, name, length);
    items[names++] = copy;
  }
  Point where;
  frame_->cursorInWindow(where);
  const bool taken = frame_->handleDrop(items, names, kDropFiles, &where);
  for (std::int32_t i = 0; i < names; ++i) std::free(items[i]);
  std::free(items);
  return taken;
}

void FileDropTarget::resolveIfShortcut(char* name) {
  // Looks from the last dot, so "a.b.lnk" counts as a shortcut. A dot in a folder name gives a
  // longer tail that does not match.
  const char* extension = std::strrchr(name, '.');
  if (extension && isShortcutExtension(extension)) resolveShortcut(name, kNameBufferSize, kShortcutTimeout);
}
