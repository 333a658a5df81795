#pragma once

#include <atomic>
#include <cstdint>

// The knob mode shared by every editor of the library: written by the editors'
// setRotaryMode, read by the rotary controls, on every editor's thread.
extern std::atomic<std::int32_t> gModuleKnobMode;
