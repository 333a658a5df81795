#pragma once

#include "shell/EffectDescriptor.h"

class EffectBase;

// Constructs and initialises the library's effect for a new host instance, or
// answers null when that fails. Each plug-in library links exactly one definition.
EffectBase* createEffect(HostCallback hostCallback);
