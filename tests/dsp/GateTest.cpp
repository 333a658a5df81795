#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/DspMath.h"
#include "dsp/Gate.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr int kDelay = 87;  // trunc(44100 * 0.002) - 1
const float kClosed = dsp::decibelsToGain(-90.0f);

enum Routine { kLookAhead, kPlain, kListen };

dsp::Gate makeGate(Routine routine, float sampleRate = kRate) {
  dsp::Gate g(1, sampleRate, 1.0f, 10.0f, 10, 0.8f);
  g.setPredict(routine == kLookAhead);
  g.setListen(routine == kListen);
  return g;
}

float fromBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A mono gate run one sample per call, so gain and state can be read at every
// sample.
struct Trace {
  std::vector<float> out, gain, state, release;
};

Trace run(dsp::Gate& g, const std::vector<float>& audio, const std::vector<float>& key) {
  Trace t;
  for (std::size_t i = 0; i < audio.size(); ++i) {
    const float* a = &audio[i];
    const float* k = &key[i];
    float o = 0.0f;
    float* op = &o;
    g.process(&a, &op, &k, 1);
    t.out.push_back(o);
    t.gain.push_back(g.gain());
    t.state.push_back(g.state());
    t.release.push_back(g.releaseCoefficient());
  }
  return t;
}

std::vector<float> noise(int n, unsigned seed, float amplitude = 0.5f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-amplitude, amplitude);
  std::vector<float> v(static_cast<std::size_t>(n));
  for (float& x : v) x = u(rng);
  return v;
}

// n samples of a constant, then m samples of another.
std::vector<float> steps(int n, float first, int m, float second) {
  std::vector<float> v(static_cast<std::size_t>(n), first);
  v.insert(v.end(), static_cast<std::size_t>(m), second);
  return v;
}

int firstIndex(const std::vector<float>& v, std::size_t from, bool (*pred)(float)) {
  for (std::size_t i = from; i < v.size(); ++i)
    if (pred(v[i])) return static_cast<int>(i);
  return -1;
}

TEST(Gate, LatencyIsLookAheadLineMinusOne) {
  EXPECT_EQ(makeGate(kLookAhead).latency(), 87);
  EXPECT_EQ(makeGate(kPlain, 48000.0f).latency(), 95);
  EXPECT_EQ(makeGate(kListen, 22050.0f).latency(), 43);
}

TEST(Gate, HoldTimeInSamples) {
  const struct {
    float rate, ms;
    int samples;
  } cases[] = {{44100, 1.0f, 44}, {44100, 0.5f, 22}, {44100, 0.01f, 0}, {48000, 2.0f, 96}, {44100, 0.0f, 0}};
  for (const auto& c : cases) {
    dsp::Gate g = makeGate(kLookAhead, c.rate);
    g.setHoldTime(c.ms);
    EXPECT_EQ(g.holdSamples(), c.samples) << c.rate << " " << c.ms;
  }
}

// Above the threshold every routine is a plain delay of L - 1 samples.
TEST(Gate, OpenKeyPassesAudioDelayed) {
  const std::vector<float> audio = noise(600, 1);
  const std::vector<float> key(600, 0.5f);
  for (Routine routine : {kLookAhead, kPlain, kListen}) {
    dsp::Gate g = makeGate(routine);
    const Trace t = run(g, audio, key);
    for (std::size_t i = 0; i < audio.size(); ++i) {
      ASSERT_EQ(t.out[i], i < kDelay ? 0.0f : audio[i - kDelay]) << routine << " " << i;
      ASSERT_EQ(t.gain[i], 1.0f);
      ASSERT_EQ(t.state[i], 2.0f);
    }
  }
}

// Key drops below the threshold: the gain holds, then releases towards -90 dB
// with the state going 1 then 0; the key's return reopens it through state 1,
// and the next drop holds again.
TEST(Gate, CloseHoldReleaseAndReopen) {
  const struct {
    Routine routine;
    float closedLimit, openLimit;
  } cases[] = {{kLookAhead, 0.01f, -0.01f}, {kPlain, 0.1f, -0.6f}};
  const int loud = 1003, quiet = 30000, again = 3000;
  std::vector<float> key = steps(loud, 0.5f, quiet, 0.0f);
  key.insert(key.end(), again, 0.5f);
  key.insert(key.end(), 3000, 0.0f);
  const std::vector<float> audio(key.size(), 1.0f);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    dsp::Gate noHold = makeGate(c.routine);
    dsp::Gate held = makeGate(c.routine);
    noHold.setAutoRelease(false);
    held.setAutoRelease(false);
    held.setHoldTime(2.0f);
    ASSERT_EQ(held.holdSamples(), 88);
    held.setThreshold(-40.0f);
    noHold.setThreshold(-40.0f);
    const Trace f = run(noHold, audio, key);
    const Trace t = run(held, audio, key);

    for (const int from : {0, loud + quiet + again}) {
      auto falling = [](const std::vector<float>& g, int start) {
        for (std::size_t i = static_cast<std::size_t>(start) + 1; i < g.size(); ++i)
          if (g[i] < g[i - 1]) return static_cast<int>(i);
        return -1;
      };
      const int fallNoHold = falling(f.gain, from);
      const int fall = falling(t.gain, from);
      ASSERT_GT(fallNoHold, from == 0 ? loud : from);
      // The key's level is judged only every 10 samples, the first time on the 11th.
      EXPECT_EQ(fallNoHold % 10, 0);
      EXPECT_EQ(fall - fallNoHold, 88) << from;
      for (int i = fallNoHold; i < fall; ++i) {
        ASSERT_EQ(t.gain[i], t.gain[fallNoHold - 1]);
        ASSERT_EQ(t.state[i], 2.0f);
      }
    }

    const int fall = firstIndex(t.gain, 0, [](float x) { return x < 1.0f; });
    // One 10 ms time constant after the hold the gain has come down to 1/e.
    const float rest = (t.gain[fall + 441 - 1] - kClosed) / (1.0f - kClosed);
    EXPECT_NEAR(rest, std::exp(-1.0f), 2e-3f);

    // 1 while clearly above the closed gain, 0 close to it. In float arithmetic
    // a 10 ms release settles a few hundred ulps above the closed gain.
    const int zero = firstIndex(t.state, static_cast<std::size_t>(fall), [](float s) { return s == 0.0f; });
    ASSERT_GT(zero, fall);
    for (int i = fall; i < zero; ++i) ASSERT_EQ(t.state[i], 1.0f) << i;
    EXPECT_GT(t.gain[zero - 1] - kClosed, c.closedLimit);
    EXPECT_LE(t.gain[zero] - kClosed, c.closedLimit);
    for (int i = zero; i < loud + quiet; ++i) ASSERT_EQ(t.state[i], 0.0f) << i;
    EXPECT_NEAR(t.gain[loud + quiet - 1], kClosed, 1e-9f);

    // Reopening: state 1 until the gain is within the open limit of 1.0.
    const int rise = firstIndex(t.gain, static_cast<std::size_t>(loud + quiet), [](float g) { return g > 1e-4f; });
    ASSERT_GE(rise, loud + quiet);
    EXPECT_LT(rise, loud + quiet + 10);
    const int open = firstIndex(t.state, static_cast<std::size_t>(rise), [](float s) { return s == 2.0f; });
    ASSERT_GT(open, rise);
    for (int i = rise; i < open; ++i) ASSERT_EQ(t.state[i], 1.0f);
    EXPECT_LT(t.gain[open - 1] - 1.0f, c.openLimit);
    EXPECT_GE(t.gain[open] - 1.0f, c.openLimit);
    EXPECT_NEAR(t.gain[loud + quiet + again - 1], 1.0f, 1e-5f);
  }
}

// A release fast enough to land on the closed gain exactly: from then on the
// gain equals its target, which takes the attack branch and reads as state 2.
TEST(Gate, ReleaseReachingClosedGainExactlyReadsOpen) {
  dsp::Gate g = makeGate(kLookAhead);
  g.setAutoRelease(false);
  g.setReleaseTime(0.01f);
  const std::vector<float> key = steps(500, 0.5f, 2000, 0.0f);
  const Trace t = run(g, key, key);
  const int reached = firstIndex(t.gain, 0, [](float x) { return x == kClosed; });
  ASSERT_GT(reached, 500);
  EXPECT_EQ(t.state[reached], 0.0f);  // the release step that landed there
  for (std::size_t i = static_cast<std::size_t>(reached) + 1; i < t.gain.size(); ++i) {
    ASSERT_EQ(t.gain[i], kClosed);
    ASSERT_EQ(t.state[i], 2.0f);
  }
}

// The look-ahead routine applies the gain from the undelayed key to audio
// 87 samples older, so a transient after silence arrives with the gate open;
// the plain routine gates it with the gain of the moment it entered.
TEST(Gate, LookAheadOpensBeforeTheImpulseArrives) {
  const int at = 2003;
  std::vector<float> impulse(2400, 0.0f);
  impulse[at] = 1.0f;
  for (Routine routine : {kLookAhead, kPlain}) {
    SCOPED_TRACE(routine);
    dsp::Gate g = makeGate(routine);
    g.setAttackTime(0.5f);
    g.setHoldTime(0.5f);
    g.setThreshold(-40.0f);
    g.setAutoRelease(false);
    g.setReleaseTime(0.01f);  // closes exactly well before the impulse
    const Trace t = run(g, impulse, impulse);
    ASSERT_EQ(t.gain[at - 1], kClosed);
    const int rise = firstIndex(t.gain, static_cast<std::size_t>(at), [](float x) { return x > kClosed; });
    EXPECT_EQ(rise, 2010);  // the next decimated level after the impulse
    for (std::size_t i = 0; i < t.out.size(); ++i) {
      ASSERT_EQ(t.out[i], static_cast<int>(i) == at + kDelay ? t.out[i] : 0.0f) << i;
    }
    if (routine == kLookAhead) {
      EXPECT_EQ(t.out[at + kDelay], t.gain[at + kDelay]);
      EXPECT_GT(t.out[at + kDelay], 0.9f);
    } else {
      EXPECT_EQ(t.out[at + kDelay], kClosed);
    }
  }
}

// Listening outputs the delayed audio untouched while the gate still works out
// its gain and state from the key.
TEST(Gate, ListenPassesDelayedAudioWhateverTheKey) {
  const std::vector<float> audio = noise(20000, 2);
  std::vector<float> key = steps(3000, 0.3f, 10000, 0.0f);
  key.insert(key.end(), 7000, 0.3f);
  dsp::Gate g = makeGate(kListen);
  g.setThreshold(-30.0f);
  g.setAutoRelease(false);
  const Trace t = run(g, audio, key);
  for (std::size_t i = kDelay; i < audio.size(); ++i) ASSERT_EQ(t.out[i], audio[i - kDelay]) << i;
  EXPECT_EQ(t.state[12000], 0.0f);
  EXPECT_LT(t.gain[12000], 0.01f);
  EXPECT_EQ(t.state.back(), 2.0f);
}

TEST(Gate, AutoReleaseStaysWithinLimits) {
  const float shortest = fromBits(0x3F7FE2A4);
  const float longest = fromBits(0x3F7FFE7E);
  const struct {
    float rate, shortestMs, longestMs;
  } cases[] = {{44100.0f, 50.6f, 985.6f}, {48000.0f, 46.5f, 905.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    const float initial = dsp::timeCoefficient(10.0f, c.rate);

    // From reset the silent key's level sinks from 1e-6 to 2e-7: the slowest fall.
    dsp::Gate slow = makeGate(kLookAhead, c.rate);
    run(slow, std::vector<float>(100, 0.0f), std::vector<float>(100, 0.0f));
    EXPECT_EQ(slow.releaseCoefficient(), longest);
    EXPECT_NEAR(slow.currentReleaseTime(), c.longestMs, 0.05f);

    // A loud key stopping abruptly: the fastest fall first, then, as the fall
    // rate dies away, ever longer releases up to the longest.
    dsp::Gate fast = makeGate(kLookAhead, c.rate);
    const std::vector<float> cut = steps(4000, 1.0f, 150000, 0.0f);
    const Trace t = run(fast, cut, cut);
    EXPECT_EQ(t.release[3999], initial) << "a rising level must not touch the release";
    const int first = firstIndex(t.release, 4000, [](float r) { return r > 0.999f; });
    ASSERT_GT(first, 4000);
    EXPECT_EQ(t.release[first], shortest);
    int between = 0;
    for (std::size_t i = static_cast<std::size_t>(first) + 1; i < t.release.size(); ++i) {
      ASSERT_GE(t.release[i], t.release[i - 1]) << i;
      between += t.release[i] > shortest && t.release[i] < longest;
    }
    EXPECT_GT(between, 0);
    EXPECT_EQ(t.release.back(), longest);
    // Shortly after the cut the release is at its shortest.
    dsp::Gate shortGate = makeGate(kLookAhead, c.rate);
    run(shortGate, steps(4000, 1.0f, 500, 0.0f), steps(4000, 1.0f, 500, 0.0f));
    EXPECT_EQ(shortGate.releaseCoefficient(), shortest);
    EXPECT_NEAR(shortGate.currentReleaseTime(), c.shortestMs, 0.05f);

    // Off: the same fall leaves the coefficient alone.
    dsp::Gate off = makeGate(kLookAhead, c.rate);
    off.setAutoRelease(false);
    run(off, cut, cut);
    EXPECT_EQ(off.releaseCoefficient(), initial);
  }
}

// A steady or rising level never gives a positive fall rate.
TEST(Gate, AutoReleaseKeepsCoefficientWhileLevelRises) {
  std::vector<float> rising(44100), steady(44100, 0.25f);
  for (std::size_t i = 0; i < rising.size(); ++i) rising[i] = 0.001f + 0.9f * static_cast<float>(i) / 44100.0f;
  for (const std::vector<float>* k : {&rising, &steady}) {
    dsp::Gate g = makeGate(kLookAhead);
    g.setReleaseTime(200.0f);
    const float before = g.releaseCoefficient();
    run(g, *k, *k);
    EXPECT_EQ(g.releaseCoefficient(), before);
  }
}

// The louder key channel drives one gain shared by both channels, exactly as a
// mono gate keyed by that louder signal.
TEST(Gate, StereoSharesTheLouderChannelsGain) {
  const int n = 12000;
  std::vector<float> k0(n), k1(n), louder(n);
  for (int i = 0; i < n; ++i) {
    k0[i] = (i / 1500) % 2 ? 0.2f : 0.0f;
    k1[i] = (i / 2500) % 2 ? -0.4f : 0.001f;
    louder[i] = std::fabs(k1[i]) >= std::fabs(k0[i]) ? std::fabs(k1[i]) : std::fabs(k0[i]);
  }
  const std::vector<float> a0 = noise(n, 3), a1 = noise(n, 4);
  for (Routine routine : {kLookAhead, kPlain}) {
    dsp::Gate stereo(2, kRate, 1.0f, 10.0f, 10, 0.8f);
    stereo.setPredict(routine == kLookAhead);
    stereo.setThreshold(-20.0f);
    std::vector<float> o0(n), o1(n);
    const float* audio[] = {a0.data(), a1.data()};
    const float* key[] = {k0.data(), k1.data()};
    float* out[] = {o0.data(), o1.data()};
    stereo.process(audio, out, key, n);
    for (int ch = 0; ch < 2; ++ch) {
      dsp::Gate mono = makeGate(routine);
      mono.setThreshold(-20.0f);
      const Trace t = run(mono, ch == 0 ? a0 : a1, louder);
      const std::vector<float>& o = ch == 0 ? o0 : o1;
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(o[i], t.out[i]) << routine << " " << ch << " " << i;
      }
      if (ch == 1) {
        EXPECT_EQ(stereo.state(), mono.state());
      }
    }
  }
}

// Block boundaries, in-place use and reset leave no trace in the result, nor
// in the gain and the lamp.
TEST(Gate, BlockSplitInPlaceAndReset) {
  const int n = 9000;
  std::vector<float> key = noise(n, 5, 0.1f);
  for (int i = 2000; i < 5000; ++i) key[i] *= 0.001f;
  const std::vector<float> audio = noise(n, 6);
  auto configure = [](dsp::Gate& g) {
    g.setAutoRelease(false);
    g.setHoldTime(1.0f);
    g.setThreshold(-35.0f);
  };
  dsp::Gate whole = makeGate(kLookAhead);
  configure(whole);
  const Trace reference = run(whole, audio, key);
  ASSERT_EQ(reference.state[4900], 0.0f);

  const int sizes[] = {1, 7, 512, 13, 1000, 3};
  // In place on the key, in place on the audio, and after a reset of a used gate.
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    dsp::Gate g = makeGate(kLookAhead);
    configure(g);
    if (variant == 2) {
      run(g, noise(3000, 7), noise(3000, 8));
      g.reset();
    }
    std::vector<float> a = audio, k = key, separate(n);
    float* out = variant == 0 ? k.data() : variant == 1 ? a.data() : separate.data();
    for (int pos = 0, s = 0; pos < n; ++s) {
      const int frames = std::min(sizes[s % 6], n - pos);
      const float* ap = a.data() + pos;
      const float* kp = k.data() + pos;
      float* op = out + pos;
      g.process(&ap, &op, &kp, frames);
      pos += frames;
      // The gain and the lamp where each block ends, as one sample at a time.
      ASSERT_EQ(g.gain(), reference.gain[pos - 1]) << pos;
      ASSERT_EQ(g.state(), reference.state[pos - 1]) << pos;
    }
    for (int i = 0; i < n; ++i) ASSERT_EQ(out[i], reference.out[i]) << i;
    EXPECT_EQ(g.state(), reference.state.back());
  }
}

}  // namespace
