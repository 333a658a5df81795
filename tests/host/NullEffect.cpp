// A plug-in whose effect cannot be created: its entry answers null.
#include "shell/EffectFactory.h"

EffectBase* createEffect(HostCallback) { return nullptr; }
