#pragma once

#include <string>

// Loading a plug-in library the way a host does. Used by the tools and tests,
// never by the plug-in itself.
namespace platform {

// Opens the library; on failure answers null and describes why in error.
void* openLibrary(const std::string& path, std::string& error);
void* findSymbol(void* library, const char* name);
void closeLibrary(void* library);

}  // namespace platform
