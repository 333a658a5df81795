// The shell test fixture's effect: every base default stays, parameters are kept
// so a host can see values go in and come back, and the accumulating process adds
// the first input to every output.

#include "shell/EffectBase.h"
#include "shell/EffectFactory.h"

namespace {

class FixtureEffect : public EffectBase {
 public:
  static constexpr std::int32_t kParameters = 29;

  explicit FixtureEffect(HostCallback host) : EffectBase(host, 10, kParameters) {}

  void setParameter(std::int32_t index, float value) override {
    if (index >= 0 && index < kParameters) values_[index] = value;
  }

  float getParameter(std::int32_t index) override {
    return (index >= 0 && index < kParameters) ? values_[index] : 0.0f;
  }

  void processAccumulating(float** inputs, float** outputs, std::int32_t frames) override {
    for (std::int32_t c = 0; c < descriptor()->outputCount; ++c)
      for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] += inputs[0][i];
  }

 private:
  float values_[kParameters] = {};
};

}  // namespace

EffectBase* createEffect(HostCallback host) { return new FixtureEffect(host); }
