// Two instances of the native plug-in, each with its editor in an X window of
// its own host window and each on a user-interface thread of its own, as two
// tracks of a host that gives every plug-in window its own thread. Each thread
// opens its editor again and again, changes a parameter and idles; afterwards
// each window shows exactly what its own editor drew.
//
// The threads run for HD_TWO_EDITORS_SECONDS seconds (1.5 when not set).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ScreenTest.h"
#include "platform/DynamicLibrary.h"
#include "platform/HostWindow.h"
#include "shell/EffectDescriptor.h"
#include "shell/Opcodes.h"

namespace {

using namespace screen_test;
using Entry = EffectDescriptor*(XFP_CALL*)(HostCallback);

// Answers every thread alike.
XfpWord XFP_CALL quietHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

// One track: its instance, made on the thread that drives it, and a host
// window on the screen.
class Track {
 public:
  explicit Track(Entry entry) : effect_(entry(quietHost)) {}
  ~Track() {
    if (!effect_) return;
    if (window_) {
      call(kOpEditorClose);
      platform::closeHostWindow(window_);
    }
    call(kOpClose);
  }
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;

  bool open(std::string& error) {
    if (!effect_) {
      error = "no instance";
      return false;
    }
    window_ = platform::openScreenHostWindow("two editors", 420, 418, error);
    return window_ && reopen();
  }
  bool reopen() {
    call(kOpEditorClose);
    return call(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window_)) == 1;
  }
  void set(std::int32_t index, float value) { effect_->setParameter(effect_, index, value); }
  void idle() {
    call(kOpEditorIdle);
    platform::pumpHostMessages();
  }
  bool showsWhatItDrew() {
    Pixels drawn(420 * 418), shown(420 * 418);
    return call(kOpReserved50, kEditorPictureRequest, XfpWord(drawn.size()), drawn.data()) == 1 &&
           platform::readHostWindowPixels(window_, shown.data(), std::int64_t(shown.size())) && drawn == shown;
  }

 private:
  XfpWord call(std::int32_t op, std::int32_t index = 0, XfpWord value = 0, void* ptr = nullptr) {
    return effect_->dispatch(effect_, op, index, value, ptr, 0.0f);
  }

  EffectDescriptor* effect_;
  platform::HostWindow* window_ = nullptr;
};

TEST(TwoEditorWindows, EachThreadShowsItsOwnEditor) {
  std::string error;
  void* library = platform::openLibrary(HD_PLUGIN_LIBRARY, error);
  ASSERT_NE(library, nullptr) << error;
  const auto entry = reinterpret_cast<Entry>(platform::findSymbol(library, "main"));
  ASSERT_NE(entry, nullptr);
  const char* text = std::getenv("HD_TWO_EDITORS_SECONDS");
  const double seconds = text && std::atof(text) > 0.0 ? std::atof(text) : 1.5;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  std::atomic<int> ready{0};
  std::atomic<long> openings{0};

  auto track = [&](float threshold) {
    Track own(entry);
    std::string why;
    const bool opened = own.open(why);
    ready.fetch_add(1);
    if (!opened) {
      ADD_FAILURE() << why;
      return;
    }
    while (ready.load() < 2) std::this_thread::yield();
    for (int round = 0; Clock::now() < end; ++round) {
      if (!own.reopen()) {
        ADD_FAILURE() << "the editor did not open again";
        return;
      }
      for (int i = 0; i < 4; ++i) {
        own.set(kCThresh, float((round + i) % 5) / 5.0f);
        own.idle();
      }
      openings.fetch_add(1, std::memory_order_relaxed);
    }
    own.set(kOnOff, 1.0f);
    own.set(kCOn, 1.0f);
    own.set(kCThresh, threshold);
    EXPECT_TRUE(idleUntil([&] { own.idle(); }, [&] { return own.showsWhatItDrew(); }))
        << "the window does not show its own editor";
  };
  std::thread other(track, 0.8f);
  track(0.2f);
  other.join();
  platform::closeLibrary(library);
  std::printf("%ld editor openings on two threads\n", openings.load());
  EXPECT_GT(openings.load(), 2);
}

}  // namespace
