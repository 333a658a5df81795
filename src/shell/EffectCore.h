#pragma once

#include <memory>

#include "shell/EffectDescriptor.h"

class EditorCore;

// The first layer of an effect: the descriptor shared with the host, the stream
// settings, the dispatcher for opcodes 0 to 24 and the first host requests.
// Virtual operations are declared in their slot order.
class EffectCore {
 public:
  EffectCore(HostCallback hostCallback, std::int32_t programCount, std::int32_t parameterCount);
  EffectCore(const EffectCore&) = delete;
  EffectCore& operator=(const EffectCore&) = delete;

  /* 0 */ virtual ~EffectCore();
  /* 1 */ virtual void setParameter(std::int32_t index, float value);
  /* 2 */ virtual float getParameter(std::int32_t index);
  /* 3 */ virtual void setParameterAndNotify(std::int32_t index, float value);
  /* 4 */ virtual void processAccumulating(float** inputs, float** outputs, std::int32_t frames) = 0;
  /* 5 */ virtual void processOverwriting(float** inputs, float** outputs, std::int32_t frames);
  /* 6 */ virtual XfpWord dispatch(std::int32_t opcode, std::int32_t index, XfpWord value, void* ptr,
                                   float opt);
  /* 7 */ virtual void open();
  /* 8 */ virtual void close();
  /* 9 */ virtual std::int32_t currentProgram();
  /* 10 */ virtual void setProgram(std::int32_t program);
  /* 11 */ virtual void renameProgram(char* text);
  /* 12 */ virtual void programName(char* text);
  /* 13 */ virtual void parameterUnitText(std::int32_t index, char* text);
  /* 14 */ virtual void parameterValueText(std::int32_t index, char* text);
  /* 15 */ virtual void parameterNameText(std::int32_t index, char* text);
  /* 16 */ virtual float meterLevel();
  /* 17 */ virtual std::int32_t saveChunk(void** data, bool isProgram);
  /* 18 */ virtual std::int32_t loadChunk(void* data, std::int32_t byteSize, bool isProgram);
  /* 19 */ virtual void setSampleRate(float sampleRate);
  /* 20 */ virtual void setBlockSize(std::int32_t blockSize);
  /* 21 */ virtual void suspend();
  /* 22 */ virtual void resume();
  /* 23 */ virtual void setIdentifier(std::int32_t identifier);
  /* 24 */ virtual void setInputCount(std::int32_t count);
  /* 25 */ virtual void setOutputCount(std::int32_t count);
  /* 26 */ virtual void setFlagBit2(bool on);
  /* 27 */ virtual void setFlagBit1(bool on);
  /* 28 */ virtual void setFlagBit3(bool on);
  /* 29 */ virtual void setFlagBit4(bool on);
  /* 30 */ virtual void setFlagBit5(bool on);
  /* 31 */ virtual void setDescriptorWord52(std::int32_t value);
  /* 32 */ virtual void setDescriptorWord56(std::int32_t value);
  /* 33 */ virtual void setLatencyFrames(std::int32_t frames);
  /* 34 */ virtual float sampleRate();
  /* 35 */ virtual std::int32_t blockSize();
  /* 36 */ virtual std::int32_t hostVersion();
  /* 37 */ virtual std::int32_t hostRequest2();
  /* 38 */ virtual void hostIdle();
  /* 39 */ virtual bool hostInputConnected(std::int32_t channel);
  /* 40 */ virtual bool hostOutputConnected(std::int32_t channel);
  /* 41 */ virtual void decibelsToText(float gain, char* text);
  /* 42 */ virtual void samplesToHertzText(float samples, char* text);
  /* 43 */ virtual void samplesToMillisecondsText(float samples, char* text);
  /* 44 */ virtual void floatToText(float value, char* text);
  /* 45 */ virtual void integerToText(std::int32_t value, char* text);

  EffectDescriptor* descriptor() { return &descriptor_; }
  static EffectCore* fromDescriptor(EffectDescriptor* d) { return static_cast<EffectCore*>(d->object); }

  // Called by an editor's constructor: the effect becomes the editor's one
  // owner and the host learns that an editor is available.
  void registerEditor(EditorCore* editor);
  EditorCore* editorObject() const { return editor_.get(); }

 protected:
  // Sends a request to the host; answers 0 when there is no callback.
  XfpWord callHost(std::int32_t opcode, std::int32_t index = 0, XfpWord value = 0,
                   void* ptr = nullptr, float opt = 0.0f);
  bool hasHost() const { return hostCallback_ != nullptr; }
  void setFlag(std::int32_t bit, bool on);
  // Destroys the editor now. A derived effect calls it first in its destructor,
  // so that the editor goes before anything of the effect it points at.
  void destroyEditor();

  float sampleRate_ = 44100.0f;
  std::unique_ptr<EditorCore> editor_;
  HostCallback hostCallback_;
  std::int32_t programCount_;
  std::int32_t parameterCount_;
  std::int32_t currentProgram_ = 0;
  std::int32_t blockSize_ = 1024;
  EffectDescriptor descriptor_;
};
