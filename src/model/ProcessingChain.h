#pragma once

#include <cstdint>
#include <vector>

#include "dsp/AutoLevel.h"
#include "dsp/BlockAdapter.h"
#include "dsp/ButterworthFilter.h"
#include "dsp/Compressor.h"
#include "dsp/Gate.h"
#include "dsp/Limiter.h"
#include "dsp/RangeMap.h"
#include "dsp/SlewLimiter.h"
#include "dsp/SoftClipper.h"

class DynamicsParameterTable;
class ParameterStore;

namespace dsp {

// The signal processing of one effect instance, for fixed channel counts and a
// fixed sample rate: key filter and gate, auto level, compressor, soft clipper
// and limiter on internal blocks of 512 frames. Settings come from the
// parameter store's changed values; meters go to the readouts beside it.
class ProcessingChain : public BlockAdapter {
 public:
  static constexpr std::int32_t kBlockSize = 512;

  // An outputCount of 0 stands for inputCount; inputCount must be at least 1.
  ProcessingChain(std::int32_t inputCount, double sampleRate, std::int32_t outputCount);
  ~ProcessingChain() override;

  // The one entry for audio; inputs and outputs may be the same arrays.
  void process(float* const* inputs, float* const* outputs, std::int32_t frames);
  // Takes the changed parameters of the store and turns them into settings.
  void applyParameters(ParameterStore& store);
  // Publishes the meters and the releases in use into the table's readouts,
  // and a calibrated gate threshold into its setting, without marking it
  // changed.
  void updateMeters(DynamicsParameterTable& table);
  // Resets every stage and the internal blocks; the key filters and the
  // calibration are left alone.
  void reset();
  std::int32_t latency() const;

  void processBlock(float* const* in, float* const* out) override;

  bool calibrating() const { return calibrating_; }
  float gateThreshold() const { return gateThreshold_; }
  std::int32_t keyMode() const { return keyMode_; }

 private:
  static bool on(float value) { return value != 0.0f; }
  void startCalibration();
  void finishCalibration();
  void measureKey(const float* const* key);
  void resetStages();
  void restartStages();

  double sampleRate_;
  Gate gate_;
  ButterworthFilter keyLowPass_;
  ButterworthFilter keyHighPass_;
  RangeMap frequencyMap_;
  AutoLevel autoLevel_;
  Compressor compressor_;
  SlewLimiter releaseSlew_;
  SoftClipper softClipper_;
  Limiter limiter_;

  float bypass_ = 0.0f;
  float onOff_ = 0.0f;
  float gateOn_ = 0.0f;
  float autoLevelOn_ = 0.0f;
  float compressorOn_ = 0.0f;
  float softClipOn_ = 0.0f;
  float limiterOn_ = 0.0f;
  std::int32_t keyMode_ = 1;

  float gateThreshold_ = -40.0f;
  float gateAttack_ = 0.0f;
  float gateHold_ = 0.0f;
  float gateRelease_ = 0.0f;
  float compressorRelease_ = 0.0f;
  float limiterAuto_ = 0.0f;

  bool calibrating_ = false;
  struct KeyMeasure {
    float previous = 0.0f;
    float current = 0.0f;
    float maximum = 0.0f;
  };
  std::vector<KeyMeasure> keyMeasures_;
  float calibrationWeight_ = 0.8f;
  std::int32_t thresholdWriteBack_ = 0;
};

}  // namespace dsp
