#include "model/ChainExchange.h"

#include <thread>

#include "model/ProcessingStream.h"

ProcessingStream::ProcessingStream(std::int32_t inputCount, double sampleRate, std::int32_t outputCount)
    : chain(inputCount, sampleRate, outputCount), inputs(inputCount) {
  const std::int32_t channels = inputCount > outputCount ? inputCount : outputCount;
  accumulateBuffers.assign(static_cast<std::size_t>(channels) * dsp::ProcessingChain::kBlockSize, 0.0f);
  for (std::int32_t c = 0; c < channels; ++c)
    accumulateChannels.push_back(accumulateBuffers.data() +
                                 static_cast<std::size_t>(c) * dsp::ProcessingChain::kBlockSize);
}

ChainExchange::~ChainExchange() { delete published_.load(std::memory_order_acquire); }

// A stream published between the load and the announcement is taken at once:
// the loop ends as soon as the announced stream is still the published one.
ProcessingStream* ChainExchange::enter() {
  ProcessingStream* stream = published_.load(std::memory_order_seq_cst);
  for (;;) {
    inUse_.store(stream, std::memory_order_seq_cst);
    ProcessingStream* now = published_.load(std::memory_order_seq_cst);
    if (now == stream) return stream;
    stream = now;
  }
}

void ChainExchange::publish(std::unique_ptr<ProcessingStream> next) {
  ProcessingStream* old = published_.exchange(next.release(), std::memory_order_seq_cst);
  if (!old) return;
  waitUntilLeft(old);
  delete old;
}

std::unique_ptr<ProcessingStream> ChainExchange::withhold() {
  ProcessingStream* old = published_.exchange(nullptr, std::memory_order_seq_cst);
  if (old) waitUntilLeft(old);
  return std::unique_ptr<ProcessingStream>(old);
}

// No process call can take the stream again once it is no longer published,
// so the wait ends with the call that holds it.
void ChainExchange::waitUntilLeft(const ProcessingStream* stream) const {
  while (inUse_.load(std::memory_order_seq_cst) == stream) std::this_thread::yield();
}
