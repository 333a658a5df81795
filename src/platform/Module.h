#pragma once

// The plug-in library's own module: its instance handle is the key for loading
// its resources and naming its window class.
namespace platform {

void* moduleHandle();
void setModuleHandle(void* handle);

}  // namespace platform
