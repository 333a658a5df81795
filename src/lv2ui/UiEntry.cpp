// The LV2 UI library's one exported function and its descriptor.

#include <lv2/ui/ui.h>

#include <cstring>

#include "lv2/PluginUris.h"
#include "lv2ui/DynamicsUi.h"

namespace {

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
  return DynamicsUi::create(write, controller, features, widget);
}

// The handle is the DynamicsUi pointer that instantiate returned, so the editor lives until this
// call and the handle is dead afterwards.
void cleanup(LV2UI_Handle ui) { delete static_cast<DynamicsUi*>(ui); }

void portEvent(LV2UI_Handle ui, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
  static_cast<DynamicsUi*>(ui)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle ui) { return static_cast<DynamicsUi*>(ui)->idle(); }

const LV2UI_Idle_Interface kIdle = {idle};

// Compared by content, because the host passes its own string; any other URI gets null.
const void* extensionData(const char* uri) { return uri && std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &kIdle : nullptr; }

const LV2UI_Descriptor kDescriptor = {lv2_uris::kUi, instantiate, cleanup, portEvent, extensionData};

}  // namespace

// Hosts count the index up from 0 until they get null, so 1 ends the list after this one
// descriptor.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
