// What a careless or hostile host may do, through the binary interface only:
// the product library loaded through its exported "main". ctest runs every case
// in its own process, so a crash fails that case alone; under the sanitizer
// build LeakSanitizer checks each process at its end.

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/DynamicLibrary.h"
#include "platform/HostWindow.h"
#include "shell/EffectDescriptor.h"
#include "shell/Opcodes.h"

namespace {

using Entry = EffectDescriptor*(XFP_CALL*)(HostCallback);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// A host that answers every request as a plain host would: present, every pin
// connected, no output delay.
XfpWord XFP_CALL plainHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

#if defined(_WIN32)
// Under Wine a crash would start the debugger and wait: end the process with a
// failure instead, so the case fails at once.
void endOnCrash(int signal) {
  std::fprintf(stderr, "crashed with signal %d\n", signal);
  std::fflush(stderr);
  std::_Exit(3);
}
const bool kCrashesEndTheProcess = [] {
  for (int s : {SIGSEGV, SIGILL, SIGFPE}) std::signal(s, endOnCrash);
  return true;
}();
#endif

class Battery : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    library_ = platform::openLibrary(HD_PLUGIN_LIBRARY, error);
    ASSERT_NE(library_, nullptr) << error;
    entry_ = reinterpret_cast<Entry>(platform::findSymbol(library_, "main"));
    ASSERT_NE(entry_, nullptr);
  }
  void TearDown() override {
    for (EffectDescriptor* e : open_) close(e);
    if (window_) platform::closeHostWindow(window_);
    platform::closeLibrary(library_);
  }

  EffectDescriptor* create() {
    EffectDescriptor* e = entry_(plainHost);
    EXPECT_NE(e, nullptr);
    if (e) open_.push_back(e);
    return e;
  }
  void close(EffectDescriptor*& e) {
    if (!e) return;
    EXPECT_EQ(e->dispatch(e, kOpClose, 0, 0, nullptr, 0.0f), 1);
    for (auto& o : open_)
      if (o == e) o = nullptr;
    e = nullptr;
  }
  static XfpWord dispatch(EffectDescriptor* e, std::int32_t op, std::int32_t index = 0, XfpWord value = 0,
                          void* ptr = nullptr, float opt = 0.0f) {
    return e->dispatch(e, op, index, value, ptr, opt);
  }
  void* parentWindow() {
    if (!window_) {
      std::string error;
      window_ = platform::openHostWindow("battery", 420, 418, error);
      EXPECT_NE(window_, nullptr) << error;
    }
    return window_ ? platform::hostWindowHandle(window_) : nullptr;
  }

  // Every parameter the host can see answers within 0..1.
  static void expectParametersInRange(EffectDescriptor* e) {
    for (std::int32_t i = -2; i < 40; ++i) {
      const float v = e->getParameter(e, i);
      EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << "parameter " << i << " reads " << v;
    }
    for (std::int32_t i : {kIntMin, kIntMax, 1000}) EXPECT_EQ(e->getParameter(e, i), 0.0f) << i;
  }

  // A block of noise on both channels, processed by both functions, in place
  // and into separate outputs; the result must be finite.
  static void processBlock(EffectDescriptor* e, std::int32_t frames, unsigned seed = 1) {
    std::vector<float> left(static_cast<std::size_t>(frames) + 1), right(left.size());
    std::vector<float> outLeft(left.size()), outRight(left.size());
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (std::size_t i = 0; i < left.size(); ++i) {
      left[i] = noise(rng);
      right[i] = noise(rng);
    }
    float* in[] = {left.data(), right.data()};
    float* out[] = {outLeft.data(), outRight.data()};
    e->processOverwriting(e, in, out, frames);
    e->processAccumulating(e, in, out, frames);
    e->processOverwriting(e, in, in, frames);
    e->processAccumulating(e, in, in, frames);
    for (std::int32_t i = 0; i < frames; ++i) {
      ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]) && std::isfinite(outLeft[i]) &&
                  std::isfinite(outRight[i]))
          << "frame " << i << " of " << frames;
    }
  }

  static void everyStageOn(EffectDescriptor* e) {
    for (std::int32_t id : {27, 1, 2, 3, 4, 5, 10, 12, 23, 26}) e->setParameter(e, id, 1.0f);
  }

  void* library_ = nullptr;
  Entry entry_ = nullptr;
  std::vector<EffectDescriptor*> open_;
  platform::HostWindow* window_ = nullptr;
};

TEST_F(Battery, InstancesOneAfterAnotherAndManyAtOnce) {
  for (int i = 0; i < 100; ++i) {
    EffectDescriptor* e = create();
    ASSERT_NE(e, nullptr);
    if (i % 10 == 0) {
      dispatch(e, kOpSetActive, 0, 1);
      processBlock(e, 512, i);
    }
    close(e);
  }
  std::vector<EffectDescriptor*> alive;
  for (int i = 0; i < 16; ++i) alive.push_back(create());
  for (int i = 0; i < 16; ++i) {
    alive[i]->setParameter(alive[i], 6, float(i) / 16.0f);
    dispatch(alive[i], kOpSetActive, 0, 1);
  }
  for (int i = 0; i < 16; ++i) {
    processBlock(alive[i], 700, i);
    // Each instance kept its own value.
    EXPECT_NEAR(alive[i]->getParameter(alive[i], 6), std::round(float(i) / 16.0f * 120.0f) / 120.0f, 1e-6f) << i;
  }
  for (auto& e : alive) close(e);
}

// Every opcode with null and with valid pointers, and extreme index, value and
// real-number arguments. Close comes last; the editor opcodes get a real window
// as the valid pointer.
TEST_F(Battery, EveryOpcodeWithNullAndValidPointersAndExtremeArguments) {
  EffectDescriptor* e = create();
  ASSERT_NE(e, nullptr);
  std::vector<std::int32_t> opcodes;
  for (std::int32_t op = 0; op <= 80; ++op)
    if (op != kOpClose) opcodes.push_back(op);
  for (std::int32_t op : {-1, 1000, kIntMin, kIntMax}) opcodes.push_back(op);
  const std::int32_t indices[] = {0, 1, -1, 28, 29, 33, kIntMax, kIntMin};
  const XfpWord values[] = {0, 1, -1, 9, 10, kIntMax, kIntMin};
  const float opts[] = {0.0f, 44100.0f, -1.0f, kNaN, kInf, -kInf};

  alignas(16) unsigned char buffer[8192];
  for (bool null : {true, false}) {
    for (std::int32_t op : opcodes) {
      for (std::int32_t index : indices) {
        for (XfpWord value : values) {
          for (float opt : opts) {
            void* ptr = nullptr;
            if (!null) {
              std::memset(buffer, 0, sizeof buffer);
              ptr = buffer;
              if (op == kOpEditorOpen) ptr = parentWindow();
              // The product's picture request takes a buffer of value pixels.
              if (op == kOpReserved50 && index == kEditorPictureRequest) continue;
            }
            const XfpWord answer = dispatch(e, op, index, value, ptr, opt);
            if (op == kOpSaveChunk && !null) {
              EXPECT_TRUE(answer == 556 || answer == 5560) << answer;
            }
            if (op == kOpEditorOpen) dispatch(e, kOpEditorClose);
          }
        }
      }
    }
    expectParametersInRange(e);
    dispatch(e, kOpSetActive, 0, 1);
    processBlock(e, 1024);
  }
}

TEST_F(Battery, SuspendAndResumeCycles) {
  EffectDescriptor* e = create();
  ASSERT_NE(e, nullptr);
  everyStageOn(e);
  dispatch(e, kOpSetSampleRate, 0, 0, nullptr, 48000.0f);
  dispatch(e, kOpSetBlockSize, 0, 512);
  for (int cycle = 0; cycle < 200; ++cycle) {
    dispatch(e, kOpSetActive, 0, 1);
    if (cycle % 4 == 0) processBlock(e, 300 + cycle, cycle);
    dispatch(e, kOpSetActive, 0, 0);
    if (cycle % 25 == 0) dispatch(e, kOpSetBlockSize, 0, 64 + cycle);
  }
  dispatch(e, kOpSetActive, 0, 0);  // suspended twice
  expectParametersInRange(e);
}

// One sample rate, announced before the first resume and after it, crossed
// with host blocks of many lengths, one larger than the announced block size.
class Rates : public Battery, public ::testing::WithParamInterface<float> {};

TEST_P(Rates, ProcessAtEveryBlockLength) {
  const float rate = GetParam();
  const std::int32_t blocks[] = {1, 7, 511, 512, 513, 4096};
  const std::int32_t kAnnounced = 1024;
  for (bool afterResume : {false, true}) {
    EffectDescriptor* e = create();
    ASSERT_NE(e, nullptr);
    everyStageOn(e);
    dispatch(e, kOpSetBlockSize, 0, kAnnounced);
    if (!afterResume) dispatch(e, kOpSetSampleRate, 0, 0, nullptr, rate);
    dispatch(e, kOpSetActive, 0, 1);
    if (afterResume) {
      dispatch(e, kOpSetSampleRate, 0, 0, nullptr, rate);
      dispatch(e, kOpSetBlockSizeAndRate, 0, kAnnounced, nullptr, rate);
      dispatch(e, kOpSetActive, 0, 0);
      dispatch(e, kOpSetActive, 0, 1);
    }
    for (std::int32_t frames : blocks) {
      processBlock(e, frames, static_cast<unsigned>(frames));
      if (HasFatalFailure()) return;
    }
    processBlock(e, kAnnounced * 3 + 5);
    // No frames, or a negative count: nothing to do.
    float sample = 0.5f;
    float* channels[] = {&sample, &sample};
    for (std::int32_t frames : {0, -1, kIntMin}) {
      e->processOverwriting(e, channels, channels, frames);
      e->processAccumulating(e, channels, channels, frames);
    }
    EXPECT_EQ(sample, 0.5f);
    EXPECT_GE(e->initialDelay, 0);
    expectParametersInRange(e);
    close(e);
  }
}

INSTANTIATE_TEST_SUITE_P(Battery, Rates,
                         ::testing::Values(0.0f, 1.0f, 100.0f, 499.0f, 500.0f, 8000.0f, 22050.0f, 44100.0f,
                                           96000.0f, 192000.0f, 384000.0f, -44100.0f, kNaN, kInf),
                         [](const ::testing::TestParamInfo<float>& info) {
                           const float r = info.param;
                           if (std::isnan(r)) return std::string("NaN");
                           if (std::isinf(r)) return std::string("Inf");
                           if (r < 0.0f) return "Minus" + std::to_string(int(-r));
                           return std::to_string(int(r));
                         });

TEST_F(Battery, EveryParameterAtExtremeValues) {
  EffectDescriptor* e = create();
  ASSERT_NE(e, nullptr);
  dispatch(e, kOpSetActive, 0, 1);
  for (float v : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, kNaN, kInf, -kInf}) {
    for (std::int32_t i = -2; i < 40; ++i) e->setParameter(e, i, v);
    for (std::int32_t i : {kIntMin, kIntMax}) e->setParameter(e, i, v);
    expectParametersInRange(e);
    for (std::int32_t i = 0; i < 29; ++i) {
      const float read = e->getParameter(e, i);
      if (v == 0.0f || v == 1.0f) {
        EXPECT_EQ(read, v) << i;
      }
    }
    processBlock(e, 600);
  }
}

// Text into a buffer filled with a sentinel: the written text ends with its
// terminator inside the documented limit and nothing after the limit changes.
TEST_F(Battery, TextOpcodesStayInsideTheirLimits) {
  EffectDescriptor* e = create();
  ASSERT_NE(e, nullptr);
  // A program name far beyond its field, and a chunk whose names lack their
  // terminator.
  std::string longName(300, 'N');
  dispatch(e, kOpSetProgramName, 0, 0, &longName[0]);
  void* data = nullptr;
  const auto size = dispatch(e, kOpSaveChunk, 0, 0, &data);
  ASSERT_EQ(size, 5560);
  std::vector<unsigned char> bank(static_cast<const unsigned char*>(data),
                                  static_cast<const unsigned char*>(data) + size);
  for (int p = 0; p < 10; ++p) std::memset(&bank[p * 556 + 524], 'X', 32);
  dispatch(e, kOpLoadChunk, 0, size, bank.data());

  const struct {
    std::int32_t op;
    std::size_t limit;
  } texts[] = {{kOpGetProgramName, kProgramNameTextLimit},
               {kOpGetParameterLabel, kParameterTextLimit},
               {kOpGetParameterDisplay, kParameterDisplayTextLimit},
               {kOpGetParameterName, kParameterTextLimit},
               {kOpGetProgramNameAt, kProgramNameTextLimit},
               {kOpGetVendorName, kVendorTextLimit}};
  for (float value : {0.0f, 1.0f, 0.5f, kNaN, kInf}) {
    for (std::int32_t i = 0; i < 40; ++i) e->setParameter(e, i, value);
    for (const auto& t : texts) {
      for (std::int32_t index : {-1, 0, 6, 14, 15, 28, 29, 32, 33, 100, kIntMin, kIntMax}) {
        char buffer[512];
        std::memset(buffer, 0x5A, sizeof buffer);
        const XfpWord answer = dispatch(e, t.op, index, 0, buffer);
        if (t.op == kOpGetProgramNameAt && (index < 0 || index > 9)) {
          EXPECT_EQ(answer, 0);  // no such program: nothing written
          for (unsigned char c : buffer) ASSERT_EQ(c, 0x5A) << index;
          continue;
        }
        const void* end = std::memchr(buffer, 0, t.limit);
        EXPECT_NE(end, nullptr) << "opcode " << t.op << " index " << index << ": no terminator within " << t.limit;
        for (std::size_t k = t.limit; k < sizeof buffer; ++k)
          ASSERT_EQ(static_cast<unsigned char>(buffer[k]), 0x5A) << "opcode " << t.op << " wrote byte " << k;
      }
    }
  }
  // The host's text is read, never written, for text entry.
  char entry[] = "3,5";
  EXPECT_EQ(dispatch(e, kOpSetParameterText, 19, 0, entry), 1);
  EXPECT_STREQ(entry, "3,5");
}

TEST_F(Battery, TheEditorOpenedTwiceClosedTwiceAndAHundredTimes) {
  EffectDescriptor* e = create();
  ASSERT_NE(e, nullptr);
  void* parent = parentWindow();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(dispatch(e, kOpEditorOpen, 0, 0, parent), 1);
  EXPECT_EQ(dispatch(e, kOpEditorOpen, 0, 0, parent), 1);
  dispatch(e, kOpEditorIdle);
  dispatch(e, kOpEditorClose);
  dispatch(e, kOpEditorClose);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(dispatch(e, kOpEditorOpen, 0, 0, parent), 1) << i;
    dispatch(e, kOpEditorIdle);
    platform::pumpHostMessages();
    dispatch(e, kOpEditorClose);
  }
  // Left open when the instance closes.
  EXPECT_EQ(dispatch(e, kOpEditorOpen, 0, 0, parent), 1);
  EXPECT_EQ(dispatch(e, kOpEditorOpen, 0, 0, parent), 1);
  close(e);
  platform::pumpHostMessages();
}

}  // namespace
