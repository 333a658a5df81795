#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Loudness by EBU R128 and true peak, from libebur128. The Windows host is built
// without it (Debian has no cross build of the library): there available() is
// false and every figure stays unmeasured.

struct LoudnessFigures {
  bool measured = false;
  double integrated = 0.0;    // LUFS; -infinity when everything was gated away
  double range = 0.0;         // LU
  double shortTermMax = 0.0;  // LUFS, the loudest 3-second window
  double truePeak = 0.0;      // dBTP, over every channel
};

class LoudnessMeter {
 public:
  LoudnessMeter(int channels, int sampleRate);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  // Interleaved frames, any number at a time.
  void add(const float* interleaved, std::int64_t frames);
  LoudnessFigures figures();

  static bool available();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// "-23.0 LUFS", "-inf LUFS" and the like, for the summaries.
std::string loudnessText(double value, const char* unit);
