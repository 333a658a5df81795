#include "model/ProcessingChain.h"

#include <cmath>

#include "dsp/BlockOps.h"
#include "dsp/PairedStages.h"

#include "model/DynamicsParameterTable.h"
#include "model/ParameterStore.h"

namespace dsp {

namespace {

// The store holds every value inside its parameter's range and never one that
// is not a number, whoever wrote it, so the chain takes them as they are.
float take(ParameterStore& store, std::int32_t id) { return store.takeValue(id); }
float peek(ParameterStore& store, std::int32_t id) { return store.peekValue(id); }
std::int32_t truncated(float value) { return static_cast<std::int32_t>(value); }

// What the chain publishes in a setting's place (a release in use, a calibrated
// threshold) lies inside the range and on the step, as every value the host or
// a program sets does: a program saved with it then loads back to the same
// value and saves the same bytes again. A value outside the range (or not a
// number) would make a stage's arithmetic run away.
float onStep(const ParameterStore& store, std::int32_t id, float value) { return store.onStep(id, value); }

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
    if (kPairedStagesPay && on(autoLevelOn_) && gateLevel(gate_, autoLevel_, audio, out, key, kBlockSize))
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
  if (kPairedStagesPay && active && on(compressorOn_) && on(limiterOn_) &&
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

// Whether every change the store counts is one that the chain leaves alone:
// the meter values and the data block, which it never takes (their flags stay
// set once a host or a rebuild has set them), and a compressor release time
// that waits while the automatic release runs. Then there is nothing to take,
// and the host's every call need not visit the whole table.
bool ProcessingChain::onlyLeftAlone(ParameterStore& store, std::int32_t changed) {
  std::int32_t left = 0;
  for (std::int32_t id : {kParamLimit, kParamData, kParamCVu, kParamSoftClip, kParamAGVu})
    if (store.isChanged(id)) ++left;
  if (store.isChanged(kParamCRelease) && peek(store, kParamCAuto) != 0.0f) ++left;
  return left == changed;
}

void ProcessingChain::applyParameters(ParameterStore& store) {
  const std::int32_t changed = store.changedCount();
  if (changed <= 0 || onlyLeftAlone(store, changed)) return;

  if (store.isChanged(kParamAGOn)) {
    gateOn_ = take(store, kParamAGOn);
    gate_.restart();
  }
  if (store.isChanged(kParamALOn)) {
    autoLevelOn_ = take(store, kParamALOn);
    if (on(autoLevelOn_)) autoLevel_.restart();
  }
  if (store.isChanged(kParamCOn)) {
    compressorOn_ = take(store, kParamCOn);
    compressor_.restart();
  }
  if (store.isChanged(kParamSCOn)) {
    softClipOn_ = take(store, kParamSCOn);
    softClipper_.reset();
  }
  if (store.isChanged(kParamLOn)) {
    limiterOn_ = take(store, kParamLOn);
    limiter_.restart();
    gate_.restart();
    compressor_.restart();
  }
  if (store.isChanged(kParamAGThresh)) {
    gateThreshold_ = take(store, kParamAGThresh);
    gate_.setThreshold(gateThreshold_);
  }
  if (store.isChanged(kParamAGAttack)) {
    gateAttack_ = take(store, kParamAGAttack);
    gate_.setAttackTime(gateAttack_);
  }
  if (store.isChanged(kParamAGHold)) {
    gateHold_ = take(store, kParamAGHold);
    gate_.setHoldTime(gateHold_);
  }
  if (store.isChanged(kParamAGRelease)) {
    gateRelease_ = take(store, kParamAGRelease);
    if (peek(store, kParamAGAuto) == 0.0f) gate_.setReleaseTime(gateRelease_);
  }
  if (store.isChanged(kParamAGAuto)) {
    const float value = take(store, kParamAGAuto);
    gate_.setAutoRelease(truncated(value) != 0);
    if (value == 0.0f) gate_.setReleaseTime(gateRelease_);
  }
  if (store.isChanged(kParamAGMode)) {
    keyMode_ = truncated(take(store, kParamAGMode));
    gate_.setListen(keyMode_ == 2);
  }
  if (store.isChanged(kParamAGPredict)) {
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
  if (store.isChanged(kParamAGCalib)) {
    if (truncated(take(store, kParamAGCalib)) != 0)
      startCalibration();
    else
      finishCalibration();
  }
  if (store.isChanged(kParamAGHighFreq))
    keyLowPass_.design(ButterworthFilter::kLowPass, frequencyMap_.map(take(store, kParamAGHighFreq)), 0.0);
  if (store.isChanged(kParamAGLowFreq))
    keyHighPass_.design(ButterworthFilter::kHighPass, 0.0, frequencyMap_.map(take(store, kParamAGLowFreq)));
  if (store.isChanged(kParamALMode)) {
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
  if (store.isChanged(kParamALThresh)) autoLevel_.setThreshold(take(store, kParamALThresh));
  if (store.isChanged(kParamCThresh)) compressor_.setThreshold(take(store, kParamCThresh));
  if (store.isChanged(kParamCRatio)) compressor_.setRatio(take(store, kParamCRatio));
  if (store.isChanged(kParamCAttack)) compressor_.setAttackTime(take(store, kParamCAttack));
  // While the automatic release runs, a new release time waits in the store.
  if (store.isChanged(kParamCRelease) && peek(store, kParamCAuto) == 0.0f) {
    compressorRelease_ = take(store, kParamCRelease);
    compressor_.setReleaseTime(compressorRelease_);
  }
  if (store.isChanged(kParamCMakeUp)) compressor_.setMakeUp(take(store, kParamCMakeUp));
  if (store.isChanged(kParamCAuto)) {
    compressor_.setAutoRelease(truncated(take(store, kParamCAuto)) != 0);
    if (peek(store, kParamCAuto) == 0.0f) compressor_.setReleaseTime(compressorRelease_);
  }
  if (store.isChanged(kParamLThresh)) limiter_.setThreshold(take(store, kParamLThresh) - 0.025f);
  if (store.isChanged(kParamLRelease)) {
    const float release = take(store, kParamLRelease);
    if (peek(store, kParamLAuto) == 0.0f) limiter_.setReleaseTime(release);
  }
  if (store.isChanged(kParamLAuto)) {
    limiterAuto_ = take(store, kParamLAuto);
    limiter_.setAutoRelease(truncated(limiterAuto_) != 0);
  }
  if (store.isChanged(kParamOnOff)) {
    onOff_ = take(store, kParamOnOff);
    restartStages();
  }
  if (store.isChanged(kParamBypass)) bypass_ = static_cast<float>(truncated(take(store, kParamBypass)));
}

void ProcessingChain::updateMeters(ParameterStore& store) {
  store.setValueSilently(kParamAGVu, gate_.state());
  if (thresholdWriteBack_ != 0) {
    store.setValueSilently(kParamAGThresh, onStep(store, kParamAGThresh, gateThreshold_));
    if (++thresholdWriteBack_ == 3) thresholdWriteBack_ = 0;
  }
  if (peek(store, kParamAGAuto) != 0.0f)
    store.setValueSilently(kParamAGRelease, onStep(store, kParamAGRelease, gate_.currentReleaseTime()));
  if (peek(store, kParamCAuto) != 0.0f)
    store.setValueSilently(kParamCRelease,
                           onStep(store, kParamCRelease, releaseSlew_.step(compressor_.currentReleaseTime())));
  store.setValueSilently(kParamCVu, compressor_.gainMeterDb());
  store.setValueSilently(kParamSoftClip, softClipper_.takePeakMeter());
  if (limiterAuto_ != 0.0f)
    store.setValueSilently(kParamLRelease, onStep(store, kParamLRelease, limiter_.currentReleaseTime()));
  store.setValueSilently(kParamLimit, limiter_.takeActiveFlag() != 0 ? 1.0f : 0.0f);
}

std::int32_t ProcessingChain::latency() const {
  return gate_.latency() + autoLevel_.latency() + compressor_.latency() + limiter_.latency() +
         blockSize();
}

}  // namespace dsp
