// The library's one export: the LV2 descriptor, and the state interface behind
// it, over DynamicsLv2Plugin.

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>

#include "lv2/DynamicsLv2Plugin.h"
#include "lv2/PluginUris.h"

namespace {

// What the host's opaque handle points to: made by instantiate, owned by the host from then on and
// freed by cleanup.
struct Instance {
  // Set in every instance the host receives, so the callbacks use it without a check.
  std::unique_ptr<DynamicsLv2Plugin> plugin;
  // Zero when the host offers no URID map: there is then no state.
  LV2_URID programKey = 0;
  // The type save stores the block under and restore insists on; mapped together with programKey.
  LV2_URID chunkType = 0;
};

Instance* instanceOf(LV2_Handle handle) { return static_cast<Instance*>(handle); }

// Nothing is thrown out to the host: an instance that cannot be made is null.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) {
  // Declared outside the try block because the feature loop after it still needs the instance.
  std::unique_ptr<Instance> instance;
  try {
    std::unique_ptr<DynamicsLv2Plugin> plugin = DynamicsLv2Plugin::create(sampleRate);
    if (!plugin) return nullptr;
    instance = std::make_unique<Instance>();
    instance->plugin = std::move(plugin);
  } catch (...) {
    return nullptr;
  }
  // A host may leave holes: a feature without a URI is passed over.
  for (const LV2_Feature* const* f = features; f && *f; ++f) {
    if (!(*f)->URI || std::strcmp((*f)->URI, LV2_URID__map) != 0 || !(*f)->data) continue;
    const auto* map = static_cast<const LV2_URID_Map*>((*f)->data);
    instance->programKey = map->map(map->handle, lv2_uris::kProgramBlock);
    instance->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
  }
  return instance.release();
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) { instanceOf(handle)->plugin->connect(port, data); }

void activate(LV2_Handle handle) { instanceOf(handle)->plugin->activate(); }

void run(LV2_Handle handle, uint32_t frames) { instanceOf(handle)->plugin->run(frames); }

// Nothing to undo here: the signal's history is cleared by the next activate.
void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) { delete instanceOf(handle); }

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const*) {
  Instance* instance = instanceOf(handle);
  if (!instance->programKey) return LV2_STATE_ERR_NO_FEATURE;
  std::int32_t size = 0;
  const unsigned char* block = instance->plugin->saveState(size);
  // The block stays valid only until the plug-in's next call, so it is handed over at once. It
  // holds plain bytes in big-endian order, with no pointers, which is what lets it be flagged as
  // POD and portable between machines.
  return store(state, instance->programKey, block, static_cast<size_t>(size), instance->chunkType,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                         const LV2_Feature* const*) {
  Instance* instance = instanceOf(handle);
  if (!instance->programKey) return LV2_STATE_ERR_NO_FEATURE;
  size_t size = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  const void* data = retrieve(state, instance->programKey, &size, &type, &flags);
  if (!data) return LV2_STATE_ERR_NO_PROPERTY;
  if (type != instance->chunkType) return LV2_STATE_ERR_BAD_TYPE;
  // The size is left to restoreState, which refuses anything but a 556-byte block and then keeps
  // the plug-in as it was.
  return instance->plugin->restoreState(data, size) ? LV2_STATE_SUCCESS
                                                                                : LV2_STATE_ERR_UNKNOWN;
}

const LV2_State_Interface kStateInterface = {save, restore};

// The host asks by URI for whatever goes beyond the basic callbacks; null tells it that the
// extension is not supported.
const void* extensionData(const char* uri) {
  return uri && std::strcmp(uri, LV2_STATE__interface) == 0 ? &kStateInterface : nullptr;
}

// The fields are positional, in the order LV2_Descriptor declares them.
const LV2_Descriptor kDescriptor = {lv2_uris::kPlugin, instantiate, connectPort, activate,
                                    run, deactivate, cleanup, extensionData};

}  // namespace

// A host counts up from 0 until it gets null, so index 1 ends the list after the one plug-in.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
