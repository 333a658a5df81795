#pragma once

#include <cmath>
#include <cstdint>

// What a host may announce about the stream, and which announcements the
// processing can take. Every binding passes the host's values through these
// before they reach the chain, so a rate of 0, NaN or a negative block length
// never builds one.
namespace host_settings {

// A sample rate the chain can be built for: finite and positive. Anything else
// is ignored and the previous rate stays.
inline bool usableSampleRate(double rate) { return std::isfinite(rate) && rate > 0.0; }

// A block length the host may announce: at least one frame.
inline bool usableBlockSize(std::int64_t frames) { return frames > 0; }

}  // namespace host_settings
