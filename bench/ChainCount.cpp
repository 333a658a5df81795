// Runs BLOCKS internal blocks through the chain (stereo, 44.1 kHz, every stage
// on, key mode 1), as plugin_bench's chain row does, and nothing else: under
// valgrind --tool=callgrind, the difference between two block counts is the
// chain's instruction count, free of start-up and of the timing noise of a
// shared machine.
//
//   chain_count BLOCKS [plain]
//
// With "plain" the chain takes the loops built for processors without AVX,
// wherever it runs.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsp/DspMath.h"
#include "model/DynamicsParameterTable.h"
#include "model/ProcessingChain.h"

int main(int argc, char** argv) {
  const int blocks = argc > 1 ? std::atoi(argv[1]) : 200;
  if (argc > 2 && std::strcmp(argv[2], "plain") == 0) dsp::vexAllowed() = false;
  constexpr int kFrames = dsp::ProcessingChain::kBlockSize;
  constexpr double kPi = 3.14159265358979323846;
  DynamicsParameterTable store;
  dsp::ProcessingChain chain(2, 44100.0, 2);
  store.markAllChanged();
  for (int id : {kParamOnOff, kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn, kParamAGMode})
    store.setValue(id, 1.0f);
  store.setValue(kParamCThresh, -30.0f);
  chain.applyParameters(store);
  std::vector<float> left(kFrames), right(kFrames), outLeft(kFrames), outRight(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    const double t = i / 44100.0;
    left[i] = static_cast<float>(0.9 * std::sin(2 * kPi * 220.0 * t) * (0.6 + 0.4 * std::sin(2 * kPi * 3.0 * t)) +
                                 0.3 * std::sin(2 * kPi * 3520.0 * t));
    right[i] = left[i];
  }
  float* in[2] = {left.data(), right.data()};
  float* out[2] = {outLeft.data(), outRight.data()};
  for (int k = 0; k < blocks; ++k) {
    chain.applyParameters(store);
    chain.process(in, out, kFrames);
    chain.updateMeters(store);
  }
  return 0;
}
