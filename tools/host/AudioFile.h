#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Reading and writing audio files as interleaved 32-bit float frames, full scale
// ±1.0. One implementation is linked into the host, chosen by the build: the
// native host reads and writes what libsndfile does, the Windows host WAV only.

enum class SampleFormat { kPcm16, kPcm24, kPcm32, kFloat32, kOther };

struct AudioFormat {
  int sampleRate = 0;
  int channels = 0;
  SampleFormat sample = SampleFormat::kOther;
  // The implementation's own code for the file type and encoding, so that a file
  // written with a reader's format has exactly the reader's type and encoding.
  int code = 0;
  // For people: the file type and the encoding, e.g. "WAV, 16-bit PCM".
  std::string description;
};

class AudioReader {
 public:
  virtual ~AudioReader() = default;
  const AudioFormat& format() const { return format_; }
  std::int64_t frames() const { return frames_; }
  // Reads the next count frames into interleaved; answers false when the file
  // cannot deliver all of them (it is truncated or cannot be read).
  virtual bool read(float* interleaved, std::int64_t count) = 0;

 protected:
  AudioFormat format_;
  std::int64_t frames_ = 0;
};

class AudioWriter {
 public:
  // A writer destroyed before finish() removes what it wrote.
  virtual ~AudioWriter() = default;
  virtual bool write(const float* interleaved, std::int64_t count) = 0;
  // Completes and closes the file; on failure the file is removed.
  virtual bool finish(std::string& error) = 0;
};

std::unique_ptr<AudioReader> openAudioFile(const std::string& path, std::string& error);
// Creates path with the given format: sample rate, channels and format code as a
// reader reported them, or as made by wavFormat().
std::unique_ptr<AudioWriter> createAudioFile(const std::string& path, const AudioFormat& format,
                                             std::string& error);
// A WAV format that every build can write; sample is kPcm16, kPcm24, kPcm32 or kFloat32.
AudioFormat wavFormat(int sampleRate, int channels, SampleFormat sample);
// What the linked implementation handles, for the help text.
const char* audioFileSupport();
