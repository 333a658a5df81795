#pragma once

#include "platform/PopupMenu.h"
#include "platform/x11/XlibHeaders.h"

// The menu on the display: an override-redirect window of its own at a point
// of a shown window, drawn with the backend's own faces, with the pointer
// and the keyboard grabbed until it is done.
namespace platform {
namespace x11 {

// (x, y) in device pixels of over; scale sets the size of the text. Answers
// the id of the item picked, 0 when dismissed or when the grab was refused.
int runPopupMenu(Display* display, ::Window over, int x, int y, double scale, const PopupMenuItem* items,
                 int count);

}  // namespace x11
}  // namespace platform
