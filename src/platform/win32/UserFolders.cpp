/*
 * Finds the user's configuration folder and creates single folders.
 */
#include "platform/UserFolders.h"

#include <windows.h>

#include <cstdlib>

namespace platform {

std::string userConfigFolder() {
  const char* appData = std::getenv("APPDATA");
  return appData ? appData : "";
}

bool makeFolder(const std::string& path) {
  if (path.empty()) return false;
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  // A folder that already exists counts as success; a file of that name does not.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

char folderSeparator() { return '\\'; }

}  // namespace platform
