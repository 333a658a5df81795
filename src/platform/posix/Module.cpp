#include "platform/Module.h"

#include <dlfcn.h>

#include <atomic>

namespace platform {
namespace {
// Found by the first editor of any thread to need it; every thread finds the same.
std::atomic<void*> recordedHandle{nullptr};
}  // namespace

void setModuleHandle(void* handle) { recordedHandle.store(handle, std::memory_order_relaxed); }

// Without a load notification the handle is the base address the library was
// mapped at, which identifies the module just as a Windows instance handle does.
void* moduleHandle() {
  void* handle = recordedHandle.load(std::memory_order_relaxed);
  if (!handle) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleHandle), &info) != 0) handle = info.dli_fbase;
    recordedHandle.store(handle, std::memory_order_relaxed);
  }
  return handle;
}

}  // namespace platform
