#pragma once

#include "dsp/DelayLine.h"
#include "dsp/DspMath.h"
#include "dsp/LevelDetector.h"

namespace dsp {

// A noise gate keyed by a separate signal. Every N samples the key's level
// decides whether the gate is open (gain 1) or closed (-90 dB); the gain
// follows with the attack time, waits out the hold time before it falls, and
// falls with the release time, which the automatic release shortens the faster
// the level drops. Output is delayed by the 2 ms look-ahead line whichever
// routine runs, so the latency never depends on the settings.
class Gate {
 public:
  Gate(int channels, float sampleRate, float attackMs, float releaseMs, int decimation, float mix);
  virtual ~Gate();

  void setThreshold(float decibels);
  void setAttackTime(float milliseconds);
  void setReleaseTime(float milliseconds);
  void setHoldTime(float milliseconds);
  void setAutoRelease(bool on);
  void setPredict(bool on);
  void setListen(bool on);
  void reset();
  // reset, except that the audio in the look-ahead line stays and comes out in
  // turn: the chain restarts a stage this way when a switch changes, so that
  // switching never drops the audio in flight.
  void restart();
  // The look-ahead line alone, as a plain delay of latency() frames, while the
  // stage does not run; in and out may be the same blocks.
  void passThrough(const float* const* in, float* const* out, int frames) {
    delay_.delay(in, out, channels_, frames);
  }

  // The release time the current release coefficient stands for, in ms.
  float currentReleaseTime() const;
  // 0 closed, 1 moving, 2 open: the value shown as the gate's lamp.
  float state() const { return state_.lamp; }
  int latency() const { return delay_.latency(); }

  // audio, out and key hold one pointer per channel; out may be the same
  // blocks as audio or key.
  void process(const float* const* audio, float* const* out, const float* const* key, int frames);

  float gain() const { return state_.gain; }
  float releaseCoefficient() const { return state_.release; }
  int holdSamples() const { return holdSamples_; }

  // What the gain acts on: the audio leaving the look-ahead line (with
  // prediction), the audio entering it (without), or nothing (listening to
  // the key).
  enum Routine { kLookAhead, kPlain, kListen };
  Routine currentRoutine() const { return listen_ != 0 ? kListen : predict_ != 0 ? kLookAhead : kPlain; }
  int channels() const { return channels_; }

  // The loop in parts, for callers that run it together with another
  // stage's (dsp/GatePass.h).
  template <int routine, int kChannels>
  class Pass;

 private:
  // Bounds of the automatic release coefficient: about 50.6 ms and 985.6 ms at
  // 44100 Hz (the floats 0x3F7FE2A4 and 0x3F7FFE7E).
  static constexpr float kShortestRelease = 0.999552f;
  static constexpr float kLongestRelease = 0.999977f;

  using RoutineFunction = void (*)(Gate&, const float* const*, float* const*, const float* const*, int);

  template <int routine, int kChannels>
  void run(const float* const* audio, float* const* out, const float* const* key, int frames);
  template <int routine>
  RoutineFunction routineFor() const;
  void selectRoutine();

  int channels_;
  float sampleRate_;
  CoefficientTime releaseTime_;
  float threshold_ = 0.0f;
  DecibelBounds thresholdBounds_;
  float attackCoef_;
  float closedGain_;
  LevelDetector detector_;
  int autoRelease_ = 1;
  int holdSamples_ = 0;
  // What the gate's loop changes; it works on a copy, and so writes it back
  // once per block (Pass::store).
  struct State {
    LevelDetector::State detector;
    // The release coefficient: the setting, until the automatic release
    // changes it.
    float release = 0.0f;
    float level = kLevelFloor;
    float target = 1.0f;
    float gain = 1.0f;
    // The lamp: 0 closed, 1 moving, 2 open.
    float lamp = 2.0f;
    // The level of the previous decimated step, and the smoothed fall of the
    // level per step, for the automatic release.
    double previous = kLevelFloor;
    double fall = 0.0;
    int held = 0;
  };
  State state_;
  DelayLine delay_;
  int predict_ = 1;
  int listen_ = 0;
  RoutineFunction routine_ = nullptr;
};

}  // namespace dsp
