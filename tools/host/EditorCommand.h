#pragma once

#include <cstdint>
#include <string>

#include "Settings.h"

// The plug-in's editor opened in a window of the host's, as a host application
// shows it, and what the window shows written as a PNG file.

struct EditorOptions {
  std::string plugin;
  PluginSettings settings;
  std::string png;
  // Editor idle calls before the picture is taken, about 20 a second as hosts
  // make them.
  std::int32_t ticks = 40;
  // Whether the demo signal plays through the plug-in between the idle calls,
  // 50 ms each, so that the meters show a signal.
  bool play = true;
};

struct EditorReport {
  std::int32_t width = 0;
  std::int32_t height = 0;
  AppliedSettings applied;
};

// On failure answers false with a message in error, and no file is written.
bool renderEditor(const EditorOptions& options, EditorReport& report, std::string& error);
