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
  // The editor in a window on the screen, idled in real time (50 ms a tick)
  // until the window is closed, or for ticks idle calls when untilClosed is
  // false. A picture then shows what the screen shows, where it can be read.
  bool window = false;
  bool untilClosed = false;
  // The factor the editor is drawn at (1 to 2); its size and picture are then
  // in device pixels.
  double scale = 1.0;
};

struct EditorReport {
  std::int32_t width = 0;
  std::int32_t height = 0;
  AppliedSettings applied;
  std::int32_t ticks = 0;
  // Whether the picture was read back from the screen rather than handed out
  // by the plug-in.
  bool fromScreen = false;
};

// On failure answers false with a message in error, and no file is written;
// without png no picture is taken.
bool renderEditor(const EditorOptions& options, EditorReport& report, std::string& error);
