#pragma once

#include <cstdint>

#include "platform/Window.h"

// The X side of the backend's windows, for code that hands a window to an X
// host (an LV2 host embeds a plug-in's editor by its X window id).
namespace platform {
namespace x11 {

// The id of the X window that shows the window; 0 when it is not shown on a display.
std::uintptr_t displayWindowId(WindowHandle window);

}  // namespace x11
}  // namespace platform
