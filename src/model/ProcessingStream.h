#pragma once

#include <cstdint>
#include <vector>

#include "model/ProcessingChain.h"

// Everything one process call works with, built together on a host thread
// and handed to the audio thread as a whole: the chain, the channel count it
// was built for, and the buffers of the accumulating path.
struct ProcessingStream {
  ProcessingStream(std::int32_t inputCount, double sampleRate, std::int32_t outputCount);

  dsp::ProcessingChain chain;
  std::int32_t inputs;
  // Where the accumulating path processes, so the host's inputs stay intact.
  std::vector<float> accumulateBuffers;
  std::vector<float*> accumulateChannels;
};
