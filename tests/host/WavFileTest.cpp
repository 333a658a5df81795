// The host's own WAV reader and writer: sample conversion at the edges of each
// encoding, the files it writes, the files it accepts and refuses; natively also
// against libsndfile in both directions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "AudioFile.h"
#include "WavFile.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the low n bytes of v, lowest first, as RIFF stores its numbers: 44100 is 0xAC44 and
// becomes 44 AC 00 00 for n = 4. n must not exceed 4, the width of v.
void put(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The 16-byte payload of a format chunk, without the id and size that riff() puts before it. Byte
// rate and frame size are derived: 16-bit stereo at 44100 Hz gives 176400 bytes a second and 4
// bytes a frame.
Bytes fmtChunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  Bytes f;
  put(f, tag, 2);
  put(f, channels, 2);
  put(f, rate, 4);
  put(f, rate * channels * bits / 8, 4);
  put(f, channels * bits / 8, 2);
  put(f, bits, 2);
  return f;
}

// A RIFF file from (id, payload) chunks, each padded to an even size.
Bytes riff(const std::vector<std::pair<std::string, Bytes>>& chunks, const char* id = "RIFF") {
  Bytes body(id, id + 4);
  // A placeholder for the file size, which is known once the chunks are in and is patched in at
  // the end.
  put(body, 0, 4);
  body.insert(body.end(), {'W', 'A', 'V', 'E'});
  for (const auto& chunk : chunks) {
    body.insert(body.end(), chunk.first.begin(), chunk.first.end());
    // The size is that of the payload alone. The pad byte after an odd payload is not counted
    // here, but it does count towards the size of the file.
    put(body, static_cast<std::uint32_t>(chunk.second.size()), 4);
    body.insert(body.end(), chunk.second.begin(), chunk.second.end());
    if (chunk.second.size() & 1) body.push_back(0);
  }
  // The RIFF size leaves out the id and the size field themselves: a file of 48 bytes says 40.
  const auto size = static_cast<std::uint32_t>(body.size() - 8);
  for (int i = 0; i < 4; ++i) body[4 + i] = static_cast<unsigned char>(size >> (8 * i));
  return body;
}

// The stream is a temporary that closes at the end of the statement, so the file is complete when
// a test opens it next. An existing file is overwritten.
void save(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

Bytes load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Writes interleaved samples at 44100 Hz. Their number should be a multiple of channels, as the
// division drops an incomplete last frame. A failed ASSERT leaves this helper but not the test
// that called it.
void writeWav(const std::string& path, int channels, SampleFormat sample, const std::vector<float>& samples) {
  std::string error;
  auto writer = wav::create(path, 44100, channels, sample, error);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->write(samples.data(), static_cast<std::int64_t>(samples.size() / channels)));
  ASSERT_TRUE(writer->finish(error)) << error;
}

// Takes the reader over and destroys it on return, so tests can rewrite the same file name
// afterwards. The reader must not be null.
std::vector<float> readAll(std::unique_ptr<AudioReader> reader) {
  std::vector<float> samples(static_cast<std::size_t>(reader->frames() * reader->format().channels));
  EXPECT_TRUE(reader->read(samples.data(), reader->frames()));
  return samples;
}

// An encoding with the samples given to the writer and, index by index, the values the reader must
// return.
struct EncodingCase {
  SampleFormat sample;
  // What full scale, one step and out-of-range values come back as.
  std::vector<float> written;
  std::vector<float> read;
};

TEST(WavFile, EncodingsRoundTripAndClipAtTheirEdges) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Four stereo frames: full scale, values beyond it, one 16-bit step, zero and NaN. In 16 bits
  // 1.0 would be 32768, one more than fits, so it comes back as 32767 / 32768, while -1.0 fits
  // exactly. In 32 bits the largest value is too close to 1 for a float to tell apart and reads as
  // 1.0. NaN is stored as 0.
  const std::vector<float> in = {1.0f, -1.0f, 1.5f, -1.5f, 0.5f, 1.0f / 32768.0f, 0.0f, nan};
  const EncodingCase cases[] = {
      {SampleFormat::kPcm16, in, {32767 / 32768.0f, -1.0f, 32767 / 32768.0f, -1.0f, 0.5f, 1 / 32768.0f, 0.0f, 0.0f}},
      {SampleFormat::kPcm24, in,
       {8388607 / 8388608.0f, -1.0f, 8388607 / 8388608.0f, -1.0f, 0.5f, 1 / 32768.0f, 0.0f, 0.0f}},
      {SampleFormat::kPcm32, in, {1.0f, -1.0f, 1.0f, -1.0f, 0.5f, 1 / 32768.0f, 0.0f, 0.0f}},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(wav::encodingName(c.sample));
    writeWav("wav_edges.wav", 2, c.sample, c.written);
    std::string error;
    auto reader = wav::open("wav_edges.wav", error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->format().sample, c.sample);
    EXPECT_EQ(reader->format().channels, 2);
    EXPECT_EQ(reader->format().sampleRate, 44100);
    EXPECT_EQ(reader->frames(), 4);
    // The vectors are compared for exact equality, which works because NaN has already become 0
    // and the remaining values are representable.
    EXPECT_EQ(readAll(std::move(reader)), c.read);
  }
  // Float keeps every value as it is, out of range included.
  writeWav("wav_edges.wav", 1, SampleFormat::kFloat32, {1.5f, -2.0f, 1e-30f});
  std::string error;
  EXPECT_EQ(readAll(wav::open("wav_edges.wav", error)), (std::vector<float>{1.5f, -2.0f, 1e-30f}));
}

TEST(WavFile, WritesCanonicalHeaders) {
  // 16-bit stereo: the 44-byte header.
  writeWav("wav_header.wav", 2, SampleFormat::kPcm16, {0.5f, -0.5f});
  const Bytes pcm = load("wav_header.wav");
  ASSERT_EQ(pcm.size(), 48u);
  // 0.5 * 32768 is 0x4000 and -0.5 is 0xC000 in two's complement, both stored low byte first.
  Bytes expected = riff({{"fmt ", fmtChunk(1, 2, 44100, 16)}, {"data", {0x00, 0x40, 0x00, 0xC0}}});
  EXPECT_EQ(pcm, expected);

  // 24-bit mono with an odd byte count is padded, and the sizes say so.
  writeWav("wav_header.wav", 1, SampleFormat::kPcm24, {0.5f});
  // The data chunk says 3 bytes, and riff() adds the pad byte, so the file is 48 bytes long.
  EXPECT_EQ(load("wav_header.wav"), riff({{"fmt ", fmtChunk(1, 1, 44100, 24)}, {"data", {0x00, 0x00, 0x40}}}));

  // Float: the extended format chunk and a fact chunk with the frame count.
  writeWav("wav_header.wav", 1, SampleFormat::kFloat32, {0.0f, 0.0f, 0.0f});
  Bytes fmt = fmtChunk(3, 1, 44100, 32);
  // The size of the format extension, zero here, which makes the chunk 18 bytes instead of 16.
  put(fmt, 0, 2);
  Bytes fact;
  put(fact, 3, 4);
  EXPECT_EQ(load("wav_header.wav"), riff({{"fmt ", fmt}, {"fact", fact}, {"data", Bytes(12, 0)}}));
}

TEST(WavFile, ReadsExtensibleFilesSkipsOtherChunksAndCountsOnlyThePresentFrames) {
  // Tag 0xFFFE marks the extensible format, where the actual encoding stands in the sub-format.
  // The 22 bytes of extension are 2 for the valid bits, 4 for the channel mask and 16 for the
  // GUID, which with the 16 basic bytes and the 2 of the size field make 40.
  Bytes ext = fmtChunk(0xFFFE, 1, 48000, 16);
  put(ext, 22, 2);      // extension size
  put(ext, 16, 2);      // valid bits
  put(ext, 4, 4);       // channel mask
  put(ext, 1, 2);       // the sub-format GUID begins with the PCM tag
  // The other 14 bytes of the GUID stay zero, so the reader has to recognise PCM by the leading
  // tag.
  ext.resize(40, 0);
  Bytes data;
  put(data, 0x4000, 2);
  put(data, 0xC000, 2);
  put(data, 0x2000, 2);
  // The 5-byte LIST chunk is followed by a pad byte; a reader that skips 5 bytes instead of 6
  // misses the format chunk.
  Bytes file = riff({{"LIST", Bytes(5, 'x')}, {"fmt ", ext}, {"data", data}});
  // The data chunk claims two frames more than the file holds.
  file[file.size() - 10] = 10;
  save("wav_ext.wav", file);
  std::string error;
  auto reader = wav::open("wav_ext.wav", error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->format().sampleRate, 48000);
  EXPECT_EQ(reader->format().sample, SampleFormat::kPcm16);
  EXPECT_EQ(reader->frames(), 3);
  EXPECT_EQ(readAll(std::move(reader)), (std::vector<float>{0.5f, -0.5f, 0.25f}));
}

TEST(WavFile, RefusesWhatItCannotRead) {
  const Bytes pcm = {0, 0};
  // Each file comes with a part of the message it must cause. Most are well-formed RIFF files with
  // one thing changed, such as the encoding, the chunk order or a format chunk of 8 bytes instead
  // of 16.
  const std::pair<Bytes, std::string> cases[] = {
      {Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n'}, "is not a WAV file"},
      {riff({{"fmt ", fmtChunk(1, 1, 44100, 8)}, {"data", pcm}}), "holds 8-bit PCM, which is not supported"},
      {riff({{"fmt ", fmtChunk(3, 1, 44100, 64)}, {"data", Bytes(8, 0)}}), "holds 64-bit float"},
      {riff({{"fmt ", fmtChunk(2, 1, 44100, 4)}, {"data", pcm}}), "samples of WAV format 2"},
      {riff({{"fmt ", fmtChunk(1, 1, 44100, 16)}, {"data", pcm}}, "RIFX"), "big-endian or 64-bit"},
      {riff({{"data", pcm}, {"fmt ", fmtChunk(1, 1, 44100, 16)}}), "data before its format chunk"},
      {riff({{"fmt ", fmtChunk(1, 1, 44100, 16)}}), "has no data chunk"},
      {riff({{"fmt ", Bytes(8, 0)}, {"data", pcm}}), "broken format chunk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    save("wav_bad.wav", c.first);
    std::string error;
    EXPECT_FALSE(wav::open("wav_bad.wav", error));
    EXPECT_NE(error.find(c.second), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(wav::open("wav_missing.wav", error));
  EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

TEST(WavFile, ReaderRefusesToReadPastTheEndAndUnfinishedWritersLeaveNoFile) {
  writeWav("wav_short.wav", 1, SampleFormat::kPcm16, {0.1f, 0.2f});
  std::string error;
  auto reader = wav::open("wav_short.wav", error);
  std::vector<float> buffer(3);
  // Asking for 3 frames of a file with 2 must fail as a whole rather than report success for a
  // part.
  EXPECT_FALSE(reader->read(buffer.data(), 3));

  {
    auto writer = wav::create("wav_abandoned.wav", 44100, 1, SampleFormat::kPcm16, error);
    ASSERT_TRUE(writer);
    // The writer goes out of scope without finish(), and its destruction has to remove the file.
    // The check below shows that the file did exist until then.
    writer->write(buffer.data(), 2);
    EXPECT_TRUE(exists("wav_abandoned.wav"));
  }
  EXPECT_FALSE(exists("wav_abandoned.wav"));
}

#if defined(HD_HOST_SNDFILE)
// Writes with one implementation and reads with the other, so an error that a writer and its own
// reader share cannot cancel out. If the file does not open, the empty result fails the size check
// of the caller.
std::vector<float> writeAndReadBack(bool oursWrites, SampleFormat sample, const std::vector<float>& samples) {
  std::string error;
  if (oursWrites) {
    writeWav("wav_cross.wav", 2, sample, samples);
  } else {
    auto writer = createAudioFile("wav_cross.wav", wavFormat(44100, 2, sample), error);
    EXPECT_TRUE(writer && writer->write(samples.data(), static_cast<std::int64_t>(samples.size() / 2)) &&
                writer->finish(error)) << error;
  }
  auto reader = oursWrites ? openAudioFile("wav_cross.wav", error) : wav::open("wav_cross.wav", error);
  EXPECT_TRUE(reader) << error;
  if (!reader) return {};
  EXPECT_EQ(reader->format().sample, sample);
  return readAll(std::move(reader));
}

// The native build's files go through libsndfile: what one side writes, the other
// reads, and both sides write the same integers for the same samples.
TEST(WavFile, AgreesWithLibsndfileBothWays) {
  // Clipping at and beyond full scale, then halves of a 16-bit step, where the rounding of ties
  // must agree too.
  std::vector<float> samples = {-1.0f, 1.0f, 1.5f, -1.5f, 0.5f / 32768, 1.5f / 32768, -0.5f / 32768};
  for (int i = 0; i < 200; ++i) samples.push_back(static_cast<float>(std::sin(i * 0.37) * 0.9));
  // These 7 values and 200 of the sine make 207, and a stereo file needs an even number.
  if (samples.size() & 1) samples.push_back(0.0f);
  // The second value is the size of one step. For 32-bit PCM it is about the spacing of floats
  // near 1, which is coarser than the integer step.
  const std::pair<SampleFormat, double> cases[] = {{SampleFormat::kPcm16, 1.0 / 32768},
                                                   {SampleFormat::kPcm24, 1.0 / 8388608},
                                                   {SampleFormat::kPcm32, 1.2e-7},
                                                   {SampleFormat::kFloat32, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(wav::encodingName(c.first));
    const std::vector<float> ours = writeAndReadBack(true, c.first, samples);
    const std::vector<float> theirs = writeAndReadBack(false, c.first, samples);
    ASSERT_EQ(ours.size(), samples.size());
    EXPECT_EQ(ours, theirs);
    // Rounded to the nearest step.
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // Values at or beyond full scale may be clipped, which can move them by more than half a
      // step; the comparison with libsndfile above has covered them.
      if (std::fabs(samples[i]) >= 1.0f) continue;
      EXPECT_NEAR(ours[i], samples[i], c.second / 2 + 1e-9) << i;
    }
  }
}
#endif

}  // namespace
