// The library's one exported function. Only the shared libraries compile this
// file, so test programs can link everything else.

#include <new>

#include "shell/EffectBase.h"
#include "shell/EffectFactory.h"
#include "shell/Opcodes.h"

#if defined(_WIN32)
#define XFP_ENTRY extern "C"
#else
#define XFP_ENTRY extern "C" __attribute__((visibility("hidden")))
#endif

// Exported as "main": C++ does not allow a function of that name with this
// signature, so the export is an alias made by the linker (Windows) or the
// assembler (ELF).
XFP_ENTRY EffectDescriptor* XFP_CALL pluginMain(HostCallback hostCallback) {
  if (hostCallback == nullptr) return nullptr;
  if (hostCallback(nullptr, kHostVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  try {
    EffectBase* effect = createEffect(hostCallback);
    return effect ? effect->descriptor() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

#if !defined(_WIN32)
__asm__(".globl main\n\t.type main, @function\n\t.set main, pluginMain\n");
#endif
