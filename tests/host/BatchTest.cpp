// Many files through the gain test plug-in at once, and the per-call report.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AudioFile.h"
#include "BatchCommand.h"
#include "DemoSignal.h"
#include "ProcessCommand.h"

namespace fs = std::filesystem;

namespace {

// Reads a whole file as interleaved floats, frames times channels values. If the file can't be
// opened, it records a failure and returns an empty vector, so callers must compare sizes before
// they index.
std::vector<float> samples(const std::string& path, AudioFormat* format = nullptr) {
  std::string error;
  auto reader = openAudioFile(path, error);
  EXPECT_TRUE(reader) << error;
  if (!reader) return {};
  if (format) *format = reader->format();
  std::vector<float> s(static_cast<std::size_t>(reader->frames() * reader->format().channels));
  EXPECT_TRUE(reader->read(s.data(), reader->frames()));
  return s;
}

ProcessOptions halving() {
  ProcessOptions o;
  o.plugin = HD_GAIN_PLUGIN;
  // The gain plug-in has a latency of 7, as the report test below expects, so without alignment
  // sample k of the output would not belong to sample k of the input. Input and output paths stay
  // unset, because the batch takes them from its file list.
  o.align = true;
  o.settings = {{"Gain", "0.5"}};
  return o;
}

// Five inputs of different lengths and channel counts, the fourth not audio.
std::vector<std::string> fiveInputs(const std::string& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::string> inputs;
  for (int i = 0; i < 5; ++i) {
    const std::string path = dir + "/take" + std::to_string(i) + ".wav";
    if (i == 3) {
      // The text begins with the letters of a real WAV header, so looking at those four alone
      // would not reveal that it holds no audio.
      std::ofstream(path) << "RIFF, but no audio in it\n";
    } else {
      std::string error;
      // The lengths run from 0.2 to 0.6 seconds, and take1 is the mono one.
      EXPECT_TRUE(writeDemoFile(path, 0.2 + 0.1 * i, 44100, i == 1 ? 1 : 2, SampleFormat::kFloat32, error)) << error;
    }
    inputs.push_back(path);
  }
  return inputs;
}

TEST(Batch, FiveFilesOneBrokenTheOthersFinish) {
  const std::vector<std::string> inputs = fiveInputs("b_in");
  // Outputs left by an earlier run would be refused, because the plan below is made without force.
  fs::remove_all("b_out");
  std::vector<BatchFile> files;
  std::string error;
  ASSERT_TRUE(planBatch(inputs, "b_out", false, files, error)) << error;
  // The two start out different, so the equality below can hold only if the progress callback ran.
  std::int64_t lastDone = -1, lastTotal = 0;
  runBatch(halving(), files, 3, [&](std::int64_t done, std::int64_t total) {
    lastDone = done;
    lastTotal = total;
  });
  EXPECT_EQ(lastDone, lastTotal);
  ASSERT_EQ(files.size(), 5u);
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].input);
    EXPECT_EQ(files[i].output, (fs::path("b_out") / ("take" + std::to_string(i) + ".wav")).string());
    if (i == 3) {
      EXPECT_FALSE(files[i].ok);
      EXPECT_NE(files[i].error.find("'b_in/take3.wav'"), std::string::npos) << files[i].error;
      // A failed input must not leave an output file behind.
      EXPECT_FALSE(fs::exists(files[i].output));
      continue;
    }
    ASSERT_TRUE(files[i].ok) << files[i].error;
    AudioFormat in{}, out{};
    const std::vector<float> x = samples(inputs[i], &in), y = samples(files[i].output, &out);
    EXPECT_EQ(out.channels, in.channels);
    ASSERT_EQ(y.size(), x.size());
    // Exact equality is right here because halving a float of ordinary size changes only its
    // exponent. The size check above keeps y[k] in range.
    for (std::size_t k = 0; k < x.size(); ++k) ASSERT_EQ(y[k], x[k] * 0.5f) << "sample " << k;
  }
}

TEST(Batch, NeverReplacesAnInputAndKeepsExistingOutputsUnlessForced) {
  const std::vector<std::string> inputs = fiveInputs("b_keep");
  std::vector<BatchFile> files;
  std::string error;

  // Into the inputs' own folder: every output would be its input.
  ASSERT_TRUE(planBatch(inputs, "b_keep", true, files, error));
  for (const BatchFile& f : files) {
    EXPECT_FALSE(f.ok);
    EXPECT_NE(f.error.find("the input itself"), std::string::npos) << f.error;
  }

  // The same name from two folders, and an output that is another input.
  fs::create_directories("b_keep/sub");
  fs::copy_file(inputs[0], "b_keep/sub/take0.wav", fs::copy_options::overwrite_existing);
  // Both inputs map to b_keep/out/take0.wav. The first in the list gets the name, and the error of
  // the second says which input holds it.
  ASSERT_TRUE(planBatch({inputs[0], "b_keep/sub/take0.wav"}, "b_keep/out", true, files, error));
  EXPECT_TRUE(files[0].ok);
  EXPECT_FALSE(files[1].ok);
  EXPECT_NE(files[1].error.find("already the output of 'b_keep/take0.wav'"), std::string::npos) << files[1].error;
  // take1.wav lands on a free name in the folder, but take0.wav from that same folder would be
  // written onto itself.
  ASSERT_TRUE(planBatch({"b_keep/take1.wav", "b_keep/sub/take0.wav"}, "b_keep/sub", true, files, error));
  EXPECT_TRUE(files[0].ok);
  EXPECT_FALSE(files[1].ok);

  // A file already there stays, unless forced.
  fs::create_directories("b_keep/done");
  std::ofstream("b_keep/done/take0.wav") << "keep me";
  ASSERT_TRUE(planBatch({inputs[0]}, "b_keep/done", false, files, error));
  EXPECT_FALSE(files[0].ok);
  EXPECT_NE(files[0].error.find("exists already; --force replaces it"), std::string::npos) << files[0].error;
  // Running a plan with a refused entry must pass over that entry, so the old contents are still
  // there afterwards. The progress callback may be null.
  runBatch(halving(), files, 1, nullptr);
  {
    // Closed again before the forced run: Windows replaces no file that is open.
    std::ifstream kept("b_keep/done/take0.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
  }
  ASSERT_TRUE(planBatch({inputs[0]}, "b_keep/done", true, files, error));
  runBatch(halving(), files, 1, nullptr);
  EXPECT_TRUE(files[0].ok) << files[0].error;
  // Comparing the lengths is enough to show that the text was replaced by audio.
  EXPECT_EQ(samples("b_keep/done/take0.wav").size(), samples(inputs[0]).size());
}

TEST(Report, OneRowPerProcessCallWithTheMetersByName) {
  std::string error;
  ASSERT_TRUE(writeDemoFile("r_in.wav", 0.5, 44100, 2, SampleFormat::kFloat32, error)) << error;
  ProcessOptions o = halving();
  o.settings = {{"Gain", "2"}};  // over full scale: the gain plug-in's "Limit" goes on
  o.input = "r_in.wav";
  o.output = "r_out.wav";
  o.blockSize = 1000;
  o.report = "r_out.json";
  ProcessReport r;
  ASSERT_TRUE(processFile(o, r, error)) << error;
  // Half a second at 44100 Hz is 22050 frames, which fill 22 blocks of 1000 and leave 50 over, so
  // the last row can be shorter than the rest.
  ASSERT_EQ(static_cast<std::int64_t>(r.blocks.size()), r.processCalls);
  std::int64_t limited = 0;
  for (std::size_t i = 0; i < r.blocks.size(); ++i) {
    const BlockFigures& b = r.blocks[i];
    EXPECT_EQ(b.frame, static_cast<std::int64_t>(i) * 1000);
    // A meter without a reading is NaN, which compares false and so is not counted.
    limited += b.limiterActive > 0.5f;
    // The gain plug-in has no compressor meter; doubling raises the level by 6 dB.
    EXPECT_TRUE(std::isnan(b.compressorReduction));
    // The first and last rows, short blocks and silent ones with an infinite level are left out.
    // Doubling gives 20 times log10 of 2, about 6.02 dB; the tolerance of 1 dB leaves room for the
    // latency, which makes an output block hold slightly different samples from its input block.
    if (i > 0 && std::isfinite(b.inputRms) && b.frames == 1000 && i + 1 < r.blocks.size()) {
      EXPECT_NEAR(b.outputRms - b.inputRms, 6.02, 1.0) << "call " << i;
    }
  }
  EXPECT_EQ(limited, r.limiterCalls);
  EXPECT_GT(limited, 0);
  std::ifstream json("r_out.json");
  const std::string text(std::istreambuf_iterator<char>(json), {});
  EXPECT_NE(text.find("\"Gain\": 2"), std::string::npos);
  EXPECT_NE(text.find("\"latency\": 7"), std::string::npos);
  // JSON has no way to write NaN or infinity, so the compressor value that is NaN above must be
  // written some other way. The search covers the whole text, so a key containing either of these
  // letter groups would fail it too.
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
}

TEST(Report, TheProductsMetersAndReleasesAreRead) {
  std::string error;
  ASSERT_TRUE(writeDemoFile("r_product.wav", 1.0, 44100, 2, SampleFormat::kPcm16, error)) << error;
  ProcessOptions o;
  o.plugin = HD_PRODUCT_PLUGIN;
  o.input = "r_product.wav";
  o.output = "r_product_out.wav";
  o.report = "r_product.json";
  o.settings = {{"onOff", "1"}, {"AGOn", "1"}, {"COn", "1"}, {"CThresh", "-40"}, {"CRatio", "8"}};
  ProcessReport r;
  ASSERT_TRUE(processFile(o, r, error)) << error;
  float deepest = 0.0f;
  bool gateSeen = false;
  for (const BlockFigures& b : r.blocks) {
    // Reductions are negative, so the smallest value is the deepest. With the arguments in this
    // order, std::min keeps the old value when a row holds NaN.
    deepest = std::min(deepest, b.compressorReduction);
    gateSeen = gateSeen || b.gateState >= 0.0f;
    // NaN fails these comparisons, so every row needs a real release reading for all three.
    EXPECT_GE(b.compressorRelease, 10.0f);
    EXPECT_GE(b.gateRelease, 10.0f);
    EXPECT_GE(b.limiterRelease, 10.0f);
  }
  // The start value of 0 cannot pass this, so it also proves that the report has rows.
  EXPECT_LT(deepest, -6.0f);
  EXPECT_TRUE(gateSeen);
}

}  // namespace
