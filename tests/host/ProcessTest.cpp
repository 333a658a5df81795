// The host's processing job against two plug-ins: the gain test plug-in
// (replacing, one accepted input, 7 frames of latency, text entry, chunks) and the
// shell fixture (accumulating, adds input 0 to every output).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "AudioFile.h"
#include "DemoSignal.h"
#include "Levels.h"
#include "ProcessCommand.h"

#if defined(HD_HOST_SNDFILE)
#include <sndfile.h>
#endif

namespace {

// One audio file held in memory with its channels interleaved. frames counts frames, not samples,
// so the vector holds frames times channels values. at() multiplies by the channel count: in a
// stereo file frame 3 of channel 1 is samples[7]. It checks no bounds, so callers compare the
// sizes first.
struct Audio {
  AudioFormat format;
  std::int64_t frames = 0;
  std::vector<float> samples;
  float at(std::int64_t frame, int channel) const {
    return samples[static_cast<std::size_t>(frame * format.channels + channel)];
  }
};

// Reads a whole file into memory. A file that cannot be opened is recorded as a failure and comes
// back with zero frames and no samples. The checks are EXPECT because gtest's ASSERT macros need a
// function that returns void.
Audio readAudio(const std::string& path) {
  Audio audio;
  std::string error;
  auto reader = openAudioFile(path, error);
  EXPECT_TRUE(reader) << error;
  if (!reader) return audio;
  audio.format = reader->format();
  audio.frames = reader->frames();
  audio.samples.resize(static_cast<std::size_t>(audio.frames * audio.format.channels));
  EXPECT_TRUE(reader->read(audio.samples.data(), audio.frames));
  return audio;
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Binary mode keeps newline translation from changing the byte counts that the chunk tests
// compare. A missing file reads as an empty string.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a demo signal and hands its name back, so that a test can create the file and name it in
// one expression.
std::string demo(const std::string& name, int channels, SampleFormat sample, double seconds = 0.5,
                 int rate = 44100) {
  std::string error;
  EXPECT_TRUE(writeDemoFile(name, seconds, rate, channels, sample, error)) << error;
  return name;
}

// The starting point of the jobs here: the gain plug-in with the remaining options at their
// defaults. Tests change single fields afterwards, the plug-in included.
ProcessOptions gainJob(const std::string& input, const std::string& output) {
  ProcessOptions o;
  o.plugin = HD_GAIN_PLUGIN;
  o.input = input;
  o.output = output;
  return o;
}

// For jobs that must succeed: a failure is recorded together with the host's message, and the test
// goes on with whatever the report holds.
ProcessReport run(const ProcessOptions& options) {
  ProcessReport report;
  std::string error;
  EXPECT_TRUE(processFile(options, report, error)) << error;
  return report;
}

// Every output sample is the input sample `delay` frames earlier times gain,
// exactly; the first frames are the plug-in's initial silence.
void expectScaledCopy(const Audio& in, const Audio& out, float gain, std::int64_t delay) {
  // The sizes are asserted before the loop because at() would otherwise index past the shorter
  // file.
  ASSERT_EQ(out.frames, in.frames);
  ASSERT_EQ(out.format.channels, in.format.channels);
  for (std::int64_t f = 0; f < out.frames; ++f)
    for (int c = 0; c < out.format.channels; ++c) {
      // With a delay of 7, output frames 0 to 6 must be zero and frame 7 must equal input frame 0
      // times gain. The equality can be exact because the callers pass 0.5, 1 or 2, and a power of
      // two scales a float of this size without rounding.
      const float expected = f < delay ? 0.0f : in.at(f - delay, c) * gain;
      ASSERT_EQ(out.at(f, c), expected) << "frame " << f << " channel " << c;
    }
}

TEST(Process, AlignedOutputLinesUpWithTheInputForAnyBlockSize) {
  const std::string in = demo("p_align_in.wav", 2, SampleFormat::kFloat32);
  const Audio input = readAudio(in);
  // The sizes cover blocks shorter than the 7 frames of latency, equal to it, sizes that do not
  // divide the file evenly, and one block longer than the half-second file.
  for (std::int32_t block : {1, 7, 100, 512, 1000, 30000}) {
    SCOPED_TRACE("block " + std::to_string(block));
    ProcessOptions o = gainJob(in, "p_align_out.wav");
    o.blockSize = block;
    o.align = true;
    o.settings = {{"Gain", "0.5"}};
    const ProcessReport r = run(o);
    EXPECT_EQ(r.latency, 7);
    EXPECT_TRUE(r.replacing);
    // The division rounds up. The latency adds 7 frames to the run, since the last input frames
    // leave the plug-in that much later. For 22050 input frames and blocks of 512 that is 22057
    // frames, hence 44 calls, the last one carrying 41 frames.
    EXPECT_EQ(r.processCalls, (input.frames + 7 + block - 1) / block);
    expectScaledCopy(input, readAudio("p_align_out.wav"), 0.5f, 0);
  }
}

TEST(Process, WithoutAlignTheLatencyStaysInTheOutput) {
  const std::string in = demo("p_delay_in.wav", 2, SampleFormat::kFloat32);
  ProcessOptions o = gainJob(in, "p_delay_out.wav");
  o.blockSize = 300;
  const ProcessReport r = run(o);
  EXPECT_FALSE(r.aligned);
  // The output is as long as the input but starts with 7 silent frames, so the last 7 input frames
  // do not appear in it.
  expectScaledCopy(readAudio(in), readAudio("p_delay_out.wav"), 1.0f, 7);
  // The level comparison lines the signals up all the same.
  EXPECT_NEAR(r.largestDrop.decibels, 0.0, 1e-9);
}

TEST(Process, MonoFileGivesOneInputToAPluginThatAcceptsOne) {
  const std::string in = demo("p_mono_in.wav", 1, SampleFormat::kFloat32);
  ProcessOptions o = gainJob(in, "p_mono_out.wav");
  o.align = true;
  o.settings = {{"Gain", "2"}};
  const ProcessReport r = run(o);
  // The gain plug-in accepts a single input, so the mono channel is not doubled for it, unlike for
  // the fixture in the next test.
  EXPECT_EQ(r.pluginInputs, 1);
  expectScaledCopy(readAudio(in), readAudio("p_mono_out.wav"), 2.0f, 0);
}

TEST(Process, AccumulatingPluginGetsZeroedOutputsAndCopiesOfAMonoInput) {
  // The fixture adds input 0 to both outputs: stereo output is the left input twice.
  const std::string stereo = demo("p_acc_in.wav", 2, SampleFormat::kPcm16);
  ProcessOptions o = gainJob(stereo, "p_acc_out.wav");
  o.plugin = HD_FIXTURE_PLUGIN;
  // A size that leaves a partial last block. As the plug-in adds to its outputs, a buffer not
  // zeroed before a call would carry the previous block into the result.
  o.blockSize = 333;
  ProcessReport r = run(o);
  EXPECT_FALSE(r.replacing);
  EXPECT_EQ(r.pluginInputs, 2);
  const Audio in = readAudio(stereo), out = readAudio("p_acc_out.wav");
  ASSERT_EQ(out.frames, in.frames);
  for (std::int64_t f = 0; f < out.frames; ++f) {
    ASSERT_EQ(out.at(f, 0), in.at(f, 0));
    // Compared with input channel 0 on purpose: the fixture ignores the right input, so the right
    // output has to equal the left input.
    ASSERT_EQ(out.at(f, 1), in.at(f, 0));
  }

  // Without the one-input flag a mono file feeds both inputs.
  const std::string mono = demo("p_acc_mono.wav", 1, SampleFormat::kPcm16);
  // The job keeps the fixture and the block size of 333. The comparison below also demands that
  // the output has one channel like its input, although the plug-in was fed two.
  o.input = mono;
  r = run(o);
  EXPECT_EQ(r.pluginInputs, 2);
  expectScaledCopy(readAudio(mono), readAudio("p_acc_out.wav"), 1.0f, 0);
}

// One encoding, rate and channel count that the output file has to take over from its input.
struct FormatCase {
  SampleFormat sample;
  int rate;
  int channels;
};

TEST(Process, OutputKeepsTheInputsFormat) {
  const FormatCase cases[] = {{SampleFormat::kPcm16, 44100, 2},
                              {SampleFormat::kPcm24, 48000, 1},
                              {SampleFormat::kPcm32, 96000, 2},
                              {SampleFormat::kFloat32, 22050, 1}};
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sample));
    const std::string in = demo("p_format_in.wav", c.channels, c.sample, 0.2, c.rate);
    ProcessOptions o = gainJob(in, "p_format_out.wav");
    o.align = true;
    // No gain is set, so the plug-in's starting value of 1 applies, and the samples must survive
    // reading, processing and writing unchanged in each encoding.
    run(o);
    const Audio input = readAudio(in), output = readAudio("p_format_out.wav");
    EXPECT_EQ(output.format.code, input.format.code);
    EXPECT_EQ(output.format.sampleRate, c.rate);
    EXPECT_EQ(output.format.description, input.format.description);
    expectScaledCopy(input, output, 1.0f, 0);
  }
}

#if defined(HD_HOST_SNDFILE)
TEST(Process, NativeHostKeepsOtherFileTypes) {
  for (int code : {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_AIFF | SF_FORMAT_PCM_24}) {
    SCOPED_TRACE(code);
    AudioFormat format = wavFormat(44100, 2, SampleFormat::kPcm16);
    // The format starts out as WAV and keeps its rate and channels; the replaced code alone
    // selects FLAC or AIFF.
    format.code = code;
    std::string error;
    auto writer = createAudioFile("p_type_in.snd", format, error);
    ASSERT_TRUE(writer) << error;
    std::vector<float> frames(2000 * 2);
    DemoSignal(44100, 2).render(frames.data(), 2000);
    ASSERT_TRUE(writer->write(frames.data(), 2000));
    ASSERT_TRUE(writer->finish(error)) << error;

    // The output is named .wav although the input is FLAC or AIFF: the type has to follow the
    // input's format code, not the file name.
    ProcessOptions o = gainJob("p_type_in.snd", "p_type_out.wav");
    o.align = true;
    run(o);
    const Audio input = readAudio("p_type_in.snd"), output = readAudio("p_type_out.wav");
    EXPECT_EQ(output.format.code, code);
    expectScaledCopy(input, output, 1.0f, 0);
  }
}
#endif

TEST(Process, ParametersProgramsAndChunksReachThePlugin) {
  const std::string in = demo("p_params_in.wav", 2, SampleFormat::kFloat32);
  // Gain 0.25 is 12.04 dB down in every window; a decimal comma is a point.
  ProcessOptions o = gainJob(in, "p_params_out.wav");
  o.settings = {{"Gain", "0,25"}};
  // The two files saved by this run, both holding gain 0.25, are what the later runs load, so this
  // run has to come first.
  o.saveChunk = "p_params.hdprogram";
  o.saveBank = "p_params.hdbank";
  ProcessReport r = run(o);
  ASSERT_EQ(r.settings.size(), 1u);
  EXPECT_EQ(r.settings[0], "Gain = 0.2500");
  EXPECT_NEAR(r.largestDrop.decibels, 12.041, 0.001);
  EXPECT_EQ(contents("p_params.hdprogram").size(), 556u);
  // A bank is ten programs of 556 bytes. The error test below relies on the same count when it
  // asks for program 10, the first one past the end.
  EXPECT_EQ(contents("p_params.hdbank").size(), 5560u);

  // Program 1 starts at gain 0.5.
  o = gainJob(in, "p_params_out.wav");
  // Half the gain is 20 * log10(0.5), or 6.021 dB down, which tells program 1 apart from the saved
  // 0.25 at 12.041 dB.
  o.program = 1;
  r = run(o);
  EXPECT_EQ(r.program, "1 \"Gain 1\"");
  EXPECT_NEAR(r.largestDrop.decibels, 6.021, 0.001);

  // The saved program comes back into program 1; the bank brings program 0's 0.25.
  o.loadChunk = "p_params.hdprogram";
  EXPECT_NEAR(run(o).largestDrop.decibels, 12.041, 0.001);
  o = gainJob(in, "p_params_out.wav");
  o.loadChunk = "p_params.hdbank";
  EXPECT_NEAR(run(o).largestDrop.decibels, 12.041, 0.001);
  // Settings come after the chunk.
  o.settings = {{"Gain", "1"}};
  // The bank still brings 0.25. Were it applied after the setting, the drop would read 12.041 dB
  // instead of 0.
  EXPECT_NEAR(run(o).largestDrop.decibels, 0.0, 1e-9);
}

TEST(Process, CountsTheProcessCallsAfterWhichLimitIsOn) {
  const std::string in = demo("p_limit_in.wav", 2, SampleFormat::kPcm16, 2.0);
  ProcessOptions o = gainJob(in, "p_limit_out.wav");
  o.settings = {{"Gain", "2"}};
  ProcessReport r = run(o);
  EXPECT_GT(r.limiterCalls, 0);
  // The demo signal at gain 2 turns the limiter on in some blocks but not in all of them, so the
  // count lies strictly between zero and the number of calls.
  EXPECT_LT(r.limiterCalls, r.processCalls);
  EXPECT_GT(r.outputLevels.overs(), 0);
  o.settings = {{"Gain", "0.5"}};
  EXPECT_EQ(run(o).limiterCalls, 0);
  // The fixture has no such parameter.
  o.plugin = HD_FIXTURE_PLUGIN;
  // An unknown parameter name fails the job, so the gain plug-in's setting is dropped along with
  // the plug-in.
  o.settings.clear();
  // -1 means that the plug-in has no Limit parameter, as opposed to 0, where it has one that was
  // not on after any call.
  EXPECT_EQ(run(o).limiterCalls, -1);
}

// One way to spoil a working job. change edits the options through a plain function pointer, so
// its lambdas cannot capture, and message is a part of the error text expected.
struct ErrorCase {
  const char* what;
  void (*change)(ProcessOptions&);
  const char* message;
};

TEST(Process, ErrorsWriteNothing) {
  const std::string in = demo("p_err_in.wav", 2, SampleFormat::kPcm16, 0.1);
  { std::ofstream("p_err_5bytes.hdprogram") << "12345"; }
  { std::ofstream("p_err_text.wav") << "not audio at all, just some text"; }
  {
    std::string error;
    auto writer = createAudioFile("p_err_3ch.wav", wavFormat(44100, 3, SampleFormat::kPcm16), error);
    const float frame[3] = {0.1f, 0.2f, 0.3f};
    // The checks run from left to right, so a writer that could not be created is not
    // dereferenced.
    ASSERT_TRUE(writer && writer->write(frame, 1) && writer->finish(error)) << error;
  }
  const ErrorCase cases[] = {
      {"missing input", [](ProcessOptions& o) { o.input = "p_err_missing.wav"; }, "no such file"},
      {"input not audio", [](ProcessOptions& o) { o.input = "p_err_text.wav"; }, "p_err_text.wav' is not"},
      {"three channels", [](ProcessOptions& o) { o.input = "p_err_3ch.wav"; },
       "has 3 channels; the host processes mono and stereo files"},
      {"unknown parameter", [](ProcessOptions& o) { o.settings = {{"Nope", "1"}}; },
       "unknown parameter 'Nope' (the plug-in has Gain, Limit)"},
      {"not a number", [](ProcessOptions& o) { o.settings = {{"Gain", "loud"}}; }, "'loud' is not a number"},
      {"number with tail", [](ProcessOptions& o) { o.settings = {{"Gain", "1.5dB"}}; }, "is not a number"},
      {"empty value", [](ProcessOptions& o) { o.settings = {{"Gain", ""}}; }, "is not a number"},
      {"not finite", [](ProcessOptions& o) { o.settings = {{"Gain", "1e999"}}; }, "is not a number"},
      {"text refused", [](ProcessOptions& o) { o.settings = {{"Limit", "1"}}; }, "does not take text entry for 'Limit'"},
      {"chunk size", [](ProcessOptions& o) { o.loadChunk = "p_err_5bytes.hdprogram"; },
       "has 5 bytes: a program chunk has 556, a bank chunk 5560"},
      {"missing chunk", [](ProcessOptions& o) { o.loadChunk = "p_err_missing.hdprogram"; }, "cannot open"},
      {"program range", [](ProcessOptions& o) { o.program = 10; }, "there is no program 10"},
      {"no chunks", [](ProcessOptions& o) { o.plugin = HD_FIXTURE_PLUGIN; o.saveChunk = "p_err.hdprogram"; },
       "does not exchange its programs as chunks"},
      {"missing library", [](ProcessOptions& o) { o.plugin = "p_err_missing.dll"; }, "no such file"},
      {"not a library", [](ProcessOptions& o) { o.plugin = "p_err_text.wav"; }, "is not a loadable plug-in library"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream("p_err_out.wav") << "previous"; }
    // Removes what an earlier case or run may have left, so that the check at the end speaks for
    // this case alone.
    std::remove("p_err.hdprogram");
    ProcessOptions o = gainJob(in, "p_err_out.wav");
    o.saveChunk = "p_err.hdprogram";
    // Applied last, so that a case can override anything set above. Asking each job to save a
    // chunk first lets the loop check that a failing job leaves no chunk file either.
    c.change(o);
    ProcessReport report;
    std::string error;
    EXPECT_FALSE(processFile(o, report, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The earlier output must survive a failed job byte for byte, with no partial file left beside
    // it.
    EXPECT_EQ(contents("p_err_out.wav"), "previous");
    EXPECT_FALSE(exists("p_err_out.wav.partial"));
    EXPECT_FALSE(exists("p_err.hdprogram"));
  }
}

TEST(Process, OutputMayReplaceTheInput) {
  demo("p_same.wav", 2, SampleFormat::kFloat32);
  // Read into memory before the run, because the job replaces this very file.
  const Audio before = readAudio("p_same.wav");
  ProcessOptions o = gainJob("p_same.wav", "p_same.wav");
  o.align = true;
  o.settings = {{"Gain", "0.5"}};
  run(o);
  expectScaledCopy(before, readAudio("p_same.wav"), 0.5f, 0);
}

TEST(LevelDrop, ComparesAlignedWindowsAndSkipsSilence) {
  // One channel, so frames and samples coincide. The frame numbers below follow from windows of
  // 512 frames.
  LevelDrop drop(1);
  std::vector<float> in(2048, 0.5f), out(2048, 0.5f);
  for (int i = 1024; i < 1536; ++i) out[i] = 0.25f;    // window 2: 6.02 dB down
  for (int i = 0; i < 512; ++i) in[i] = out[i] = 0.0f; // window 0: silence, not compared
  drop.addInput(in.data(), 2048);
  // The split at 1000 falls inside window 1, frames 512 to 1023, so a window has to gather its
  // energy across calls.
  drop.addOutput(out.data(), 1000);
  drop.addOutput(out.data() + 1000, 1048);
  LevelDrop::Result r = drop.largest();
  EXPECT_NEAR(r.decibels, 6.0206, 1e-4);
  // The result names the first frame of the window: window 2 starts at 2 * 512.
  EXPECT_EQ(r.frame, 1024);

  // A silent output window reads as the -150 dBFS floor: 0.5 is 144 dB above it.
  LevelDrop gated(1);
  gated.addInput(in.data(), 2048);
  std::fill(out.begin() + 1536, out.end(), 0.0f);
  gated.addOutput(out.data(), 2048);
  r = gated.largest();
  EXPECT_NEAR(r.decibels, 150.0 + 20.0 * std::log10(0.5), 1e-9);
  // Window 3 is now silent in the output. Its drop of about 144 dB outweighs the 6.02 dB that
  // window 2 still has.
  EXPECT_EQ(r.frame, 1536);

  // An unchanged output is no reduction, and the window that the output fills
  // only partly is not compared (its input energy has more frames behind it).
  LevelDrop shorter(1);
  shorter.addInput(in.data(), 1500);
  shorter.addOutput(in.data(), 1400);
  // Window 2 has input up to frame 1500 but output only up to 1400. Comparing 476 frames of energy
  // with 376 would show a drop of about 1 dB where nothing changed. -1 says that no reduction was
  // found.
  EXPECT_EQ(shorter.largest().frame, -1);
}

}  // namespace
