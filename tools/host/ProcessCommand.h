#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AudioFile.h"
#include "Levels.h"
#include "Loudness.h"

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
  std::string report;         // per-block figures as JSON, when given
  // Called after every block with the frames processed so far and in total.
  std::function<void(std::int64_t done, std::int64_t total)> progress;
};

// What the plug-in showed after one process call, read through its interface as
// a host reads it, with the levels of what went in and came out of that call.
// Levels are dBFS; a silent block's are -infinity.
struct BlockFigures {
  std::int64_t frame = 0;        // first frame fed in this call
  std::int32_t frames = 0;
  double inputPeak = 0.0, inputRms = 0.0;
  double outputPeak = 0.0, outputRms = 0.0;  // of the plug-in's output, not yet lined up
  // The meters by name: NaN where the plug-in has no such parameter.
  float compressorReduction = 0.0f;  // "CVu", dB, 0 or negative
  float gateState = 0.0f;            // "AGVu": 0 closed, 1 moving, 2 open
  float softClip = 0.0f;             // "SoftClip", 0..1
  float limiterActive = 0.0f;        // "Limit", 0 or 1
  float gateRelease = 0.0f, compressorRelease = 0.0f, limiterRelease = 0.0f;  // ms in use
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
  LoudnessFigures inputLoudness;
  LoudnessFigures outputLoudness;
  LevelDrop::Result largestDrop;
  std::int64_t processCalls = 0;
  std::int64_t limiterCalls = -1;      // -1: the plug-in has no parameter named "Limit"
  std::int32_t chunkBytes = 0;         // of --save-chunk
  std::int32_t bankBytes = 0;          // of --save-bank
  // With ProcessOptions::report: every host-visible parameter after the job as
  // NAME and its value in its own units, and the figures of every call.
  std::vector<std::pair<std::string, double>> finalValues;
  std::vector<BlockFigures> blocks;
};

// Runs the whole job. On failure answers false with a message in error, and no
// output or chunk file has been written.
bool processFile(const ProcessOptions& options, ProcessReport& report, std::string& error);
void printReport(std::FILE* out, const ProcessReport& report);
// The peak, RMS, loudness and true peak lines of one signal, under a name.
void printLevels(std::FILE* out, const char* name, const LevelStatistics& levels, const LoudnessFigures& loudness);
// The report file: ProcessReport's settings and block figures as JSON.
bool writeReportFile(const std::string& path, const ProcessReport& report, std::string& error);
