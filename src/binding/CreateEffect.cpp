// The product library's effect.
#include "binding/DynamicsEffect.h"
#include "shell/EffectFactory.h"

// Hands the caller an initialised effect, or null if that fails.
EffectBase* createEffect(HostCallback hostCallback) {
  auto* effect = new DynamicsEffect(hostCallback);
  // Creates the store and bank that later calls dereference.
  if (!effect->initialise()) {
    delete effect;
    return nullptr;
  }
  return effect;
}
