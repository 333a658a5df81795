// Compiled only into the shared library: Windows tells it here that it was loaded.

#include <windows.h>

#include "platform/Module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) platform::setModuleHandle(instance);
  return TRUE;
}
