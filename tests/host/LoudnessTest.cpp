// Loudness and true peak of files whose figures are known, read back through the
// host's measuring; the Windows host measures none and says so.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AudioFile.h"
#include "Loudness.h"
#include "MeasureCommand.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A stereo float WAV of the same sine in both channels.
std::string writeSine(const std::string& path, double hertz, double amplitude, double phase, double seconds,
                      int rate = 48000) {
  const auto frames = static_cast<std::int64_t>(seconds * rate);
  std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
  for (std::int64_t f = 0; f < frames; ++f) {
    const auto x = static_cast<float>(amplitude * std::sin(2.0 * kPi * hertz * f / rate + phase));
    samples[2 * f] = samples[2 * f + 1] = x;
  }
  std::string error;
  auto writer = createAudioFile(path, wavFormat(rate, 2, SampleFormat::kFloat32), error);
  EXPECT_TRUE(writer) << error;
  if (!writer) return path;
  EXPECT_TRUE(writer->write(samples.data(), frames));
  EXPECT_TRUE(writer->finish(error)) << error;
  return path;
}

MeasureReport measured(const std::string& path) {
  MeasureReport report;
  std::string error;
  EXPECT_TRUE(measureFile(path, report, error)) << error;
  return report;
}

TEST(Loudness, SineAtMinus23DbfsInBothChannelsReadsMinus23Lufs) {
  const MeasureReport r = measured(writeSine("l_sine.wav", 1000.0, std::pow(10.0, -23.0 / 20.0), 0.0, 20.0));
  EXPECT_NEAR(toDecibels(r.levels.peak()), -23.0, 0.01);
  if (!LoudnessMeter::available()) {
    EXPECT_FALSE(r.loudness.measured);
    return;
  }
  ASSERT_TRUE(r.loudness.measured);
  EXPECT_NEAR(r.loudness.integrated, -23.0, 0.05);
  EXPECT_NEAR(r.loudness.shortTermMax, -23.0, 0.05);
  EXPECT_NEAR(r.loudness.range, 0.0, 0.1);
  EXPECT_NEAR(r.loudness.truePeak, -23.0, 0.1);
}

TEST(Loudness, TruePeakFindsThePeakBetweenTheSamples) {
  // A quarter of the sample rate at 45 degrees: every sample lies at ±0.707 of a
  // full-scale crest that falls between two samples.
  const MeasureReport r = measured(writeSine("l_between.wav", 12000.0, 1.0, kPi / 4.0, 2.0));
  const double samplePeak = toDecibels(r.levels.peak());
  EXPECT_NEAR(samplePeak, -3.01, 0.01);
  if (!LoudnessMeter::available()) return;
  ASSERT_TRUE(r.loudness.measured);
  EXPECT_GT(r.loudness.truePeak, samplePeak + 2.5);
  EXPECT_LT(r.loudness.truePeak, 0.6);
}

TEST(Loudness, SilenceAndAShortFileGiveNoFiniteLoudness) {
  if (!LoudnessMeter::available()) GTEST_SKIP() << "this build measures no loudness";
  LoudnessMeter silence(2, 44100);
  std::vector<float> zeros(44100 * 2, 0.0f);
  silence.add(zeros.data(), 44100);
  const LoudnessFigures s = silence.figures();
  EXPECT_TRUE(std::isinf(s.integrated) && s.integrated < 0);
  EXPECT_TRUE(std::isinf(s.truePeak) && s.truePeak < 0);
  EXPECT_EQ(loudnessText(s.integrated, "LUFS"), "-inf LUFS");
  // Shorter than one gating block of 400 ms.
  const MeasureReport r = measured(writeSine("l_short.wav", 1000.0, 0.5, 0.0, 0.1));
  EXPECT_FALSE(std::isfinite(r.loudness.integrated) && r.loudness.integrated > -70.0);
}

}  // namespace
