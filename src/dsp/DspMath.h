#pragma once

#include <cmath>

// Conversions shared by every stage. The precision of each formula is part of
// the sound: keep double where it says double and float where it says float.
namespace dsp {

// Where a peak or power value starts or is reset (the float 0x358637BD).
constexpr float kLevelFloor = 1e-6f;

// One-pole coefficient of a time constant: exp(-1000 / (fs * ms)), evaluated in
// double precision and stored as a float. y <- c*y + (1-c)*target per sample.
inline float timeCoefficient(float milliseconds, float sampleRate) {
  return static_cast<float>(
      std::exp(-1000.0 / (static_cast<double>(sampleRate) * static_cast<double>(milliseconds))));
}

// The time in milliseconds that a coefficient stands for.
inline float coefficientToMilliseconds(float coefficient, float sampleRate) {
  return static_cast<float>(-1000.0 / (std::log(static_cast<double>(coefficient)) *
                                       static_cast<double>(sampleRate)));
}

// A gain in dB as a linear factor: exp(dB * 0.05 * ln 10).
inline float decibelsToGain(float decibels) {
  return static_cast<float>(std::exp(static_cast<double>(decibels) * 0.05 * 2.30258509299));
}

// A power (squared amplitude) in dB. The logarithm is taken in double precision
// and rounded once: the float log10 of the C runtimes differs between builds
// in the last place, the rounded double result does not.
inline float powerToDecibels(float power) {
  return static_cast<float>(10.0 * std::log10(static_cast<double>(power)));
}

}  // namespace dsp
