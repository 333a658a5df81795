#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PluginHost;

// What a command line asks of a plug-in's state before the work starts, in this
// order: select a program, load a chunk file, load a bank file, select a
// program by its name, set parameters from text.
struct PluginSettings {
  std::int32_t program = -1;  // -1: keep the plug-in's current program
  std::string loadChunk;
  std::string loadBank;    // a bank chunk file (5560 bytes), e.g. the factory presets' .hdbank
  std::string presetName;  // the program of this name
  std::vector<std::pair<std::string, std::string>> settings;  // NAME, VALUE
};

// What the plug-in made of them: "3 \"Init 4\"" for the program, and
// "CThresh = -30.0000" for each setting as the plug-in shows it.
struct AppliedSettings {
  std::string program;
  std::vector<std::string> settings;
};

// On failure answers false with a message for the user in error.
bool applySettings(PluginHost& host, const PluginSettings& wanted, AppliedSettings& applied, std::string& error);

// Byte sizes of the two kinds of chunk file that a chunk file may have.
constexpr std::int32_t kProgramChunkBytes = 556;
constexpr std::int32_t kBankChunkBytes = 5560;
