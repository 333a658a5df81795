#pragma once

#include <string>

// The size the user chose for the editor, remembered for the user in a small
// file of its own in the user's configuration folder; programs and chunks
// never hold it, so a session sounds the same on every screen.
enum class ScaleChoice { kFollowHost, kScale100, kScale150, kScale200 };

// The factor the editor is drawn at: the host's for kFollowHost.
float scaleOf(ScaleChoice choice, float hostScale);

// The file's text is one line "scale=host", "scale=100", "scale=150" or
// "scale=200", and lines starting with '#'. A file that is missing, cannot be
// read, is longer than a settings file can be or holds anything else is
// ignored: the answer is kFollowHost.
ScaleChoice readScaleChoice(const std::string& file);
// Writes the file whole (through a file beside it, so that a reader never sees
// half of it); false when it cannot be written.
bool writeScaleChoice(const std::string& file, ScaleChoice choice);

// The file in the user's configuration folder, "halvorn-dynamics/editor.conf";
// empty when the system names no such folder. With create, the project's
// folder is made when it is missing.
std::string scaleSettingsFile(bool create);
