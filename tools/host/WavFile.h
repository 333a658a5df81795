#pragma once

#include <memory>
#include <string>

#include "AudioFile.h"

// A self-contained reader and writer of RIFF WAVE files: integer PCM with 16, 24
// or 32 bits and 32-bit IEEE float, plain or in the extensible format chunk, any
// channel count. The Windows host uses it as its only file format; every build
// compiles it so that the native tests can check it against libsndfile.
namespace wav {

std::unique_ptr<AudioReader> open(const std::string& path, std::string& error);
std::unique_ptr<AudioWriter> create(const std::string& path, int sampleRate, int channels,
                                    SampleFormat sample, std::string& error);
// "16-bit PCM", "32-bit float", …
std::string encodingName(SampleFormat sample);

}  // namespace wav
