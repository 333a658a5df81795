// The dispatcher, the parameter functions and the process functions of a live
// instance called in the order and with the arguments the input spells out.
// Each call takes twelve bytes: a selector, an opcode, a pointer choice, a
// real-number choice and two 32-bit arguments.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "FuzzInstance.h"
#include "platform/HostWindow.h"

namespace {

// Rates the host might announce, usable and unusable; the processing of rates
// far beyond any audio rate is not this target's subject.
constexpr float kRates[] = {44100.0f, 48000.0f, 500.0f, 8000.0f, 22050.0f, 96000.0f, 192000.0f, 0.0f,
                            -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
constexpr std::size_t kRateCount = sizeof kRates / sizeof kRates[0];

std::int32_t word(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return static_cast<std::int32_t>(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::HostWindow* window = [] {
    std::string error;
    return platform::openHostWindow("fuzz", 420, 418, error);
  }();
  fuzz::Instance instance;
  EffectDescriptor* d = instance.descriptor();
  alignas(8) unsigned char buffer[8192];
  std::vector<float> left(4097), right(4097);

  for (std::size_t at = 0; at + 12 <= size; at += 12) {
    const std::uint8_t* call = data + at;
    const std::int32_t a = word(call + 4);
    const std::int32_t b = word(call + 8);
    float opt;
    if (call[3] < 128) {
      opt = kRates[call[3] % kRateCount];
    } else {
      std::memcpy(&opt, call + 8, 4);
    }
    switch (call[0] % 8) {
      case 0:
      case 1:
      case 2: {
        std::int32_t op = static_cast<std::int32_t>(call[1]) - 4;  // -4 to 251
        if (call[1] == 255) op = a;
        if (op == kOpClose) op = kOpOpen;  // the instance ends only with the input
        void* ptr = nullptr;
        switch (call[2] % 4) {
          case 0: break;
          case 1:
            std::memset(buffer, 0, sizeof buffer);
            ptr = buffer;
            break;
          case 2: {
            // Text or data from the input itself, terminated.
            const std::size_t n = std::min<std::size_t>(size - at, sizeof buffer - 1);
            std::memcpy(buffer, call, n);
            buffer[n] = 0;
            ptr = buffer;
            break;
          }
          default:
            std::memset(buffer, 0x5A, sizeof buffer);
            ptr = buffer;
        }
        if (op == kOpEditorOpen) ptr = call[2] % 2 && window ? platform::hostWindowHandle(window) : nullptr;
        // The product's picture request writes value pixels: keep it within the buffer.
        XfpWord value = b;
        if (op == kOpReserved50 && a == kEditorPictureRequest) value = std::min<XfpWord>(b, sizeof buffer / 4);
        if (op == kOpLoadChunk && ptr == buffer) value = std::min<XfpWord>(b, sizeof buffer);
        instance.dispatch(op, a, value, ptr, opt);
        break;
      }
      case 3:
      case 4: {
        float v;
        std::memcpy(&v, call + 8, 4);
        d->setParameter(d, a % 40, v);
        break;
      }
      case 5: {
        const float v = d->getParameter(d, a);
        if (!(v >= 0.0f && v <= 1.0f)) fuzz::fail("a parameter reads outside 0..1");
        break;
      }
      default: {
        const std::int32_t frames = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) % 4097);
        for (std::int32_t i = 0; i < frames; ++i) {
          left[i] = static_cast<float>((static_cast<std::uint32_t>(i) * 37u + static_cast<std::uint32_t>(b)) % 200u) * 0.01f - 1.0f;
          right[i] = -left[i];
        }
        float* in[] = {left.data(), right.data()};
        float* out[] = {right.data(), left.data()};
        if (call[2] & 1)
          d->processOverwriting(d, in, call[2] & 2 ? in : out, frames);
        else
          d->processAccumulating(d, in, call[2] & 2 ? in : out, frames);
      }
    }
  }
  instance.checkParameters();
  return 0;
}
