#include "model/ProcessingChain.h"

#include <cmath>

#include "dsp/BlockOps.h"
#include "dsp/PairedStages.h"

#include "model/DynamicsParameterTable.h"
#include "model/ParameterStore.h"

namespace dsp {

namespace {

// The store holds every value inside its parameter's range and never one that
// is not a number, whoever wrote it, so the chain takes them as they are; their
// flags are already taken.
float take(ParameterStore& store, std::int32_t id) { return store.peekValue(id); }
float peek(ParameterStore& store, std::int32_t id) { return store.peekValue(id); }
std::int32_t truncated(float value) { return static_cast<std::int32_t>(value); }

// What the chain publishes in a setting's place (a release in use, a calibrated
// threshold) lies inside the range and on the step, as every value the host or
// a program sets does: a program saved with it then loads back to the same
// value and saves the same bytes again. A value outside the range (or not a
// number) would make a stage's arithmetic run away.
float onStep(const ParameterStore& store, std::int32_t id, float value) { return store.onStep(id, value); }

// A display value held inside its parameter's range, as the setting in its
// place is; a NaN leaves the last one shown.
void show(ChainReadouts& shown, ChainReadouts::Readout r, const ParameterStore& store, std::int32_t id, float value) {
  const float v = store.inRange(id, value);
  if (!std::isnan(v)) shown.set(r, v);
}

// No real signal comes near this (+180 dB over full scale), and below it no
// stage's arithmetic overflows, whatever the gains: a sample beyond it, or one
// that is not a finite number, is taken as silence before it reaches a stage,
// so it cannot latch a detector or a filter's history.
constexpr float kLargestSample = 1e9f;

// The effect builds chains for whole hertz, so a rate below 1 Hz arrives as 0,
// for which no filter can be designed; such a chain runs as at 1 Hz, where
// every look-ahead line is one frame long already.
double usableRate(double sampleRate) { return sampleRate >= 1.0 ? sampleRate : 1.0; }

}  // namespace

ProcessingChain::ProcessingChain(std::int32_t inputCount, double sampleRate, std::int32_t outputCount)
    : BlockAdapter(inputCount, outputCount == 0 ? inputCount : outputCount, kBlockSize),
      sampleRate_(usableRate(sampleRate)),
      gate_(inputCount, static_cast<float>(sampleRate_), 1.0f, 10.0f, 10, 0.8f),
      keyLowPass_(inputCount, static_cast<float>(sampleRate_), ButterworthFilter::kLowPass, 5000.0, 0.0, 2),
      keyHighPass_(inputCount, static_cast<float>(sampleRate_), ButterworthFilter::kHighPass, 0.0, 500.0, 2),
      frequencyMap_(RangeMap::kLogarithmic, 20.0f, 10000.0f, 20.0f, 10000.0f),
      autoLevel_(inputCount, static_cast<float>(sampleRate_), 10000.0f, 0.01f, 30, 0.8f),
      compressor_(inputCount, static_cast<float>(sampleRate_), 10.0f, 100.0f, 30, 0.8f),
      releaseSlew_(500.0f, 50.0f),
      softClipper_(inputCount),
      limiter_(inputCount, static_cast<float>(sampleRate_), 1.0f),
      keyMeasures_(static_cast<std::size_t>(inputCount)) {
  keyLowPass_.reset();
  keyHighPass_.reset();
  limiter_.setThreshold(0.0f - 0.025f);
  finishCalibration();
  dropWildInputs(kLargestSample);
}

ProcessingChain::~ProcessingChain() = default;

void ProcessingChain::process(float* const* inputs, float* const* outputs, std::int32_t frames) {
  if (frames > 0) transfer(inputs, outputs, frames);
}

// The chain's delay is always latency(), whichever stages run: a delaying
// stage that does not run (none runs while the chain is bypassed or off) still
// passes the audio through its own look-ahead line, so the audio in flight
// comes out whichever way a switch goes.
void ProcessingChain::processBlock(float* const* in, float* const* out) {
  const bool active = !on(bypass_) && on(onOff_);
  bool levelled = false;

  if (active && on(gateOn_)) {
    const float* const* key = in;
    const float* const* audio = in;
    if (keyMode_ != 0) {
      ButterworthFilter::processCascade(keyLowPass_, keyHighPass_, in, out, kBlockSize);
      key = out;
      audio = keyMode_ == 1 ? in : out;
    }
    if (calibrating_) measureKey(key);
    // The gate and the auto level, both on, run together where they can.
    if (on(autoLevelOn_) && gateLevel(gate_, autoLevel_, audio, out, key, kBlockSize))
      levelled = true;
    else
      gate_.process(audio, out, key, kBlockSize);
  } else {
    gate_.passThrough(in, out, kBlockSize);
  }
  if (!levelled) {
    if (active && on(autoLevelOn_))
      autoLevel_.process(out, out, kBlockSize);
    else
      autoLevel_.passThrough(out, out, kBlockSize);
  }
  // The compressor and the limiter, both on, run together where they can.
  if (active && on(compressorOn_) && on(limiterOn_) &&
      compressClipLimit(compressor_, on(softClipOn_) ? &softClipper_ : nullptr, limiter_, out, inputCount(),
                        kBlockSize))
    return;
  if (active && on(compressorOn_))
    compressor_.process(out, out, kBlockSize);
  else
    compressor_.passThrough(out, out, kBlockSize);
  if (active && on(softClipOn_)) softClipper_.process(out, out, kBlockSize);
  if (active && on(limiterOn_))
    limiter_.process(out, out, kBlockSize);
  else
    limiter_.passThrough(out, out, kBlockSize);
}

void ProcessingChain::measureKey(const float* const* key) {
  for (std::size_t c = 0; c < keyMeasures_.size(); ++c) {
    KeyMeasure m = keyMeasures_[c];
    const float* x = key[c];
    for (std::int32_t i = 0; i < kBlockSize; i += 4) {
      m.current = (1.0f - calibrationWeight_) * m.previous + calibrationWeight_ * (x[i] * x[i]);
      if (m.current > m.maximum) m.maximum = m.current;
      m.previous = m.current;
    }
    keyMeasures_[c] = m;
  }
}

void ProcessingChain::startCalibration() { calibrating_ = true; }

void ProcessingChain::finishCalibration() {
  if (calibrating_) thresholdWriteBack_ = 1;
  calibrating_ = false;
  float loudest = 0.0f;
  for (const KeyMeasure& m : keyMeasures_)
    if (m.maximum > loudest) loudest = m.maximum;
  if (loudest > 0.0f) gateThreshold_ = 10.0f * std::log10(loudest);
  gate_.setThreshold(gateThreshold_);
  for (KeyMeasure& m : keyMeasures_) m = KeyMeasure{};
}

void ProcessingChain::resetStages() {
  gate_.reset();
  compressor_.reset();
  softClipper_.reset();
  limiter_.reset();
  autoLevel_.reset();
}

// As resetStages, but the audio in the look-ahead lines stays: for switches,
// which must not drop what is in flight.
void ProcessingChain::restartStages() {
  gate_.restart();
  compressor_.restart();
  softClipper_.reset();
  limiter_.restart();
  autoLevel_.restart();
}

void ProcessingChain::reset() {
  resetStages();
  clear();
}

// The settings the chain takes: ids 0 to 27. The readouts and the data block
// it never takes, so their bits stay as they are.
constexpr std::uint64_t kTakenIds = (std::uint64_t{1} << (kParamOnOff + 1)) - 1;

// The changed flags are taken at once, before any value is read: a value
// written meanwhile sets its flag again and is taken with the next block.
void ProcessingChain::applyParameters(ParameterStore& store) {
  std::uint64_t wanted = kTakenIds;
  // While the automatic release runs, a new release time waits in the store.
  if (peek(store, kParamCAuto) != 0.0f) wanted &= ~ParameterStore::bit(kParamCRelease);
  const std::uint64_t changes = store.takeChanges(wanted);
  if (changes == 0) return;
  auto changed = [changes](std::int32_t id) { return (changes & ParameterStore::bit(id)) != 0; };

  if (changed(kParamAGOn)) {
    gateOn_ = take(store, kParamAGOn);
    gate_.restart();
  }
  if (changed(kParamALOn)) {
    autoLevelOn_ = take(store, kParamALOn);
    if (on(autoLevelOn_)) autoLevel_.restart();
  }
  if (changed(kParamCOn)) {
    compressorOn_ = take(store, kParamCOn);
    compressor_.restart();
  }
  if (changed(kParamSCOn)) {
    softClipOn_ = take(store, kParamSCOn);
    softClipper_.reset();
  }
  if (changed(kParamLOn)) {
    limiterOn_ = take(store, kParamLOn);
    limiter_.restart();
    gate_.restart();
    compressor_.restart();
  }
  if (changed(kParamAGThresh)) {
    gateThreshold_ = take(store, kParamAGThresh);
    gate_.setThreshold(gateThreshold_);
  }
  if (changed(kParamAGAttack)) {
    gateAttack_ = take(store, kParamAGAttack);
    gate_.setAttackTime(gateAttack_);
  }
  if (changed(kParamAGHold)) {
    gateHold_ = take(store, kParamAGHold);
    gate_.setHoldTime(gateHold_);
  }
  if (changed(kParamAGRelease)) {
    gateRelease_ = take(store, kParamAGRelease);
    if (peek(store, kParamAGAuto) == 0.0f) gate_.setReleaseTime(gateRelease_);
  }
  if (changed(kParamAGAuto)) {
    const float value = take(store, kParamAGAuto);
    gate_.setAutoRelease(truncated(value) != 0);
    if (value == 0.0f) gate_.setReleaseTime(gateRelease_);
  }
  if (changed(kParamAGMode)) {
    keyMode_ = truncated(take(store, kParamAGMode));
    gate_.setListen(keyMode_ == 2);
  }
  if (changed(kParamAGPredict)) {
    if (on(take(store, kParamAGPredict))) {
      gate_.setAttackTime(0.5f);
      gate_.setHoldTime(0.5f);
      gate_.setPredict(true);
    } else {
      gate_.setAttackTime(gateAttack_);
      gate_.setHoldTime(gateHold_);
      gate_.setPredict(false);
    }
  }
  if (changed(kParamAGCalib)) {
    if (truncated(take(store, kParamAGCalib)) != 0)
      startCalibration();
    else
      finishCalibration();
  }
  if (changed(kParamAGHighFreq))
    keyLowPass_.design(ButterworthFilter::kLowPass, frequencyMap_.map(take(store, kParamAGHighFreq)), 0.0);
  if (changed(kParamAGLowFreq))
    keyHighPass_.design(ButterworthFilter::kHighPass, 0.0, frequencyMap_.map(take(store, kParamAGLowFreq)));
  if (changed(kParamALMode)) {
    const float mode = take(store, kParamALMode);
    if (mode == 0.0f) {
      autoLevel_.setSlowTime(1000.0f);
      autoLevel_.setDecayFactor(0.999998f);
    } else if (mode == 0.5f) {
      autoLevel_.setSlowTime(1000.0f);
      autoLevel_.setDecayFactor(0.99994f);
    } else if (mode == 1.0f) {
      autoLevel_.setSlowTime(1000.0f);
      autoLevel_.setDecayFactor(0.9998f);
    }
  }
  if (changed(kParamALThresh)) autoLevel_.setThreshold(take(store, kParamALThresh));
  if (changed(kParamCThresh)) compressor_.setThreshold(take(store, kParamCThresh));
  if (changed(kParamCRatio)) compressor_.setRatio(take(store, kParamCRatio));
  if (changed(kParamCAttack)) compressor_.setAttackTime(take(store, kParamCAttack));
  if (changed(kParamCRelease)) {
    compressorRelease_ = take(store, kParamCRelease);
    compressor_.setReleaseTime(compressorRelease_);
  }
  if (changed(kParamCMakeUp)) compressor_.setMakeUp(take(store, kParamCMakeUp));
  if (changed(kParamCAuto)) {
    compressor_.setAutoRelease(truncated(take(store, kParamCAuto)) != 0);
    if (peek(store, kParamCAuto) == 0.0f) compressor_.setReleaseTime(compressorRelease_);
  }
  if (changed(kParamLThresh)) limiter_.setThreshold(take(store, kParamLThresh) - 0.025f);
  if (changed(kParamLRelease)) {
    const float release = take(store, kParamLRelease);
    if (peek(store, kParamLAuto) == 0.0f) limiter_.setReleaseTime(release);
  }
  if (changed(kParamLAuto)) {
    limiterAuto_ = take(store, kParamLAuto);
    limiter_.setAutoRelease(truncated(limiterAuto_) != 0);
  }
  if (changed(kParamOnOff)) {
    onOff_ = take(store, kParamOnOff);
    restartStages();
  }
  if (changed(kParamBypass)) bypass_ = static_cast<float>(truncated(take(store, kParamBypass)));
}

// The calibrated threshold is a setting the calibration chooses, not a display
// value: it goes into the store, where programs keep it and the host reads it.
void ProcessingChain::updateMeters(DynamicsParameterTable& table) {
  ParameterStore& store = table;
  ChainReadouts& shown = table.readouts();
  show(shown, ChainReadouts::kGateState, store, kParamAGVu, gate_.state());
  if (thresholdWriteBack_ != 0) {
    store.setValueSilently(kParamAGThresh, onStep(store, kParamAGThresh, gateThreshold_));
    if (++thresholdWriteBack_ == 3) thresholdWriteBack_ = 0;
  }
  if (peek(store, kParamAGAuto) != 0.0f)
    show(shown, ChainReadouts::kGateRelease, store, kParamAGRelease,
         onStep(store, kParamAGRelease, gate_.currentReleaseTime()));
  if (peek(store, kParamCAuto) != 0.0f)
    show(shown, ChainReadouts::kCompressorRelease, store, kParamCRelease,
         onStep(store, kParamCRelease, releaseSlew_.step(compressor_.currentReleaseTime())));
  show(shown, ChainReadouts::kCompressorGain, store, kParamCVu, compressor_.gainMeterDb());
  show(shown, ChainReadouts::kSoftClipPeak, store, kParamSoftClip, softClipper_.takePeakMeter());
  if (limiterAuto_ != 0.0f)
    show(shown, ChainReadouts::kLimiterRelease, store, kParamLRelease,
         onStep(store, kParamLRelease, limiter_.currentReleaseTime()));
  show(shown, ChainReadouts::kLimiterActive, store, kParamLimit, limiter_.takeActiveFlag() != 0 ? 1.0f : 0.0f);
}

std::int32_t ProcessingChain::latency() const {
  return gate_.latency() + autoLevel_.latency() + compressor_.latency() + limiter_.latency() +
         blockSize();
}

}  // namespace dsp
