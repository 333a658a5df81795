#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/DynamicsParameterTable.h"
#include "model/ProcessingChain.h"
#include "model/ProgramBank.h"
#include "lv2/PortLayout.h"

// One instance of the plug-in as an LV2 host sees it: the parameter store and
// the processing chain of the binary interface, fed from control ports.
//
// The input ports are the truth: the processing is a function of them and of
// what no port carries (the data parameter, the program name), whatever order
// the host sets them in. Nothing here writes a value the host owns; in
// particular the power does not move with the stages as it does through the
// binary interface, it is the host's own switch.
//
// A control port reaches the store only when its value differs from the one
// last taken, so a port that stays put costs one comparison per run. The value
// is rounded to the parameter's step as a normalised value from a host is. The
// state is the current program as the 556-byte block of the binary
// interface's chunks, holding the ports' values as the host has them.
class DynamicsLv2Plugin {
 public:
  // Null for a sample rate outside kLowestRate to kHighestRate.
  static std::unique_ptr<DynamicsLv2Plugin> create(double sampleRate);

  void connect(std::uint32_t port, void* data);
  // Forgets the history of the signal, as a host's activation asks.
  void activate();
  // Takes changed ports, processes frames of audio and publishes the meters.
  // Allocates nothing and takes no lock.
  void run(std::uint32_t frames);

  // The current program's block, big-endian, valid until the next call: each
  // connected input port's value as the host has it, the rest from the store.
  const unsigned char* saveState(std::int32_t& size);
  // Loads a block saved by this or the binary interface; any other size is
  // refused (false) and changes nothing. Only what no port carries is taken
  // from it; every input port is taken again at the next run, so no block can
  // make the plug-in play a value the host does not show.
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
  // The value each input port had when it was last taken; NaN before the first
  // and after a restore, so that the next run takes it whatever it holds.
  float taken_[lv2_ports::kPortCount];
};
