#include "binding/DynamicsEffect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "binding/EffectEditorHost.h"
#include "binding/DynamicsEditor.h"
#include "model/DynamicsParameterTable.h"
#include "model/HostSettings.h"
#include "model/ParameterFollowUps.h"
#include "model/ProcessingChain.h"
#include "model/ProcessingStream.h"
#include "model/ProgramBank.h"
#include "model/NumberText.h"
#include "shell/Opcodes.h"

namespace {

char kOnOffMessage[] = "Halvorn Dynamics OnOff";
constexpr char kVendorName[] = "Corvane";

bool valid(std::int32_t id) { return id >= 0 && id < kDynamicsParameterCount; }

// The rate the chain is built for, as a whole number of hertz; rates beyond
// the integers end at their limit instead of being undefined.
std::int32_t wholeRate(float rate) {
  if (!(rate < 2147483647.0f)) return 2147483647;
  return static_cast<std::int32_t>(rate);
}

}  // namespace

DynamicsEffect::DynamicsEffect(HostCallback hostCallback)
    : EffectBase(hostCallback, kPrograms, kHostParameters) {
  setIdentifier(kUniqueId);
  setInputCount(2);
  setOutputCount(2);
  // 0x08: a host with one channel may feed it; the mono result goes to both outputs.
  setFlagBit3(true);
  // 0x10: hosts may call processOverwriting, which spares them clearing the outputs.
  setFlagBit4(true);
  // 0x20: programs travel as chunks, since each holds a data block beside its
  // values that no parameter the host sees can carry.
  setFlagBit5(true);
  // 0x04: hosts ask for a meter level only when offered one; this effect's reads 0.
  setFlagBit2(true);
}

// The editor goes first: it points at the store and at this effect; then the
// bank, which points at the store.
DynamicsEffect::~DynamicsEffect() {
  destroyEditor();
  editorHost_.reset();
  bankMemory_.reset();
  parameters_.reset();
}

dsp::ProcessingChain* DynamicsEffect::chain() const {
  ProcessingStream* stream = exchange_.published();
  return stream ? &stream->chain : nullptr;
}

bool DynamicsEffect::initialise() {
  parameters_ = std::make_unique<DynamicsParameterTable>();
  createEditor();
  bankMemory_ = std::make_unique<ProgramBank>(*parameters_);
  programBlockSize_ = bankMemory_->blockSize();
  bankMemory_->initialise(*parameters_);
  // Every parameter passes once through setParameter: the editor and the host
  // see the whole state.
  if (editor_) setProgram(0);
  return true;
}

DynamicsEditor* DynamicsEffect::dynamicsEditor() const { return static_cast<DynamicsEditor*>(editor_.get()); }

DynamicsEditorHost* DynamicsEffect::editorHost() {
  if (!editorHost_) editorHost_ = std::make_unique<EffectEditorHost>(*this);
  return editorHost_.get();
}

bool DynamicsEffect::createEditor() {
  // The editor hands itself to the effect, its one owner, as it is made.
  new DynamicsEditor(this, editorHost());
  return true;
}

// Builds the chain into building_; rebuildChain hands it to the audio side.
bool DynamicsEffect::createChain(std::int32_t inputs, std::int32_t sampleRate, std::int32_t outputs) {
  // A chain needs at least one input channel; with none connected nothing is
  // processed.
  if (inputs < 1) return false;
  building_ = std::make_unique<ProcessingStream>(inputs, static_cast<double>(sampleRate), outputs);
  return true;
}

void DynamicsEffect::setEditorTexts(const char* text1, const char* text2, const char* text3) {
  if (editor_) editor_->setTexts(text1, text2, text3);
}

// --- parameters -------------------------------------------------------------

// A NaN is ignored; the store limits every value, a host's to 0..1 and values
// in the parameter's own units to its range. The editor hears a host's value
// as the store limited it.
void DynamicsEffect::setParameter(std::int32_t index, float value) {
  if (std::isnan(value)) return;
  if (index < kHostParameters) {
    value = parameters_->setHostValue(index, value);
  } else {
    parameters_->setValue(index, value);
  }
  settingWritten(index);
  parameterFollowUps(index);
  if (editor_) editor_->setParameter(index, value);
}

// The host has parameters 0 to 28 only; every other index reads as 0.0, so
// that every answer lies in 0..1. Where the processing shows a readout in a
// parameter's place (the limiter's activity, a release the automatic mode
// chose) the host reads the readout.
float DynamicsEffect::getParameter(std::int32_t index) {
  if (index < 0 || index >= kHostParameters) return 0.0f;
  if (!showsReadout(index)) return parameters_->peekHostValue(index);
  const float n = parameters_->normalise(index, shownValue(index));
  if (!(n > 0.0f)) return 0.0f;
  return n > 1.0f ? 1.0f : n;
}

// A readout shows in its parameter's place once it is newer than the last
// write of the setting (or of the automatic switch that hands a release to the
// processing): whichever was written last is what the host reads.
bool DynamicsEffect::showsReadout(std::int32_t id) const {
  const ChainReadouts& readouts = parameters_->readouts();
  if (!readouts.showsReadout(*parameters_, id)) return false;
  const auto r = static_cast<ChainReadouts::Readout>(ChainReadouts::shownAs(id));
  return readouts.writes(r) != settingWrittenAt_[r].load(std::memory_order_relaxed);
}

float DynamicsEffect::shownValue(std::int32_t id) const {
  if (!showsReadout(id)) return parameters_->peekValue(id);
  return parameters_->readouts().get(static_cast<ChainReadouts::Readout>(ChainReadouts::shownAs(id)));
}

void DynamicsEffect::settingWritten(std::int32_t id) {
  const ChainReadouts& readouts = parameters_->readouts();
  for (std::int32_t shown : {kParamAGRelease, kParamCRelease, kParamLRelease, kParamLimit, kParamCVu, kParamSoftClip,
                             kParamAGVu}) {
    if (shown != id && ChainReadouts::automaticSwitchOf(shown) != id) continue;
    const auto r = static_cast<ChainReadouts::Readout>(ChainReadouts::shownAs(shown));
    settingWrittenAt_[r].store(readouts.writes(r), std::memory_order_relaxed);
  }
}

void DynamicsEffect::sendOnOff(std::int32_t value) {
  if (hasHost()) hostVendorMessage(0, value, kOnOffMessage, 0.0f);
}

// The chain is not touched here: setParameter runs on the host's threads, the
// chain on the processing thread, which takes every change through the store's
// changed flags at the start of its next process call.
void DynamicsEffect::parameterFollowUps(std::int32_t index) {
  const FollowUps followUps = ::parameterFollowUps(*parameters_, index);
  if (followUps.powerChanged) showPower();
  if (followUps.onOffMessage != kNoOnOffMessage) sendOnOff(followUps.onOffMessage);
}

// The power moved with the stages: the editor hears of it so that it shows the
// power state and keeps it when its window opens.
void DynamicsEffect::showPower() {
  if (editor_) editor_->setParameter(kParamOnOff, parameters_->peekNormalised(kParamOnOff));
}

void DynamicsEffect::parameterNameText(std::int32_t index, char* text) {
  copyBounded(text, kParameterTextLimit, valid(index) ? parameters_->name(index) : "");
}

void DynamicsEffect::parameterUnitText(std::int32_t index, char* text) {
  copyBounded(text, kParameterTextLimit, valid(index) ? parameters_->label(index) : "");
}

void DynamicsEffect::parameterValueText(std::int32_t index, char* text) {
  if (!valid(index)) {
    text[0] = '\0';
    return;
  }
  floatToText(shownValue(index), text);
}

// Text in the parameter's own units, with a decimal point or comma; the store
// limits it to the parameter's range. The host's text is only read.
bool DynamicsEffect::setParameterFromText(std::int32_t index, char* text) {
  if (!text) return true;
  if (!valid(index)) return false;
  float value = 0.0f;
  // Text that holds no number leaves the parameter as it is, and says so.
  if (!readNumber(text, value) || std::isnan(value)) return false;
  // A host parameter goes on its step, as a value the host sets does: a program
  // saved with it loads back to the same value.
  if (index < kHostParameters) value = parameters_->onStep(index, value);
  parameters_->setValue(index, value);
  settingWritten(index);
  // A stage switched by text moves the power as a stage switched any other way.
  if (index >= kParamAGOn && index <= kParamLOn && ::couplePower(*parameters_)) showPower();
  return true;
}

std::int32_t DynamicsEffect::category() { return 1; }

bool DynamicsEffect::getVendorName(char* text) {
  if (!text) return false;
  copyBounded(text, kVendorTextLimit, kVendorName);
  return true;
}

bool DynamicsEffect::wantsKeyboard() {
  // True only while a text entry of the editor's window is active; without a
  // window there is none.
  return editor_ && dynamicsEditor()->isEditingText();
}

std::int32_t DynamicsEffect::reserved50(std::int32_t index, XfpWord value, void* ptr, float opt) {
  if (index == kEditorScaleRequest) return editor_ && dynamicsEditor()->setScale(opt) ? 1 : 0;
  if (index != kEditorPictureRequest) return EffectBase::reserved50(index, value, ptr, opt);
  return editor_ && dynamicsEditor()->copyPicture(static_cast<std::uint32_t*>(ptr), std::int64_t(value)) ? 1 : 0;
}

bool DynamicsEffect::hostInputConnected(std::int32_t channel) {
  return EffectBase::hostInputConnected(channel);
}

void DynamicsEffect::close() {}

// --- programs ---------------------------------------------------------------

void DynamicsEffect::storeProgram(std::int32_t program, std::int32_t) { bankMemory_->store(program, *parameters_); }

// Each value loaded sets off what the host's setParameter of it would: the
// follow-ups and the editor's update.
void DynamicsEffect::loadProgram(std::int32_t program) {
  struct Followed : ProgramLoadListener {
    explicit Followed(DynamicsEffect& effect) : effect(effect) {}
    void valueLoaded(std::int32_t id, float value) override {
      effect.settingWritten(id);
      effect.parameterFollowUps(id);
      if (effect.editor_) effect.editor_->setParameter(id, value);
    }
    void dataLoaded(std::int32_t id, const unsigned char* data, std::int32_t size) override {
      if (DynamicsEditor* e = effect.dynamicsEditor()) e->parameterDataChanged(id, data, size, 0);
    }
    DynamicsEffect& effect;
  } followed(*this);
  bankMemory_->load(program, *parameters_, &followed);
}

void DynamicsEffect::setProgram(std::int32_t program) {
  storeProgram(currentProgram_, 0);
  loadProgram(program);
  currentProgram_ = program;
}

void DynamicsEffect::renameProgram(char* text) { bankMemory_->setName(currentProgram_, text); }

void DynamicsEffect::programName(char* text) {
  copyBounded(text, kProgramNameTextLimit, bankMemory_->name(currentProgram_));
}

bool DynamicsEffect::programNameAt(std::int32_t, std::int32_t program, char* text) {
  if (program < 0 || program >= kPrograms || !text) return false;
  copyBounded(text, kProgramNameTextLimit, bankMemory_->name(program));
  return true;
}

std::int32_t DynamicsEffect::saveChunk(void** data, bool isProgram) {
  storeProgram(currentProgram_, 0);
  if (isProgram) {
    *data = bankMemory_->block(currentProgram_);
    return bankMemory_->blockSize();
  }
  *data = bankMemory_->block(0);
  return bankMemory_->bankSize();
}

// A chunk of the wrong size is ignored, but the current program is reloaded in
// every case, which discards edits made since it was last stored. A chunk is
// outside input: each block it brings is settled into the bank's own form.
std::int32_t DynamicsEffect::loadChunk(void* data, std::int32_t byteSize, bool isProgram) {
  if (data) {
    if (isProgram && byteSize == bankMemory_->blockSize()) {
      std::memcpy(bankMemory_->block(currentProgram_), data, static_cast<std::size_t>(byteSize));
      bankMemory_->settle(currentProgram_);
    } else if (!isProgram && byteSize == bankMemory_->bankSize()) {
      std::memcpy(bankMemory_->block(0), data, static_cast<std::size_t>(byteSize));
      for (std::int32_t p = 0; p < kPrograms; ++p) bankMemory_->settle(p);
    }
  }
  loadProgram(currentProgram_);
  return 0;
}

// --- stream -----------------------------------------------------------------

// A rate the chain cannot be built for is ignored: the previous one stays.
void DynamicsEffect::setSampleRate(float sampleRate) {
  if (!host_settings::usableSampleRate(sampleRate)) return;
  recordedSampleRate_ = sampleRate_;
  sampleRate_ = sampleRate;
  rebuildChain();
}

// Both settings pass the same rules as when the host announces them one by one.
void DynamicsEffect::setBlockSizeAndRate(std::int32_t blockSize, float sampleRate) {
  if (host_settings::usableBlockSize(blockSize)) blockSize_ = blockSize;
  if (host_settings::usableSampleRate(sampleRate)) sampleRate_ = sampleRate;
}

void DynamicsEffect::setBlockSize(std::int32_t blockSize) {
  if (!host_settings::usableBlockSize(blockSize)) return;
  if (blockSize != blockSize_) {
    recordedBlockSize_ = blockSize_;
    blockSize_ = blockSize;
  }
}

std::int32_t DynamicsEffect::activeInputCount() {
  if (descriptor_.inputCount == 1) return 1;
  std::int32_t count = 0;
  for (std::int32_t channel = 0; channel < 2; ++channel)
    if (hostInputConnected(channel)) count = channel + 1;
  return count;
}

std::int32_t DynamicsEffect::activeOutputCount() {
  if (descriptor_.outputCount == 1) return 1;
  std::int32_t count = 0;
  for (std::int32_t channel = 0; channel < 2; ++channel)
    if (hostOutputConnected(channel)) count = channel + 1;
  return count;
}

void DynamicsEffect::resume() {
  const std::int32_t in = activeInputCount();
  const std::int32_t out = activeOutputCount();
  if (chainReady_ && in == chainInputs_ && out == chainOutputs_ && sampleRate_ == recordedSampleRate_ &&
      blockSize_ == recordedBlockSize_)
    return;
  chainOutputs_ = out;
  recordedSampleRate_ = sampleRate_;
  recordedBlockSize_ = blockSize_;
  chainInputs_ = in;
  rebuildChain();
}

// The reset happens on a chain that no process call holds: it is withheld from
// the audio side meanwhile, so a host that suspends while it still processes
// gets silence for that call, never a half-reset chain.
void DynamicsEffect::suspend() {
  std::unique_ptr<ProcessingStream> stream = exchange_.withhold();
  if (!stream) return;
  stream->chain.reset();
  stream->chain.updateMeters(*parameters_);
  exchange_.publish(std::move(stream));
}

// The new chain is built while the old one still processes. Then the old one
// is withheld for as long as the new one takes the store's values (the audio
// side takes nothing from the store while no chain is published, so no change
// is taken from under the new chain); the new one is published and the old
// one freed here, once no process call holds it. A process call that meets
// the swap gives silence, as the new chain starts with its block of silence
// anyway; one that ran on the old chain finishes on it.
void DynamicsEffect::rebuildChain() {
  chainReady_ = false;
  // The editor delays its meters by the host's output delay, in idle ticks of
  // about 10 ms.
  const XfpWord delay = hostOutputDelay();
  float ticks = static_cast<float>(static_cast<double>(delay) * 100.0 / static_cast<double>(sampleRate_));
  if (!(ticks > 0.0f)) ticks = 3.0f;
  if (DynamicsEditor* e = dynamicsEditor()) e->setMeterDelay(ticks);

  building_.reset();
  createChain(chainInputs_, wholeRate(sampleRate_), chainOutputs_);
  std::unique_ptr<ProcessingStream> old = exchange_.withhold();
  if (parameters_) parameters_->markAllChanged();
  if (building_) {
    setLatencyFrames(building_->chain.latency());
    building_->chain.applyParameters(*parameters_);
    exchange_.publish(std::move(building_));
    streamBuilt_.store(true, std::memory_order_relaxed);
    chainReady_ = true;
  }
}

// --- processing -------------------------------------------------------------

void DynamicsEffect::meterStep(ProcessingStream* stream) {
  if (stream && parameters_->claimMeterUpdate()) stream->chain.updateMeters(*parameters_);
}

// Before the first chain the outputs are left as they are; a call that finds
// the chain withheld for a moment (a suspend or a rebuild on another thread)
// gives silence.
void DynamicsEffect::processOverwriting(float** inputs, float** outputs, std::int32_t frames) {
  HeldStream held(exchange_);
  ProcessingStream* stream = held.get();
  if (!stream) {
    if (streamBuilt_.load(std::memory_order_relaxed) && frames > 0)
      for (std::int32_t c = 0; c < descriptor_.outputCount; ++c)
        if (outputs[c]) std::memset(outputs[c], 0, static_cast<std::size_t>(frames) * sizeof(float));
    return;
  }
  // While a program is being loaded the store hands out no change.
  stream->chain.applyParameters(*parameters_);
  stream->chain.process(inputs, outputs, frames);
  if (stream->inputs == 1 && frames > 0)
    std::memcpy(outputs[1], outputs[0], static_cast<std::size_t>(frames) * sizeof(float));
  meterStep(stream);
}

// Processes a copy of the input in buffers made when the chain was built, so
// the host's input buffers stay as they were, and adds the result to the outputs.
void DynamicsEffect::processAccumulating(float** inputs, float** outputs, std::int32_t frames) {
  HeldStream held(exchange_);
  ProcessingStream* stream = held.get();
  if (stream) {
    dsp::ProcessingChain& chain = stream->chain;
    chain.applyParameters(*parameters_);
    float* const* work = stream->accumulateChannels.data();
    const std::int32_t inputCount = stream->inputs;
    const std::int32_t second = inputCount > 1 ? 1 : 0;
    for (std::int32_t done = 0; done < frames;) {
      const std::int32_t n = frames - done < dsp::ProcessingChain::kBlockSize ? frames - done
                                                                              : dsp::ProcessingChain::kBlockSize;
      for (std::int32_t c = 0; c < inputCount; ++c)
        std::memcpy(work[c], inputs[c] + done, static_cast<std::size_t>(n) * sizeof(float));
      chain.process(work, work, n);
      float* left = outputs[0] + done;
      float* right = outputs[1] + done;
      for (std::int32_t i = 0; i < n; ++i) {
        left[i] += work[0][i];
        right[i] += work[second][i];
      }
      done += n;
    }
  }
  meterStep(stream);
}
