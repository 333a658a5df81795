#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Graphics.h"

// Drag-and-drop from other applications: drop targets registered for windows,
// the dragged data object with its text and file list, and the resolution of
// shell shortcuts. Drops need the process's OLE use (System.h).
namespace platform {

using ResultCode = std::int32_t;
constexpr ResultCode kResultOk = 0;
constexpr ResultCode kResultNoInterface = std::int32_t(0x80004002u);

// Drop effects, as the cursor shows them.
constexpr std::uint32_t kDropEffectNone = 0;
constexpr std::uint32_t kDropEffectCopy = 1;
constexpr std::uint32_t kDropEffectMove = 2;
// Key state of a drag: the mouse key-state bits (Window.h); control is 8.
constexpr std::uint32_t kDragKeyControl = 0x0008;

// The interfaces a drop target may be asked for.
enum class InterfaceKind { kUnknown, kDropTarget, kOther };

enum class DropFormat { kText, kFileList };

struct DropDataRecord;
// The data object being dragged; valid only during the call that hands it over.
using DropData = DropDataRecord*;

// Data taken from a data object: a block of global memory and, when the data
// object gave one, the object that releases it.
struct DropMedium {
  void* memory = nullptr;
  void* releaseObject = nullptr;
};

// A drop target as the system calls it, operations in the system's order. The
// system holds references through addRef and release; the object deletes itself
// when the last goes.
class DropTarget {
 public:
  virtual ResultCode queryInterface(InterfaceKind kind, void** object) = 0;
  virtual std::uint32_t addRef() = 0;
  virtual std::uint32_t release() = 0;
  // point is in screen coordinates; effect holds the allowed effects on entry
  // and receives the chosen one.
  virtual ResultCode dragEnter(DropData data, std::uint32_t keyState, PixelPoint point,
                               std::uint32_t* effect) = 0;
  virtual ResultCode dragOver(std::uint32_t keyState, PixelPoint point, std::uint32_t* effect) = 0;
  virtual ResultCode dragLeave() = 0;
  virtual ResultCode drop(DropData data, std::uint32_t keyState, PixelPoint point, std::uint32_t* effect) = 0;

 protected:
  virtual ~DropTarget() = default;
};

// The registration holds one reference on the target until it is revoked.
bool registerDropTarget(WindowHandle window, DropTarget* target);
bool revokeDropTarget(WindowHandle window);

// Whether the data object offers the format as global memory (its content,
// any index, no target device), and taking it.
bool dropDataOffers(DropData data, DropFormat format);
bool dropDataGet(DropData data, DropFormat format, DropMedium& medium);
// Gives the medium back: through its release object when there is one,
// otherwise by freeing the memory.
void releaseDropMedium(DropMedium& medium);

// The medium's memory block: locked for reading, its size in bytes.
void* lockDropMemory(const DropMedium& medium);
std::size_t dropMemorySize(const DropMedium& medium);
void unlockDropMemory(const DropMedium& medium);

// A file-list medium: the number of names, and one of them copied into name
// (zero-terminated, cut to capacity); false when there is no such name.
std::uint32_t dropFileCount(const DropMedium& medium);
bool dropFileName(const DropMedium& medium, std::uint32_t index, char* name, std::size_t capacity);

// Resolves the shell shortcut file named in path without user interface,
// accepting any match, waiting at most timeoutMilliseconds for its target; the
// target's short path replaces path (cut to capacity). False, with path
// unchanged, when any step fails.
bool resolveShortcut(char* path, std::size_t capacity, std::uint32_t timeoutMilliseconds);

}  // namespace platform
