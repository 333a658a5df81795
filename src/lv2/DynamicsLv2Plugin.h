#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "effect/DynamicsParameterTable.h"
#include "effect/ProcessingChain.h"
#include "effect/ProgramBank.h"
#include "lv2/PortLayout.h"

// One instance of the plug-in as an LV2 host sees it: the parameter store and
// the processing chain of the binary interface, fed from control ports.
//
// A control port reaches the store only when its value differs from the one
// last taken, so a port that stays put costs one comparison per run. The value
// is rounded to the parameter's step as a normalised value from a host is, and
// has the same follow-ups. The state is the current program as the 556-byte
// block of the binary interface's chunks.
class DynamicsLv2Plugin {
 public:
  // Null for a sample rate the processing cannot be built for.
  static std::unique_ptr<DynamicsLv2Plugin> create(double sampleRate);

  void connect(std::uint32_t port, void* data);
  // Forgets the history of the signal, as a host's activation asks.
  void activate();
  // Takes changed ports, processes frames of audio and publishes the meters.
  // Allocates nothing and takes no lock.
  void run(std::uint32_t frames);

  // The current program's block, big-endian, valid until the next call.
  const unsigned char* saveState(std::int32_t& size);
  // Loads a block saved by this or the binary interface; any other size is
  // refused (false) and changes nothing. Ports then count as taken at their
  // current values, so the block holds until a host moves one.
  bool restoreState(const void* data, std::size_t size);

  std::int32_t latency() const { return chain_->latency(); }
  const ParameterStore& parameters() const { return parameters_; }

 private:
  explicit DynamicsLv2Plugin(std::int32_t sampleRate);
  void loadProgram();
  void takePorts();
  void setParameter(std::int32_t id, float value);
  void publishOutputs();

  DynamicsParameterTable parameters_;
  ProgramBank bank_;
  std::unique_ptr<dsp::ProcessingChain> chain_;
  float* ports_[lv2_ports::kPortCount] = {};
  // The value each input port had when it was last taken; NaN before the first.
  float taken_[lv2_ports::kPortCount];
};
