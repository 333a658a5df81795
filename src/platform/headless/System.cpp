#include "platform/System.h"

#include <atomic>

#include "platform/headless/DisplayLink.h"
#include "platform/headless/HeadlessSystem.h"

namespace platform {
namespace {
std::atomic<std::uint32_t> clock{0};
std::atomic<int> oleDepth{0};
}  // namespace

// A display's real time takes over from the test clock once one is in use.
std::uint32_t tickCount() {
  std::uint32_t now = 0;
  if (headless::DisplayLink* link = headless::displayLink())
    if (link->clock(now)) return now;
  return clock.load();
}

void sleepMilliseconds(std::uint32_t milliseconds) {
  if (headless::DisplayLink* link = headless::displayLink())
    if (link->sleep(milliseconds)) return;
  clock += milliseconds;
}

void dispatchWindowEvents() {
  if (headless::DisplayLink* link = headless::displayLink()) link->dispatchEvents(false);
}

// dispatchOnePaintMessage takes from the window backend's queue (Window.cpp).

void beginOleUse() { oleDepth.fetch_add(1, std::memory_order_relaxed); }
void endOleUse() {
  int depth = oleDepth.load(std::memory_order_relaxed);
  while (depth > 0 && !oleDepth.compare_exchange_weak(depth, depth - 1, std::memory_order_relaxed)) {
  }
}

namespace headless {
void setTickCount(std::uint32_t milliseconds) { clock = milliseconds; }
void advanceClock(std::uint32_t milliseconds) { clock += milliseconds; }
int oleUseDepth() { return oleDepth.load(std::memory_order_relaxed); }
}  // namespace headless

}  // namespace platform
