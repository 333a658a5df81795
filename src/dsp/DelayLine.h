#pragma once

#include <algorithm>
#include <vector>

#include "dsp/CompilerHints.h"
#include "dsp/WideLanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp {

// The look-ahead delay line: per channel, the last L - 1 samples and room for a
// span of new ones behind them, in one straight run of storage, with one write
// index shared by all channels. A slot written now is read L - 1 steps later,
// which is the stage's latency: the read slot is always latency() slots before
// the write slot. Nothing wraps within a pass, so a pass is one straight loop
// however its steps fall; when the next pass would run past the end of the
// storage, room() first moves the last L - 1 samples of every channel to its
// front. The span is a whole number of the chain's blocks, so for the chain
// that move falls between blocks and copies L - 1 samples once in several
// blocks. Storage is made once, in allocate: the channels' runs lie one after
// the other in one block.
class DelayLine {
 public:
  // The frames the span is made of; no pass may be longer than span().
  static constexpr int kSpanFrames = 512;
  static constexpr int kMostSpans = 16;

  // L = trunc(fs * seconds), the product in double precision; seconds is the
  // float nearest the stage's look-ahead time. At rates so low that this is
  // less than one frame the line keeps one slot: it then delays by nothing,
  // which is still its latency.
  void allocate(int channels, float sampleRate, float seconds) {
    const double frames = static_cast<double>(sampleRate) * static_cast<double>(seconds);
    allocateFrames(channels, frames >= 1.0 ? static_cast<int>(frames) : 1);
  }

  void allocateFrames(int channels, int length) {
    length_ = length;
    latency_ = length - 1;
    // Eight latencies of new slots between two moves, so that a move costs an
    // eighth of a copy per sample, but never more than kMostSpans blocks of
    // them: at rates far beyond audio the line then takes hardly more than
    // the latency itself.
    const long long spans = (8LL * latency_ + kSpanFrames - 1) / kSpanFrames;
    span_ = kSpanFrames * static_cast<int>(spans < 1 ? 1 : spans > kMostSpans ? kMostSpans : spans);
    stride_ = latency_ + span_;
    channels_ = channels;
    buffer_.assign(static_cast<std::size_t>(channels) * static_cast<std::size_t>(stride_), 0.0f);
    write_ = latency_;
  }

  // A plain delay of latency() frames from in to out; in and out may be the
  // same blocks.
  void delay(const float* const* in, float* const* out, int channels, int frames) {
    for (int done = 0; done < frames;) {
      const int n = frames - done < span_ ? frames - done : span_;
      const int w = room(write_, n);
      int next = w;
      for (int ch = 0; ch < channels; ++ch) next = pass(ch, w, in[ch] + done, out[ch] + done, n);
      write_ = next;
      done += n;
    }
  }

  void reset() {
    std::fill(buffer_.begin(), buffer_.end(), 0.0f);
    write_ = latency_;
  }

  int length() const { return length_; }
  int latency() const { return latency_; }
  int span() const { return span_; }
  // The slots each channel keeps.
  int slots() const { return stride_; }

  // The write index to start a pass of frames steps (at most span()) from,
  // where the line stands at write index w: w itself while the pass fits
  // before the end of the storage, and otherwise the front, where the last
  // latency() samples of every channel move first.
  int room(int w, int frames) {
    if (w + frames <= stride_) return w;
    for (int ch = 0; ch < channels_; ++ch) {
      float* const b = channel(ch);
      std::copy(b + w - latency_, b + w, b);
    }
    return latency_;
  }

  // Whether a loop may take four steps at once by reading their four delayed
  // slots before writing their four new ones: the read slots then lie all
  // before the write slots. In a line of fewer than five slots a sample
  // written in one of the four steps is read in a later one of them, and each
  // step must write before it reads.
  bool wide() const { return latency_ >= 4; }

  void advance(int w) { write_ = w; }

  // Passes frames samples of one channel through the line, starting at write
  // index w, which room gave for them: at each step the slot latency() before
  // w goes to out, x goes into slot w, and w moves on. out may be x. Answers
  // the write index after the last step; every channel of a pass starts from
  // the same index.
  int pass(int ch, int w, const float* x, float* out, int frames) { return pass(ch, w, x, out, frames, Unchanged{}); }

  // pass, with each delayed sample put through op on its way out: op(v, i)
  // answers what goes to out[i] for the sample v, and op takes four samples at
  // out[i] ... out[i + 3] at once as well, so that the line and a gain go in
  // one sweep. op comes by value: a copy of its own cannot be changed by the
  // stores to out, so its pointer and constants stay in registers.
  template <class Op>
  int pass(int ch, int w, const float* x, float* out, int frames, Op op) {
    return run(ch, w, x, out, frames, op);
  }

  // pass, with what op gathers on the way (a peak, say) in kept afterwards.
  // The pass works on a copy of its own, for the reason above.
  template <class Op>
  HD_ALWAYS_INLINE int passKeeping(int ch, int w, const float* x, float* out, int frames, Op& kept) {
    Op op = kept;
    w = run(ch, w, x, out, frames, op);
    kept = op;
    return w;
  }

  float* channel(int ch) { return buffer_.data() + static_cast<std::size_t>(ch) * static_cast<std::size_t>(stride_); }
  int writeIndex() const { return write_; }

 private:
  template <class Op>
  HD_ALWAYS_INLINE int run(int ch, int w, const float* x, float* out, int frames, Op& op) {
    float* const src = channel(ch) + w - latency_;
    float* const dst = channel(ch) + w;
    // Eight steps at once read their eight delayed slots before writing:
    // that needs them all before the write slots, as wide() does for four.
    int k = latency_ >= 8 ? dsp::wide::delayRunWhereWide(src, x, dst, out, frames, 0, op) : 0;
#if defined(__SSE2__)
    if (wide()) {
      for (; k + 4 <= frames; k += 4) {
        const __m128 delayed = _mm_loadu_ps(src + k);
        const __m128 v = _mm_loadu_ps(x + k);
        _mm_storeu_ps(dst + k, v);
        _mm_storeu_ps(out + k, op(delayed, k));
      }
    }
#endif
    for (; k < frames; ++k) {
      dst[k] = x[k];
      out[k] = op(src[k], k);
    }
    return w + frames;
  }

  struct Unchanged {
    float operator()(float v, int) const { return v; }
#if defined(__SSE2__)
    __m128 operator()(__m128 v, int) const { return v; }
#endif
#if defined(HD_WIDE_LANES)
    HD_WIDE __m256 operator()(__m256 v, int) const { return v; }
#endif
  };

  std::vector<float> buffer_;
  int length_ = 0;
  int latency_ = 0;
  int span_ = kSpanFrames;
  // Each channel's slots: the latency and the span.
  int stride_ = 0;
  int channels_ = 0;
  int write_ = 0;
};

}  // namespace dsp
