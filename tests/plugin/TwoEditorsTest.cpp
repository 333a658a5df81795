// Two instances of the plug-in in one process, each with its editor open in a
// window of its own, as two tracks of a host have them: on one user-interface
// thread, where the editors open and close in crossing order, and on two, where
// each thread opens, changes, idles and closes its own editor over and over.
// Each editor keeps drawing its own parameters whatever the other does.
//
// The two threads run for HD_TWO_EDITORS_SECONDS seconds (a default of their
// own in each build when not set), so that a longer soak is the same program.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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
using Pixels = std::vector<std::uint32_t>;

enum : std::int32_t { kCOn = 3, kCThresh = 18, kOnOff = 27 };

XfpWord XFP_CALL quietHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

// Under Wine every host window of the test lies at the screen's corner, where
// the windows cover each other, and a covered window's pixels are not its
// own: the pictures are compared natively, where each window has a surface of
// its own.
#ifdef _WIN32
constexpr bool kComparePictures = false;
#else
constexpr bool kComparePictures = true;
#endif

// An editor under Wine takes about a quarter of a second to open and draw:
// long enough there for some thirty rounds on each thread.
#ifdef _WIN32
constexpr double kDefaultSeconds = 8.0;
#else
constexpr double kDefaultSeconds = 1.5;
#endif

// One instance and its editor, driven on the thread that calls it.
class Track {
 public:
  explicit Track(Entry entry) : effect_(entry(quietHost)) {
    if (!effect_) return;
    effect_->dispatch(effect_, kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
    call(kOpSetBlockSize, 0, 512);
    call(kOpSetActive, 0, 1);
  }
  ~Track() {
    close();
    if (!effect_) return;
    call(kOpSetActive, 0, 0);
    call(kOpClose);
  }
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;

  bool made() const { return effect_ != nullptr; }

  bool open() {
    std::string error;
    window_ = platform::openHostWindow("two editors", 420, 418, error);
    EXPECT_NE(window_, nullptr) << error;
    return window_ && call(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window_)) == 1;
  }
  void close() {
    if (!window_) return;
    call(kOpEditorClose);
    platform::closeHostWindow(window_);
    window_ = nullptr;
  }
  void set(std::int32_t index, float value) { effect_->setParameter(effect_, index, value); }
  void idle() {
    call(kOpEditorIdle);
    platform::pumpHostMessages();
  }
  // What the editor drew, as the plug-in hands it out; empty when it would not.
  Pixels picture() {
    Pixels pixels(420 * 418);
    if (call(kOpReserved50, kEditorPictureRequest, XfpWord(pixels.size()), pixels.data()) != 1) pixels.clear();
    return pixels;
  }

 private:
  XfpWord call(std::int32_t op, std::int32_t index = 0, XfpWord value = 0, void* ptr = nullptr) {
    return effect_->dispatch(effect_, op, index, value, ptr, 0.0f);
  }

  EffectDescriptor* effect_ = nullptr;
  platform::HostWindow* window_ = nullptr;
};

// The two settings the tracks take turns at: the compressor off, and on with a
// threshold that moves its knob.
void settle(Track& track, int setting) {
  track.set(kOnOff, 1.0f);
  track.set(kCOn, setting == 0 ? 0.0f : 1.0f);
  track.set(kCThresh, setting == 0 ? 0.5f : 0.2f);
  for (int i = 0; i < 4; ++i) track.idle();
}

class TwoEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    library = platform::openLibrary(HD_PLUGIN_LIBRARY, error);
    ASSERT_NE(library, nullptr) << error;
    entry = reinterpret_cast<Entry>(platform::findSymbol(library, "main"));
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override { platform::closeLibrary(library); }

  // The picture of an editor opened alone with the setting.
  Pixels alone(int setting) {
    Track track(entry);
    EXPECT_TRUE(track.made() && track.open());
    settle(track, setting);
    return track.picture();
  }

  void* library = nullptr;
  Entry entry = nullptr;
};

TEST_F(TwoEditors, OnOneThreadOpenAndCloseInCrossingOrder) {
  const Pixels off = alone(0);
  const Pixels on = alone(1);
  ASSERT_FALSE(off.empty());
  if (kComparePictures) {
    ASSERT_NE(off, on);
  }

  Track a(entry), b(entry);
  ASSERT_TRUE(a.made() && b.made());
  ASSERT_TRUE(a.open());
  settle(a, 0);
  ASSERT_TRUE(b.open());
  settle(b, 1);
  if (kComparePictures) {
    EXPECT_EQ(a.picture(), off);
    EXPECT_EQ(b.picture(), on);
  }
  // The first to open closes first: the other keeps the panel they share.
  a.close();
  b.set(kCThresh, 0.6f);
  settle(b, 1);
  if (kComparePictures) {
    EXPECT_EQ(b.picture(), on);
  }
  ASSERT_TRUE(a.open());
  settle(a, 0);
  b.close();
  settle(a, 0);
  if (kComparePictures) {
    EXPECT_EQ(a.picture(), off);
  }
  a.close();
  // Both gone, then one again: the panel is loaded anew.
  ASSERT_TRUE(b.open());
  settle(b, 0);
  if (kComparePictures) {
    EXPECT_EQ(b.picture(), off);
  }
}

TEST_F(TwoEditors, OnTwoThreadsEachOpensChangesAndClosesItsOwn) {
  const Pixels pictures[2] = {alone(0), alone(1)};
  const char* text = std::getenv("HD_TWO_EDITORS_SECONDS");
  const double seconds = text && std::atof(text) > 0.0 ? std::atof(text) : kDefaultSeconds;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::atomic<int> ready{0};
  std::atomic<long> rounds{0};

  auto track = [&](int first) {
    Track own(entry);
    if (!own.made()) {
      ADD_FAILURE() << "no instance";
      return;
    }
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
      if (!own.open()) {
        ADD_FAILURE() << "the editor did not open";
        return;
      }
      const int setting = (first + round) % 2;
      settle(own, setting);
      if (kComparePictures && own.picture() != pictures[setting]) {
        ADD_FAILURE() << "round " << round << ": the editor drew something else";
        return;
      }
      own.close();
      rounds.fetch_add(1, std::memory_order_relaxed);
    }
  };
  std::thread other(track, 1);
  track(0);
  other.join();
  std::printf("%ld editor openings on two threads\n", rounds.load());
  EXPECT_GT(rounds.load(), 2);
}

}  // namespace
