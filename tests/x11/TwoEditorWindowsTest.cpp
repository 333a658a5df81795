// Two instances of the native plug-in, each with its editor in an X window of
// its own host window and each on a user-interface thread of its own, as two
// tracks of a host that gives every plug-in window its own thread. Each thread
// opens its editor again and again, changes a parameter and idles; afterwards
// each window shows exactly what its own editor drew.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "ScreenTest.h"
#include "platform/HostWindow.h"
#include "shell/Opcodes.h"

namespace {

using namespace screen_test;

TEST(TwoEditorWindows, EachThreadShowsItsOwnEditor) {
  // Made here: the host's list of its instances is for one thread.
  Instance instances[2];
  const char* text = std::getenv("HD_STRESS_SECONDS");
  const double seconds = text && std::atof(text) > 0.0 ? std::atof(text) : 1.5;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  std::atomic<int> ready{0};
  std::atomic<long> openings{0};

  auto track = [&](Instance& own, float threshold) {
    std::string error;
    if (!own.open(true, error)) {
      ADD_FAILURE() << error;
      ready.fetch_add(1);
      return;
    }
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    void* parent = platform::hostWindowHandle(own.window);
    for (int round = 0; Clock::now() < end; ++round) {
      own.host.dispatch(kOpEditorClose);
      if (own.host.dispatch(kOpEditorOpen, 0, 0, parent) != 1) {
        ADD_FAILURE() << "the editor did not open again";
        break;
      }
      for (int i = 0; i < 4; ++i) {
        own.host.setParameter(kCThresh, float((round + i) % 5) / 5.0f);
        own.idle();
      }
      openings.fetch_add(1, std::memory_order_relaxed);
    }
    own.host.setParameter(kOnOff, 1.0f);
    own.host.setParameter(kCOn, 1.0f);
    own.host.setParameter(kCThresh, threshold);
    const auto showsItsOwn = [&] {
      const Pixels drawn = own.drawn();
      return !drawn.empty() && own.shown() == drawn;
    };
    EXPECT_TRUE(idleUntil([&] { own.idle(); }, showsItsOwn))
        << "the window does not show its own editor";
    // Closed on its own thread, as a host closes it.
    own.host.dispatch(kOpEditorClose);
    platform::closeHostWindow(own.window);
    own.window = nullptr;
  };
  std::thread other(track, std::ref(instances[1]), 0.8f);
  track(instances[0], 0.2f);
  other.join();
  std::printf("%ld editor openings on two threads\n", openings.load());
  EXPECT_GT(openings.load(), 2);
}

}  // namespace
