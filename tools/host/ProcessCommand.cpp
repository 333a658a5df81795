/*
 * Runs an audio file through a plug-in and reports what came out. processFile() hands the work to
 * a Job, which loads the plug-in, opens the input, applies the settings, streams the audio block
 * by block, then fetches the chunks and puts the finished files in place. Results gather in the
 * ProcessReport along the way; printReport() shows it as text and writeReportFile() as JSON.
 * Output files are first written under partial names and take their final ones only in commit(),
 * once everything before it has worked.
 */
#include "ProcessCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>

#include "Files.h"
#include "PluginHost.h"
#include "Settings.h"
#include "shell/Opcodes.h"

namespace {

// What the descriptor's flag bits tell a host.
constexpr std::int32_t kAcceptsOneInput = kFlagBit3;
constexpr std::int32_t kHasReplacing = kFlagBit4;
constexpr std::int32_t kHasChunks = kFlagBit5;

// Messages of the file code name the partial file; the user asked for path.
std::string naming(std::string message, const std::string& partial, const std::string& path) {
  // The search resumes after the inserted path, so a path that itself contains the partial name is
  // not replaced again without end.
  for (std::size_t at = message.find(partial); at != std::string::npos; at = message.find(partial, at + path.size()))
    message.replace(at, partial.size(), path);
  return message;
}

// dBFS of an amplitude; -infinity for silence.
double level(double amplitude) { return toDecibels(amplitude); }

// A value of the plug-in's as its display text shows it, in its own units.
double shownValue(PluginHost& host, std::int32_t index) {
  // strtod takes the number the text starts with: "-6.5 dB" gives -6.5. A text with no number in
  // front, such as "Off", gives NaN, which the JSON report shows as null.
  const std::string text = host.text(kOpGetParameterDisplay, index);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end == text.c_str() ? std::numeric_limits<double>::quiet_NaN() : value;
}

// The meters a plug-in writes for its editor may lie past the parameters it
// counts for the host; they are found by name all the same.
std::int32_t findMeter(PluginHost& host, const std::string& name) {
  // With a count of 20 this asks for the names of indices 0 to 27. text() starts from a zeroed
  // buffer, so an index the plug-in leaves unanswered reads as an empty name and matches nothing.
  const std::int32_t count = host.descriptor()->parameterCount;
  for (std::int32_t i = 0; i < count + 8; ++i)
    if (host.text(kOpGetParameterName, i) == name) return i;
  return -1;
}

// A chunk fetched from the plug-in, written beside its final name.
struct SavedChunk {
  std::string path;
  // Goes to the plug-in with kOpSaveChunk: 1 for the program, 0 for the bank.
  std::int32_t index;
  // The report's field that receives the size, set only after the chunk has been written.
  std::int32_t* bytes;
};

// One processing run. It keeps references to the options, the report and the error text, so these
// must outlive it. Each step answers false on failure with the message already in error, run()
// stops there, and the destructor clears up whatever state was reached.
class Job {
 public:
  Job(const ProcessOptions& options, ProcessReport& report, std::string& error)
      : o_(options), r_(report), error_(error) {}
  // This body runs before host_ is destroyed, so a plug-in still active after a failure is
  // switched off before its instance is closed. partials_ names the chunk and report files not yet
  // renamed; after a complete commit() it is empty.
  ~Job() {
    if (active_) host_.dispatch(kOpSetActive, 0, 0);
    for (const std::string& path : partials_) std::remove(path.c_str());
  }

  bool run() {
    r_.plugin = o_.plugin;
    r_.input = o_.input;
    r_.output = o_.output;
    r_.blockSize = o_.blockSize;
    r_.aligned = o_.align;
    if (o_.blockSize < 1) return fail("the block size must be at least 1 frame");
    if (!host_.load(o_.plugin, error_)) return false;
    reader_ = openAudioFile(o_.input, error_);
    if (!reader_) return false;
    r_.format = reader_->format();
    r_.frames = reader_->frames();
    if (r_.format.channels < 1 || r_.format.channels > 2)
      return fail("'" + o_.input + "' has " + std::to_string(r_.format.channels) +
                  " channels; the host processes mono and stereo files");
    if (!configure()) return false;
    if (!stream()) return false;
    host_.dispatch(kOpSetActive, 0, 0);
    active_ = false;
    // Closed before the output takes its name, which may be the input's own.
    reader_.reset();
    // Chunks and report are written in full before commit() renames anything, so a plug-in that
    // gives no chunk leaves the files at the final names as they were.
    if (!saveChunks()) return false;
    return commit();
  }

 private:
  bool fail(const std::string& message) {
    error_ = message;
    return false;
  }

  EffectDescriptor& effect() { return *host_.descriptor(); }

  // Program, chunk and parameter texts, then the stream settings and resume.
  bool configure() {
    const bool chunks = (host_.flags() & kHasChunks) != 0;
    if ((!o_.loadChunk.empty() || !o_.saveChunk.empty() || !o_.saveBank.empty()) && !chunks)
      return fail("the plug-in does not exchange its programs as chunks (descriptor flag 0x20)");

    PluginSettings wanted;
    wanted.program = o_.program;
    wanted.loadChunk = o_.loadChunk;
    wanted.loadBank = o_.loadBank;
    wanted.presetName = o_.presetName;
    wanted.settings = o_.settings;
    AppliedSettings applied;
    if (!applySettings(host_, wanted, applied, error_)) return false;
    // The report shows what applySettings() hands back, not the options as they were given.
    r_.program = applied.program;
    r_.settings = applied.settings;

    r_.replacing = (host_.flags() & kHasReplacing) != 0;
    const bool mono = r_.format.channels == 1;
    // Only a mono file with a plug-in that accepts one input gives 1. A mono file with any other
    // plug-in gives 2, and stream() then feeds the same samples to both.
    r_.pluginInputs = mono && (host_.flags() & kAcceptsOneInput) ? 1 : 2;
    host_.setConnectedChannels(r_.pluginInputs, 2);
    limit_ = host_.findParameter("Limit");
    // A count of 0 means the limiter was never seen active; printReport() takes a negative count
    // to mean there is no such parameter.
    if (limit_ >= 0) r_.limiterCalls = 0;
    if (!o_.report.empty()) {
      // recordBlock() reads these by position through meter(0) to meter(5), so a change of order
      // here must be made there too.
      const char* names[] = {"CVu", "AGVu", "SoftClip", "AGRelease", "CRelease", "LRelease"};
      for (int m = 0; m < 6; ++m) meters_[m] = findMeter(host_, names[m]);
    }

    host_.dispatch(kOpSetSampleRate, 0, 0, nullptr, static_cast<float>(r_.format.sampleRate));
    host_.dispatch(kOpSetBlockSize, 0, o_.blockSize);
    host_.dispatch(kOpSetActive, 0, 1);
    active_ = true;
    // Read after activation, when the plug-in knows the sample rate and block size its delay may
    // depend on. A negative delay counts as 0.
    r_.latency = std::max<std::int32_t>(0, effect().initialDelay);
    return true;
  }

  bool stream() {
    const std::string partial = partialPath(o_.output);
    writer_ = createAudioFile(partial, r_.format, error_);
    if (!writer_) {
      error_ = naming(error_, partial, o_.output);
      return false;
    }

    const int channels = r_.format.channels;
    const std::size_t block = static_cast<std::size_t>(o_.blockSize);
    std::vector<float> fileFrames(block * channels), processed(block * channels);
    std::vector<float> in0(block), in1(block), out0(block), out1(block);
    // A mono file gives a plug-in that takes one input exactly one buffer.
    float* inputs[2] = {in0.data(), r_.pluginInputs == 2 ? in1.data() : nullptr};
    float* outputs[2] = {out0.data(), out1.data()};
    const bool mono = channels == 1;
    LevelDrop drop(channels);
    LoudnessMeter inputLoudness(channels, r_.format.sampleRate), outputLoudness(channels, r_.format.sampleRate);

    const std::int64_t frames = r_.frames;
    // Aligned output is fed latency extra frames of silence and drops as many from its start, so
    // it is as long as the input. With 1000 frames, a latency of 100 and blocks of 512, total is
    // 1100 and the blocks are 512, 512 and 76; they write 412, 512 and 76 frames, 1000 in all.
    // Without alignment nothing is dropped or added, and the delay stays in the file.
    const std::int64_t total = frames + (o_.align ? r_.latency : 0);
    std::int64_t skipWritten = o_.align ? r_.latency : 0;
    // The level comparison always lines the output up with the input.
    std::int64_t skipCompared = r_.latency;
    for (std::int64_t fed = 0; fed < total;) {
      const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(o_.blockSize, total - fed));
      // Once the file is used up frames - fed turns negative, hence the floor of 0. In the example
      // above the blocks take 512, 488 and 0 frames from the file.
      const auto fromFile = static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(n, frames - fed)));
      if (fromFile > 0) {
        if (!reader_->read(fileFrames.data(), fromFile))
          return fail("'" + o_.input + "' ends early or cannot be read");
        // Only frames from the file count towards the input's figures; the flushing silence would
        // lower its RMS.
        r_.inputLevels.add(fileFrames.data(), static_cast<std::int64_t>(fromFile) * channels);
        inputLoudness.add(fileFrames.data(), fromFile);
        drop.addInput(fileFrames.data(), fromFile);
      }
      for (std::int32_t i = 0; i < fromFile; ++i) {
        in0[i] = fileFrames[i * channels];
        in1[i] = fileFrames[i * channels + (mono ? 0 : 1)];
      }
      // Past the end of the file: the silence that flushes the plug-in's delay.
      std::fill(in0.begin() + fromFile, in0.begin() + n, 0.0f);
      std::fill(in1.begin() + fromFile, in1.begin() + n, 0.0f);

      if (r_.replacing) {
        effect().processOverwriting(&effect(), inputs, outputs, n);
      } else {
        // The accumulating call adds to what the buffers hold, so without clearing them each block
        // would be summed onto the one before.
        std::fill(out0.begin(), out0.begin() + n, 0.0f);
        std::fill(out1.begin(), out1.begin() + n, 0.0f);
        effect().processAccumulating(&effect(), inputs, outputs, n);
      }
      ++r_.processCalls;
      // A host idles the editor between blocks; that is what asks the plug-in
      // for fresh meter values, whether or not the editor's window is open.
      host_.dispatch(kOpEditorIdle);
      // Looked at once per block, after the call, so this counts blocks that ended with the
      // limiter on.
      if (limit_ >= 0 && host_.getParameter(limit_) > 0.5f) ++r_.limiterCalls;

      // A mono file keeps only the first output buffer; the plug-in still gets two to write to.
      for (std::int32_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) processed[i * channels + c] = outputs[c][i];
      // A latency longer than a block is used up over several: with 1000 frames to drop and blocks
      // of 512, the first block writes nothing and the second its last 24.
      const auto written = static_cast<std::int32_t>(std::min<std::int64_t>(skipWritten, n));
      skipWritten -= written;
      const float* out = processed.data() + static_cast<std::size_t>(written) * channels;
      if (!writer_->write(out, n - written))
        return fail("cannot write '" + o_.output + "'");
      r_.outputLevels.add(out, static_cast<std::int64_t>(n - written) * channels);
      outputLoudness.add(out, n - written);
      // The block report gets the whole block, dropped frames included, so its output figures
      // trail its input figures by the latency even when the file is aligned.
      if (!o_.report.empty()) recordBlock(fed, n, fileFrames.data(), fromFile, processed.data());
      // Counted apart from skipWritten, which is 0 without alignment. The compared output then
      // ends latency frames before the input, and windows the two do not fill equally far are left
      // out.
      const auto compared = static_cast<std::int32_t>(std::min<std::int64_t>(skipCompared, n));
      skipCompared -= compared;
      drop.addOutput(processed.data() + static_cast<std::size_t>(compared) * channels, n - compared);

      fed += n;
      if (o_.progress) o_.progress(fed, total);
    }
    r_.largestDrop = drop.largest();
    r_.inputLoudness = inputLoudness.figures();
    r_.outputLoudness = outputLoudness.figures();
    if (!o_.report.empty()) {
      // Read after the last block, so these are the values the plug-in ended with, in the units it
      // displays.
      for (std::int32_t i = 0; i < effect().parameterCount; ++i)
        r_.finalValues.emplace_back(host_.text(kOpGetParameterName, i), shownValue(host_, i));
    }
    return true;
  }

  // NaN stands for a meter the plug-in does not have, and ends up as null in the report.
  float meter(int which) {
    const std::int32_t index = meters_[which];
    return index < 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(shownValue(host_, index));
  }

  void recordBlock(std::int64_t fed, std::int32_t n, const float* input, std::int32_t fromFile, const float* output) {
    const int channels = r_.format.channels;
    LevelStatistics in, out;
    in.add(input, static_cast<std::int64_t>(fromFile) * channels);
    out.add(output, static_cast<std::int64_t>(n) * channels);
    BlockFigures b;
    b.frame = fed;
    b.frames = n;
    // The silence fed after the file's end counts as silence.
    b.inputPeak = level(in.peak());
    // The RMS over the file's frames is spread over the whole block: 128 frames at 0.5 in a block
    // of 512 give 0.5 · sqrt(0.25) = 0.25, about -12.04 dBFS. The peak needs no such scaling, as
    // silence cannot raise it.
    b.inputRms = fromFile == n ? level(in.rms()) : level(in.rms() * std::sqrt(static_cast<double>(fromFile) / n));
    b.outputPeak = level(out.peak());
    b.outputRms = level(out.rms());
    b.compressorReduction = meter(0);
    b.gateState = meter(1);
    b.softClip = meter(2);
    // This is the number in the display text, whereas stream() tests the raw parameter value
    // against 0.5.
    b.limiterActive = limit_ >= 0 ? static_cast<float>(shownValue(host_, limit_)) : std::numeric_limits<float>::quiet_NaN();
    b.gateRelease = meter(3);
    b.compressorRelease = meter(4);
    b.limiterRelease = meter(5);
    r_.blocks.push_back(b);
  }

  bool saveChunks() {
    const SavedChunk chunks[] = {{o_.saveChunk, 1, &r_.chunkBytes}, {o_.saveBank, 0, &r_.bankBytes}};
    for (const SavedChunk& chunk : chunks) {
      if (chunk.path.empty()) continue;
      void* data = nullptr;
      // The plug-in answers the size and stores the address of its own memory in data. Nothing
      // here frees that memory; it is written out before the plug-in is called again.
      const auto size = static_cast<std::int32_t>(host_.dispatch(kOpSaveChunk, chunk.index, 0, &data));
      if (size <= 0 || !data)
        return fail(std::string("the plug-in gave no ") + (chunk.index ? "program" : "bank") + " chunk");
      const std::string partial = partialPath(chunk.path);
      // Noted before the write, so that a file left half written is removed as well.
      partials_.push_back(partial);
      if (!writeWholeFile(partial, data, static_cast<std::size_t>(size), error_)) {
        error_ = naming(error_, partial, chunk.path);
        return false;
      }
      *chunk.bytes = size;
    }
    if (!o_.report.empty()) {
      const std::string partial = partialPath(o_.report);
      partials_.push_back(partial);
      if (!writeReportFile(partial, r_, error_)) {
        error_ = naming(error_, partial, o_.report);
        return false;
      }
    }
    return true;
  }

  // The audio file is finished first, since a failure there must leave every final name untouched.
  // The output is renamed last: when it appears, the chunks and the report asked for are already
  // in place.
  bool commit() {
    const std::string partial = partialPath(o_.output);
    if (!writer_->finish(error_)) {
      error_ = naming(error_, partial, o_.output);
      return false;
    }
    // Let go before the renaming, as a system may refuse to rename a file that is still open.
    writer_.reset();
    if (!o_.saveChunk.empty() && !replaceFile(partialPath(o_.saveChunk), o_.saveChunk, error_)) return false;
    if (!o_.saveBank.empty() && !replaceFile(partialPath(o_.saveBank), o_.saveBank, error_)) return false;
    if (!o_.report.empty() && !replaceFile(partialPath(o_.report), o_.report, error_)) return false;
    // The chunks and the report now carry their final names, so the destructor has nothing left to
    // remove.
    partials_.clear();
    if (!replaceFile(partial, o_.output, error_)) return false;
    return true;
  }

  const ProcessOptions& o_;
  ProcessReport& r_;
  std::string& error_;
  PluginHost host_;
  std::unique_ptr<AudioReader> reader_;
  std::unique_ptr<AudioWriter> writer_;
  std::vector<std::string> partials_;
  std::int32_t limit_ = -1;
  std::int32_t meters_[6] = {-1, -1, -1, -1, -1, -1};
  // True between switching the plug-in on and off, so the destructor switches it off only if run()
  // did not get that far.
  bool active_ = false;
};

// Half of full scale gives "-6.02 dBFS". Zero is caught first because its logarithm is minus
// infinity.
std::string decibels(double amplitude) {
  if (amplitude <= 0.0) return "-inf dBFS";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dBFS", toDecibels(amplitude));
  return text;
}

}  // namespace

bool processFile(const ProcessOptions& options, ProcessReport& report, std::string& error) {
  Job job(options, report, error);
  return job.run();
}

void printReport(std::FILE* out, const ProcessReport& r) {
  const double rate = r.format.sampleRate;
  std::fprintf(out, "plug-in          %s\n", r.plugin.c_str());
  std::fprintf(out, "input            %s\n", r.input.c_str());
  std::fprintf(out, "output           %s\n", r.output.c_str());
  std::fprintf(out, "format           %s, %d channel%s, %d Hz\n", r.format.description.c_str(),
               r.format.channels, r.format.channels == 1 ? "" : "s", r.format.sampleRate);
  std::fprintf(out, "length           %lld frames (%.3f s)\n", static_cast<long long>(r.frames), r.frames / rate);
  std::fprintf(out, "processing       %s, %d-frame blocks, %d input%s\n",
               r.replacing ? "replacing" : "accumulating", r.blockSize, r.pluginInputs,
               r.pluginInputs == 1 ? "" : "s");
  if (!r.program.empty()) std::fprintf(out, "program          %s\n", r.program.c_str());
  for (const std::string& setting : r.settings) std::fprintf(out, "set              %s\n", setting.c_str());
  // 441 frames at 44100 Hz print as 10.00 ms.
  std::fprintf(out, "latency          %d frames (%.2f ms)%s\n", r.latency, r.latency * 1000.0 / rate,
               r.aligned ? ", compensated" : "");
  printLevels(out, "input", r.inputLevels, r.inputLoudness);
  printLevels(out, "output", r.outputLevels, r.outputLoudness);
  if (r.outputLevels.overs() > 0)
    std::fprintf(out, "over full scale  %lld samples%s\n", static_cast<long long>(r.outputLevels.overs()),
                 r.format.sample == SampleFormat::kFloat32 ? "" : " (clipped in the file)");
  // Frame 0 is a valid window, so only -1 means that the output never fell below the input.
  if (r.largestDrop.frame >= 0)
    std::fprintf(out, "gain reduction   %.2f dB (largest, in the %lld-frame window at %.3f s)\n",
                 r.largestDrop.decibels, static_cast<long long>(LevelDrop::kWindowFrames),
                 r.largestDrop.frame / rate);
  else
    std::fprintf(out, "gain reduction   0.00 dB\n");
  if (r.limiterCalls >= 0)
    std::fprintf(out, "limiter active   after %lld of %lld process calls\n",
                 static_cast<long long>(r.limiterCalls), static_cast<long long>(r.processCalls));
  else
    std::fprintf(out, "limiter active   unknown (no parameter named \"Limit\"); %lld process calls\n",
                 static_cast<long long>(r.processCalls));
  if (r.chunkBytes > 0) std::fprintf(out, "program chunk    %d bytes\n", r.chunkBytes);
  if (r.bankBytes > 0) std::fprintf(out, "bank chunk       %d bytes\n", r.bankBytes);
}

// An empty name gives plain labels such as "peak", for a file measured alone; "input" gives "input
// peak". Labels are padded to 16 columns to line up with the lines printed directly.
void printLevels(std::FILE* out, const char* name, const LevelStatistics& levels, const LoudnessFigures& loudness) {
  const auto line = [out, name](const char* what, const std::string& value) {
    const std::string label = *name ? std::string(name) + " " + what : std::string(what);
    std::fprintf(out, "%-16s %s\n", label.c_str(), value.c_str());
  };
  line("peak", decibels(levels.peak()));
  line("rms", decibels(levels.rms()));
  // Range and true peak come from the same meter, so without a measurement their lines are left
  // out too.
  if (!loudness.measured) {
    line("loudness", LoudnessMeter::available() ? "not measured" : "not measured (the native host measures it)");
    return;
  }
  line("loudness", loudnessText(loudness.integrated, "LUFS") + " integrated, " +
                       loudnessText(loudness.shortTermMax, "LUFS") + " short-term at most");
  line("range", loudnessText(loudness.range, "LU"));
  line("true peak", loudnessText(loudness.truePeak, "dBTP"));
}

namespace {

// JSON has no infinities nor NaN: those are null.
std::string number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  // Six significant digits: -12.3456789 becomes -12.3457.
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string quoted(const std::string& text) {
  std::string q = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      q += '\\';
      q += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      q += escape;
    } else {
      q += c;
    }
  }
  return q + "\"";
}

// An unmeasured signal is null as a whole; in a measured one, a single infinite figure is null by
// itself.
std::string loudnessObject(const LoudnessFigures& f) {
  if (!f.measured) return "null";
  return "{\"integrated\": " + number(f.integrated) + ", \"range\": " + number(f.range) +
         ", \"shortTermMax\": " + number(f.shortTermMax) + ", \"truePeak\": " + number(f.truePeak) + "}";
}

}  // namespace

// Builds the whole JSON text in memory and writes it in one go. saveChunks() passes the partial
// path here.
bool writeReportFile(const std::string& path, const ProcessReport& r, std::string& error) {
  std::ostringstream j;
  j << "{\n  \"input\": " << quoted(r.input) << ",\n  \"output\": " << quoted(r.output)
    << ",\n  \"plugin\": " << quoted(r.plugin) << ",\n  \"sampleRate\": " << r.format.sampleRate
    << ",\n  \"channels\": " << r.format.channels << ",\n  \"frames\": " << r.frames
    << ",\n  \"blockSize\": " << r.blockSize << ",\n  \"latency\": " << r.latency
    << ",\n  \"aligned\": " << (r.aligned ? "true" : "false") << ",\n  \"parameters\": {";
  for (std::size_t i = 0; i < r.finalValues.size(); ++i)
    j << (i ? ", " : "") << quoted(r.finalValues[i].first) << ": " << number(r.finalValues[i].second);
  j << "},\n  \"inputLoudness\": " << loudnessObject(r.inputLoudness)
    << ",\n  \"outputLoudness\": " << loudnessObject(r.outputLoudness);
  // The rows below are bare arrays to keep a long report small, and these names tell what each
  // position holds. A field added here must be added at the same place in the row.
  j << ",\n  \"blockFields\": [\"frame\", \"frames\", \"inputPeak\", \"inputRms\", \"outputPeak\", \"outputRms\", "
       "\"compressorReduction\", \"gateState\", \"softClip\", \"limiterActive\", \"gateRelease\", "
       "\"compressorRelease\", \"limiterRelease\"],\n  \"blocks\": [";
  for (std::size_t i = 0; i < r.blocks.size(); ++i) {
    const BlockFigures& b = r.blocks[i];
    j << (i ? ",\n    [" : "\n    [") << b.frame << ", " << b.frames << ", " << number(b.inputPeak) << ", "
      << number(b.inputRms) << ", " << number(b.outputPeak) << ", " << number(b.outputRms) << ", "
      << number(b.compressorReduction) << ", " << number(b.gateState) << ", " << number(b.softClip) << ", "
      << number(b.limiterActive) << ", " << number(b.gateRelease) << ", " << number(b.compressorRelease) << ", "
      << number(b.limiterRelease) << "]";
  }
  j << "\n  ]\n}\n";
  const std::string text = j.str();
  return writeWholeFile(path, text.data(), text.size(), error);
}
