// The size menu of the native editor in a real X window: a right click on the
// panel's background through the server's test extension opens it on the
// screen, a click on "200 %" takes the editor's window to 840 x 836 and the
// choice is remembered for the user.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Person.h"
#include "PluginHost.h"
#include "ScreenTest.h"
#include "platform/HostWindow.h"
#include "platform/x11/X11Connection.h"

#include <X11/extensions/XTest.h>

namespace {

using namespace screen_test;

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

TEST(ScaleMenuWindow, ARightClickOnTheBackgroundOffersTheSizesAndAPickRescalesTheWindow) {
  const std::string config = (std::filesystem::current_path() / "scale-menu-window").string();
  std::filesystem::remove_all(config);
  std::filesystem::create_directories(config);
  // The folder goes when the test ends, however it ends, after the editor.
  struct Removed {
    std::string path;
    ~Removed() { std::filesystem::remove_all(path); }
  } removed{config};
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  Display* display = platform::x11::openDisplay();
  ASSERT_NE(display, nullptr) << "no X display: run the test through scripts/with-display";
  Instance editor;
  std::string message;
  ASSERT_TRUE(editor.open(true, message)) << message;
  const ::Window host = ::Window(reinterpret_cast<std::uintptr_t>(platform::hostWindowHandle(editor.window)));
  // The editor's own window, the one child of the host's.
  auto editorWindowWidth = [&]() {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    int width = 0;
    XWindowAttributes attributes{};
    if (XQueryTree(display, host, &root, &parent, &children, &count) && count == 1 &&
        XGetWindowAttributes(display, children[0], &attributes))
      width = attributes.width;
    if (children) XFree(children);
    return width;
  };
  ASSERT_TRUE(idleUntil([&] { editor.idle(); }, [&] { return editorWindowWidth() == 420; }));

  Person person(host);
  ASSERT_TRUE(person.ready());
  int offeredHeight = 0;
  const bool reached = person.perform([&](Person& p) { offeredHeight = pickTwoHundredPercent(p, host); },
                                      [&] { editor.idle(); }, [&] { return editorWindowWidth() == 840; });
  EXPECT_GT(offeredHeight, 0) << "no menu on the screen";
  EXPECT_TRUE(reached) << "the editor's window is " << editorWindowWidth() << " wide";
  // The editor asks the host for its new size, and the reference host gives it.
  XWindowAttributes hostAttributes{};
  EXPECT_TRUE(idleUntil([&] { editor.idle(); }, [&] {
    return XGetWindowAttributes(display, host, &hostAttributes) && hostAttributes.width == 840 &&
           hostAttributes.height == 836;
  })) << "the host's window is " << hostAttributes.width << " x " << hostAttributes.height;
  EXPECT_NE(fileText(config + "/halvorn-dynamics/editor.conf").find("scale=200\n"), std::string::npos);
  XWindowAttributes gone{};
  EXPECT_EQ(findSizeMenu(display, gone), 0u) << "the menu went away";
  XCloseDisplay(display);
}

}  // namespace
