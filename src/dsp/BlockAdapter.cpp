#include "dsp/BlockAdapter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/BlockOps.h"

#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define HD_WIDE_COPY_IN 1
#endif

namespace dsp {

#if defined(HD_WIDE_COPY_IN)
namespace {

// copyDroppingWild eight samples at a time in 256-bit registers, the rest
// four or one at a time: each lane does the same comparison and mask, so the
// bits are the same. The loop keeps its few values in registers; nothing of
// 256 bits goes to the stack, whose alignment the 32-bit Windows convention
// does not promise.
__attribute__((target("avx"))) void copyDroppingWildWide(const float* x, float* y, int frames, float bound) {
  int i = 0;
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 limit = _mm256_set1_ps(bound);
  for (; i + 8 <= frames; i += 8) {
    const __m256 v = _mm256_loadu_ps(x + i);
    _mm256_storeu_ps(y + i, _mm256_and_ps(v, _mm256_cmp_ps(_mm256_and_ps(v, magnitude), limit, _CMP_LE_OS)));
  }
  copyDroppingWild(x + i, y + i, frames - i, bound);
}

// One channel's exchange in one sweep: frames samples from x to y as
// copyDroppingWildWide takes them, and as many from from to to as they are.
// Each group of eight is read from x before the same group is written to to,
// so to may be x (the same channel's host input and output); y and from are
// the adapter's own blocks.
__attribute__((target("avx"))) void exchangeDroppingWildWide(const float* x, float* y, const float* from, float* to,
                                                            int frames, float bound) {
  int i = 0;
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 limit = _mm256_set1_ps(bound);
#pragma GCC unroll 4
  for (; i + 8 <= frames; i += 8) {
    const __m256 v = _mm256_loadu_ps(x + i);
    const __m256 w = _mm256_loadu_ps(from + i);
    _mm256_storeu_ps(y + i, _mm256_and_ps(v, _mm256_cmp_ps(_mm256_and_ps(v, magnitude), limit, _CMP_LE_OS)));
    _mm256_storeu_ps(to + i, w);
  }
  for (; i < frames; ++i) {
    const float v = x[i];
    to[i] = from[i];
    y[i] = std::fabs(v) <= bound ? v : 0.0f;
  }
}

}  // namespace
#endif

BlockAdapter::BlockAdapter(std::int32_t inputCount, std::int32_t outputCount, std::int32_t blockSize)
    : inputCount_(inputCount),
      outputCount_(outputCount == -1 ? inputCount : outputCount),
      sameCount_(outputCount == -1 || outputCount == inputCount),
      blockSize_(blockSize),
      wide_(hasVex()) {
  // The stages always write inputCount channels, so there are output blocks for
  // the larger of the two counts; the host sees only outputCount of them, and
  // those above inputCount stay silent.
  const std::int32_t outputBlocks = std::max(inputCount_, outputCount_);
  storage_.assign(static_cast<std::size_t>(inputCount_ + outputBlocks) * blockSize_, 0.0f);
  for (std::int32_t c = 0; c < inputCount_; ++c)
    inputBlocks_.push_back(storage_.data() + static_cast<std::size_t>(c) * blockSize_);
  for (std::int32_t c = 0; c < outputBlocks; ++c)
    outputBlocks_.push_back(storage_.data() + static_cast<std::size_t>(inputCount_ + c) * blockSize_);
  hostInputs_.assign(static_cast<std::size_t>(inputCount_), nullptr);
  hostOutputs_.assign(static_cast<std::size_t>(outputCount_), nullptr);

  if (sameCount_ && inputCount_ == 1)
    transfer_ = &BlockAdapter::transferOneChannel;
  else if (sameCount_)
    transfer_ = &BlockAdapter::transferSameCount;
  else
    transfer_ = &BlockAdapter::transferDifferentCount;
}

BlockAdapter::~BlockAdapter() = default;

void BlockAdapter::clear() {
  std::fill(storage_.begin(), storage_.end(), 0.0f);
  fillPosition_ = 0;
}

void BlockAdapter::processBlock(float* const*, float* const*) {}

void BlockAdapter::copyIn(float* to, const float* from, std::int32_t n) const {
  if (wildBound_ > 0.0f) {
#if defined(HD_WIDE_COPY_IN)
    if (wide_) {
      copyDroppingWildWide(from, to, n, wildBound_);
      return;
    }
#endif
    copyDroppingWild(from, to, n, wildBound_);
  } else {
    std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(float));
  }
}

// Copies n frames of the host's inputs into the internal blocks at the fill
// position and as many of the finished output out. With kInterleaveChannels
// each channel's input is copied before its output, so a host output aliasing
// the same channel's input is safe; otherwise all inputs are copied before any
// output.
template <bool kInterleaveChannels>
void BlockAdapter::exchange(std::int32_t inChannels, std::int32_t outChannels, float* const* inputs,
                            float* const* outputs, std::int32_t n) {
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
  if (kInterleaveChannels) {
#if defined(HD_WIDE_COPY_IN)
    if (wide_ && wildBound_ > 0.0f) {
      for (std::int32_t c = 0; c < inChannels; ++c)
        exchangeDroppingWildWide(inputs[c], inputBlocks_[c] + fillPosition_, outputBlocks_[c] + fillPosition_,
                                 outputs[c], n, wildBound_);
      return;
    }
#endif
    for (std::int32_t c = 0; c < inChannels; ++c) {
      copyIn(inputBlocks_[c] + fillPosition_, inputs[c], n);
      std::memcpy(outputs[c], outputBlocks_[c] + fillPosition_, bytes);
    }
  } else {
    for (std::int32_t c = 0; c < inChannels; ++c) copyIn(inputBlocks_[c] + fillPosition_, inputs[c], n);
    for (std::int32_t c = 0; c < outChannels; ++c) std::memcpy(outputs[c], outputBlocks_[c] + fillPosition_, bytes);
  }
}

// Exchanges frames with the host through the internal blocks, processing each
// block as it fills.
template <bool kInterleaveChannels>
void BlockAdapter::transferChannels(std::int32_t inChannels, std::int32_t outChannels,
                                    float* const* inputs, float* const* outputs,
                                    std::int32_t frames) {
  // A host block that leaves the internal block unfinished, as every small one
  // mostly does: the frames are exchanged and nothing else happens.
  if (frames > 0 && frames < blockSize_ - fillPosition_) {
    exchange<kInterleaveChannels>(inChannels, outChannels, inputs, outputs, frames);
    fillPosition_ += frames;
    return;
  }
  for (std::int32_t c = 0; c < inChannels; ++c) hostInputs_[c] = inputs[c];
  for (std::int32_t c = 0; c < outChannels; ++c) hostOutputs_[c] = outputs[c];

  while (frames > 0) {
    const std::int32_t room = blockSize_ - fillPosition_;
    const std::int32_t n = frames < room ? frames : room;
    exchange<kInterleaveChannels>(inChannels, outChannels, hostInputs_.data(), hostOutputs_.data(), n);
    if (n < room) {
      fillPosition_ += n;
      return;
    }
    processBlock(inputBlocks_.data(), outputBlocks_.data());
    for (std::int32_t c = 0; c < inChannels; ++c) hostInputs_[c] += n;
    for (std::int32_t c = 0; c < outChannels; ++c) hostOutputs_[c] += n;
    fillPosition_ = 0;
    frames -= n;
  }
}

void BlockAdapter::transferOneChannel(float* const* inputs, float* const* outputs, std::int32_t frames) {
  transferChannels<true>(1, 1, inputs, outputs, frames);
}

void BlockAdapter::transferSameCount(float* const* inputs, float* const* outputs, std::int32_t frames) {
  transferChannels<true>(inputCount_, inputCount_, inputs, outputs, frames);
}

void BlockAdapter::transferDifferentCount(float* const* inputs, float* const* outputs,
                                          std::int32_t frames) {
  transferChannels<false>(inputCount_, outputCount_, inputs, outputs, frames);
}

}  // namespace dsp
