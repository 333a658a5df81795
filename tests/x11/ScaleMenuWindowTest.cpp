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

// The menu window on the screen, found by its name; 0 while there is none.
::Window findMenu(Display* d, XWindowAttributes& attributes) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  ::Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (std::string(name) == "Halvorn Dynamics menu" && XGetWindowAttributes(d, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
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

TEST(ScaleMenuWindow, ARightClickOnTheBackgroundOffersTheSizesAndAPickRescalesTheWindow) {
  const std::string config = (std::filesystem::current_path() / "scale-menu-window").string();
  std::filesystem::remove_all(config);
  std::filesystem::create_directories(config);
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
  const bool reached = person.perform(
      [&](Person& p) {
        p.click(5, 5, 3);
        Display* own = platform::x11::openDisplay();
        XWindowAttributes menu{};
        for (int i = 0; i < 200 && !findMenu(own, menu); ++i) Person::pause(10);
        offeredHeight = menu.height;
        if (menu.height > 0) {
          // The third of four items.
          int x = 0, y = 0;
          ::Window child = 0;
          XTranslateCoordinates(own, DefaultRootWindow(own), host, menu.x, menu.y, &x, &y, &child);
          p.click(x + menu.width / 2, y + menu.height * 5 / 8);
        }
        XCloseDisplay(own);
      },
      [&] { editor.idle(); }, [&] { return editorWindowWidth() == 840; });
  EXPECT_GT(offeredHeight, 0) << "no menu on the screen";
  EXPECT_TRUE(reached) << "the editor's window is " << editorWindowWidth() << " wide";
  EXPECT_NE(fileText(config + "/halvorn-dynamics/editor.conf").find("scale=200\n"), std::string::npos);
  XWindowAttributes gone{};
  EXPECT_EQ(findMenu(display, gone), 0u) << "the menu went away";
  XCloseDisplay(display);
}

}  // namespace
