/*
 * Opens shared libraries through the dynamic loader with RTLD_NOW, so an unresolved function fails
 * the open, with dlerror's text, instead of a later call.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace platform {

void* openLibrary(const std::string& path, std::string& error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    error = why ? why : "unknown error";
  }
  return library;
}

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void closeLibrary(void* library) {
  if (library) dlclose(library);
}

}  // namespace platform
