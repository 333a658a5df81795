// The audio files of the Windows host: WAV only, through the host's own codec.

#include "AudioFile.h"
#include "WavFile.h"

std::unique_ptr<AudioReader> openAudioFile(const std::string& path, std::string& error) {
  auto reader = wav::open(path, error);
  // The hint depends on the wording of the message from wav::open(); rewording it there would
  // silently drop the hint here.
  if (!reader && error.find("is not a WAV file") != std::string::npos)
    error += " (this build of the host reads and writes WAV files only)";
  return reader;
}

std::unique_ptr<AudioWriter> createAudioFile(const std::string& path, const AudioFormat& format,
                                             std::string& error) {
  // The encoding follows format.sample; format.code plays no part in this build.
  return wav::create(path, format.sampleRate, format.channels, format.sample, error);
}

AudioFormat wavFormat(int sampleRate, int channels, SampleFormat sample) {
  AudioFormat format;
  format.sampleRate = sampleRate;
  format.channels = channels;
  format.sample = sample;
  // The code is just the enumerator's value, 1 for kPcm24, and means nothing to the libsndfile
  // build.
  format.code = static_cast<int>(sample);
  format.description = "WAV, " + wav::encodingName(sample);
  return format;
}

const char* audioFileSupport() {
  return "WAV files: 16, 24 and 32-bit PCM and 32-bit float";
}
