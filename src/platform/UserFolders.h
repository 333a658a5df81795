#pragma once

#include <string>

// Where a program keeps what it remembers for the user, by the system's
// convention.
namespace platform {

// The user's configuration folder: $XDG_CONFIG_HOME, or ~/.config, on Linux;
// %APPDATA% on Windows. Empty when the environment names none.
std::string userConfigFolder();
// Creates the folder (its parent must exist); true when it exists afterwards.
bool makeFolder(const std::string& path);
// What separates a folder from the name of a file in it.
char folderSeparator();

}  // namespace platform
