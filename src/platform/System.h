#pragma once

#include <cstdint>

// Time, the message pump and OLE: what the editor base needs of the system.
namespace platform {

// Milliseconds since an arbitrary start, wrapping like the system tick count.
std::uint32_t tickCount();
void sleepMilliseconds(std::uint32_t milliseconds);
// Takes one pending paint message of the calling thread (any window) off the
// queue and dispatches it; answers whether there was one.
bool dispatchOnePaintMessage();
// Dispatches the events the window system holds for the plug-in's own windows,
// where the plug-in has a connection of its own to it (X11); the editor's idle
// calls it. Where the host's message loop delivers them (Windows) it does nothing.
void dispatchWindowEvents();
// OLE use of the process, needed by the drop target; calls nest.
void beginOleUse();
void endOleUse();

}  // namespace platform
