#include "platform/System.h"

#include <atomic>

#include "platform/headless/DisplayLink.h"
#include "platform/headless/HeadlessSystem.h"

namespace platform {
namespace {
std::atomic<std::uint32_t> clock{0};
int oleDepth = 0;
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

void beginOleUse() { ++oleDepth; }
void endOleUse() {
  if (oleDepth > 0) --oleDepth;
}

namespace headless {
void setTickCount(std::uint32_t milliseconds) { clock = milliseconds; }
void advanceClock(std::uint32_t milliseconds) { clock += milliseconds; }
int oleUseDepth() { return oleDepth; }
}  // namespace headless

}  // namespace platform
