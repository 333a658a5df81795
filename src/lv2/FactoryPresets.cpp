/*
 * Holds the ten factory presets as constant tables and writes a chosen one into a parameter store.
 * Each preset is a list of parameter names and values in the parameters' own units, closed by a
 * null name, and kPresets pairs it with a title and a purpose. A caller picks an entry by index
 * with preset and passes it to apply, which resets the store first, so that apart from data
 * parameters nothing of the previous program remains.
 */
#include "lv2/FactoryPresets.h"

#include <cstring>

#include "model/ParameterStore.h"

namespace factory_presets {

namespace {

// Each preset's ceiling and thresholds are chosen for material at ordinary
// mixing levels (peaks near 0 dBFS, a noise floor 40 dB or more below).
constexpr Setting kDrumBus[] = {{"COn", 1}, {"CThresh", -24}, {"CRatio", 2.5f}, {"CAttack", 30}, {"CMakeUp", 4},
                                {"LOn", 1}, {"LThresh", -1}, {nullptr, 0}};
// An ALMode of 0.5 is the Medium point of the port's scale, between Slow at 0 and Fast at 1.
constexpr Setting kVocal[] = {{"ALOn", 1}, {"ALMode", 0.5f}, {"ALThresh", -50}, {"COn", 1}, {"CThresh", -20},
                              {"CRatio", 3}, {"CAttack", 5}, {"CMakeUp", 3}, {"LOn", 1}, {"LThresh", -1},
                              {nullptr, 0}};
// AGAuto has to be 0 for the 120 ms release to count: with the automatic release on, the gate
// chooses its own. AGMode 1 selects the filtered key.
constexpr Setting kGuitarGate[] = {{"AGOn", 1}, {"AGThresh", -35}, {"AGAttack", 0.5f}, {"AGHold", 60},
                                   {"AGAuto", 0}, {"AGRelease", 120}, {"AGMode", 1}, {nullptr, 0}};
constexpr Setting kPodcast[] = {{"AGOn", 1}, {"AGThresh", -30}, {"AGHold", 150}, {"AGAuto", 1},
                                {"ALOn", 1}, {"ALThresh", -45}, {"COn", 1}, {"CThresh", -22},
                                {"CRatio", 3}, {"CMakeUp", 6}, {"LOn", 1}, {"LThresh", -1}, {nullptr, 0}};
constexpr Setting kMastering[] = {{"COn", 1}, {"CThresh", -12}, {"CRatio", 1.5f}, {"CAttack", 30},
                                  {"CMakeUp", 3}, {"LOn", 1}, {"LThresh", -1}, {nullptr, 0}};
constexpr Setting kPeakCatcher[] = {{"LOn", 1}, {"LThresh", -3}, {nullptr, 0}};
constexpr Setting kBroadcast[] = {{"ALOn", 1}, {"ALMode", 0}, {"ALThresh", -40}, {"COn", 1}, {"CThresh", -26},
                                  {"CRatio", 4}, {"CMakeUp", 6}, {"LOn", 1}, {"LThresh", -2}, {nullptr, 0}};
constexpr Setting kTightBass[] = {{"COn", 1}, {"CThresh", -28}, {"CRatio", 6}, {"CAttack", 3}, {"CAuto", 0},
                                  {"CRelease", 80}, {"CMakeUp", 8}, {"SCOn", 1}, {"LOn", 1}, {"LThresh", -1},
                                  {nullptr, 0}};
constexpr Setting kRoomGate[] = {{"AGOn", 1}, {"AGThresh", -24}, {"AGAttack", 0.1f}, {"AGHold", 20},
                                 {"AGAuto", 0}, {"AGRelease", 60}, {"COn", 1}, {"CThresh", -30},
                                 {"CRatio", 4}, {"CMakeUp", 6}, {nullptr, 0}};
// The soft clipper's gain of about 0.85 below its knee costs more loudness
// than its bending gains on program material: this one leaves it off.
constexpr Setting kLoud[] = {{"COn", 1}, {"CThresh", -32}, {"CRatio", 8}, {"CAttack", 1}, {"CMakeUp", 20},
                             {"LOn", 1}, {"LThresh", -0.5f}, {nullptr, 0}};

// An entry's position is the index preset takes, so reordering changes which preset a number
// means. The list has to stay as long as kCount: an extra entry does not compile, but a missing
// one leaves a last entry of null pointers for apply to read through.
constexpr Preset kPresets[kCount] = {
    {"Drum bus glue", "holds a drum mix together: slow-attack compression, peaks held at -1 dBFS", kDrumBus},
    {"Vocal leveller", "evens out a voice's phrases, then compresses it gently", kVocal},
    {"Guitar amp gate", "silences an amp's hiss and hum between notes, keyed by the mid band", kGuitarGate},
    {"Podcast voice", "gates the room, levels and compresses speech, peaks at -1 dBFS", kPodcast},
    {"Mastering -1 dBFS", "light compression and a limiter that holds -1 dBFS", kMastering},
    {"Peak catcher", "a limiter alone at -3 dBFS: only the peaks are touched", kPeakCatcher},
    {"Broadcast safe", "slow levelling, firm compression, peaks at -2 dBFS", kBroadcast},
    {"Tight bass", "fast, hard compression and soft clipping for an even low end", kTightBass},
    {"Room-mic gate", "opens the room mics only on the hits and squashes them", kRoomGate},
    {"Loud and dense", "heavy, fast compression with full make-up into a limiter at -0.5 dBFS", kLoud},
};

}  // namespace

const Preset& preset(std::int32_t index) { return kPresets[index]; }

void apply(const Preset& preset, ParameterStore& store) {
  // The defaults go in first, as they would otherwise overwrite the preset's settings.
  for (std::int32_t id = 0; id < store.count(); ++id)
    if (!store.isData(id)) store.setValue(id, store.defaultValue(id));
  // Searches the whole store for the name; one the store does not have sets nothing.
  auto set = [&store](const char* name, float value) {
    for (std::int32_t id = 0; id < store.count(); ++id) {
      if (std::strcmp(store.name(id), name) != 0) continue;
      store.setValue(id, store.onStep(id, value));
    }
  };
  set("onOff", 1.0f);
  // The power is already on here, so a preset that listed onOff itself would have the last word.
  for (const Setting* s = preset.settings; s->name; ++s) set(s->name, s->value);
}

}  // namespace factory_presets
