#pragma once

#include <algorithm>
#include <vector>

#include "dsp/CompilerHints.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp {

// The look-ahead delay line: one circular buffer of L floats per channel and one
// write index shared by all of them. A slot written now is read L - 1 steps
// later, which is the stage's latency. Storage is made once, in allocate: the
// channels' buffers lie one after the other in one block.
//
// Per sample: r = readIndex(); for each channel out = exchange(ch, in, r);
// then advance(r). The stages' loops work on channel() and writeIndex()
// directly, which is the same thing without going through the object.
class DelayLine {
 public:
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
    buffer_.assign(static_cast<std::size_t>(channels) * static_cast<std::size_t>(length_), 0.0f);
    write_ = 0;
  }

  // A plain delay of latency() frames from in to out; in and out may be the
  // same blocks.
  void delay(const float* const* in, float* const* out, int channels, int frames) {
    if (frames <= 0) return;
    int w = write_;
    for (int ch = 0; ch < channels; ++ch) w = pass(ch, write_, in[ch], out[ch], frames);
    write_ = w;
  }

  void reset() {
    std::fill(buffer_.begin(), buffer_.end(), 0.0f);
    write_ = 0;
  }

  int length() const { return length_; }
  int latency() const { return length_ - 1; }

  int readIndex() const { return next(write_); }
  // The slot after w, wrapping at L.
  int next(int w) const {
    const int r = w + 1;
    return r == length_ ? 0 : r;
  }

  // Writes x at the write slot of channel ch and answers the value at slot r.
  float exchange(int ch, float x, int r) {
    float* b = channel(ch);
    b[write_] = x;
    return b[r];
  }

  void advance(int r) { write_ = r; }

  // Passes frames samples of one channel through the line, starting at write
  // index w: at each step the slot one ahead of w goes to out, x goes into
  // slot w, and w moves on, exactly as exchange and advance do. out may be x.
  // Answers the write index after the last step; every channel of a block
  // starts from the same index.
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

  float* channel(int ch) { return buffer_.data() + static_cast<std::size_t>(ch) * static_cast<std::size_t>(length_); }
  int writeIndex() const { return write_; }

  // The steps of a pass of frames samples from write index w, for a loop that
  // works on the channels' slots itself (several channels, or several lines,
  // in one sweep): body(i, count, write, read) does steps i ... i + count - 1,
  // whose write slots are write + k and read slots read + k for k < count.
  // Within a run of more than one step the read slot is one past the write
  // slot, so a run can be read ahead of being written four at a time; a step
  // where the read slot wraps comes alone (count 1), and there the body must
  // write before it reads, as for a line of one slot the two are the same.
  // Answers the write index after the last step.
  template <class Body>
  HD_ALWAYS_INLINE int runs(int w, int frames, Body&& body) const {
    const int last = length_ - 1;
    int i = 0;
    while (i < frames) {
      if (w >= last) {
        const int r = next(w);
        body(i, 1, w, r);
        w = r;
        ++i;
        continue;
      }
      const int run = frames - i < last - w ? frames - i : last - w;
      body(i, run, w, w + 1);
      i += run;
      w += run;
    }
    return w;
  }

 private:
  template <class Op>
  HD_ALWAYS_INLINE int run(int ch, int w, const float* x, float* out, int frames, Op& op) {
    float* const b = channel(ch);
    const int last = length_ - 1;
    int i = 0;
    while (i < frames) {
      if (w >= last) {
        // The read slot wraps to 0 (for a line of one slot it is the slot
        // just written).
        const int r = next(w);
        const float v = x[i];
        b[w] = v;
        out[i] = op(b[r], i);
        w = r;
        ++i;
        continue;
      }
      // Up to the end of the buffer the read slot is w + 1, with no wrap: each
      // slot is read one step before it is written, so a run of them can be
      // read ahead of being written four at a time.
      const int run = frames - i < last - w ? frames - i : last - w;
      const float* const src = b + w + 1;
      float* const dst = b + w;
      int k = 0;
#if defined(__SSE2__)
      for (; k + 4 <= run; k += 4) {
        const __m128 delayed = _mm_loadu_ps(src + k);
        const __m128 v = _mm_loadu_ps(x + i + k);
        _mm_storeu_ps(dst + k, v);
        _mm_storeu_ps(out + i + k, op(delayed, i + k));
      }
#endif
      for (; k < run; ++k) {
        const float delayed = src[k];
        const float v = x[i + k];
        dst[k] = v;
        out[i + k] = op(delayed, i + k);
      }
      i += run;
      w += run;
    }
    return w;
  }

  struct Unchanged {
    float operator()(float v, int) const { return v; }
#if defined(__SSE2__)
    __m128 operator()(__m128 v, int) const { return v; }
#endif
  };

  std::vector<float> buffer_;
  int length_ = 0;
  int write_ = 0;
};

}  // namespace dsp
