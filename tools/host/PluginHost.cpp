#include "PluginHost.h"

#include <cstring>
#include <fstream>

#include "platform/DynamicLibrary.h"
#include "shell/Opcodes.h"

using EntryFunction = EffectDescriptor*(XFP_CALL*)(HostCallback);

PluginHost::~PluginHost() { unload(); }

bool PluginHost::load(const std::string& path, std::string& error) {
  unload();
  if (!std::ifstream(path, std::ios::binary).good()) {
    error = "cannot open '" + path + "': no such file";
    return false;
  }
  std::string why;
  library_ = platform::openLibrary(path, why);
  if (!library_) {
    error = "'" + path + "' is not a loadable plug-in library: " + why;
    return false;
  }
  auto entry = reinterpret_cast<EntryFunction>(platform::findSymbol(library_, "main"));
  if (!entry) {
    error = "'" + path + "' does not export the plug-in entry 'main'";
    unload();
    return false;
  }
  descriptor_ = entry(&PluginHost::callback);
  if (!descriptor_) {
    error = "the plug-in entry of '" + path + "' returned no effect";
    unload();
    return false;
  }
  if (descriptor_->magic != kDescriptorMagic) {
    error = "the plug-in entry of '" + path + "' returned a record without the descriptor magic";
    descriptor_ = nullptr;
    unload();
    return false;
  }
  return true;
}

void PluginHost::unload() {
  if (descriptor_) {
    descriptor_->dispatch(descriptor_, kOpClose, 0, 0, nullptr, 0.0f);
    descriptor_ = nullptr;
  }
  if (library_) {
    platform::closeLibrary(library_);
    library_ = nullptr;
  }
}

XfpWord PluginHost::dispatch(std::int32_t opcode, std::int32_t index, XfpWord value, void* ptr,
                             float opt) {
  return descriptor_->dispatch(descriptor_, opcode, index, value, ptr, opt);
}

std::string PluginHost::text(std::int32_t opcode, std::int32_t index, XfpWord value) {
  // Generous and zeroed: a plug-in may write more than the interface promises.
  char buffer[512];
  std::memset(buffer, 0, sizeof buffer);
  dispatch(opcode, index, value, buffer);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

float PluginHost::getParameter(std::int32_t index) {
  return descriptor_->getParameter(descriptor_, index);
}

void PluginHost::setParameter(std::int32_t index, float value) {
  descriptor_->setParameter(descriptor_, index, value);
}

XfpWord XFP_CALL PluginHost::callback(EffectDescriptor*, std::int32_t opcode, std::int32_t,
                                      XfpWord, void*, float) {
  switch (opcode) {
    case kHostVersion:
      return kVersion;
    case kHostPinQuery:
      return 0;  // every channel is connected
    case kHostBeginEdit:
    case kHostEndEdit:
      return 1;
    default:
      return 0;
  }
}
