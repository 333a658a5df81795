// Every one of the 2^32 float inputs through the soft clipper's block loop,
// which shapes four samples at a time, and through its one-sample curve, in
// the plain build and in the three-operand one: the two forms must give the
// same bits everywhere. A sample that is not a number must come out as it went
// in. Prints the number of inputs that differ and exits with 1 if there are
// any.
//
//   curve_sweep

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dsp/DspMath.h"
#include "dsp/SoftClipper.h"

namespace {

std::uint32_t bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

float fromBits(std::uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

}  // namespace

int main() {
  constexpr std::uint64_t kChunk = 1u << 20;
  std::vector<float> in(kChunk), out(kChunk);
  std::uint64_t wrong = 0;
  for (bool vex : {false, true}) {
    dsp::vexAllowed() = vex;
    if (vex && !dsp::hasVex()) continue;
    dsp::SoftClipper clipper(1);
    for (std::uint64_t first = 0; first < (1ull << 32); first += kChunk) {
      for (std::uint64_t k = 0; k < kChunk; ++k) in[k] = fromBits(static_cast<std::uint32_t>(first + k));
      const float* src[] = {in.data()};
      float* dst[] = {out.data()};
      clipper.process(src, dst, static_cast<std::int32_t>(kChunk));
      for (std::uint64_t k = 0; k < kChunk; ++k) {
        const float x = in[k];
        const float expected = std::isnan(x) ? x : clipper.shapeSample(x);
        if (bits(out[k]) != bits(expected) && ++wrong <= 10)
          std::printf("%s build, input %08x: %08x against %08x\n", vex ? "three-operand" : "plain", bits(x),
                      bits(out[k]), bits(expected));
      }
    }
  }
  std::printf("%llu inputs differ\n", static_cast<unsigned long long>(wrong));
  return wrong == 0 ? 0 : 1;
}
