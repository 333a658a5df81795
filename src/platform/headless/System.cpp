#include "platform/System.h"

#include <atomic>

#include "platform/headless/HeadlessSystem.h"

namespace platform {
namespace {
std::atomic<std::uint32_t> clock{0};
int oleDepth = 0;
}  // namespace

std::uint32_t tickCount() { return clock.load(); }
void sleepMilliseconds(std::uint32_t milliseconds) { clock += milliseconds; }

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
