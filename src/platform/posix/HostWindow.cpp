#include "platform/HostWindow.h"

// No window system here: the native plug-in draws its editor on its own
// headless backend, which takes the host's handle for a window outside it. The
// handle only has to be something that backend never handed out.
struct platform::HostWindow {
  int width;
  int height;
};

namespace platform {

HostWindow* openHostWindow(const char*, int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "the window needs a positive size";
    return nullptr;
  }
  return new HostWindow{width, height};
}

void closeHostWindow(HostWindow* window) { delete window; }

bool resizeHostWindow(HostWindow* window, int width, int height) {
  if (!window || width <= 0 || height <= 0) return false;
  window->width = width;
  window->height = height;
  return true;
}

void* hostWindowHandle(const HostWindow* window) { return const_cast<HostWindow*>(window); }

void pumpHostMessages() {}

bool clickInHostWindow(HostWindow*, int, int) { return false; }

}  // namespace platform
