#pragma once

#include <string>
#include <vector>

// Whole-file helpers. Results are first written beside their final name and moved
// there only when complete, so that a failed run leaves no partial file behind.

bool readWholeFile(const std::string& path, std::vector<char>& data, std::string& error);
bool writeWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error);
// The name a result is written under until it is complete.
std::string partialPath(const std::string& path);
// Moves the complete file from to the name to, replacing what is there.
bool replaceFile(const std::string& from, const std::string& to, std::string& error);
