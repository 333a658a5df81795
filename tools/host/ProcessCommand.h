#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AudioFile.h"
#include "Levels.h"

// One audio file through one plug-in instance, in host blocks, as a host plays
// it: the host's side of the whole exchange from loading the library to closing
// the instance, and what it measured on the way.

struct ProcessOptions {
  std::string plugin;
  std::string input;
  std::string output;
  std::int32_t blockSize = 512;
  bool align = false;
  std::int32_t program = -1;  // -1: keep the plug-in's current program
  std::string loadChunk;
  std::string loadBank;
  std::string presetName;
  std::string saveChunk;      // the current program's chunk
  std::string saveBank;       // the whole bank's chunk
  std::vector<std::pair<std::string, std::string>> settings;  // NAME, VALUE
  // Called after every block with the frames processed so far and in total.
  std::function<void(std::int64_t done, std::int64_t total)> progress;
};

struct ProcessReport {
  std::string plugin;
  std::string input;
  std::string output;
  AudioFormat format;
  std::int64_t frames = 0;
  std::int32_t blockSize = 0;
  bool replacing = false;
  std::int32_t pluginInputs = 0;
  std::int32_t latency = 0;
  bool aligned = false;
  std::string program;                 // "3 \"Init 4\"" when --program was given
  std::vector<std::string> settings;   // "CThresh = -30.0000" as the plug-in shows it
  LevelStatistics inputLevels;
  LevelStatistics outputLevels;
  LevelDrop::Result largestDrop;
  std::int64_t processCalls = 0;
  std::int64_t limiterCalls = -1;      // -1: the plug-in has no parameter named "Limit"
  std::int32_t chunkBytes = 0;         // of --save-chunk
  std::int32_t bankBytes = 0;          // of --save-bank
};

// Runs the whole job. On failure answers false with a message in error, and no
// output or chunk file has been written.
bool processFile(const ProcessOptions& options, ProcessReport& report, std::string& error);
void printReport(std::FILE* out, const ProcessReport& report);
