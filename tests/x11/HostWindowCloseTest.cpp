// host editor --window runs until the person closes the window: a window
// manager's close request (WM_DELETE_WINDOW) ends it, with the editor closed
// and the exit status 0.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "ScreenTest.h"
#include "platform/x11/X11Connection.h"

extern char** environ;

namespace {

// A top-level window of the screen with this name; 0 when there is none.
::Window findWindow(Display* display, const char* name) {
  ::Window root = 0, parent = 0, found = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* title = nullptr;
    if (XFetchName(display, children[i], &title) && title && std::strcmp(title, name) == 0) found = children[i];
    if (title) XFree(title);
  }
  if (children) XFree(children);
  return found;
}

TEST(HostEditorWindow, RunsUntilTheWindowIsClosed) {
  Display* display = platform::x11::openDisplay();
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(findWindow(display, "Corvane"), 0u) << "a window of another run is still on the screen";

  const char* argv[] = {HD_HOST_PROGRAM, "editor", "--window", "--silent", "--plugin", HD_PLUGIN_LIBRARY, nullptr};
  pid_t host = 0;
  ASSERT_EQ(posix_spawn(&host, HD_HOST_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  ::Window window = 0;
  screen_test::idleUntil([] {}, [&] { return (window = findWindow(display, "Corvane")) != 0; });
  EXPECT_NE(window, 0u) << "the host's window never appeared";
  if (window) {
    // As a window manager asks a window to close.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
  }

  int status = -1;
  const bool ended = screen_test::idleUntil([] {}, [&] { return waitpid(host, &status, WNOHANG) == host; });
  if (!ended) {
    kill(host, SIGKILL);
    waitpid(host, &status, 0);
  }
  EXPECT_TRUE(ended) << "the host went on after its window was closed";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  XCloseDisplay(display);
}

}  // namespace
