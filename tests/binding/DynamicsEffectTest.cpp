/*
 * Drives a whole effect, with its parameter store and editor, against a scripted host callback and
 * checks what the host, the store, the editor and the saved chunks then hold. The tests construct
 * an effect, call initialise, set parameters through its host-facing calls, in several cases run
 * audio, and read the result back. Values the processing writes itself, such as automatic
 * releases, are a recurring concern: the host may see them, but saved settings must not change.
 * The host's delay and the C locale are process-wide, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "binding/DynamicsEditor.h"
#include "binding/DynamicsEffect.h"
#include "editor/DisplayFilters.h"
#include "editor/NumericEntryField.h"
#include "model/DynamicsParameterTable.h"
#include "shell/Opcodes.h"

namespace {

// The answer delayHost gives to kHostOutputDelay, in frames. It is shared by the tests here, so a
// test that changes it sets it back to 0.
XfpWord hostDelay = 0;

XfpWord XFP_CALL delayHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  if (opcode == kHostVersion) return 2200;
  if (opcode == kHostOutputDelay) return hostDelay;
  return 0;
}

// One notification to the editor, in order of arrival. For a data notification only the id is kept
// and value stays 0.
struct Received {
  std::int32_t index;
  bool data;
  float value = 0.0f;
};

// Logs each notification before passing it on, so the real editor still behaves as usual. The log
// belongs to the effect and is only borrowed here.
class RecordingEditor : public DynamicsEditor {
 public:
  RecordingEditor(EffectBase* effect, DynamicsEditorHost* host, std::vector<Received>* log)
      : DynamicsEditor(effect, host), log_(log) {}
  void setParameter(std::int32_t index, float value) override {
    log_->push_back({index, false, value});
    DynamicsEditor::setParameter(index, value);
  }
  void parameterDataChanged(std::int32_t id, const void* data, std::int32_t size, std::int32_t offset) override {
    log_->push_back({id, true});
    DynamicsEditor::parameterDataChanged(id, data, size, offset);
  }

 private:
  std::vector<Received>* log_;
};

// Puts the recording editor in place of the normal one. createEditor has to run from initialise
// rather than from the base constructor, where this override would not yet be reached.
class RecordingEffect : public DynamicsEffect {
 public:
  RecordingEffect() : DynamicsEffect(delayHost) {}
  bool createEditor() override {
    new RecordingEditor(this, editorHost(), &log);
    return true;
  }
  std::vector<Received> log;
};

// The log holds one entry for each of the 32 ids and nothing else, so position and id must agree.
// Only kParamData arrives as a data block; the others come as plain values.
TEST(DynamicsEffect, InitialisationPassesEveryStoredValueToTheEditorInIdOrder) {
  RecordingEffect effect;
  ASSERT_TRUE(effect.initialise());
  ASSERT_EQ(effect.log.size(), 32u);
  for (std::int32_t id = 0; id < 32; ++id) {
    EXPECT_EQ(effect.log[id].index, id);
    EXPECT_EQ(effect.log[id].data, id == kParamData) << id;
  }
  // 29 host parameters take 116 bytes, the data block 400, the two stored meters 8 and the name
  // 32, which makes 556.
  EXPECT_EQ(effect.programBlockSize(), 556);
}

TEST(DynamicsEffect, MeterDelayFollowsTheHostsOutputDelay) {
  // At 44100 Hz, 441 frames are 10 ms and give 1 tick, and 1323 frames are 30 ms and give 3. A
  // delay of zero or below gives 3 as well.
  const struct {
    XfpWord frames;
    float ticks;
  } cases[] = {{441, 1.0f}, {0, 3.0f}, {1323, 3.0f}, {-5, 3.0f}};
  for (const auto& c : cases) {
    // Set before the effect exists, so the answer is the same whenever the effect asks for it.
    hostDelay = c.frames;
    DynamicsEffect effect(delayHost);
    effect.initialise();
    effect.setSampleRate(44100.0f);
    auto* editor = static_cast<DynamicsEditor*>(effect.editor());
    EXPECT_EQ(editor->panel().meterDelayTicks(), c.ticks) << c.frames;
  }
  hostDelay = 0;
}

TEST(DynamicsEffect, SwitchingAnAutomaticReleaseOffRestoresTheLastRelease) {
  DynamicsEffect effect(delayHost);
  effect.initialise();
  DynamicsParameterTable& store = *effect.parameters();
  effect.setParameter(kParamAGRelease, 0.25f);
  // The chain now publishes its own release times into the store.
  store.setValueSilently(kParamAGRelease, 123.0f);
  effect.setParameter(kParamAGAuto, 0.0f);
  // The expected value takes the same way through the parameter's own units as the stored one,
  // because a value settles on the parameter's step and need not come back as exactly 0.25.
  EXPECT_EQ(store.peekNormalised(kParamAGRelease), store.normalise(kParamAGRelease, store.denormalise(kParamAGRelease, 0.25f)));
  // The restored release must also be marked as changed, or the chain would not pick it up at its
  // next applyParameters.
  EXPECT_TRUE(store.isChanged(kParamAGRelease));

  effect.setParameter(kParamLRelease, 0.5f);
  effect.setParameter(kParamLAuto, 0.0f);
  EXPECT_EQ(store.peekValue(kParamLRelease), store.denormalise(kParamLRelease, 0.5f));
}

// What the host sets is limited to 0..1, a NaN ignored; what it reads back is
// always within 0..1, whatever the index.
TEST(DynamicsEffect, TheHostSetsAndReadsOnlyValuesWithin0And1) {
  DynamicsEffect effect(delayHost);
  effect.initialise();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float set;
    float read;
  } cases[] = {{-1.0f, 0.0f}, {0.5f, 0.5f}, {2.0f, 1.0f}, {inf, 1.0f}, {-inf, 0.0f}, {nan, 0.0f}};
  for (const auto& c : cases) {
    for (std::int32_t id = 0; id < kHostParameterCount; ++id) {
      // Starting from 0 makes the NaN case checkable: an ignored write leaves 0 behind, which is
      // the value expected for it.
      effect.setParameter(id, 0.0f);
      effect.setParameter(id, c.set);
      const float v = effect.getParameter(id);
      EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << id << " " << c.set;
      // 0.5 does not lie on a step of every parameter, a switch for example, so for that case only
      // the range is checked.
      if (c.read != 0.5f) {
        EXPECT_EQ(v, c.read) << id << " " << c.set;
      }
    }
  }
  effect.setParameter(kParamCVu, -1e30f);  // own units, held to -20..0
  EXPECT_EQ(effect.parameters()->peekValue(kParamCVu), -20.0f);
  // Host parameters end at index 28. The stored values behind them, indices that do not exist and
  // negative ones read as 0.
  for (std::int32_t index : {29, 30, 31, 32, 33, -1, 1000}) EXPECT_EQ(effect.getParameter(index), 0.0f) << index;
}

// The limiter publishes its automatic release (down to 1 ms) into LRelease,
// whose range starts at 10 ms.
TEST(DynamicsEffect, WrittenBackValuesStayInTheirRange) {
  DynamicsEffect effect(delayHost);
  effect.initialise();
  for (std::int32_t id : {kParamOnOff, kParamLOn, kParamCOn, kParamLAuto, kParamCAuto, kParamAGAuto})
    effect.setParameter(id, 1.0f);
  effect.setSampleRate(44100.0f);
  effect.resume();
  std::vector<float> left(4096), right(4096);
  // A square wave near full scale that changes sign every 37 samples, loud enough to keep the
  // limiter and the compressor at work.
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = right[i] = (i / 37) % 2 ? 0.99f : -0.99f;
  float* channels[] = {left.data(), right.data()};
  for (int pass = 0; pass < 8; ++pass) {
    effect.processOverwriting(channels, channels, 4096);
    // The request is made after the block, so it is the following process call that finds it.
    effect.parameters()->setMeterRequest(true);
  }
  // Stopping and starting again gives values written back at that point a chance to leave their
  // range too.
  effect.suspend();
  effect.resume();
  for (std::int32_t id = 0; id < kHostParameterCount; ++id) {
    const float v = effect.getParameter(id);
    EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << id << " " << v;
  }
  EXPECT_GE(effect.parameters()->peekValue(kParamLRelease), 10.0f);
}

// A rate or block size the chain cannot be built for is ignored.
TEST(DynamicsEffect, UnusableStreamSettingsAreIgnored) {
  DynamicsEffect effect(delayHost);
  effect.initialise();
  // Usable settings come first, so that a refused call has something recognisable to leave in
  // place.
  effect.setSampleRate(48000.0f);
  effect.setBlockSize(256);
  for (float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    effect.setSampleRate(rate);
    // Both arguments are unusable here, so neither the size nor the rate may change through the
    // combined call.
    effect.setBlockSizeAndRate(0, rate);
    effect.setBlockSize(-5);
  }
  EXPECT_EQ(effect.sampleRate(), 48000.0f);
  EXPECT_EQ(effect.blockSize(), 256);
  effect.resume();
  // The chain must still come up with the settings kept from before the refused calls.
  EXPECT_TRUE(effect.chainReady());
}

// Numbers read and shown by the effect and the editor's fields, under the C
// locale and under one with a decimal comma, which must not make a difference.
struct LocaleTexts {
  std::string display;
  float fromPoint = 0.0f;
  float fromComma = 0.0f;
  // The results of the three filters, joined by a vertical bar.
  std::string filtered;
  // The field's own text, a bar, and its value as std::to_string prints it.
  std::string field;
};

LocaleTexts textsUnderTheCurrentLocale() {
  LocaleTexts t;
  DynamicsEffect effect(delayHost);
  effect.initialise();
  char display[16];
  // Halfway through a range of -60 to 0 dB, so the display shows -30.0000, which is exactly the
  // eight characters opcode 7 allows.
  effect.setParameter(kParamAGThresh, 0.5f);
  effect.parameterValueText(kParamAGThresh, display);
  t.display = display;
  // The host's text is only read: a literal in read-only memory is fine.
  EXPECT_TRUE(effect.setParameterFromText(kParamCRatio, const_cast<char*>("3.5")));
  t.fromPoint = effect.parameters()->peekValue(kParamCRatio);
  // A decimal comma is accepted as well as a point, under either locale.
  EXPECT_TRUE(effect.setParameterFromText(kParamCRatio, const_cast<char*>("3,5")));
  t.fromComma = effect.parameters()->peekValue(kParamCRatio);
  char text[256] = "-12.25";
  char out[256];
  decibelFilter(text, out);
  t.filtered = out;
  std::strcpy(text, "2.5");
  ratioFilter(text, out);
  t.filtered += std::string("|") + out;
  std::strcpy(text, "7.75");
  predictFilter(text, out);
  t.filtered += std::string("|") + out;
  NumericEntryField field({0, 0, 40, 12}, nullptr, 0);
  field.setMinimum(-60.0f);
  field.setMaximum(0.0f);
  field.setValue(-40.5f);
  t.field = field.text();
  // std::to_string can follow the C locale, so this part may differ between two runs and is left
  // out of the comparisons.
  t.field += "|" + std::to_string(field.value());
  return t;
}

TEST(DynamicsEffect, NumbersDoNotFollowTheLocale) {
  std::setlocale(LC_ALL, "C");
  const LocaleTexts c = textsUnderTheCurrentLocale();
  EXPECT_EQ(c.display, "-30.0000");
  EXPECT_EQ(c.fromPoint, 3.5f);
  EXPECT_EQ(c.fromComma, 3.5f);
  // -12.25 and 7.75 lie exactly midway between two tenths and are exact in binary. The expected
  // texts show the even tenth, -12.2 and 7.8.
  EXPECT_EQ(c.filtered, "-12.2 dB|2.5 : 1|7.8 ms");
  // The first ten characters are the field's own text; what follows the bar is not compared.
  EXPECT_EQ(c.field.substr(0, 10), "-40.500000");

  const char* comma = nullptr;
  // The same locale has different names on different systems. setlocale returns null for an
  // unknown name, and the decimal point is checked because a locale may exist without using a
  // comma.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "de-DE"}) {
    if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
      comma = name;
      break;
    }
  }
  if (!comma) {
    // The loop may have installed a locale that turned out to have no comma, so it is undone
    // before the test is skipped.
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "no locale with a decimal comma on this machine";
  }
  const LocaleTexts german = textsUnderTheCurrentLocale();
  // Restored before the expectations, so a failure cannot leave the comma in force for the tests
  // that follow.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(german.display, c.display);
  EXPECT_EQ(german.fromPoint, c.fromPoint);
  EXPECT_EQ(german.fromComma, c.fromComma);
  EXPECT_EQ(german.filtered, c.filtered);
  EXPECT_EQ(german.field.substr(0, 10), c.field.substr(0, 10));
}

// A chunk saved, loaded and saved again gives the same bytes, whatever the
// processing wrote back into the store in between: the releases in use while
// the automatic releases are on, the calibrated gate threshold.
std::vector<unsigned char> savedChunk(DynamicsEffect& effect, bool program) {
  // The bytes are copied out at once, so a chunk taken earlier can still be compared after further
  // saves and loads.
  void* data = nullptr;
  const std::int32_t size = effect.saveChunk(&data, program);
  const auto* bytes = static_cast<const unsigned char*>(data);
  return std::vector<unsigned char>(bytes, bytes + size);
}

void processLoudNoise(DynamicsEffect& effect, int passes) {
  std::vector<float> left(4096), right(4096);
  // A fixed seed, set anew at each call, makes the noise repeatable. The unsigned multiplication
  // below wraps around by definition.
  std::uint32_t state = 5;
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t i = 0; i < left.size(); ++i) {
      state = state * 1664525u + 1013904223u;
      // Bursts and gaps, so that the gate opens and closes and the releases move.
      const float level = (i / 1024 + pass) % 3 == 0 ? 0.9f : 0.001f;
      // The top 24 bits divided by 2 to the power 23 give 0 up to just below 2, and subtracting 1
      // centres the noise on zero. In pass 0 the first and last quarters of the block are loud, in
      // pass 1 only the third.
      left[i] = right[i] = level * (float(state >> 8) / float(1u << 23) - 1.0f);
    }
    float* channels[] = {left.data(), right.data()};
    effect.processOverwriting(channels, channels, 4096);
    effect.parameters()->setMeterRequest(true);
  }
}

TEST(DynamicsEffect, SaveLoadSaveGivesTheSameBytes) {
  const struct {
    const char* name;
    // Written to the three automatic-release switches before the case runs.
    float automatic;
    std::function<void(DynamicsEffect&)> run;
  } cases[] = {
      {"resume and suspend, automatic on", 1.0f, [](DynamicsEffect& e) { e.resume(); e.suspend(); }},
      {"resume and suspend, automatic off", 0.0f, [](DynamicsEffect& e) { e.resume(); e.suspend(); }},
      {"audio, automatic on", 1.0f, [](DynamicsEffect& e) { e.resume(); processLoudNoise(e, 12); }},
      {"audio, automatic off", 0.0f, [](DynamicsEffect& e) { e.resume(); processLoudNoise(e, 12); }},
      {"audio and suspend, automatic on", 1.0f,
       [](DynamicsEffect& e) {
         e.resume();
         processLoudNoise(e, 12);
         e.suspend();
       }},
      {"calibration", 1.0f,
       [](DynamicsEffect& e) {
         e.resume();
         // Audio runs with calibration on and again after it is switched off, so a threshold found
         // by calibration has been written before the first save.
         e.setParameter(kParamAGCalib, 1.0f);
         processLoudNoise(e, 4);
         e.setParameter(kParamAGCalib, 0.0f);
         processLoudNoise(e, 4);
       }},
      {"a release typed off its step", 0.0f,
       [](DynamicsEffect& e) {
         // Neither number is on its parameter's step, so the text has to settle on the step when
         // it is typed, not only when the chunk is loaded.
         e.setParameterFromText(kParamAGRelease, const_cast<char*>("123.4"));
         e.setParameterFromText(kParamCThresh, const_cast<char*>("-17.3"));
       }},
  };
  for (const auto& c : cases) {
    for (bool program : {true, false}) {
      DynamicsEffect effect(delayHost);
      effect.initialise();
      for (std::int32_t id : {kParamOnOff, kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn})
        effect.setParameter(id, 1.0f);
      effect.setParameter(kParamCThresh, 0.4f);
      for (std::int32_t id : {kParamAGAuto, kParamCAuto, kParamLAuto}) effect.setParameter(id, c.automatic);
      effect.setSampleRate(44100.0f);
      c.run(effect);

      std::vector<unsigned char> first = savedChunk(effect, program);
      // The effect loads its own chunk, so whatever the load rounds or restores differently shows
      // up in the second save.
      effect.loadChunk(first.data(), static_cast<std::int32_t>(first.size()), program);
      const std::vector<unsigned char> second = savedChunk(effect, program);
      // Must stop the test on a mismatch: std::mismatch below gets no end for the second range and
      // would read past a shorter one.
      ASSERT_EQ(first.size(), second.size());
      const auto differs = std::mismatch(first.begin(), first.end(), second.begin());
      EXPECT_TRUE(differs.first == first.end())
          << c.name << (program ? ", program" : ", bank") << ": byte " << (differs.first - first.begin());
    }
  }
}

}  // namespace

namespace {

// A value out of range lands at the end of the range, on the step, whichever
// way it comes in: the host's normalised value, a value in the parameter's own
// units, a text, and a value the store is given directly.
TEST(DynamicsEffect, EveryWriterLandsInsideTheRange) {
  RecordingEffect effect;
  effect.initialise();
  DynamicsParameterTable& store = *effect.parameters();
  const struct {
    const char* path;
    std::function<void(std::int32_t, bool)> write;
  } paths[] = {
      // Far outside 0..1: the editor, which hears of the value, must get it
      // limited too.
      {"host", [&](std::int32_t id, bool high) {
         effect.setParameter(id, high ? 1e30f : -1e30f);
         ASSERT_FALSE(effect.log.empty());
         EXPECT_EQ(effect.log.back().index, id);
         // Ids from 29 up are set in their own units, so their limited value need not be 0 or 1.
         if (id < kHostParameterCount) {
           EXPECT_EQ(effect.log.back().value, high ? 1.0f : 0.0f) << id;
         }
       }},
      {"text", [&](std::int32_t id, bool high) {
         char text[16];
         std::snprintf(text, sizeof text, "%s", high ? "1e9" : "-1e9");
         effect.setParameterFromText(id, text);
       }},
      {"store", [&](std::int32_t id, bool high) { store.setValue(id, high ? 1e30f : -1e30f); }},
      {"silent", [&](std::int32_t id, bool high) { store.setValueSilently(id, high ? 1e30f : -1e30f); }},
  };
  for (const auto& p : paths) {
    for (std::int32_t id = 0; id < kDynamicsParameterCount; ++id) {
      // The data block is not a number and has no range to hold.
      if (store.isData(id)) continue;
      // Both ends are tried, so a writer that did nothing at all would fail at one of them.
      for (bool high : {false, true}) {
        p.write(id, high);
        const float v = store.peekValue(id);
        EXPECT_TRUE(v >= store.minimum(id) && v <= store.maximum(id)) << p.path << " " << id << " " << v;
        // Ends of the range lie on the step, within the float arithmetic of
        // the step count.
        const float end = high ? store.maximum(id) : store.minimum(id);
        // The tolerance grows with the size of the end, 0.006 for an end of -60, and does not fall
        // below 0.0001 for ends near zero.
        EXPECT_NEAR(v, end, 1e-4f * std::max(1.0f, std::fabs(end))) << p.path << " " << id;
      }
    }
  }
}

}  // namespace

namespace {

// The processing's readouts show where the host looks for them (a release the
// automatic mode chose, in the release's place) but never reach a stored
// program or a chunk: those hold the settings alone.
TEST(DynamicsEffect, ReadoutsShowButAreNeverStored) {
  DynamicsEffect effect(delayHost);
  effect.initialise();
  DynamicsParameterTable& store = *effect.parameters();
  for (std::int32_t id : {kParamOnOff, kParamAGOn, kParamCOn, kParamSCOn, kParamLOn}) effect.setParameter(id, 1.0f);
  // These are -48 dB for the compressor and -12 dB for the limiter. The noise bursts peak near -1
  // dB, so both have to act.
  effect.setParameter(kParamCThresh, 0.2f);
  effect.setParameter(kParamLThresh, 0.0f);
  // The stored releases are set high on purpose, so that a release chosen by the automatic mode
  // can be told apart from them.
  for (std::int32_t id : {kParamAGRelease, kParamCRelease, kParamLRelease}) effect.setParameter(id, 0.9f);
  for (std::int32_t id : {kParamAGAuto, kParamCAuto, kParamLAuto}) effect.setParameter(id, 1.0f);
  // Taken after the settings are complete but before any audio, so only the processing can account
  // for a difference later.
  const std::vector<unsigned char> before = savedChunk(effect, true);
  effect.setSampleRate(44100.0f);
  effect.resume();
  processLoudNoise(effect, 12);

  const ChainReadouts& shown = store.readouts();
  // These assertions make sure the processing has published readouts that differ from the
  // settings. Without that, equal chunks below would prove nothing.
  ASSERT_LT(shown.get(ChainReadouts::kCompressorGain), 0.0f);
  ASSERT_EQ(shown.get(ChainReadouts::kLimiterActive), 1.0f);
  const float limiterInUse = shown.get(ChainReadouts::kLimiterRelease);
  ASSERT_NE(limiterInUse, store.peekValue(kParamLRelease));
  // The host reads the release in use, while peekValue above still gives the stored setting.
  EXPECT_EQ(effect.getParameter(kParamLRelease), store.normalise(kParamLRelease, limiterInUse));
  EXPECT_EQ(effect.getParameter(kParamLimit), 1.0f);

  const std::vector<unsigned char> after = savedChunk(effect, true);
  EXPECT_EQ(after, before) << "at byte "
                           << std::distance(before.begin(),
                                            std::mismatch(before.begin(), before.end(), after.begin()).first);

  // What the host writes in a readout's place shows until the processing
  // writes it again.
  effect.setParameter(kParamLRelease, 0.5f);
  // The automatic mode is still on here; with no process call since the write, the host's own
  // value has to win over the older readout.
  EXPECT_EQ(effect.getParameter(kParamLRelease), store.peekHostValue(kParamLRelease));
}

}  // namespace
