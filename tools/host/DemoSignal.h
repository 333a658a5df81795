#pragma once

#include <cstdint>
#include <string>

#include "AudioFile.h"

// A drum-like test signal made on the spot: at 120 BPM, a kick (a falling sine
// sweep) on beats 1 and 3 with a pick-up before beat 4, a snare (a noise burst
// over a short tone) on beats 2 and 4 with a ghost note at the end of the bar,
// bars accented loud and soft in turn so that dynamics processing has something
// to act on, over a quiet noise floor (about -60 dBFS) that differs between the
// channels. The same rate and channel count always give the same samples.
class DemoSignal {
 public:
  DemoSignal(int sampleRate, int channels);
  // Writes the next frames, interleaved.
  void render(float* interleaved, std::int64_t frames);

 private:
  double noise();

  int sampleRate_;
  int channels_;
  std::int64_t position_ = 0;
  std::uint32_t seed_ = 0x2545F491u;
};

// Writes seconds of the demo signal as a WAV file with the given sample format;
// on failure answers false and leaves no file.
bool writeDemoFile(const std::string& path, double seconds, int sampleRate, int channels,
                   SampleFormat sample, std::string& error);
