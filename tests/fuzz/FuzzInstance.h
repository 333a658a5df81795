#pragma once

// A live instance of the product's effect for the fuzz targets, made through
// the same function the library's entry calls and driven through its
// descriptor, as a host drives it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "shell/EffectBase.h"
#include "shell/EffectFactory.h"
#include "shell/Opcodes.h"

namespace fuzz {

inline XfpWord XFP_CALL quietHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

// Stops the run with a message: the fuzzer records the input as a crash.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

class Instance {
 public:
  Instance() : d_(createEffect(quietHost)->descriptor()) {}
  ~Instance() { dispatch(kOpClose); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  EffectDescriptor* descriptor() const { return d_; }
  XfpWord dispatch(std::int32_t op, std::int32_t index = 0, XfpWord value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
    return d_->dispatch(d_, op, index, value, ptr, opt);
  }
  std::vector<unsigned char> chunk(bool program) {
    void* data = nullptr;
    const XfpWord size = dispatch(kOpSaveChunk, program ? 1 : 0, 0, &data);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size != (program ? 556 : 5560) || !bytes) fail("get-chunk size");
    return std::vector<unsigned char>(bytes, bytes + size);
  }

  // Every parameter the host can read answers within 0..1.
  void checkParameters() {
    for (std::int32_t i = -1; i < 34; ++i) {
      const float v = d_->getParameter(d_, i);
      if (!(v >= 0.0f && v <= 1.0f)) fail("a parameter reads outside 0..1");
    }
  }

 private:
  EffectDescriptor* d_;
};

}  // namespace fuzz
