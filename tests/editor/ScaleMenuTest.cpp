// The editor's size as the person chooses it: a right click on the panel's
// background offers the sizes, the one picked applies at once and is
// remembered for the user, and a new editor opens at it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "EditorWindowFixture.h"
#include "gui/ScaleSettings.h"
#include "platform/PopupMenu.h"
#include "platform/UserFolders.h"
#include "platform/Window.h"
#include "shell/Opcodes.h"

#ifdef _WIN32
#include <atomic>
#include <chrono>
#include <thread>
#include <windows.h>

#include "platform/HostWindow.h"
#else
#include "platform/headless/HeadlessWindow.h"
#endif

namespace {

std::vector<std::pair<std::int32_t, std::int32_t>> gResizes;

XfpWord XFP_CALL resizingHost(EffectDescriptor*, std::int32_t opcode, std::int32_t index, XfpWord value, void*,
                              float) {
  if (opcode == kHostVersion) return 2200;
  if (opcode == 15) gResizes.emplace_back(index, std::int32_t(value));
  return 0;
}

#if defined(_WIN32)
constexpr char kConfigVariable[] = "APPDATA";
#else
constexpr char kConfigVariable[] = "XDG_CONFIG_HOME";
#endif

void setVariable(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

std::string fileText(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

namespace pt = platform::popup_test;

// Each test has a configuration folder of its own, empty at the start.
class ScaleMenuTest : public EditorWindowFixture {
 protected:
  ScaleMenuTest() : EditorWindowFixture(resizingHost) {}

  void SetUp() override {
    const char* saved = std::getenv(kConfigVariable);
    savedConfig_ = saved ? saved : "";
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    config_ = (std::filesystem::current_path() / ("scale-menu-" + name)).string();
    std::filesystem::remove_all(config_);
    std::filesystem::create_directories(config_);
    setVariable(kConfigVariable, config_);
    gResizes.clear();
    EditorWindowFixture::SetUp();
  }

  void TearDown() override {
    EditorWindowFixture::TearDown();
    setVariable(kConfigVariable, savedConfig_);
    std::filesystem::remove_all(config_);
  }

  std::string settingsFile() const { return scaleSettingsFile(false); }

  // The size the editor tells the host it has.
  std::pair<int, int> editorSize() {
    EditorRect* rect = nullptr;
    effect->dispatch(kOpEditorGetRect, 0, 0, &rect, 0.0f);
    return {rect->right - rect->left, rect->bottom - rect->top};
  }

  // A right click at (x, y) of the panel, with the item of this text picked
  // from the menu (none: dismissed); answers whether a menu was offered.
  bool rightClick(int x, int y, const char* pick) {
    const int before = pt::offeredMenuCount();
    pt::pickFromNextMenu(pick ? pick : "");
    platform::WindowHandle window = editor->frame()->window();
    platform::sendMessage(window, platform::kMessageRightButtonDown, platform::kMouseKeyRight,
                          platform::pointParam(x, y));
    platform::sendMessage(window, platform::kMessageRightButtonUp, 0, platform::pointParam(x, y));
    const bool offered = pt::offeredMenuCount() == before + 1;
    // A menu not shown must not leave the pick behind for the next.
    if (!offered) pt::pickFromNextMenu("");
    return offered;
  }

  void reopen() {
    editor->close();
    openEditor();
    pumpPaints();
  }

  std::string config_;
  std::string savedConfig_;
};

TEST_F(ScaleMenuTest, TheBackgroundOffersTheSizesWithTheCurrentOneChecked) {
  openEditor();
  pumpPaints();
  ASSERT_TRUE(rightClick(5, 5, nullptr));
  const pt::OfferedMenu menu = pt::lastOfferedMenu();
  EXPECT_EQ(menu.window, editor->frame()->window());
  EXPECT_EQ(menu.point.x, 5);
  EXPECT_EQ(menu.point.y, 5);
  std::vector<std::pair<std::string, bool>> items;
  for (const auto& item : menu.items) items.emplace_back(item.text, item.checked);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"100 %", false}, {"150 %", false}, {"200 %", false}, {"follow the host", true}};
  EXPECT_EQ(items, expected);
  // Dismissed: nothing is written, nothing changes.
  EXPECT_EQ(fileText(settingsFile()), "");
  EXPECT_EQ(editorSize(), std::make_pair(420, 418));
  EXPECT_TRUE(gResizes.empty());

  // Controls keep their own right clicks, and so does the credits panel;
  // an open overlay offers nothing either.
  EXPECT_FALSE(rightClick(182, 22, "200 %")) << "the compressor's switch";
  EXPECT_FALSE(rightClick(240, 233, "200 %")) << "the ratio knob";
  EXPECT_FALSE(rightClick(60, 388, "200 %")) << "the logo";
  platform::sendMessage(editor->frame()->window(), platform::kMessageLeftButtonDown, platform::kMouseKeyLeft,
                        platform::pointParam(60, 388));
  ASSERT_NE(editor->frame()->overlayView(), nullptr);
  EXPECT_FALSE(rightClick(5, 5, "200 %")) << "with the credits shown";
}

TEST_F(ScaleMenuTest, APickAppliesAtOnceIsRememberedAndANewEditorOpensAtIt) {
  openEditor();
  pumpPaints();
  ASSERT_TRUE(rightClick(5, 5, "200 %"));
  EXPECT_NE(fileText(settingsFile()).find("scale=200\n"), std::string::npos) << fileText(settingsFile());
  EXPECT_EQ(editorSize(), std::make_pair(840, 836));
  EXPECT_EQ(platform::windowScale(editor->frame()->window()), 2.0);
  ASSERT_EQ(gResizes.size(), 1u);
  EXPECT_EQ(gResizes[0], std::make_pair(840, 836));
  // Clicks still land on the controls after the change.
#ifndef _WIN32
  const float before = store->peekValue(kParamCOn);
  platform::headless::tapMouse(editor->frame()->window(), {2 * 182, 2 * 22});
  EXPECT_NE(store->peekValue(kParamCOn), before);
#endif
  rightClick(5, 5, nullptr);
  EXPECT_TRUE(pt::lastOfferedMenu().items[2].checked) << "200 % is checked now";

  // Another editor, of another instance, opens at the choice.
  DynamicsEffect other(resizingHost);
  other.initialise();
  DynamicsPanel* second = &static_cast<DynamicsEditor*>(other.editor())->panel();
  ASSERT_EQ(second->open(host_), 1);
  EditorRect* rect = nullptr;
  other.dispatch(kOpEditorGetRect, 0, 0, &rect, 0.0f);
  EXPECT_EQ(std::make_pair(rect->right - rect->left, rect->bottom - rect->top), std::make_pair(840, 836));
  second->close();

  // A host's factor does not override the user's choice.
  ASSERT_TRUE(editor->setScale(1.5));
  EXPECT_EQ(editorSize(), std::make_pair(840, 836));
}

TEST_F(ScaleMenuTest, FollowingTheHostReturnsToTheHostsFactor) {
  ASSERT_TRUE(editor->setScale(1.5));
  openEditor();
  pumpPaints();
  EXPECT_EQ(editorSize(), std::make_pair(630, 627));
  ASSERT_TRUE(rightClick(5, 5, "100 %"));
  EXPECT_EQ(editorSize(), std::make_pair(420, 418));
  EXPECT_EQ(platform::windowScale(editor->frame()->window()), 1.0);
  reopen();
  EXPECT_EQ(editorSize(), std::make_pair(420, 418)) << "remembered over the host's 1.5";

  ASSERT_TRUE(rightClick(5, 5, "follow the host"));
  EXPECT_NE(fileText(settingsFile()).find("scale=host\n"), std::string::npos);
  EXPECT_EQ(editorSize(), std::make_pair(630, 627));
  ASSERT_FALSE(gResizes.empty());
  EXPECT_EQ(gResizes.back(), std::make_pair(630, 627));
  reopen();
  EXPECT_EQ(editorSize(), std::make_pair(630, 627));
}

// Whatever the file holds that is not a choice, the editor opens at the
// host's factor; a file that cannot be replaced still lets a pick apply.
TEST_F(ScaleMenuTest, AMissingUnreadableOrCorruptFileIsIgnored) {
  ASSERT_TRUE(editor->setScale(1.5));
  const std::string file = scaleSettingsFile(true);
  ASSERT_FALSE(file.empty());
  const std::pair<int, int> hosts = std::make_pair(630, 627);
  const std::string corrupt[] = {"scale=300\n", "scale=200\nscale=100\n", std::string("\0\xff\xfe", 3),
                                 "scale=" + std::string(5000, '2')};
  for (const std::string& text : corrupt) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    openEditor();
    EXPECT_EQ(editorSize(), hosts) << text.substr(0, 20);
    editor->close();
  }
  // A folder in the file's place, with something in it, can be neither read
  // nor replaced.
  std::filesystem::remove(file);
  std::filesystem::create_directories(std::filesystem::path(file) / "inside");
  openEditor();
  EXPECT_EQ(editorSize(), hosts);
  ASSERT_TRUE(rightClick(5, 5, "100 %"));
  EXPECT_EQ(editorSize(), std::make_pair(420, 418)) << "the pick applies though it could not be kept";
  EXPECT_TRUE(std::filesystem::is_directory(file));
  ASSERT_TRUE(rightClick(5, 5, "follow the host"));
  EXPECT_EQ(editorSize(), hosts);
  // Once the file can be written again it is the truth again.
  std::filesystem::remove_all(file);
  ASSERT_TRUE(rightClick(5, 5, "150 %"));
  EXPECT_NE(fileText(file).find("scale=150\n"), std::string::npos);
  ASSERT_TRUE(writeScaleChoice(file, ScaleChoice::kScale100));
  reopen();
  EXPECT_EQ(editorSize(), std::make_pair(420, 418));
}

#ifdef _WIN32
// The system's own menu, driven by the keyboard through the system's input
// once it shows: three steps down and Enter pick "200 %".
TEST_F(ScaleMenuTest, TheSystemsMenuIsShownAndWhatThePersonPicksIsRemembered) {
  openEditor();
  pumpPaints();
  constexpr int kKeyDown = 0x28;
  const int before = pt::offeredMenuCount();
  std::atomic<bool> sent{false};
  std::atomic<bool> returned{false};
  std::atomic<bool> cancelled{false};
  platform::WindowHandle window = editor->frame()->window();
  std::thread person([&] {
    for (int i = 0; i < 300 && pt::offeredMenuCount() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Time for the menu to take the keyboard.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 3; ++i) {
      platform::sendKey(kKeyDown);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    platform::sendKey(int(platform::kKeyReturn));
    sent = true;
    // Keys that went to another window leave the menu open, and the right
    // click's message with it: the menu is put away, so the test fails
    // instead of waiting for ever.
    for (int i = 0; i < 300 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 50 && !returned; ++i) {
      cancelled = true;
      PostMessageA(static_cast<HWND>(window), WM_CANCELMODE, 0, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  platform::sendMessage(window, platform::kMessageRightButtonDown, platform::kMouseKeyRight, platform::pointParam(5, 5));
  returned = true;
  person.join();
  EXPECT_TRUE(sent);
  EXPECT_FALSE(cancelled) << "the menu did not take the keys";
  EXPECT_EQ(pt::offeredMenuCount(), before + 1);
  EXPECT_NE(fileText(settingsFile()).find("scale=200\n"), std::string::npos) << fileText(settingsFile());
}
#endif

}  // namespace
