#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "AudioFile.h"
#include "Levels.h"
#include "Loudness.h"

// The levels of one audio file as it is, without a plug-in.
struct MeasureReport {
  std::string path;
  AudioFormat format;
  std::int64_t frames = 0;
  LevelStatistics levels;
  LoudnessFigures loudness;
};

// On failure answers false with a message naming the file in error.
bool measureFile(const std::string& path, MeasureReport& report, std::string& error);
void printMeasureReport(std::FILE* out, const MeasureReport& report);
