// The demo rendered by lv2apply, the system's LV2 command-line host, against
// the reference host rendering the same settings through the descriptor-based
// library: the same sound once the LV2 output is lined up by the latency the
// plug-in reports on its port.

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lv2/PortLayout.h"

namespace {

const std::string kDirectory = HD_LV2_RENDER_DIR;

// One list drives both programs, so each name has to be known as a port symbol to lv2apply and as
// a parameter name to the reference host. The values stay text, so both parse the same characters.
const std::vector<std::pair<const char*, const char*>> kSettings = {
    {"onOff", "1"},     {"AGOn", "1"},      {"ALOn", "1"},     {"COn", "1"},     {"SCOn", "1"},
    {"LOn", "1"},       {"AGThresh", "-50"}, {"AGMode", "1"},  {"ALMode", "1"},  {"CThresh", "-30"},
    {"CRatio", "4"},    {"CMakeUp", "3"},   {"LThresh", "-6"}, {"LAuto", "0"},   {"LRelease", "50"},
};

struct Audio {
  // Zeroed because libsndfile wants the format field at 0 before a file is opened for reading.
  SF_INFO info{};
  std::vector<float> samples;  // interleaved
};

bool read(const std::string& path, Audio& audio) {
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
  if (!file) return false;
  audio.samples.resize(static_cast<std::size_t>(audio.info.frames * audio.info.channels));
  sf_readf_float(file, audio.samples.data(), audio.info.frames);
  sf_close(file);
  return true;
}

bool write(const std::string& path, const Audio& audio) {
  // The rate and channel count carry over from the source, while the format becomes float WAV so
  // that samples are not rounded to integers on the way.
  SF_INFO info = audio.info;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  // The length comes from the samples, not from info.frames: the test pads and trims the vector
  // and leaves info as it was read.
  sf_writef_float(file, audio.samples.data(),
                  static_cast<sf_count_t>(audio.samples.size() / static_cast<std::size_t>(info.channels)));
  // Closing can still fail after the samples were handed over, so its result decides success.
  return sf_close(file) == 0;
}

// The latency port's value after one run, through lilv and LV2_PATH as any
// host finds the plug-in.
int latencyAt(double rate) {
  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  LilvNode* uri = lilv_new_uri(world, HD_LV2_URI);
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  // Stays -1 when the plug-in is not found or refuses the rate, which the caller's check for a
  // positive latency catches.
  int latency = -1;
  if (LilvInstance* instance = plugin ? lilv_plugin_instantiate(plugin, rate, nullptr) : nullptr) {
    std::vector<float> ports(lv2_ports::kPortCount, 0.0f);
    std::vector<float> minimum(lv2_ports::kPortCount), maximum(lv2_ports::kPortCount);
    // The defaults land in ports itself, so the control inputs connected below already hold them.
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), ports.data());
    // One sample for each of the four audio ports, which are numbered consecutively from
    // kAudioInLeft; the run below must therefore be of one frame.
    float audio[4] = {};
    for (std::uint32_t i = 0; i < lv2_ports::kPortCount; ++i)
      lilv_instance_connect_port(instance, i, i >= lv2_ports::kAudioInLeft ? &audio[i - lv2_ports::kAudioInLeft] : &ports[i]);
    lilv_instance_activate(instance);
    lilv_instance_run(instance, 1);
    latency = static_cast<int>(ports[lv2_ports::kLatencyPort]);
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
  }
  lilv_node_free(uri);
  lilv_world_free(world);
  return latency;
}

int run(const std::string& command) {
  std::printf("$ %s\n", command.c_str());
  // Flushed so that the echoed command appears ahead of the command's own output.
  std::fflush(stdout);
  const int status = std::system(command.c_str());
  // A command that did not exit normally gives -1, which no caller takes for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Lv2Render, Lv2applyMatchesTheReferenceHostLinedUpByTheLatency) {
  ASSERT_EQ(run("mkdir -p '" + kDirectory + "'"), 0);
  const std::string host = std::string("'") + HD_HOST + "'";
  const std::string demo = kDirectory + "/demo.wav";
  ASSERT_EQ(run(host + " make-demo '" + demo + "' --seconds 4 --float"), 0);

  Audio input;
  ASSERT_TRUE(read(demo, input));
  const int latency = latencyAt(input.info.samplerate);
  ASSERT_GT(latency, 0);

  // lv2apply's output lags by the latency: feed as much silence after the
  // demo, then drop as much from the start.
  Audio padded = input;
  // Samples are interleaved, so the silence is counted per channel: a latency of 1212 frames in
  // stereo adds 2424 zeros.
  padded.samples.resize(padded.samples.size() + static_cast<std::size_t>(latency * input.info.channels), 0.0f);
  ASSERT_TRUE(write(kDirectory + "/padded.wav", padded));

  std::string controls, sets;
  // The pair AGThresh and -50 becomes "-c AGThresh -50" for lv2apply and "--set AGThresh=-50" for
  // the host.
  for (const auto& s : kSettings) {
    controls += std::string(" -c ") + s.first + " " + s.second;
    sets += std::string(" --set ") + s.first + "=" + s.second;
  }
  ASSERT_EQ(run("lv2apply -i '" + kDirectory + "/padded.wav' -o '" + kDirectory + "/lv2.wav'" + controls + " " +
                HD_LV2_URI),
            0);
  ASSERT_EQ(run(host + " process '" + demo + "' '" + kDirectory + "/host.wav' --align" + sets + " > /dev/null"), 0);

  Audio rendered;
  ASSERT_TRUE(read(kDirectory + "/lv2.wav", rendered));
  // Checked before the erase below, which needs at least latency frames to be there.
  ASSERT_EQ(rendered.info.frames, input.info.frames + latency);
  // What remains is as long as the demo, its first frame answering the demo's first.
  rendered.samples.erase(rendered.samples.begin(), rendered.samples.begin() + latency * rendered.info.channels);
  ASSERT_TRUE(write(kDirectory + "/lv2-aligned.wav", rendered));

  EXPECT_EQ(run(host + " compare '" + kDirectory + "/host.wav' '" + kDirectory + "/lv2-aligned.wav' --tolerance 1e-6"),
            0);
}

}  // namespace
