/*
 * Measures an audio file by reading it once in chunks of at most 4096 frames and feeding each
 * chunk to the level statistics and the loudness meter alike. The loudness figures are taken only
 * after the last chunk. Printing ends in printLevels(), which the processing report shares.
 */
#include "MeasureCommand.h"

#include <algorithm>
#include <vector>

#include "ProcessCommand.h"

bool measureFile(const std::string& path, MeasureReport& report, std::string& error) {
  report.path = path;
  auto reader = openAudioFile(path, error);
  if (!reader) return false;
  report.format = reader->format();
  report.frames = reader->frames();
  const int channels = report.format.channels;
  if (channels < 1) {
    error = "'" + path + "' has no channels";
    return false;
  }
  LoudnessMeter loudness(channels, report.format.sampleRate);
  constexpr std::int64_t kChunk = 4096;
  std::vector<float> frames(static_cast<std::size_t>(kChunk) * channels);
  for (std::int64_t left = report.frames; left > 0;) {
    const std::int64_t n = std::min(left, kChunk);
    if (!reader->read(frames.data(), n)) {
      error = "'" + path + "' ends early or cannot be read";
      return false;
    }
    // Levels are counted in samples and loudness in frames: a full stereo chunk is 8192 here and
    // 4096 in the next call.
    report.levels.add(frames.data(), n * channels);
    loudness.add(frames.data(), n);
    left -= n;
  }
  report.loudness = loudness.figures();
  return true;
}

void printMeasureReport(std::FILE* out, const MeasureReport& r) {
  std::fprintf(out, "file             %s\n", r.path.c_str());
  std::fprintf(out, "format           %s, %d channel%s, %d Hz\n", r.format.description.c_str(), r.format.channels,
               r.format.channels == 1 ? "" : "s", r.format.sampleRate);
  // The rate is tested first so that a rate of 0 prints 0.000 s instead of dividing by zero.
  std::fprintf(out, "length           %lld frames (%.3f s)\n", static_cast<long long>(r.frames),
               r.format.sampleRate > 0 ? static_cast<double>(r.frames) / r.format.sampleRate : 0.0);
  printLevels(out, "", r.levels, r.loudness);
}
