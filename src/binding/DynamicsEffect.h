#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "model/ChainExchange.h"
#include "model/ChainReadouts.h"
#include "shell/EffectBase.h"

class DynamicsEditor;
class DynamicsEditorHost;
class EffectEditorHost;
class DynamicsParameterTable;
class ProgramBank;
namespace dsp {
class ProcessingChain;
}

// The plug-in's effect: connects the host, the parameter store, the ten
// programs, the processing chain and the editor.
class DynamicsEffect : public EffectBase {
 public:
  static constexpr std::int32_t kUniqueId = 0x4B71775A;  // "KqwZ"
  static constexpr std::int32_t kPrograms = 10;
  static constexpr std::int32_t kHostParameters = 29;

  explicit DynamicsEffect(HostCallback hostCallback);
  ~DynamicsEffect() override;

  void setParameter(std::int32_t index, float value) override;
  float getParameter(std::int32_t index) override;
  void processAccumulating(float** inputs, float** outputs, std::int32_t frames) override;
  void processOverwriting(float** inputs, float** outputs, std::int32_t frames) override;
  void close() override;
  void setProgram(std::int32_t program) override;
  void renameProgram(char* text) override;
  void programName(char* text) override;
  void parameterUnitText(std::int32_t index, char* text) override;
  void parameterValueText(std::int32_t index, char* text) override;
  void parameterNameText(std::int32_t index, char* text) override;
  std::int32_t saveChunk(void** data, bool isProgram) override;
  std::int32_t loadChunk(void* data, std::int32_t byteSize, bool isProgram) override;
  void setSampleRate(float sampleRate) override;
  void setBlockSize(std::int32_t blockSize) override;
  void suspend() override;
  void resume() override;
  bool hostInputConnected(std::int32_t channel) override;
  void setBlockSizeAndRate(std::int32_t blockSize, float sampleRate) override;
  bool setParameterFromText(std::int32_t index, char* text) override;
  bool programNameAt(std::int32_t category, std::int32_t program, char* text) override;
  std::int32_t category() override;
  bool getVendorName(char* text) override;
  bool wantsKeyboard() override;
  // Answers kEditorPictureRequest (kOpReserved50); every other request gets 0.
  std::int32_t reserved50(std::int32_t index, XfpWord value, void* ptr, float opt) override;

  /* 132 */ virtual bool initialise();
  /* 133 */ virtual bool createEditor();
  /* 134 */ virtual bool createChain(std::int32_t inputs, std::int32_t sampleRate, std::int32_t outputs);
  /* 135 */ virtual void setEditorTexts(const char* text1, const char* text2, const char* text3);
  /* 136 */ virtual void storeProgram(std::int32_t program, std::int32_t ignored);
  /* 137 */ virtual void loadProgram(std::int32_t program);

  DynamicsParameterTable* parameters() const { return parameters_.get(); }
  // The chain the next process call takes; for the host's threads only.
  dsp::ProcessingChain* chain() const;
  bool chainReady() const { return chainReady_; }
  std::int32_t programBlockSize() const { return programBlockSize_; }

 protected:
  // The host an editor of this effect is made with; made on first use and
  // kept until the effect goes, after the editor.
  DynamicsEditorHost* editorHost();

 private:
  void parameterFollowUps(std::int32_t index);
  bool showsReadout(std::int32_t id) const;
  // A parameter as the host reads it, in its own units.
  float shownValue(std::int32_t id) const;
  // Remembers that the store's value of id (or of the release id hands to the
  // processing) is newer than its readout.
  void settingWritten(std::int32_t id);
  void sendOnOff(std::int32_t value);
  void showPower();
  std::int32_t activeInputCount();
  std::int32_t activeOutputCount();
  void rebuildChain();
  void meterStep(ProcessingStream* stream);
  // The editor this effect makes is always a DynamicsEditor.
  DynamicsEditor* dynamicsEditor() const;

  std::int32_t programBlockSize_ = 0;
  // The bank points at the store; the editor (in EffectCore) at both and at
  // its host. The destructor takes them down in that order: editor, editor
  // host, bank, store.
  std::unique_ptr<DynamicsParameterTable> parameters_;
  std::unique_ptr<ProgramBank> bankMemory_;
  std::unique_ptr<EffectEditorHost> editorHost_;
  // The chain and what the process calls need beside it: built on a host
  // thread into building_, then handed to the audio thread through exchange_.
  ChainExchange exchange_;
  std::unique_ptr<ProcessingStream> building_;
  // Set once the first chain is published: from then on a process call that
  // finds none (a suspend resetting it) gives silence.
  std::atomic<bool> streamBuilt_{false};
  std::int32_t chainInputs_ = 2;
  std::int32_t chainOutputs_ = 2;
  std::int32_t recordedBlockSize_ = 0;
  float recordedSampleRate_ = 0.0f;
  bool chainReady_ = false;
  // For each readout, its write count when the setting in its place was last
  // written on the host's side.
  std::atomic<std::uint32_t> settingWrittenAt_[ChainReadouts::kCount] = {};
};
