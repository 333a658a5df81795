/*
 * Reads and writes WAV files as interleaved floats, stored as 16, 24 or 32-bit PCM or 32-bit
 * float. open walks the chunks up to the sample data and hands the stream, standing on the first
 * sample, to a WavReader, which only moves forwards from there. create has a WavWriter put down a
 * header with its sizes still zero; write appends samples and counts them, and finish goes back to
 * fill the sizes in. A writer destroyed without a successful finish deletes its file, so a failed
 * job leaves no partial output. Both directions convert at most 4096 frames at a time through a
 * reused byte buffer.
 */
#include "WavFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "Quantise.h"

namespace wav {
namespace {

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
// Frames converted per file read or write.
constexpr std::int64_t kChunkFrames = 4096;

// Values are put together byte by byte, lowest first, so the result does not depend on the
// machine's own byte order or on alignment.
std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void put16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

int bytesPerSample(SampleFormat sample) {
  switch (sample) {
    case SampleFormat::kPcm16: return 2;
    case SampleFormat::kPcm24: return 3;
    case SampleFormat::kPcm32:
    case SampleFormat::kFloat32: return 4;
    // Zero marks a format that cannot be stored here; create refuses it before a writer exists.
    default: return 0;
  }
}

float decode(const unsigned char* p, SampleFormat sample) {
  switch (sample) {
    case SampleFormat::kPcm16:
      // The cast to a signed type restores the sign: bytes 00 80 give 0x8000, which is -32768 and
      // so -1.0.
      return static_cast<float>(static_cast<std::int16_t>(get16(p))) / 32768.0f;
    case SampleFormat::kPcm24: {
      // Shift into the top of 32 bits so the sign comes along.
      const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                               static_cast<std::uint32_t>(p[1]) << 16 |
                                               static_cast<std::uint32_t>(p[2]) << 24);
      // The low byte is zero, so dividing by 256 is exact and keeps the sign: bytes FF FF FF
      // become 0xFFFFFF00, that is -256, and then -1.
      return static_cast<float>(v / 256) / 8388608.0f;
    }
    case SampleFormat::kPcm32:
      // A double holds every 32-bit integer exactly, so only the final conversion to float rounds.
      // The largest integer comes out as 1.0, which quantise clips back to that same integer.
      return static_cast<float>(static_cast<std::int32_t>(get32(p)) / 2147483648.0);
    case SampleFormat::kFloat32: {
      const std::uint32_t bits = get32(p);
      float v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    default:
      return 0.0f;
  }
}

void encode(float x, unsigned char* p, SampleFormat sample) {
  switch (sample) {
    case SampleFormat::kPcm16:
      // Converting a negative integer to unsigned keeps its two's complement bits, and put16
      // stores the low 16 of them: -1.0 becomes -32768, then 0xFFFF8000, written as 00 80.
      put16(p, static_cast<std::uint32_t>(quantise(x, 16)));
      break;
    case SampleFormat::kPcm24: {
      const auto v = static_cast<std::uint32_t>(quantise(x, 24));
      p[0] = static_cast<unsigned char>(v);
      p[1] = static_cast<unsigned char>(v >> 8);
      p[2] = static_cast<unsigned char>(v >> 16);
      break;
    }
    case SampleFormat::kPcm32:
      put32(p, static_cast<std::uint32_t>(quantise(x, 32)));
      break;
    // Floats are stored bit for bit, so values beyond full scale survive here, while the PCM cases
    // clip them.
    case SampleFormat::kFloat32: {
      std::uint32_t bits;
      std::memcpy(&bits, &x, sizeof bits);
      put32(p, bits);
      break;
    }
    default:
      break;
  }
}

class WavReader : public AudioReader {
 public:
  // The stream must already stand on the first sample, and frames must not exceed what the file
  // holds, because read trusts both and never seeks.
  WavReader(std::ifstream&& in, const AudioFormat& format, std::int64_t frames)
      : in_(std::move(in)) {
    format_ = format;
    frames_ = frames;
    remaining_ = frames;
    frameBytes_ = bytesPerSample(format.sample) * format.channels;
  }

  bool read(float* interleaved, std::int64_t count) override {
    // A request for more than is left is refused before anything is read, so a caller has to ask
    // for the exact rest at the end. If the stream fails later on, the buffer may already be
    // partly filled.
    if (count < 0 || count > remaining_) return false;
    const int channels = format_.channels;
    while (count > 0) {
      const std::int64_t n = count < kChunkFrames ? count : kChunkFrames;
      raw_.resize(static_cast<std::size_t>(n * frameBytes_));
      if (!in_.read(reinterpret_cast<char*>(raw_.data()), static_cast<std::streamsize>(raw_.size())))
        return false;
      const int step = bytesPerSample(format_.sample);
      const unsigned char* p = raw_.data();
      for (std::int64_t i = 0; i < n * channels; ++i, p += step) interleaved[i] = decode(p, format_.sample);
      interleaved += n * channels;
      count -= n;
      remaining_ -= n;
    }
    return true;
  }

 private:
  std::ifstream in_;
  std::int64_t remaining_ = 0;
  int frameBytes_ = 0;
  std::vector<unsigned char> raw_;
};

class WavWriter : public AudioWriter {
 public:
  WavWriter(std::ofstream&& out, const std::string& path, int channels, SampleFormat sample)
      : out_(std::move(out)), path_(path), channels_(channels), sample_(sample) {}

  ~WavWriter() override {
    if (!finished_) {
      // The file is closed first because some systems do not delete a file that is still open.
      out_.close();
      std::remove(path_.c_str());
    }
  }

  bool writeHeader(int sampleRate) {
    const int bytes = bytesPerSample(sample_);
    const bool isFloat = sample_ == SampleFormat::kFloat32;
    // Room for the larger of the two layouts. PCM takes 44 bytes, with the data size at offset 40;
    // float takes 58, with the frame count at 46 and the data size at 54. The RIFF size, data size
    // and frame count stay zero until finish.
    unsigned char h[58] = {};
    std::memcpy(h, "RIFF", 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, isFloat ? 18 : 16);
    put16(h + 20, isFloat ? kTagFloat : kTagPcm);
    put16(h + 22, static_cast<std::uint32_t>(channels_));
    put32(h + 24, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: 44100 Hz stereo at 24 bits gives 44100 * 6 = 264600.
    put32(h + 28, static_cast<std::uint32_t>(sampleRate) * static_cast<std::uint32_t>(channels_ * bytes));
    put16(h + 32, static_cast<std::uint32_t>(channels_ * bytes));
    put16(h + 34, static_cast<std::uint32_t>(bytes * 8));
    unsigned char* rest = h + 36;
    if (isFloat) {
      // Non-PCM data carries the extension size and a fact chunk with the frame count.
      put16(h + 36, 0);
      std::memcpy(h + 38, "fact", 4);
      put32(h + 42, 4);
      factOffset_ = 46;
      rest = h + 50;
    }
    std::memcpy(rest, "data", 4);
    dataSizeOffset_ = static_cast<int>(rest - h) + 4;
    headerBytes_ = dataSizeOffset_ + 4;
    out_.write(reinterpret_cast<const char*>(h), headerBytes_);
    return out_.good();
  }

  bool write(const float* interleaved, std::int64_t count) override {
    const int step = bytesPerSample(sample_);
    while (count > 0) {
      const std::int64_t n = count < kChunkFrames ? count : kChunkFrames;
      raw_.resize(static_cast<std::size_t>(n * channels_ * step));
      unsigned char* p = raw_.data();
      for (std::int64_t i = 0; i < n * channels_; ++i, p += step) encode(interleaved[i], p, sample_);
      if (!out_.write(reinterpret_cast<const char*>(raw_.data()), static_cast<std::streamsize>(raw_.size())))
        return false;
      dataBytes_ += raw_.size();
      frames_ += static_cast<std::uint64_t>(n);
      interleaved += n * channels_;
      count -= n;
    }
    return true;
  }

  bool finish(std::string& error) override {
    // RIFF chunks are padded to an even length. The padding byte counts in the RIFF size but not
    // in the data size: 3 mono 24-bit frames are 9 bytes, so the file gets 1 more, a RIFF size of
    // 36 + 9 + 1 = 46 and a data size of 9.
    const std::uint64_t pad = dataBytes_ & 1;
    // The RIFF size is a 32-bit field that leaves out the file's first 8 bytes. Failing here
    // leaves finished_ false, so the destructor removes the oversized file.
    if (dataBytes_ + pad + static_cast<std::uint64_t>(headerBytes_) - 8 > 0xFFFFFFFFull) {
      error = "'" + path_ + "' would exceed the 4 GiB that a WAV file can hold";
      return false;
    }
    if (pad) out_.put('\0');
    unsigned char v[4];
    put32(v, static_cast<std::uint32_t>(headerBytes_ - 8 + dataBytes_ + pad));
    out_.seekp(4);
    out_.write(reinterpret_cast<const char*>(v), 4);
    put32(v, static_cast<std::uint32_t>(dataBytes_));
    out_.seekp(dataSizeOffset_);
    out_.write(reinterpret_cast<const char*>(v), 4);
    if (factOffset_) {
      put32(v, static_cast<std::uint32_t>(frames_));
      out_.seekp(factOffset_);
      out_.write(reinterpret_cast<const char*>(v), 4);
    }
    out_.close();
    // Tested only after close, which flushes the buffered bytes and can itself fail. The stream
    // keeps its error state, so this one test also catches the writes and seeks above.
    if (out_.fail()) {
      error = "cannot write '" + path_ + "'";
      return false;
    }
    finished_ = true;
    return true;
  }

 private:
  std::ofstream out_;
  std::string path_;
  int channels_;
  SampleFormat sample_;
  int headerBytes_ = 0;
  int dataSizeOffset_ = 0;
  // Stays 0 for PCM, which gets no fact chunk; finish uses that to skip the frame count.
  int factOffset_ = 0;
  // Kept in 64 bits so that a total past the 32-bit limit can be detected in finish instead of
  // wrapping round.
  std::uint64_t dataBytes_ = 0;
  std::uint64_t frames_ = 0;
  bool finished_ = false;
  std::vector<unsigned char> raw_;
};

}  // namespace

std::string encodingName(SampleFormat sample) {
  switch (sample) {
    case SampleFormat::kPcm16: return "16-bit PCM";
    case SampleFormat::kPcm24: return "24-bit PCM";
    case SampleFormat::kPcm32: return "32-bit PCM";
    case SampleFormat::kFloat32: return "32-bit float";
    default: return "unknown encoding";
  }
}

std::unique_ptr<AudioReader> open(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open '" + path + "': no such file or not readable";
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  const std::int64_t fileSize = static_cast<std::int64_t>(in.tellg());
  in.seekg(0);

  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), sizeof riff) || std::memcmp(riff + 8, "WAVE", 4) != 0 ||
      (std::memcmp(riff, "RIFF", 4) != 0 && std::memcmp(riff, "RIFX", 4) != 0 &&
       std::memcmp(riff, "RF64", 4) != 0)) {
    error = "'" + path + "' is not a WAV file";
    return nullptr;
  }
  // RIFX and RF64 pass the test above so that they get a message of their own here.
  if (std::memcmp(riff, "RIFF", 4) != 0) {
    error = "'" + path + "' is a big-endian or 64-bit WAV file, which is not supported";
    return nullptr;
  }

  bool haveFormat = false;
  std::uint16_t tag = 0, channels = 0, bits = 0, blockAlign = 0;
  std::uint32_t sampleRate = 0;
  // Chunks may come in any number before the data. The loop ends at the data chunk, on an error,
  // or when no further chunk header can be read.
  for (;;) {
    unsigned char header[8];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
      error = "'" + path + "' has no " + (haveFormat ? "data" : "format") + " chunk";
      return nullptr;
    }
    const std::uint32_t size = get32(header + 4);
    if (std::memcmp(header, "fmt ", 4) == 0) {
      unsigned char f[40] = {};
      const std::uint32_t used = size < sizeof f ? size : static_cast<std::uint32_t>(sizeof f);
      if (size < 16 || !in.read(reinterpret_cast<char*>(f), used)) {
        error = "'" + path + "' has a broken format chunk";
        return nullptr;
      }
      tag = get16(f);
      channels = get16(f + 2);
      sampleRate = get32(f + 4);
      blockAlign = get16(f + 12);
      bits = get16(f + 14);
      // The extensible chunk names the real format in the first two bytes of its GUID.
      if (tag == kTagExtensible && size >= 26) tag = get16(f + 24);
      // Skips what did not fit into f, plus the padding byte of an odd-sized chunk: a size of 41
      // has 40 bytes read and 2 skipped.
      in.seekg(static_cast<std::streamoff>(size - used + (size & 1)), std::ios::cur);
      haveFormat = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!haveFormat) {
        error = "'" + path + "' has its data before its format chunk, which is not supported";
        return nullptr;
      }
      SampleFormat sample = SampleFormat::kOther;
      if (tag == kTagPcm && bits == 16) sample = SampleFormat::kPcm16;
      if (tag == kTagPcm && bits == 24) sample = SampleFormat::kPcm24;
      if (tag == kTagPcm && bits == 32) sample = SampleFormat::kPcm32;
      if (tag == kTagFloat && bits == 32) sample = SampleFormat::kFloat32;
      if (sample == SampleFormat::kOther) {
        error = "'" + path + "' holds " + (tag == kTagPcm ? std::to_string(bits) + "-bit PCM" :
                                           tag == kTagFloat ? std::to_string(bits) + "-bit float" :
                                           "samples of WAV format " + std::to_string(tag)) +
                ", which is not supported (16, 24 or 32-bit PCM, 32-bit float)";
        return nullptr;
      }
      // Samples must be packed without gaps, since decode steps by the sample's own size: stereo
      // 24-bit needs a blockAlign of 2 * 24 / 8 = 6. The check also keeps the division by
      // blockAlign below from being by zero.
      if (channels == 0 || sampleRate == 0 || blockAlign != channels * bits / 8) {
        error = "'" + path + "' has a broken format chunk";
        return nullptr;
      }
      // A data size beyond the end of the file (a recording that was cut off)
      // counts only the frames that are there.
      const std::int64_t offset = static_cast<std::int64_t>(in.tellg());
      std::int64_t bytes = size;
      if (fileSize >= offset && bytes > fileSize - offset) bytes = fileSize - offset;
      AudioFormat format;
      format.sampleRate = static_cast<int>(sampleRate);
      format.channels = channels;
      format.sample = sample;
      format.code = static_cast<int>(sample);
      format.description = "WAV, " + encodingName(sample);
      // The division drops an incomplete last frame: 10 bytes of 4-byte frames count as 2.
      return std::unique_ptr<AudioReader>(new WavReader(std::move(in), format, bytes / blockAlign));
    } else {
      // The size is widened before the padding is added, so a size near the 32-bit limit does not
      // wrap.
      in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
    }
  }
}

std::unique_ptr<AudioWriter> create(const std::string& path, int sampleRate, int channels,
                                    SampleFormat sample, std::string& error) {
  // The header's channel field has 16 bits, hence the upper limit of 65535.
  if (bytesPerSample(sample) == 0 || channels < 1 || channels > 65535 || sampleRate < 1) {
    error = "cannot write '" + path + "': unsupported WAV format";
    return nullptr;
  }
  // An existing file is emptied at this point, and it is deleted if the writer never finishes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot create '" + path + "'";
    return nullptr;
  }
  std::unique_ptr<WavWriter> writer(new WavWriter(std::move(out), path, channels, sample));
  if (!writer->writeHeader(sampleRate)) {
    error = "cannot write '" + path + "'";
    // Leaving here destroys the writer, which removes the file just created.
    return nullptr;
  }
  return writer;
}

}  // namespace wav
