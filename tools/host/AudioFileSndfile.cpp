// The audio files of the native host: whatever libsndfile reads and writes.

#include <sndfile.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "AudioFile.h"
#include "Quantise.h"

namespace {

// Only the encoding bits count here, so 16-bit PCM answers kPcm16 whether the container is WAV,
// AIFF or FLAC. Encodings without an entry, Vorbis for example, become kOther, which SndfileWriter
// feeds with floats.
SampleFormat sampleFormatOf(int code) {
  switch (code & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16: return SampleFormat::kPcm16;
    case SF_FORMAT_PCM_24: return SampleFormat::kPcm24;
    case SF_FORMAT_PCM_32: return SampleFormat::kPcm32;
    case SF_FORMAT_FLOAT: return SampleFormat::kFloat32;
    default: return SampleFormat::kOther;
  }
}

// libsndfile describes a container or an encoding per query, never the pair, so the code is split
// by the two masks and asked about twice. The query needs no open file, hence the null handle.
std::string formatName(int code) {
  SF_FORMAT_INFO major = {};
  major.format = code & SF_FORMAT_TYPEMASK;
  SF_FORMAT_INFO subtype = {};
  subtype.format = code & SF_FORMAT_SUBMASK;
  const bool haveMajor = sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0;
  const bool haveSubtype = sf_command(nullptr, SFC_GET_FORMAT_INFO, &subtype, sizeof subtype) == 0;
  return std::string(haveMajor ? major.name : "unknown type") + ", " +
         (haveSubtype ? subtype.name : "unknown encoding");
}

// The code is kept unmasked, so the byte-order bits survive as well when createAudioFile() hands
// it back to libsndfile.
AudioFormat formatFrom(const SF_INFO& info) {
  AudioFormat format;
  format.sampleRate = info.samplerate;
  format.channels = info.channels;
  format.code = info.format;
  format.sample = sampleFormatOf(info.format);
  format.description = formatName(info.format);
  return format;
}

// Takes over the open handle and closes it on destruction; nobody else may close it.
class SndfileReader : public AudioReader {
 public:
  SndfileReader(SNDFILE* file, const SF_INFO& info) : file_(file) {
    format_ = formatFrom(info);
    frames_ = info.frames;
  }
  ~SndfileReader() override { sf_close(file_); }

  bool read(float* interleaved, std::int64_t count) override {
    // The call counts frames, not samples, so interleaved needs room for count * channels floats.
    // A short count means the end of the file or an error; both answer false.
    return sf_readf_float(file_, interleaved, count) == count;
  }

 private:
  SNDFILE* file_;
};

class SndfileWriter : public AudioWriter {
 public:
  SndfileWriter(SNDFILE* file, const std::string& path, int channels, SampleFormat sample)
      : file_(file), path_(path), channels_(channels), bits_(integerBits(sample)) {
    // Integer PCM gets the integers that the host's own WAV writer would write
    // (libsndfile rounds its normalised conversion down); the rest goes in as it is.
    if (bits_) sf_command(file_, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
  }
  // A handle still set means that finish() has not run, so the file is incomplete. It is closed
  // before it is removed, since some systems refuse to delete an open file.
  ~SndfileWriter() override {
    if (file_) {
      sf_close(file_);
      std::remove(path_.c_str());
    }
  }

  bool write(const float* interleaved, std::int64_t count) override {
    if (!bits_) return sf_writef_float(file_, interleaved, count) == count;
    // Working in pieces bounds the scratch buffer: 10000 frames go out as 4096, 4096 and 1808.
    const std::int64_t chunk = 4096;
    for (std::int64_t done = 0; done < count; done += chunk) {
      const std::int64_t n = count - done < chunk ? count - done : chunk;
      scaled_.resize(static_cast<std::size_t>(n * channels_));
      const float* in = interleaved + done * channels_;
      // Doubles hold every 32-bit integer exactly; floats would lose the low bits above 24.
      for (std::size_t i = 0; i < scaled_.size(); ++i) scaled_[i] = static_cast<double>(quantise(in[i], bits_));
      if (sf_writef_double(file_, scaled_.data(), n) != n) return false;
    }
    return true;
  }

  // Closing can itself fail, so success is known only from its status. The handle is cleared
  // first, which keeps the destructor from closing it again and deleting a good file. Call this
  // once, after the last write().
  bool finish(std::string& error) override {
    const int status = sf_close(file_);
    file_ = nullptr;
    if (status != 0) {
      error = "cannot write '" + path_ + "': " + sf_error_number(status);
      std::remove(path_.c_str());
      return false;
    }
    return true;
  }

 private:
  static int integerBits(SampleFormat sample) {
    switch (sample) {
      case SampleFormat::kPcm16: return 16;
      case SampleFormat::kPcm24: return 24;
      case SampleFormat::kPcm32: return 32;
      default: return 0;
    }
  }
  SNDFILE* file_;
  std::string path_;
  int channels_;
  int bits_;
  // Kept between calls so that its memory is reused.
  std::vector<double> scaled_;
};

}  // namespace

std::unique_ptr<AudioReader> openAudioFile(const std::string& path, std::string& error) {
  // Probed first so that a missing file gets its own message, apart from one whose content
  // libsndfile does not recognise.
  if (!std::ifstream(path, std::ios::binary).good()) {
    error = "cannot open '" + path + "': no such file or not readable";
    return nullptr;
  }
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    // No handle exists after a failed open, so the null argument asks for the error of that last
    // attempt.
    error = "'" + path + "' is not an audio file that libsndfile reads: " + sf_strerror(nullptr);
    return nullptr;
  }
  return std::unique_ptr<AudioReader>(new SndfileReader(file, info));
}

std::unique_ptr<AudioWriter> createAudioFile(const std::string& path, const AudioFormat& format,
                                             std::string& error) {
  SF_INFO info = {};
  info.samplerate = format.sampleRate;
  info.channels = format.channels;
  info.format = format.code;
  // Checked before opening, because opening for writing would already create the file or empty an
  // existing one.
  if (!sf_format_check(&info)) {
    error = "cannot write '" + path + "': libsndfile does not write " + format.description + " with " +
            std::to_string(format.channels) + " channels at " + std::to_string(format.sampleRate) + " Hz";
    return nullptr;
  }
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    error = "cannot create '" + path + "': " + sf_strerror(nullptr);
    return nullptr;
  }
  // Integer files clip out-of-range samples instead of wrapping them around.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The sample format is derived from the code again, so format.code alone decides the encoding
  // and format.sample is not consulted.
  return std::unique_ptr<AudioWriter>(
      new SndfileWriter(file, path, format.channels, sampleFormatOf(format.code)));
}

AudioFormat wavFormat(int sampleRate, int channels, SampleFormat sample) {
  // The default also catches kOther, which therefore gives 16-bit PCM.
  int subtype = SF_FORMAT_PCM_16;
  if (sample == SampleFormat::kPcm24) subtype = SF_FORMAT_PCM_24;
  if (sample == SampleFormat::kPcm32) subtype = SF_FORMAT_PCM_32;
  if (sample == SampleFormat::kFloat32) subtype = SF_FORMAT_FLOAT;
  SF_INFO info = {};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | subtype;
  return formatFrom(info);
}

const char* audioFileSupport() {
  return "audio files that libsndfile reads and writes (WAV, AIFF, FLAC, Ogg, CAF, W64, ...)";
}
