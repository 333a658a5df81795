#include "PluginHost.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/DynamicLibrary.h"
#include "platform/HostWindow.h"
#include "shell/Opcodes.h"

using EntryFunction = EffectDescriptor*(XFP_CALL*)(HostCallback);

namespace {

// The callback is a plain function shared by every instance; it finds the host
// of a request through the descriptor the plug-in passes along. Batch jobs make,
// use and end hosts on several threads at once: the list and every host's
// descriptor, which other threads' callbacks compare, change under one lock.
std::vector<PluginHost*>& liveHosts() {
  static std::vector<PluginHost*> hosts;
  return hosts;
}

std::mutex& hostsLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

PluginHost::PluginHost() {
  const std::lock_guard<std::mutex> hold(hostsLock());
  liveHosts().push_back(this);
}

PluginHost::~PluginHost() {
  unload();
  const std::lock_guard<std::mutex> hold(hostsLock());
  auto& hosts = liveHosts();
  for (auto it = hosts.begin(); it != hosts.end(); ++it)
    if (*it == this) {
      hosts.erase(it);
      break;
    }
}

PluginHost* PluginHost::owning(EffectDescriptor* effect) {
  if (!effect) return nullptr;
  const std::lock_guard<std::mutex> hold(hostsLock());
  for (PluginHost* host : liveHosts())
    if (host->descriptor_ == effect) return host;
  return nullptr;
}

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
  setDescriptor(entry(&PluginHost::callback));
  if (!descriptor_) {
    error = "the plug-in entry of '" + path + "' returned no effect";
    unload();
    return false;
  }
  if (descriptor_->magic != kDescriptorMagic) {
    error = "the plug-in entry of '" + path + "' returned a record without the descriptor magic";
    setDescriptor(nullptr);
    unload();
    return false;
  }
  return true;
}

void PluginHost::unload() {
  if (descriptor_) {
    descriptor_->dispatch(descriptor_, kOpClose, 0, 0, nullptr, 0.0f);
    setDescriptor(nullptr);
  }
  if (library_) {
    platform::closeLibrary(library_);
    library_ = nullptr;
  }
}

void PluginHost::setDescriptor(EffectDescriptor* descriptor) {
  const std::lock_guard<std::mutex> hold(hostsLock());
  descriptor_ = descriptor;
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

std::int32_t PluginHost::findParameter(const std::string& name) {
  for (std::int32_t i = 0; i < descriptor_->parameterCount; ++i)
    if (text(kOpGetParameterName, i) == name) return i;
  return -1;
}

void PluginHost::setConnectedChannels(std::int32_t inputs, std::int32_t outputs) {
  connectedInputs_ = inputs;
  connectedOutputs_ = outputs;
}

XfpWord XFP_CALL PluginHost::callback(EffectDescriptor* effect, std::int32_t opcode,
                                      std::int32_t index, XfpWord value, void*, float opt) {
  switch (opcode) {
    case kHostParameterChanged:
      if (PluginHost* host = owning(effect)) host->reportedChanges_.emplace_back(index, opt);
      return 0;
    case kHostVersion:
      return kVersion;
    case kHostPinQuery: {
      // 0 answers "connected"; an instance not yet known has every channel.
      const PluginHost* host = owning(effect);
      if (!host) return 0;
      const std::int32_t connected = value == 0 ? host->connectedInputs_ : host->connectedOutputs_;
      return index >= 0 && index < connected ? 0 : 1;
    }
    case kHostBeginEdit:
    case kHostEndEdit:
      return 1;
    case kHostSizeWindow: {
      // The editor's new size in device pixels, width in the index and height in the value.
      PluginHost* host = owning(effect);
      if (!host || !host->editorWindow_ || index <= 0 || value <= 0 || value > 1 << 15) return 0;
      return platform::resizeHostWindow(host->editorWindow_, index, static_cast<int>(value)) ? 1 : 0;
    }
    default:
      return 0;
  }
}
