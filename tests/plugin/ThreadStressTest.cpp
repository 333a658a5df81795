// The plug-in as a busy host drives it, through "main" and the descriptor
// alone: one thread processes without pause, another automates every
// parameter, switches programs and loads chunks, and this thread opens, idles
// and closes the editor again and again; a second instance, as on another
// track, has its editor open and close on a user-interface thread of its own.
// Nothing may crash, the output stays finite, and under ThreadSanitizer
// nothing is reported.
//
// It runs for HD_STRESS_SECONDS seconds (3 when not set), so that a longer soak
// is the same program.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/DynamicLibrary.h"
#include "platform/HostWindow.h"
#include "shell/EffectDescriptor.h"
#include "shell/Opcodes.h"

namespace {

using Entry = EffectDescriptor*(XFP_CALL*)(HostCallback);

// Answers from any thread; counts what the plug-in said.
std::atomic<int> gVendorMessages{0};

XfpWord XFP_CALL busyHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  switch (opcode) {
    case kHostVersion:
      return 2200;
    case kHostVendorMessage:
      gVendorMessages.fetch_add(1, std::memory_order_relaxed);
      return 0;
    default:
      return 0;  // every channel connected, no output delay
  }
}

double stressSeconds() {
  const char* text = std::getenv("HD_STRESS_SECONDS");
  const double seconds = text ? std::atof(text) : 0.0;
  return seconds > 0.0 ? seconds : 3.0;
}

// A small generator of its own for each thread.
struct Noise {
  std::uint32_t state;
  std::uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  float unit() { return float(next()) / float(1u << 24); }  // 0 up to 1
};

class ThreadStress : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    library = platform::openLibrary(HD_PLUGIN_LIBRARY, error);
    ASSERT_NE(library, nullptr) << error;
    auto entry = reinterpret_cast<Entry>(platform::findSymbol(library, "main"));
    ASSERT_NE(entry, nullptr);
    effect = entry(busyHost);
    ASSERT_NE(effect, nullptr);
  }
  void TearDown() override {
    if (effect) dispatch(kOpClose);
    platform::closeLibrary(library);
  }

  XfpWord dispatch(std::int32_t op, std::int32_t index = 0, XfpWord value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
    return effect->dispatch(effect, op, index, value, ptr, opt);
  }

  std::vector<unsigned char> chunk(bool program) {
    void* data = nullptr;
    const auto size = static_cast<std::int32_t>(dispatch(kOpSaveChunk, program ? 1 : 0, 0, &data));
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
  }

  void* library = nullptr;
  EffectDescriptor* effect = nullptr;
};

// A second instance of the plug-in in the same process, made on a
// user-interface thread of its own as a host makes the plug-in of another
// track: until stop, it opens its editor in a parent window of its own, sets a
// parameter and idles the editor four times, and closes it again.
std::thread secondEditorThread(void* library, const std::atomic<bool>& stop, std::atomic<long>& openings) {
  auto entry = reinterpret_cast<Entry>(platform::findSymbol(library, "main"));
  return std::thread([entry, &stop, &openings] {
    EffectDescriptor* other = entry ? entry(busyHost) : nullptr;
    if (!other) {
      ADD_FAILURE() << "no second instance";
      return;
    }
    auto call = [other](std::int32_t op, std::int32_t index = 0, XfpWord value = 0, void* ptr = nullptr) {
      return other->dispatch(other, op, index, value, ptr, 0.0f);
    };
    other->dispatch(other, kOpSetSampleRate, 0, 0, nullptr, 48000.0f);
    call(kOpSetBlockSize, 0, 512);
    call(kOpSetActive, 0, 1);
    Noise noise{4};
    while (!stop.load(std::memory_order_relaxed)) {
      std::string error;
      platform::HostWindow* window = platform::openHostWindow("second", 420, 418, error);
      if (!window) {
        ADD_FAILURE() << error;
        break;
      }
      EXPECT_EQ(call(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window)), 1);
      for (int i = 0; i < 4; ++i) {
        other->setParameter(other, static_cast<std::int32_t>(noise.next() % 29), noise.unit());
        call(kOpEditorIdle);
        platform::pumpHostMessages();
      }
      call(kOpEditorClose);
      platform::closeHostWindow(window);
      openings.fetch_add(1, std::memory_order_relaxed);
    }
    call(kOpSetActive, 0, 0);
    call(kOpClose);
  });
}

TEST_F(ThreadStress, ProcessingAutomationAndTheEditorAtOnce) {
  // Every stage on, so that every stage's settings change under the audio.
  for (std::int32_t id = 1; id <= 5; ++id) effect->setParameter(effect, id, 1.0f);
  effect->setParameter(effect, 27, 1.0f);
  dispatch(kOpSetProgram, 3);
  for (std::int32_t id = 1; id <= 5; ++id) effect->setParameter(effect, id, 1.0f);
  effect->setParameter(effect, 27, 1.0f);
  const auto bank = chunk(false);
  const auto program = chunk(true);
  dispatch(kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
  dispatch(kOpSetBlockSize, 0, 4096);
  dispatch(kOpSetActive, 0, 1);

  std::atomic<bool> stop{false};
  std::atomic<long long> frames{0}, notFinite{0}, automated{0}, loads{0};

  std::thread audio([&] {
    Noise noise{1};
    std::vector<float> in[2], out[2];
    for (auto* buffers : {in, out})
      for (int c = 0; c < 2; ++c) buffers[c].assign(4096, 0.0f);
    const std::int32_t lengths[] = {1, 64, 511, 512, 513, 1000, 4096};
    for (std::uint32_t call = 0; !stop.load(std::memory_order_relaxed); ++call) {
      const std::int32_t n = lengths[call % 7];
      // Noise with a loud passage now and then, so that every stage acts.
      const float level = (call / 16) % 3 == 0 ? 0.9f : 0.05f;
      for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < n; ++i) in[c][i] = level * (2.0f * noise.unit() - 1.0f);
      float* inputs[] = {in[0].data(), in[1].data()};
      float* outputs[] = {out[0].data(), out[1].data()};
      if (call % 5 == 4) {
        for (int c = 0; c < 2; ++c) std::fill(out[c].begin(), out[c].begin() + n, 0.0f);
        effect->processAccumulating(effect, inputs, outputs, n);
      } else {
        effect->processOverwriting(effect, inputs, outputs, n);
      }
      for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < n; ++i)
          if (!std::isfinite(out[c][i])) notFinite.fetch_add(1, std::memory_order_relaxed);
      frames.fetch_add(n, std::memory_order_relaxed);
    }
  });

  std::thread automation([&] {
    Noise noise{2};
    std::vector<unsigned char> bankCopy(bank), programCopy(program);
    char text[64];
    for (std::uint32_t round = 0; !stop.load(std::memory_order_relaxed); ++round) {
      for (std::int32_t index = 0; index < effect->parameterCount; ++index) {
        // Stage and power switches mostly on and the bypass mostly off, so that
        // the stages keep running; every other parameter anywhere in its range.
        float value = noise.unit();
        if (index == 0) value = noise.next() % 8 == 0 ? 1.0f : 0.0f;
        if ((index >= 1 && index <= 5) || index == 27) value = noise.next() % 8 != 0 ? 1.0f : 0.0f;
        effect->setParameter(effect, index, value);
        if (effect->getParameter(effect, index) < -1.0f) ADD_FAILURE() << index;
        dispatch(kOpGetParameterDisplay, index, 0, text);
        automated.fetch_add(1, std::memory_order_relaxed);
      }
      if (round % 4 == 1) dispatch(kOpSetProgram, static_cast<std::int32_t>(noise.next() % 10));
      if (round % 8 == 3) {
        dispatch(kOpLoadChunk, 1, static_cast<XfpWord>(programCopy.size()), programCopy.data());
        loads.fetch_add(1, std::memory_order_relaxed);
      }
      if (round % 16 == 7) {
        dispatch(kOpLoadChunk, 0, static_cast<XfpWord>(bankCopy.size()), bankCopy.data());
        loads.fetch_add(1, std::memory_order_relaxed);
      }
    }
  });

  std::atomic<long> secondOpenings{0};
  std::thread secondEditor = secondEditorThread(library, stop, secondOpenings);

  // The user-interface thread: the one that made the plug-in, as in a host.
  Noise noise{3};
  long openings = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
  while (std::chrono::steady_clock::now() < end) {
    std::string error;
    platform::HostWindow* window = platform::openHostWindow("stress", 420, 418, error);
    if (!window) {
      ADD_FAILURE() << error;
      break;
    }
    EXPECT_EQ(dispatch(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window)), 1);
    const std::uint32_t idles = noise.next() % 20;
    for (std::uint32_t i = 0; i < idles; ++i) {
      dispatch(kOpEditorIdle);
      platform::pumpHostMessages();
    }
    dispatch(kOpKeyboardNotNeeded);
    dispatch(kOpEditorClose);
    // An idle between windows, as hosts send them.
    dispatch(kOpEditorIdle);
    platform::closeHostWindow(window);
    ++openings;
  }
  stop = true;
  audio.join();
  automation.join();
  secondEditor.join();

  std::printf("%lld frames processed, %lld parameter changes, %lld chunk loads, %ld editor openings\n",
              frames.load(), automated.load(), loads.load(), openings);
  std::printf("%ld openings of the second instance's editor\n", secondOpenings.load());
  EXPECT_EQ(notFinite.load(), 0);
  EXPECT_GT(frames.load(), 0);
  EXPECT_GT(automated.load(), 0);
  EXPECT_GT(loads.load(), 0);
  EXPECT_GT(openings, 0);
  EXPECT_GT(secondOpenings.load(), 0);
  EXPECT_GT(gVendorMessages.load(), 0);
}


// --- stream changes ---------------------------------------------------------

void everyStageOn(EffectDescriptor* effect) {
  for (std::int32_t id = 1; id <= 5; ++id) effect->setParameter(effect, id, 1.0f);
  effect->setParameter(effect, 27, 1.0f);
}

// Processes frames of noise in host blocks of at most blockSize, as a host's
// audio thread does; counts samples that are not finite.
long long processNoise(EffectDescriptor* effect, Noise& noise, std::int32_t frames, std::int32_t blockSize,
                  std::vector<float> (&in)[2], std::vector<float> (&out)[2]) {
  long long notFinite = 0;
  for (std::int32_t done = 0; done < frames;) {
    const std::int32_t n = std::min(blockSize, frames - done);
    for (int c = 0; c < 2; ++c)
      for (std::int32_t i = 0; i < n; ++i) in[c][i] = 0.5f * (2.0f * noise.unit() - 1.0f);
    float* inputs[] = {in[0].data(), in[1].data()};
    float* outputs[] = {out[0].data(), out[1].data()};
    effect->processOverwriting(effect, inputs, outputs, n);
    for (int c = 0; c < 2; ++c)
      for (std::int32_t i = 0; i < n; ++i)
        if (!std::isfinite(out[c][i])) ++notFinite;
    done += n;
  }
  return notFinite;
}

const std::int32_t kBlockSizes[] = {64, 256, 512, 1000, 4096};
const float kRates[] = {44100.0f, 48000.0f, 96000.0f, 22050.0f};

// A host that follows the protocol changes the stream on its audio thread:
// suspend, a new block size or rate, resume, 2,048 frames. Meanwhile the
// user-interface thread keeps the editor open and idles it every 1.5 ms, as
// a musician changing the audio device's buffer size with the window open.
void streamChanges(EffectDescriptor* effect, std::atomic<bool>& stop, std::atomic<long long>& changes,
                   std::atomic<long long>& frames, std::atomic<long long>& notFinite) {
  Noise noise{11};
  std::vector<float> in[2], out[2];
  for (auto* buffers : {in, out})
    for (int c = 0; c < 2; ++c) buffers[c].assign(4096, 0.0f);
  std::int32_t blockSize = 4096;
  for (std::uint32_t round = 0; !stop.load(std::memory_order_relaxed); ++round) {
    effect->dispatch(effect, kOpSetActive, 0, 0, nullptr, 0.0f);
    if (round % 2 == 0) {
      blockSize = kBlockSizes[noise.next() % 5];
      effect->dispatch(effect, kOpSetBlockSize, 0, blockSize, nullptr, 0.0f);
    } else {
      effect->dispatch(effect, kOpSetSampleRate, 0, 0, nullptr, kRates[noise.next() % 4]);
    }
    effect->dispatch(effect, kOpSetActive, 0, 1, nullptr, 0.0f);
    notFinite.fetch_add(processNoise(effect, noise, 2048, blockSize, in, out), std::memory_order_relaxed);
    frames.fetch_add(2048, std::memory_order_relaxed);
    changes.fetch_add(1, std::memory_order_relaxed);
  }
}

TEST_F(ThreadStress, StreamChangesWhileTheEditorIdles) {
  everyStageOn(effect);
  dispatch(kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
  dispatch(kOpSetBlockSize, 0, 4096);
  dispatch(kOpSetActive, 0, 1);

  std::atomic<bool> stop{false};
  std::atomic<long long> changes{0}, frames{0}, notFinite{0};
  std::thread stream([&] { streamChanges(effect, stop, changes, frames, notFinite); });

  long long openings = 0, idles = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
  while (std::chrono::steady_clock::now() < end) {
    std::string error;
    platform::HostWindow* window = platform::openHostWindow("stream", 420, 418, error);
    if (!window) {
      ADD_FAILURE() << error;
      break;
    }
    EXPECT_EQ(dispatch(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window)), 1);
    for (int i = 0; i < 200 && std::chrono::steady_clock::now() < end; ++i, ++idles) {
      dispatch(kOpEditorIdle);
      platform::pumpHostMessages();
      std::this_thread::sleep_for(std::chrono::microseconds(1500));
    }
    dispatch(kOpEditorClose);
    platform::closeHostWindow(window);
    ++openings;
  }
  stop = true;
  stream.join();

  std::printf("%lld stream changes, %lld frames processed, %lld editor openings, %lld idles\n", changes.load(),
              frames.load(), openings, idles);
  EXPECT_EQ(notFinite.load(), 0);
  EXPECT_GT(changes.load(), 0);
  EXPECT_GT(openings, 0);
}

// A host that does not suspend first: one thread changes the rate, or the
// block size and resumes, or suspends and resumes, while the audio thread
// processes without pause.
TEST_F(ThreadStress, StreamChangesWhileProcessing) {
  everyStageOn(effect);
  dispatch(kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
  dispatch(kOpSetBlockSize, 0, 4096);
  dispatch(kOpSetActive, 0, 1);

  std::atomic<bool> stop{false};
  std::atomic<long long> frames{0}, notFinite{0};
  std::thread audio([&] {
    Noise noise{21};
    std::vector<float> in[2], out[2];
    for (auto* buffers : {in, out})
      for (int c = 0; c < 2; ++c) buffers[c].assign(4096, 0.0f);
    for (std::uint32_t call = 0; !stop.load(std::memory_order_relaxed); ++call) {
      const std::int32_t n = kBlockSizes[call % 5];
      notFinite.fetch_add(processNoise(effect, noise, n, n, in, out), std::memory_order_relaxed);
      frames.fetch_add(n, std::memory_order_relaxed);
    }
  });

  Noise noise{22};
  long long changes = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
  while (std::chrono::steady_clock::now() < end) {
    switch (changes % 3) {
      case 0:
        dispatch(kOpSetSampleRate, 0, 0, nullptr, kRates[noise.next() % 4]);
        break;
      case 1:
        dispatch(kOpSetBlockSize, 0, kBlockSizes[noise.next() % 5]);
        dispatch(kOpSetActive, 0, 1);
        break;
      default:
        dispatch(kOpSetActive, 0, 0);
        dispatch(kOpSetActive, 0, 1);
        break;
    }
    ++changes;
    std::this_thread::sleep_for(std::chrono::microseconds(noise.next() % 2000));
  }
  stop = true;
  audio.join();

  std::printf("%lld stream changes, %lld frames processed\n", changes, frames.load());
  EXPECT_EQ(notFinite.load(), 0);
  EXPECT_GT(frames.load(), 0);
}

}  // namespace
