#pragma once

#include <cstdint>

class ParameterStore;

// The ports of the LV2 plug-in, in index order. The first 29 are the host's
// parameters with the parameter's id as the port index; "Limit" among them is
// written by the processing and is therefore an output. The meters the chain
// writes back, the latency and the audio follow.
namespace lv2_ports {

enum class Kind { kControlIn, kControlOut, kLatency, kAudioIn, kAudioOut };

// How a host should present a control's values.
enum class Style {
  kContinuous,   // any value in the range; the processing rounds it to the step
  kWhole,        // whole numbers only
  kSwitch,       // 0 or 1
  kChoice,       // one of the scale points
};

enum class Unit { kNone, kDecibel, kMillisecond, kRatio, kFrame };

struct ScalePoint {
  float value;
  const char* label;
};

struct Port {
  Kind kind;
  const char* symbol;
  const char* name;
  // The store's parameter behind a control port (range, default, value);
  // -1 for the latency and the audio ports.
  std::int32_t parameter;
  Style style;
  Unit unit;
  const ScalePoint* scalePoints;  // kChoice only; ends with a null label
};

constexpr std::uint32_t kPortCount = 40;
constexpr std::uint32_t kLatencyPort = 35;
constexpr std::uint32_t kAudioInLeft = 36;
constexpr std::uint32_t kAudioOutLeft = 38;

const Port& port(std::uint32_t index);

// The longest latency the description declares; the latency port never
// reports more.
constexpr float kLongestLatency = 48000.0f;
// The sample rates an instance is made for, in hertz: from telephone audio to
// the fastest interfaces. Far above them the look-ahead would outgrow the
// declared latency and its delay lines take hundreds of megabytes.
constexpr double kLowestRate = 8000.0;
constexpr double kHighestRate = 768000.0;

// A control input's default as the host sees it. The power is on in a new
// instance: here the host owns it and nothing couples it to the stages, so a
// stage switched on in the host's controls processes at once.
float defaultValue(std::uint32_t index, const ParameterStore& table);

}  // namespace lv2_ports
