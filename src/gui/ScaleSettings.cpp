/*
 * Reads and writes the size setting as a small text file and turns a choice into a factor. The
 * reader and the writer share the table of names, so what one writes the other accepts. Reading
 * falls back to following the host on any doubt, while writing goes through a temporary file and
 * reports failure.
 */
#include "gui/ScaleSettings.h"

#include <cstdio>
#include <cstring>

#include "platform/UserFolders.h"

namespace {

constexpr std::size_t kLargestFile = 1024;

struct Named {
  ScaleChoice choice;
  const char* name;
};
constexpr Named kNames[] = {{ScaleChoice::kFollowHost, "host"},
                            {ScaleChoice::kScale100, "100"},
                            {ScaleChoice::kScale150, "150"},
                            {ScaleChoice::kScale200, "200"}};

// Leaves choice untouched when the name is unknown.
bool choiceNamed(const std::string& name, ScaleChoice& choice) {
  for (const Named& n : kNames)
    if (name == n.name) {
      choice = n.choice;
      return true;
    }
  return false;
}

}  // namespace

float scaleOf(ScaleChoice choice, float hostScale) {
  switch (choice) {
    case ScaleChoice::kScale100:
      return 1.0f;
    case ScaleChoice::kScale150:
      return 1.5f;
    case ScaleChoice::kScale200:
      return 2.0f;
    case ScaleChoice::kFollowHost:
      break;
  }
  return hostScale;
}

ScaleChoice readScaleChoice(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return ScaleChoice::kFollowHost;
  // The extra byte tells a file of exactly 1024 bytes from a longer one, which is refused instead
  // of being read cut off.
  char text[kLargestFile + 1];
  const std::size_t length = std::fread(text, 1, sizeof text, f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed || length > kLargestFile) return ScaleChoice::kFollowHost;

  bool found = false;
  ScaleChoice choice = ScaleChoice::kFollowHost;
  std::size_t at = 0;
  while (at < length) {
    std::size_t end = at;
    while (end < length && text[end] != '\n') ++end;
    std::string line(text + at, end - at);
    at = end + 1;
    // Accepts files with CR LF line ends: "scale=150\r" becomes "scale=150", and the name from
    // position 6 on is "150".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // One setting, once; anything else makes the whole file suspect.
    if (found || line.compare(0, 6, "scale=") != 0 || !choiceNamed(line.substr(6), choice))
      return ScaleChoice::kFollowHost;
    found = true;
  }
  return found ? choice : ScaleChoice::kFollowHost;
}

bool writeScaleChoice(const std::string& file, ScaleChoice choice) {
  if (file.empty()) return false;
  const char* name = "host";
  for (const Named& n : kNames)
    if (n.choice == choice) name = n.name;
  const std::string temporary = file + ".new";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fprintf(f, "# The editor's size: host, 100, 150 or 200 (per cent)\nscale=%s\n", name) > 0;
  // Buffered text may reach the disk only on closing, so a failing fclose counts as a failed
  // write. It is called first so that the file is closed in either case, before the removal.
  if (std::fclose(f) != 0 || !written) {
    std::remove(temporary.c_str());
    return false;
  }
  // Renaming over an existing file fails on some systems.
  if (std::rename(temporary.c_str(), file.c_str()) == 0) return true;
  std::remove(file.c_str());
  if (std::rename(temporary.c_str(), file.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

std::string scaleSettingsFile(bool create) {
  const std::string config = platform::userConfigFolder();
  if (config.empty()) return {};
  const char separator = platform::folderSeparator();
  const std::string folder = config + separator + "halvorn-dynamics";
  // The configuration folder comes first, because the inner folder needs its parent; if either
  // fails the path is empty, which writeScaleChoice() refuses.
  if (create && !(platform::makeFolder(config) && platform::makeFolder(folder))) return {};
  return folder + separator + "editor.conf";
}
