#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/EffectDescriptor.h"

namespace platform {
struct HostWindow;
}

// One plug-in library loaded and instantiated exactly as a host application does
// it: the library is opened, its exported "main" is called with our callback, and
// everything else goes through the descriptor it returns.
class PluginHost {
 public:
  PluginHost();
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // Loads the library and creates an instance; on failure answers false and
  // leaves a message for the user in error.
  bool load(const std::string& path, std::string& error);
  // Closes the instance (opcode 1) and unloads the library.
  void unload();

  EffectDescriptor* descriptor() const { return descriptor_; }
  XfpWord dispatch(std::int32_t opcode, std::int32_t index = 0, XfpWord value = 0,
                   void* ptr = nullptr, float opt = 0.0f);
  // Runs a text query opcode into a buffer large enough for any answer.
  std::string text(std::int32_t opcode, std::int32_t index = 0, XfpWord value = 0);
  float getParameter(std::int32_t index);
  void setParameter(std::int32_t index, float value);
  // The index of the parameter whose name (opcode 8) is name, or -1.
  std::int32_t findParameter(const std::string& name);
  std::int32_t flags() const { return descriptor_->flags; }

  // What this host answers to the plug-in's channel queries (host opcode 4):
  // inputs 0 to inputs - 1 and outputs 0 to outputs - 1 are connected.
  void setConnectedChannels(std::int32_t inputs, std::int32_t outputs);

  // Every change of a parameter the plug-in reported (host opcode 0): the
  // index and the new value, in the order they came.
  const std::vector<std::pair<std::int32_t, float>>& reportedChanges() const { return reportedChanges_; }
  // The window the plug-in's editor is shown in: the plug-in's requests for
  // another size (host opcode 15) resize it. None by default.
  void setEditorWindow(platform::HostWindow* window) { editorWindow_ = window; }

  // The host version this host reports through host opcode 1.
  static constexpr std::int32_t kVersion = 2200;

 private:
  static XfpWord XFP_CALL callback(EffectDescriptor* effect, std::int32_t opcode,
                                   std::int32_t index, XfpWord value, void* ptr, float opt);

  static PluginHost* owning(EffectDescriptor* effect);
  void setDescriptor(EffectDescriptor* descriptor);

  void* library_ = nullptr;
  EffectDescriptor* descriptor_ = nullptr;
  std::int32_t connectedInputs_ = 2;
  std::int32_t connectedOutputs_ = 2;
  std::vector<std::pair<std::int32_t, float>> reportedChanges_;
  platform::HostWindow* editorWindow_ = nullptr;
};
