// A small plug-in that lets the host be tested for real: "Gain" (0 to 2) scales
// the signal, "Limit" tells whether the last block went over full scale. It takes
// text entry, processes replacing, accepts one input (copying its result to both
// outputs), exchanges 556-byte program chunks, and delays its output by 7 frames,
// a latency it reports on resume. Program p starts with the gain 1 / (p + 1).

#include <cstdio>
#include <cstring>
#include <vector>

#include "shell/EffectBase.h"
#include "shell/EffectFactory.h"

namespace {

// Parameter calls, text entry, chunks and the audio loop all meet in gains_, one gain for each
// program, indexed by currentProgram_, so a program change takes effect without copying anything.
// resume settles how many inputs are read and empties the delay lines before run uses them. run
// writes limit_ at the end of each block, replacing whatever setParameter put there.
class GainEffect : public EffectBase {
 public:
  static constexpr std::int32_t kPrograms = 10;
  static constexpr std::int32_t kLatency = 7;
  static constexpr std::int32_t kProgramBytes = 556;

  explicit GainEffect(HostCallback host) : EffectBase(host, kPrograms, 2) {
    setIdentifier(0x476E4678);  // "GnFx"
    setInputCount(2);
    setOutputCount(2);
    setFlagBit3(true);
    setFlagBit4(true);
    setFlagBit5(true);
    for (std::int32_t p = 0; p < kPrograms; ++p) gains_[p] = 1.0f / static_cast<float>(p + 1);
  }

  void setParameter(std::int32_t index, float value) override {
    // The host's 0 to 1 maps to a gain of 0 to 2: 0.5 stores 1.0, and getParameter halves it back
    // to 0.5.
    if (index == 0) gains_[currentProgram_] = 2.0f * value;
    if (index == 1) limit_ = value;
  }
  float getParameter(std::int32_t index) override {
    return index == 0 ? gains_[currentProgram_] / 2.0f : index == 1 ? limit_ : 0.0f;
  }
  void parameterNameText(std::int32_t index, char* text) override {
    std::strcpy(text, index == 0 ? "Gain" : index == 1 ? "Limit" : "");
  }
  void parameterValueText(std::int32_t index, char* text) override {
    if (index == 0 || index == 1) std::sprintf(text, "%.4f", index == 0 ? gains_[currentProgram_] : limit_);
    else text[0] = '\0';
  }
  bool setParameterFromText(std::int32_t index, char* text) override {
    // "Limit" is a reading, not a setting: it takes no text.
    float value = 0.0f;
    // Text without a leading number is refused and leaves the gain as it was.
    if (index != 0 || std::sscanf(text, "%f", &value) != 1) return false;
    // Typed text is the gain itself, not the host's 0 to 1 value, so "1.5" stores 1.5 and "3" is
    // held at 2.
    gains_[currentProgram_] = value < 0.0f ? 0.0f : value > 2.0f ? 2.0f : value;
    return true;
  }

  void programName(char* text) override { name(currentProgram_, text); }
  bool programNameAt(std::int32_t, std::int32_t program, char* text) override {
    if (program < 0 || program >= kPrograms) return false;
    name(program, text);
    return true;
  }

  // The caller gets a pointer into chunk_, which stays this object's and holds good only until the
  // next save or the effect's end. Each 556-byte block carries its gain in the first four bytes
  // and zeros after; a bank is 5560 bytes.
  std::int32_t saveChunk(void** data, bool isProgram) override {
    chunk_.assign(static_cast<std::size_t>(isProgram ? kProgramBytes : kPrograms * kProgramBytes), 0);
    for (std::int32_t p = 0; p < (isProgram ? 1 : kPrograms); ++p)
      std::memcpy(&chunk_[static_cast<std::size_t>(p * kProgramBytes)],
                  &gains_[isProgram ? currentProgram_ : p], sizeof(float));
    *data = chunk_.data();
    return static_cast<std::int32_t>(chunk_.size());
  }
  std::int32_t loadChunk(void* data, std::int32_t size, bool isProgram) override {
    const char* bytes = static_cast<const char*>(data);
    // Only an exact size is taken; with any other the gains stay unchanged.
    if (isProgram && size == kProgramBytes) std::memcpy(&gains_[currentProgram_], bytes, sizeof(float));
    if (!isProgram && size == kPrograms * kProgramBytes)
      for (std::int32_t p = 0; p < kPrograms; ++p)
        std::memcpy(&gains_[p], bytes + p * kProgramBytes, sizeof(float));
    return 0;
  }

  void resume() override {
    inputs_ = hostInputConnected(1) ? 2 : 1;
    // at_ may stay where it is, since every slot is now silent.
    std::memset(delay_, 0, sizeof delay_);
    setLatencyFrames(kLatency);
  }

  void processOverwriting(float** inputs, float** outputs, std::int32_t frames) override {
    run(inputs, outputs, frames, false);
  }
  void processAccumulating(float** inputs, float** outputs, std::int32_t frames) override {
    run(inputs, outputs, frames, true);
  }

 private:
  void name(std::int32_t program, char* text) { std::sprintf(text, "Gain %d", program); }

  void run(float** inputs, float** outputs, std::int32_t frames, bool add) {
    const float gain = gains_[currentProgram_];
    bool over = false;
    for (std::int32_t i = 0; i < frames; ++i) {
      for (int c = 0; c < 2; ++c) {
        const float x = inputs[inputs_ == 2 ? c : 0][i] * gain;
        float* line = delay_[c];
        // Read before the slot is overwritten: it holds the sample stored seven frames earlier,
        // with the gain of that moment.
        const float y = line[at_];
        line[at_] = x;
        // Tests the delayed sample alone, before any mixing into the output; exactly 1.0 is not
        // over.
        over = over || y > 1.0f || y < -1.0f;
        outputs[c][i] = add ? outputs[c][i] + y : y;
      }
      // Advances once a frame, after both channels have used the same slot; 6 wraps to 0.
      at_ = (at_ + 1) % kLatency;
    }
    limit_ = over ? 1.0f : 0.0f;
  }

  float gains_[kPrograms];
  float limit_ = 0.0f;
  std::int32_t inputs_ = 2;
  float delay_[2][kLatency] = {};
  std::int32_t at_ = 0;
  std::vector<char> chunk_;
};

}  // namespace

EffectBase* createEffect(HostCallback host) { return new GainEffect(host); }
