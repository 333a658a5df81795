#pragma once

#include "gui/Geometry.h"
#include "gui/ScaleSettings.h"
#include "platform/Window.h"

// The person's choice of the editor's size, offered by a right click on the
// panel's background and remembered for the user in the settings file.
namespace scale_menu {

// The factor to draw at: the remembered choice, or the host's factor when the
// user follows the host (the default, also when the file says nothing usable).
double factorFor(double hostScale);

// Offers "100 %", "150 %", "200 %" and "follow the host" at where (logical
// coordinates of window), the remembered choice checked. True when one was
// picked; it is then remembered, and factorFor answers by it.
bool offer(platform::WindowHandle window, Point where);

}  // namespace scale_menu
