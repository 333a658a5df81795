#include "platform/Module.h"

#include <dlfcn.h>

namespace platform {
namespace {
void* recordedHandle = nullptr;
}

void setModuleHandle(void* handle) { recordedHandle = handle; }

// Without a load notification the handle is the base address the library was
// mapped at, which identifies the module just as a Windows instance handle does.
void* moduleHandle() {
  if (!recordedHandle) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleHandle), &info) != 0) recordedHandle = info.dli_fbase;
  }
  return recordedHandle;
}

}  // namespace platform
