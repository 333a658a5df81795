#pragma once

// Xlib and the extensions the backend uses, after the platform's own headers:
// X.h defines some plain words as macros, and the one the platform uses as a
// name goes again here.
#include "platform/Graphics.h"
#include "platform/Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>

#undef CursorShape
