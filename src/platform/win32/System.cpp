#include "platform/System.h"

#include <windows.h>
#include <ole2.h>

namespace platform {

std::uint32_t tickCount() { return GetTickCount(); }

void sleepMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

bool dispatchOnePaintMessage() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) return false;
  DispatchMessageA(&message);
  return true;
}

// The host's message loop dispatches to the plug-in's windows.
void dispatchWindowEvents() {}

void beginOleUse() { OleInitialize(nullptr); }
void endOleUse() { OleUninitialize(); }

}  // namespace platform
