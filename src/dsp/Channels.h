#pragma once

namespace dsp {

// The channel pointers a stage's loop works on. For a channel count fixed at
// compile time they are copied into the object, so the compiler keeps them in
// registers for the whole loop instead of reading the caller's array again
// after every store; otherwise the caller's array is used as it is.
template <int kChannels, typename T>
class Channels {
 public:
  explicit Channels(T const* pointers) {
    if constexpr (kChannels > 0) {
      for (int c = 0; c < kChannels; ++c) copy_[c] = pointers[c];
    } else {
      all_ = pointers;
    }
  }

  T operator[](int c) const {
    if constexpr (kChannels > 0)
      return copy_[c];
    else
      return all_[c];
  }

 private:
  T copy_[kChannels > 0 ? kChannels : 1] = {};
  T const* all_ = nullptr;
};

}  // namespace dsp
