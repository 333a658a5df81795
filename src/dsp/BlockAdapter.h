#pragma once

#include <cstdint>
#include <vector>

namespace dsp {

// Cuts host blocks of any length into internal blocks of a fixed size. Host
// output lags host input by exactly one internal block. All storage is made at
// construction; transferring allocates nothing.
class BlockAdapter {
 public:
  // outputCount -1 means "as many as inputs".
  BlockAdapter(std::int32_t inputCount, std::int32_t outputCount, std::int32_t blockSize);
  BlockAdapter(const BlockAdapter&) = delete;
  BlockAdapter& operator=(const BlockAdapter&) = delete;

  virtual ~BlockAdapter();
  // Zeroes every internal block and starts a new internal block.
  virtual void clear();
  virtual void transferOneChannel(float* const* inputs, float* const* outputs, std::int32_t frames);
  virtual void transferSameCount(float* const* inputs, float* const* outputs, std::int32_t frames);
  virtual void transferDifferentCount(float* const* inputs, float* const* outputs, std::int32_t frames);
  // Called once per full internal block; the chain does its work here.
  virtual void processBlock(float* const* in, float* const* out);

  // Runs the transfer routine chosen at construction.
  void transfer(float* const* inputs, float* const* outputs, std::int32_t frames) {
    (this->*transfer_)(inputs, outputs, frames);
  }

  std::int32_t inputCount() const { return inputCount_; }
  std::int32_t outputCount() const { return outputCount_; }
  std::int32_t blockSize() const { return blockSize_; }
  std::int32_t fillPosition() const { return fillPosition_; }

 protected:
  // From now on the host's inputs are copied in with every sample that is not
  // a finite number of magnitude at most bound taken as 0 (BlockOps.h's
  // copyDroppingWild), so that processBlock sees none of them.
  void dropWildInputs(float bound) { wildBound_ = bound; }

 private:
  void copyIn(float* to, const float* from, std::int32_t n) const;
  template <bool kInterleaveChannels>
  void exchange(std::int32_t inChannels, std::int32_t outChannels, float* const* inputs, float* const* outputs,
                std::int32_t n);
  template <bool kInterleaveChannels>
  void transferChannels(std::int32_t inChannels, std::int32_t outChannels, float* const* inputs,
                        float* const* outputs, std::int32_t frames);

  std::int32_t inputCount_;
  std::int32_t outputCount_;
  bool sameCount_;
  std::int32_t blockSize_;
  std::int32_t fillPosition_ = 0;
  // Not above 0: the inputs are copied as they are.
  float wildBound_ = 0.0f;
  // Whether the processor takes eight samples at once for the copy-in.
  bool wide_ = false;
  std::vector<float> storage_;
  std::vector<float*> inputBlocks_;
  std::vector<float*> outputBlocks_;
  std::vector<float*> hostInputs_;
  std::vector<float*> hostOutputs_;
  void (BlockAdapter::*transfer_)(float* const*, float* const*, std::int32_t);
};

}  // namespace dsp
