#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "Loudness.h"

// The short-term loudness is read every 100 ms of signal; its largest reading is
// the short-term maximum.
struct LoudnessMeter::State {
  ebur128_state* meter = nullptr;
  int channels = 0;
  std::int64_t step = 0;        // frames between short-term readings
  std::int64_t sinceRead = 0;   // frames added since the last reading
  double shortTermMax = -std::numeric_limits<double>::infinity();
};

namespace {
// The library does not say that meters may be set up and freed on several
// threads at once, which batch jobs do; making and freeing them takes turns.
std::mutex setUp;
}  // namespace

LoudnessMeter::LoudnessMeter(int channels, int sampleRate) : state_(new State) {
  const std::lock_guard<std::mutex> turn(setUp);
  state_->channels = channels;
  state_->step = std::max(1, sampleRate / 10);
  state_->meter = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate),
                               EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK);
  // A mono file is heard from both speakers: it counts as dual mono, as loud as
  // the same signal in both channels of a stereo file.
  if (state_->meter && channels == 1) ebur128_set_channel(state_->meter, 0, EBUR128_DUAL_MONO);
}

LoudnessMeter::~LoudnessMeter() {
  const std::lock_guard<std::mutex> turn(setUp);
  if (state_->meter) ebur128_destroy(&state_->meter);
}

bool LoudnessMeter::available() { return true; }

void LoudnessMeter::add(const float* interleaved, std::int64_t frames) {
  State& s = *state_;
  if (!s.meter) return;
  while (frames > 0) {
    const std::int64_t n = std::min(frames, s.step - s.sinceRead);
    ebur128_add_frames_float(s.meter, interleaved, static_cast<std::size_t>(n));
    interleaved += n * s.channels;
    frames -= n;
    s.sinceRead += n;
    if (s.sinceRead == s.step) {
      s.sinceRead = 0;
      double shortTerm = 0.0;
      if (ebur128_loudness_shortterm(s.meter, &shortTerm) == EBUR128_SUCCESS && shortTerm > s.shortTermMax)
        s.shortTermMax = shortTerm;
    }
  }
}

LoudnessFigures LoudnessMeter::figures() {
  State& s = *state_;
  LoudnessFigures f;
  if (!s.meter) return f;
  f.measured = ebur128_loudness_global(s.meter, &f.integrated) == EBUR128_SUCCESS &&
               ebur128_loudness_range(s.meter, &f.range) == EBUR128_SUCCESS;
  // A file shorter than one reading step still has its one short-term value.
  double shortTerm = 0.0;
  if (ebur128_loudness_shortterm(s.meter, &shortTerm) == EBUR128_SUCCESS && shortTerm > s.shortTermMax)
    s.shortTermMax = shortTerm;
  f.shortTermMax = s.shortTermMax;
  double peak = 0.0;
  for (int c = 0; c < s.channels; ++c) {
    double p = 0.0;
    if (ebur128_true_peak(s.meter, static_cast<unsigned>(c), &p) != EBUR128_SUCCESS) f.measured = false;
    peak = std::max(peak, p);
  }
  f.truePeak = peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
  return f;
}
