/*
 * Keeps one process-wide handle, null until setModuleHandle stores one.
 */
#include "platform/Module.h"

namespace platform {
namespace {
void* recordedHandle = nullptr;
}

void setModuleHandle(void* handle) { recordedHandle = handle; }
void* moduleHandle() { return recordedHandle; }

}  // namespace platform
