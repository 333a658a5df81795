// Runs BLOCKS internal blocks of the programme through the chain (stereo,
// 44.1 kHz, every stage on, key mode 1), as plugin_bench's chain row does,
// and nothing else: under valgrind --tool=callgrind, the difference between
// two block counts is the chain's instruction count, free of start-up and of
// the timing noise of a shared machine.
//
//   chain_count BLOCKS [plain]
//
// With "plain" the chain takes the loops built for processors without AVX,
// wherever it runs.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Programme.h"
#include "dsp/DspMath.h"
#include "model/DynamicsParameterTable.h"
#include "model/ProcessingChain.h"

int main(int argc, char** argv) {
  const int blocks = argc > 1 ? std::atoi(argv[1]) : 200;
  if (argc > 2 && std::strcmp(argv[2], "plain") == 0) dsp::vexAllowed() = false;
  constexpr int kFrames = dsp::ProcessingChain::kBlockSize;
  DynamicsParameterTable store;
  dsp::ProcessingChain chain(2, 44100.0, 2);
  store.markAllChanged();
  for (int id : {kParamOnOff, kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn, kParamAGMode})
    store.setValue(id, 1.0f);
  store.setValue(kParamCThresh, -30.0f);
  chain.applyParameters(store);
  // The programme is made the same length whatever BLOCKS is, so that the
  // difference between two counts holds no part of making it; longer runs
  // play it again from the start.
  auto input = bench::programme(bench::kFramesPerRun);
  constexpr int kBlocksInProgramme = bench::kFramesPerRun / kFrames;
  std::vector<float> outLeft(kFrames), outRight(kFrames);
  float* out[2] = {outLeft.data(), outRight.data()};
  for (int k = 0; k < blocks; ++k) {
    const int start = (k % kBlocksInProgramme) * kFrames;
    float* in[2] = {input[0].data() + start, input[1].data() + start};
    chain.applyParameters(store);
    chain.process(in, out, kFrames);
    chain.updateMeters(store);
  }
  return 0;
}
