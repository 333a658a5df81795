/*
 * Checks that the editor's scale choice survives a trip through a small text file, and that
 * damaged or unknown contents fall back to following the host. One test writes raw contents and
 * reads them, one sends choices through writeScaleChoice and back, and one points an environment
 * variable at a new folder to see where scaleSettingsFile puts the file. They work on real folders
 * below the working folder, under different names, so no test meets another's file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui/ScaleSettings.h"
#include "platform/UserFolders.h"

namespace {

// A folder of the test's own in the working folder, made fresh.
std::string freshFolder(const char* name) {
  const std::string folder = std::string("scale-settings-") + name;
  const std::string file = folder + platform::folderSeparator() + "editor.conf";
  // The folder stays from one run to the next, so its two files are removed and makeFolder must
  // succeed on a folder that exists.
  std::remove(file.c_str());
  std::remove((file + ".new").c_str());
  EXPECT_TRUE(platform::makeFolder(folder));
  return folder;
}

void writeFile(const std::string& path, const std::string& text) {
  // Binary mode keeps line ends as given; text mode on Windows would write \n as \r\n and change
  // the cases.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void setVariable(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

TEST(ScaleSettings, AFileHoldingAnythingButOneKnownChoiceIsIgnored) {
  const std::string file = freshFolder("read") + platform::folderSeparator() + "editor.conf";
  EXPECT_EQ(readScaleChoice(file), ScaleChoice::kFollowHost) << "missing";
  // The NUL case passes its length, 7 + 1 + 3 = 11, as a plain literal would end at the NUL. It is
  // split because \050 would be read as one octal escape.
  const struct {
    std::string text;
    ScaleChoice choice;
  } cases[] = {
      {"scale=150\n", ScaleChoice::kScale150},
      {"# the editor's size\r\nscale=200\r\n", ScaleChoice::kScale200},
      {"\nscale=100", ScaleChoice::kScale100},
      {"scale=200\nscale=100\n", ScaleChoice::kFollowHost},
      {"scale=175\n", ScaleChoice::kFollowHost},
      {"scale = 150\n", ScaleChoice::kFollowHost},
      {"scale=150\nsize=2\n", ScaleChoice::kFollowHost},
      {"", ScaleChoice::kFollowHost},
      {std::string("scale=1\0" "50\n", 11), ScaleChoice::kFollowHost},
      {"\x89PNG\r\n\x1a\n\xff\xfe", ScaleChoice::kFollowHost},
      {"scale=150\n" + std::string(2000, '#'), ScaleChoice::kFollowHost},
  };
  for (const auto& c : cases) {
    writeFile(file, c.text);
    EXPECT_EQ(readScaleChoice(file), c.choice) << c.text;
  }
  // A folder where the file should be cannot be read as one.
  const std::string folder = freshFolder("unreadable") + platform::folderSeparator() + "editor.conf.d";
  ASSERT_TRUE(platform::makeFolder(folder));
  EXPECT_EQ(readScaleChoice(folder), ScaleChoice::kFollowHost);
}

TEST(ScaleSettings, EveryChoiceIsWrittenWholeAndReadBackAndGivesItsFactor) {
  const std::string file = freshFolder("write") + platform::folderSeparator() + "editor.conf";
  // Following the host comes last, when the file already holds the choice of 100, so the write
  // must undo an earlier choice. Only then does the host's 1.25 come back as the factor.
  const struct {
    ScaleChoice choice;
    float factor;
  } cases[] = {{ScaleChoice::kScale200, 2.0f},
               {ScaleChoice::kScale150, 1.5f},
               {ScaleChoice::kScale100, 1.0f},
               {ScaleChoice::kFollowHost, 1.25f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(writeScaleChoice(file, c.choice));
    EXPECT_EQ(readScaleChoice(file), c.choice);
    EXPECT_EQ(scaleOf(readScaleChoice(file), 1.25f), c.factor);
    std::FILE* leftover = std::fopen((file + ".new").c_str(), "rb");
    EXPECT_EQ(leftover, nullptr) << "the file beside it is gone";
    if (leftover) std::fclose(leftover);
  }
  EXPECT_FALSE(writeScaleChoice(file + ".d" + platform::folderSeparator() + "missing", ScaleChoice::kScale200));
}

TEST(ScaleSettings, TheFileLivesInTheUsersConfigurationFolderWhichIsMadeWhenMissing) {
#if defined(_WIN32)
  const char* variable = "APPDATA";
#else
  const char* variable = "XDG_CONFIG_HOME";
#endif
  const char* saved = std::getenv(variable);
  // Copied because the pointer from getenv may not survive the change of the variable below.
  const std::string savedValue = saved ? saved : "";
  // An absolute folder that does not exist yet.
  const std::string config = (std::filesystem::current_path() / "scale-settings-config" / "fresh").string();
  std::filesystem::remove_all(config);
  // Only the parent is made, so the folder the variable names is still missing when
  // scaleSettingsFile(true) runs.
  ASSERT_TRUE(platform::makeFolder(std::filesystem::path(config).parent_path().string()));
  setVariable(variable, config);
  const std::string file = scaleSettingsFile(true);
  EXPECT_EQ(file, config + platform::folderSeparator() + "halvorn-dynamics" + platform::folderSeparator() +
                      "editor.conf");
  EXPECT_TRUE(writeScaleChoice(file, ScaleChoice::kScale150));
  EXPECT_EQ(readScaleChoice(scaleSettingsFile(false)), ScaleChoice::kScale150);
  setVariable(variable, savedValue);
  std::filesystem::remove_all(std::filesystem::path(config).parent_path());
}

}  // namespace
