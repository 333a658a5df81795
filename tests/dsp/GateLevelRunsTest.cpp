// The gate and the auto level, alone and as a pair, against a model that
// takes every sample through every test in the plainest order: the stages
// skip work between their levels and while a gain is settled or cannot
// overload, and none of that may change a bit. Odd decimations put the
// levels on a part's first and last samples, on every sample, and further
// apart than a part.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/AutoLevel.h"
#include "dsp/DspMath.h"
#include "dsp/Gate.h"
#include "dsp/PairedStages.h"

namespace {

// The comparisons are made on bit patterns, so even 0.0 against -0.0 counts as a difference.
std::uint32_t bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// A delay of latency samples, zeros before the first input.
struct Delay {
  // The ring has latency + 1 slots. Each call writes one, steps on and returns the slot written
  // latency calls before: with latency 2 the inputs a, b, c give 0, 0, a.
  explicit Delay(int latency) : line(static_cast<std::size_t>(latency) + 1, 0.0f) {}
  float operator()(float x) {
    line[w] = x;
    w = (w + 1) % line.size();
    return line[w];
  }
  std::vector<float> line;
  std::size_t w = 0;
};

// The detector: the loudest channel's squared peak, smoothed and held, and
// every n samples a level.
struct Detector {
  Detector(float rate, int n) : cs(dsp::timeCoefficient(0.8f, rate)), n(n) {}
  static float power(const std::vector<float>& x) {
    float peak = dsp::kLevelFloor;
    for (float v : x) peak = std::fabs(v) > peak ? std::fabs(v) : peak;
    return peak * peak;
  }
  // Returns true on samples that produce a level and otherwise leaves level alone. With smooth
  // false the average stands still, while hold and count go on.
  bool step(float p, bool smooth, float& level) {
    if (smooth) smoothed = (1.0f - cs) * p + cs * smoothed;
    hold = p > hold ? p : hold;
    bool due = false;
    // The test comes before the increment, so with n = 10 the first level falls on the 11th sample
    // and the next on the 21st. That sample's own power is already in hold.
    if (count >= n) {
      // 1.0f - 0.8f is about 0.19999999 and is not the same float as 0.2f, so writing 0.2f could
      // change the bits.
      level = 0.8f * smoothed + (1.0f - 0.8f) * hold;
      hold = dsp::kLevelFloor;
      count = 0;
      due = true;
    }
    ++count;
    return due;
  }
  float cs;
  int n;
  int count = 0;
  float smoothed = dsp::kLevelFloor;
  float hold = dsp::kLevelFloor;
};

// Levels of the key set the target and, with autoRelease, the release coefficient; on every sample
// the gain is then held or moved towards the target.
struct GateModel {
  // Hold and latency are computed in double and cut to whole samples. At 44100 Hz the latency is
  // 88.2 cut to 88, less 1, so 87; a hold of 5 ms is 220.5 cut to 220.
  GateModel(int channels, float rate, int n, float holdMs, bool autoRelease, dsp::Gate::Routine routine)
      : attack(dsp::timeCoefficient(1.0f, rate)),
        release(dsp::timeCoefficient(40.0f, rate)),
        closed(dsp::decibelsToGain(-90.0f)),
        holdSamples(
            static_cast<int>(static_cast<double>(holdMs) * static_cast<double>(rate) * static_cast<double>(0.001f))),
        autoRelease(autoRelease),
        routine(routine),
        detector(rate, n),
        delays(static_cast<std::size_t>(channels),
               Delay(static_cast<int>(static_cast<double>(rate) * static_cast<double>(0.002f)) - 1)) {}

  void step(const std::vector<float>& audio, const std::vector<float>& key, std::vector<float>& out) {
    float level = 0.0f;
    if (detector.step(Detector::power(key), true, level)) {
      if (autoRelease) {
        // A slow average of the drop from one level to the next, positive while the key is getting
        // quieter. When it is not positive, release keeps its last value.
        fall = (previous - static_cast<double>(level)) * 0.0008 + fall * 0.9992;
        if (fall > 0.0) {
          // A faster fall gives a smaller coefficient and so a quicker release. A fall of 1e-7
          // gives 0.99993; 1e-6 gives 0.9993, which is raised to 0.999552.
          const double x = 1.0 - 700.0 * fall;
          release = x < static_cast<double>(0.999552f)   ? 0.999552f
                    : x > static_cast<double>(0.999977f) ? 0.999977f
                                                         : static_cast<float>(x);
        }
        previous = static_cast<double>(level);
      }
      target = dsp::powerToDecibels(level) >= -30.0f ? 1.0f : closed;
    }
    const bool lookAhead = routine == dsp::Gate::kLookAhead;
    if (gain > target) {
      // For the first holdSamples samples above the target neither gain nor state changes. held
      // then stays at its limit, so the release goes on until the attack branch clears it.
      if (held < holdSamples) {
        ++held;
      } else {
        gain = (1.0f - release) * target + release * gain;
        state = gain - target > (lookAhead ? 0.01f : 0.1f) ? 1.0f : 0.0f;
      }
    } else {
      held = 0;
      gain = (1.0f - attack) * target + attack * gain;
      // State 2 means the gain is no more than a margin below the target. At gain 0.5 and target 1
      // the difference is -0.5, which gives 1 with look-ahead and 2 otherwise.
      state = gain - target >= (lookAhead ? -0.01f : -0.6f) ? 2.0f : 1.0f;
    }
    for (std::size_t ch = 0; ch < out.size(); ++ch) {
      // With look-ahead the gain meets delayed audio, so it can open before a sound leaves the
      // delay. The plain routine applies the gain before the delay, and the last branch leaves it
      // out.
      if (routine == dsp::Gate::kLookAhead)
        out[ch] = gain * delays[ch](audio[ch]);
      else if (routine == dsp::Gate::kPlain)
        out[ch] = delays[ch](gain * audio[ch]);
      else
        out[ch] = delays[ch](audio[ch]);
    }
  }

  float attack, release, closed;
  int holdSamples;
  bool autoRelease;
  dsp::Gate::Routine routine;
  Detector detector;
  std::vector<Delay> delays;
  float target = 1.0f, gain = 1.0f, state = 2.0f;
  double previous = static_cast<double>(dsp::kLevelFloor), fall = 0.0;
  int held = 0;
};

// Works in place on one sample per channel. An output beyond full scale lowers the target at once,
// but the gain follows only from the next sample.
struct LevelModel {
  // 0.01f lies just below 0.01, so at 44100 Hz the product is a little under 441 and is cut to
  // 440, which makes the latency 439. The double 0.01 would give 440.
  LevelModel(int channels, float rate, int n)
      : slow(dsp::timeCoefficient(1000.0f, rate)),
        fast(dsp::timeCoefficient(0.01f, rate)),
        detector(rate, n),
        delays(static_cast<std::size_t>(channels),
               Delay(static_cast<int>(static_cast<double>(rate) * static_cast<double>(0.01f)) - 1)) {}

  void step(std::vector<float>& x) {
    // The smoothed power advances only while the first channel's sample is positive; the
    // detector's peak hold and count run on every sample.
    if (detector.step(Detector::power(x), x[0] > 0.0f, level)) {
      heldPeak = level > heldPeak ? level : heldPeak * 0.9998f;
      // steps is increased first, so quiet levels count as well. After 1000 levels, about 0.68
      // seconds with levelN 30 at 44100 Hz, the first one above -40 dB sets a new target.
      if (++steps >= 1000 && dsp::powerToDecibels(level) > -40.0f) {
        target = std::sqrt(dsp::AutoLevel::kTargetPower / heldPeak);
        steps = 0;
      }
    }
    const float c = level > dsp::AutoLevel::kTargetPower ? slow : fast;
    gain = (1.0f - c) * target + c * gain;
    for (std::size_t ch = 0; ch < x.size(); ++ch) {
      const float v = gain * delays[ch](x[ch]);
      x[ch] = v;
      // An output of 1.4 multiplies the target by sqrt(0.5), about 0.71. Each channel that goes
      // over lowers it again within the same sample.
      if (v > 1.0f) target = target * std::sqrt(0.7f / v);
      if (v < -1.0f) target = target * std::sqrt(-0.7f / v);
    }
  }

  float slow, fast;
  Detector detector;
  std::vector<Delay> delays;
  float level = dsp::kLevelFloor, heldPeak = dsp::kLevelFloor, target = 1.0f, gain = 1.0f;
  int steps = 0;
};

struct RunsCase {
  int channels;
  dsp::Gate::Routine routine;
  bool autoRelease;
  float holdMs;
  int gateN;
  int levelN;
  float rate = 44100.0f;
};

// Tone bursts on the audio, a key that drops far below the threshold in
// places, and swells loud enough to overload the auto level once its target
// has risen in the quiet parts.
float audioAt(int ch, long n) {
  const double t = static_cast<double>(n) / 44100.0;
  // The last 9000 of every 36000 samples are near silence at 0.003; in the rest the swell moves
  // between 0.3 and 1.
  const double swell = (n / 9000) % 4 == 3 ? 0.003 : 0.3 + 0.7 * std::fabs(std::sin(2.0 * 3.14159265 * 0.9 * t));
  const double tone =
      std::sin(2.0 * 3.14159265 * (210.0 + 45.0 * ch) * t) + 0.4 * std::sin(2.0 * 3.14159265 * 3100.0 * t);
  return static_cast<float>(swell * tone);
}

// The key uses the next channel's tone, so it differs from the audio. The middle 2300 of every
// 6900 samples are scaled by 0.0005, about -66 dB.
float keyAt(int ch, long n) { return ((n / 2300) % 3 == 1 ? 0.0005f : 1.0f) * audioAt(ch + 1, n); }

TEST(GateLevelRuns, AloneAndPairedGiveTheModelsBitsAndStates) {
  using G = dsp::Gate;
  const RunsCase cases[] = {{2, G::kLookAhead, true, 0.5f, 10, 30},
                            {2, G::kPlain, false, 20.0f, 10, 30},
                            {2, G::kListen, true, 0.0f, 10, 30},
                            {1, G::kLookAhead, false, 5.0f, 10, 30},
                            {3, G::kLookAhead, true, 5.0f, 10, 30},
                            {2, G::kLookAhead, true, 5.0f, 1, 1},
                            {2, G::kPlain, true, 2.0f, 63, 7},
                            {1, G::kLookAhead, true, 1.0f, 100, 200},
                            {2, G::kLookAhead, true, 5.0f, 10, 30, 2000.0f}};
  const int blocks[] = {1, 63, 64, 65, 700, 512, 37, 129};
  for (const RunsCase& c : cases) {
    SCOPED_TRACE("channels " + std::to_string(c.channels) + ", routine " + std::to_string(c.routine) +
                 ", decimations " + std::to_string(c.gateN) + " and " + std::to_string(c.levelN) + ", rate " +
                 std::to_string(c.rate));
    // These values repeat the constants written into the two models, so a change here needs the
    // same change there.
    auto make = [&c](G& gate, dsp::AutoLevel& level) {
      gate.setThreshold(-30.0f);
      gate.setReleaseTime(40.0f);
      gate.setHoldTime(c.holdMs);
      gate.setAutoRelease(c.autoRelease);
      gate.setPredict(c.routine == G::kLookAhead);
      gate.setListen(c.routine == G::kListen);
      level.setSlowTime(1000.0f);
      level.setThreshold(-40.0f);
    };
    G gateAlone(c.channels, c.rate, 1.0f, 40.0f, c.gateN, 0.8f),
        gatePaired(c.channels, c.rate, 1.0f, 40.0f, c.gateN, 0.8f);
    dsp::AutoLevel levelAlone(c.channels, c.rate, 1000.0f, 0.01f, c.levelN, 0.8f),
        levelPaired(c.channels, c.rate, 1000.0f, 0.01f, c.levelN, 0.8f);
    make(gateAlone, levelAlone);
    make(gatePaired, levelPaired);
    GateModel gateModel(c.channels, c.rate, c.gateN, c.holdMs, c.autoRelease, c.routine);
    LevelModel levelModel(c.channels, c.rate, c.levelN);

    const auto channels = static_cast<std::size_t>(c.channels);
    std::vector<float> a(channels), k(channels), o(channels);
    long n = 0;
    bool overloaded = false;
    // The block lengths repeat every 1571 samples, so block borders shift against the levels.
    for (int round = 0; n < 50000; ++round) {
      const int frames = blocks[round % 8];
      std::vector<std::vector<float>> audio(channels, std::vector<float>(frames)), key = audio, model = audio;
      for (std::size_t ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i) {
          audio[ch][i] = audioAt(static_cast<int>(ch), n + i);
          key[ch][i] = keyAt(static_cast<int>(ch), n + i);
        }
      for (int i = 0; i < frames; ++i) {
        for (std::size_t ch = 0; ch < channels; ++ch) {
          a[ch] = audio[ch][i];
          k[ch] = key[ch][i];
        }
        gateModel.step(a, k, o);
        // The gate model's output goes straight into the level model, which overwrites o. A target
        // lower than before the step is taken as an overload.
        const float target = levelModel.target;
        levelModel.step(o);
        overloaded = overloaded || levelModel.target < target;
        for (std::size_t ch = 0; ch < channels; ++ch) model[ch][i] = o[ch];
      }
      n += frames;

      std::vector<std::vector<float>> alone = key, paired = key;
      std::vector<const float*> audioPointers, keyPointers;
      std::vector<float*> alonePointers, pairedPointers;
      for (std::size_t ch = 0; ch < channels; ++ch) {
        audioPointers.push_back(audio[ch].data());
        keyPointers.push_back(key[ch].data());
        alonePointers.push_back(alone[ch].data());
        pairedPointers.push_back(paired[ch].data());
      }
      gateAlone.process(audioPointers.data(), alonePointers.data(), keyPointers.data(), frames);
      levelAlone.process(alonePointers.data(), alonePointers.data(), frames);
      // The pair has loops for one and two channels only.
      if (!dsp::gateLevel(gatePaired, levelPaired, audioPointers.data(), pairedPointers.data(), keyPointers.data(),
                          frames)) {
        // Only three channels may be refused. The refused call must leave both stages unchanged,
        // because they now process the same block separately.
        ASSERT_EQ(c.channels, 3);
        gatePaired.process(audioPointers.data(), pairedPointers.data(), keyPointers.data(), frames);
        levelPaired.process(pairedPointers.data(), pairedPointers.data(), frames);
      }

      for (std::size_t ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i) {
          ASSERT_EQ(bits(alone[ch][i]), bits(model[ch][i])) << "alone, sample " << n - frames + i << ", channel " << ch;
          ASSERT_EQ(bits(paired[ch][i]), bits(model[ch][i]))
              << "paired, sample " << n - frames + i << ", channel " << ch;
        }
      for (const G* g : {&gateAlone, &gatePaired}) {
        ASSERT_EQ(bits(g->gain()), bits(gateModel.gain)) << "after sample " << n;
        ASSERT_EQ(bits(g->state()), bits(gateModel.state)) << "after sample " << n;
        ASSERT_EQ(bits(g->releaseCoefficient()), bits(gateModel.release)) << "after sample " << n;
      }
      for (const dsp::AutoLevel* l : {&levelAlone, &levelPaired}) {
        ASSERT_EQ(bits(l->gain()), bits(levelModel.gain)) << "after sample " << n;
        ASSERT_EQ(bits(l->targetGain()), bits(levelModel.target)) << "after sample " << n;
        ASSERT_EQ(bits(l->heldPeak()), bits(levelModel.heldPeak)) << "after sample " << n;
      }
    }
    // The signal is meant to drive the auto level beyond full scale.
    EXPECT_TRUE(overloaded || c.levelN > 30);
  }
}

}  // namespace
