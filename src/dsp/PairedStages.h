#pragma once

#include <cstdint>

namespace dsp {

class AutoLevel;
class Compressor;
class Gate;
class Limiter;
class SoftClipper;

// The gate and the auto level over one block, with the same result to the bit
// as the two one after the other: the gate keyed by key from audio into out,
// then the auto level on out, in place. out may be the key's or the audio's
// blocks. The auto level works one part behind the gate, the steps of both in
// one loop, so that the processor overlaps the two stages' chains of
// dependent steps. Answers false, having done nothing, for a channel count it
// has no loop for.
bool gateLevel(Gate& gate, AutoLevel& level, const float* const* audio, float* const* out, const float* const* key,
               std::int32_t frames);

// The compressor, the soft clipper (when clipper is not null) and the limiter
// over one block of audio, in place, with the same result to the bit as the
// three one after the other. The compressor's finish, through the clipper,
// writes straight into the limiter's line and forms the limiter's peak powers
// in the same sweep, so the limiter needs no sweep of its own over the clipped
// audio. Answers false, having done nothing, for a channel count it has no
// loop for; the caller then runs the stages one after the other.
bool compressClipLimit(Compressor& compressor, SoftClipper* clipper, Limiter& limiter, float* const* audio,
                       std::int32_t channels, std::int32_t frames);

}  // namespace dsp
