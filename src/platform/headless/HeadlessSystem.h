#pragma once

#include <cstdint>

// Test controls of the headless backend's system services: a clock that moves
// only when told (sleeping advances it too), and counters of what was asked.
namespace platform {
namespace headless {

void setTickCount(std::uint32_t milliseconds);
void advanceClock(std::uint32_t milliseconds);
// Paint messages waiting for dispatchOnePaintMessage, and how many it took.
// Posted ones belong to no window and come before those of windows waiting to
// be painted (HeadlessWindow.h); pendingPaintMessages counts both.
void postPaintMessages(int count);
int pendingPaintMessages();
int dispatchedPaintMessages();
// Current nesting of OLE use.
int oleUseDepth();

}  // namespace headless
}  // namespace platform
