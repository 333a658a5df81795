#include "lv2/DynamicsLv2Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/HostSettings.h"

namespace {

// The chain takes int32 frame counts; a longer run goes through in pieces.
constexpr std::uint32_t kLongestPiece = 1u << 20;
// The program the state holds; the bank's other programs stay unused.
constexpr std::int32_t kStateProgram = 0;

}  // namespace

std::unique_ptr<DynamicsLv2Plugin> DynamicsLv2Plugin::create(double sampleRate) {
  // The chain is built for a whole number of hertz, as through the binary
  // interface.
  if (!host_settings::usableSampleRate(sampleRate) || !(sampleRate >= lv2_ports::kLowestRate) ||
      !(sampleRate <= lv2_ports::kHighestRate))
    return nullptr;
  return std::unique_ptr<DynamicsLv2Plugin>(new DynamicsLv2Plugin(static_cast<std::int32_t>(sampleRate)));
}

// Starts as an instance of the binary interface does: every program holds the
// defaults, program 0 is loaded so that every value passes through the
// normalised path once, and the new chain takes every parameter. The first run
// then takes every connected port.
DynamicsLv2Plugin::DynamicsLv2Plugin(std::int32_t sampleRate) : bank_(parameters_) {
  bank_.initialise(parameters_);
  loadProgram();
  chain_ = std::make_unique<dsp::ProcessingChain>(2, static_cast<double>(sampleRate), 2);
  parameters_.markAllChanged();
  chain_->applyParameters(parameters_);
  for (float& taken : taken_) taken = std::numeric_limits<float>::quiet_NaN();
}

void DynamicsLv2Plugin::connect(std::uint32_t port, void* data) {
  if (port < lv2_ports::kPortCount) ports_[port] = static_cast<float*>(data);
}

void DynamicsLv2Plugin::activate() { chain_->reset(); }

void DynamicsLv2Plugin::run(std::uint32_t frames) {
  takePorts();
  chain_->applyParameters(parameters_);

  float* in[2] = {ports_[lv2_ports::kAudioInLeft], ports_[lv2_ports::kAudioInLeft + 1]};
  float* out[2] = {ports_[lv2_ports::kAudioOutLeft], ports_[lv2_ports::kAudioOutLeft + 1]};
  if (host_settings::usableBlockSize(frames) && in[0] && in[1] && out[0] && out[1]) {
    while (frames > 0) {
      const std::uint32_t n = frames < kLongestPiece ? frames : kLongestPiece;
      chain_->process(in, out, static_cast<std::int32_t>(n));
      for (float*& p : in) p += n;
      for (float*& p : out) p += n;
      frames -= n;
    }
  }

  chain_->updateMeters(parameters_);
  publishOutputs();
}

// Switching an automatic release off takes the release port again, so that the
// host's value is the one used from then on: the limiter applies a release
// time only as it is taken.
void DynamicsLv2Plugin::takePorts() {
  for (std::uint32_t i = 0; i < lv2_ports::kPortCount; ++i) {
    const lv2_ports::Port& p = lv2_ports::port(i);
    if (p.kind != lv2_ports::Kind::kControlIn || !ports_[i]) continue;
    const float value = *ports_[i];
    if (value == taken_[i] || std::isnan(value)) continue;
    taken_[i] = value;
    setParameter(p.parameter, value);
    const std::int32_t release = p.parameter == kParamAGAuto ? kParamAGRelease
                                 : p.parameter == kParamCAuto ? kParamCRelease
                                 : p.parameter == kParamLAuto ? kParamLRelease
                                                              : -1;
    // The release's port index is its id.
    if (release >= 0 && value == 0.0f && ports_[release] && !std::isnan(*ports_[release])) {
      taken_[release] = *ports_[release];
      setParameter(release, taken_[release]);
    }
  }
}

// No follow-ups: the power coupling of the binary interface would write the
// power port's value behind the host's back, and the chain takes the limiter's
// automatic release with every other change at the start of the run.
void DynamicsLv2Plugin::setParameter(std::int32_t id, float value) {
  parameters_.setValue(id, parameters_.onStep(id, value));
}

void DynamicsLv2Plugin::publishOutputs() {
  for (std::uint32_t i = 0; i < lv2_ports::kPortCount; ++i) {
    if (!ports_[i]) continue;
    const lv2_ports::Port& p = lv2_ports::port(i);
    if (p.kind == lv2_ports::Kind::kControlOut)
      *ports_[i] = parameters_.readouts().shownValue(parameters_, p.parameter);
    else if (p.kind == lv2_ports::Kind::kLatency)
      *ports_[i] = std::min(static_cast<float>(chain_->latency()), lv2_ports::kLongestLatency);
  }
}

// --- state ------------------------------------------------------------------

// A port's value goes in as the run would take it, limited and on its step,
// even if no run has taken it yet; a port that is not connected or holds no
// number leaves the store's value. The meters the processing writes are
// readouts, not settings, and never reach the block: the same settings give
// the same bytes whatever the audio did meanwhile.
const unsigned char* DynamicsLv2Plugin::saveState(std::int32_t& size) {
  bank_.store(kStateProgram, parameters_);
  DynamicsParameterTable rounded;
  for (std::uint32_t i = 0; i < lv2_ports::kPortCount; ++i) {
    const lv2_ports::Port& p = lv2_ports::port(i);
    if (p.kind != lv2_ports::Kind::kControlIn || !ports_[i] || std::isnan(*ports_[i])) continue;
    const std::int32_t id = p.parameter;
    rounded.setValue(id, rounded.onStep(id, *ports_[i]));
    writeBigEndianFloat(bank_.slot(kStateProgram, id), rounded.peekNormalised(id));
  }
  size = bank_.blockSize();
  return bank_.block(kStateProgram);
}

bool DynamicsLv2Plugin::restoreState(const void* data, std::size_t size) {
  if (!data || size != static_cast<std::size_t>(bank_.blockSize())) return false;
  // A saved state is outside input, as a chunk is.
  std::memcpy(bank_.block(kStateProgram), data, size);
  bank_.settle(kStateProgram);
  for (std::int32_t id = 0; id < ProgramBank::kStoredIds; ++id)
    if (parameters_.isData(id)) parameters_.setData(id, bank_.slot(kStateProgram, id), parameters_.dataSize(id), 0);
  // The name stays in the block, which the next save refreshes around it.
  for (float& taken : taken_) taken = std::numeric_limits<float>::quiet_NaN();
  return true;
}

void DynamicsLv2Plugin::loadProgram() { bank_.load(kStateProgram, parameters_); }
