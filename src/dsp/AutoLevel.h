#pragma once

#include <cstdint>

#include "dsp/DelayLine.h"
#include "dsp/LevelDetector.h"

namespace dsp {

// Slow automatic gain riding. The detector's levels feed a decaying peak hold;
// about every 30000 samples, while the signal is above the threshold, the target
// gain is re-aimed so that the held peak sits at -6 dB. The gain follows the
// target slowly while the level is above -6 dB and almost at once below it. A
// 10 ms look-ahead delay line lets the stage pull the target down the moment an
// output sample leaves full scale.
class AutoLevel {
 public:
  // The held peak is brought to this power (-6 dB, the float 0x3E809BD8).
  static constexpr float kTargetPower = 0.2511890f;
  // Decimated steps between two re-aims of the target gain.
  static constexpr std::int32_t kReaimSteps = 1000;

  AutoLevel(std::int32_t channels, float sampleRate, float slowMilliseconds,
            float fastMilliseconds, std::int32_t decimation, float mix);
  AutoLevel(const AutoLevel&) = delete;
  AutoLevel& operator=(const AutoLevel&) = delete;
  virtual ~AutoLevel();

  void setSlowTime(float milliseconds);
  // Per decimated step while the level stays below the held peak.
  void setDecayFactor(float factor) { decayFactor_ = factor; }
  void setThreshold(float decibels) { threshold_ = decibels; }
  void reset();
  // reset, except that the audio in the look-ahead line stays and comes out in
  // turn: the chain restarts a stage this way when a switch changes, so that
  // switching never drops the audio in flight.
  void restart();
  // The look-ahead line alone, as a plain delay of latency() frames, while the
  // stage does not run; in and out may be the same blocks.
  void passThrough(const float* const* in, float* const* out, std::int32_t frames) {
    delay_.delay(in, out, channels_, frames);
  }
  std::int32_t latency() const { return delay_.latency(); }
  // in and out may be the same blocks.
  void process(const float* const* in, float* const* out, std::int32_t frames);

  float level() const { return state_.level; }
  float heldPeak() const { return state_.heldPeak; }
  float targetGain() const { return state_.target; }
  float gain() const { return state_.gain; }
  float decayFactor() const { return decayFactor_; }
  float threshold() const { return threshold_; }

  std::int32_t channels() const { return channels_; }

  // The loop in parts, for callers that run it together with another
  // stage's (dsp/AutoLevelPass.h).
  template <int kChannels>
  class Pass;

 private:
  template <int kChannels>
  void run(const float* const* in, float* const* out, std::int32_t frames);
  using Routine = void (*)(AutoLevel&, const float* const*, float* const*, std::int32_t);

  std::int32_t channels_;
  float sampleRate_;
  float slowCoef_;
  float fastCoef_;
  LevelDetector detector_;
  float decayFactor_ = 0.9998f;
  float threshold_ = -5.0f;
  // What the auto level's loop changes; it works on a copy, and so writes it
  // back once per block (Pass::store).
  struct State {
    LevelDetector::State detector;
    float level = kLevelFloor;
    float heldPeak = kLevelFloor;
    // Decimated steps since the target was last re-aimed.
    std::int32_t steps = 0;
    float target = 1.0f;
    float gain = 1.0f;
  };
  State state_;
  DelayLine delay_;
  Routine routine_ = nullptr;
};

}  // namespace dsp
