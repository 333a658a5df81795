/*
 * Loads libraries through the Windows loader and turns its failure codes into text. The error mode
 * belongs to the whole process, so openLibrary restores it straight after the load.
 */
#include "platform/DynamicLibrary.h"

#include <windows.h>

namespace platform {

void* openLibrary(const std::string& path, std::string& error) {
  // No error dialog box for a file that is not a library.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryA(path.c_str());
  // Read at once, before later system calls can overwrite it.
  const DWORD code = GetLastError();
  SetErrorMode(previous);
  if (!library) {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    std::string message = text;
    // System messages end in a line break; without a message, code 193 gives "error 193".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
      message.pop_back();
    error = message.empty() ? "error " + std::to_string(code) : message;
  }
  return library;
}

void* findSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace platform
