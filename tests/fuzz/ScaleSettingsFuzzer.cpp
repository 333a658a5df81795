// The editor's settings file with arbitrary contents, as a person's editor or
// a broken disk may leave it. Reading never fails, and answers a size only
// when the file names one.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInstance.h"
#include "gui/ScaleSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = "scale-settings-fuzz-" + std::to_string(getpid()) + ".conf";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) fuzz::fail("the file cannot be written");
  if (size && std::fwrite(data, 1, size, f) != size) fuzz::fail("the file cannot be written");
  std::fclose(f);
  const ScaleChoice choice = readScaleChoice(file);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* name = nullptr;
  switch (choice) {
    case ScaleChoice::kFollowHost:
      break;
    case ScaleChoice::kScale100:
      name = "scale=100";
      break;
    case ScaleChoice::kScale150:
      name = "scale=150";
      break;
    case ScaleChoice::kScale200:
      name = "scale=200";
      break;
    default:
      fuzz::fail("a choice that is none of the four");
  }
  if (name && text.find(name) == std::string::npos) fuzz::fail("a size the file does not name");
  if (scaleOf(choice, 1.25f) < 1.0f || scaleOf(choice, 1.25f) > 2.0f) fuzz::fail("a factor out of range");
  // What is written reads back as it was.
  if (name && (!writeScaleChoice(file, choice) || readScaleChoice(file) != choice)) fuzz::fail("write and read back");
  return 0;
}
