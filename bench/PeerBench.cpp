// Nanoseconds per frame of a comparable chain of Debian's swh-plugins, for
// scripts/bench to set our figures against: the SC4 compressor followed by the
// fast look-ahead limiter, stereo at 44.1 kHz, 512-frame host blocks, run
// through a small LADSPA host of our own on the same programme material and
// with the same timing loop as plugin_bench.
//
//   peer_bench [BUILD] [REPETITIONS] [LADSPA_DIRECTORY]
//
// prints one row as plugin_bench does ("peer"). The peer's controls do the job
// our chain's figure does with the compressor and the limiter on: peak
// detection, 10 ms attack and 100 ms release, threshold -30 dB at 4:1 with the
// default knee of 3.25 dB and no make-up gain; the limiter at 0 dB input gain,
// a limit of -0.1 dB and 100 ms release.

#include <dlfcn.h>
#include <ladspa.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Programme.h"

namespace {

using bench::kChannels;
using bench::kFramesPerRun;
using bench::kRate;
using bench::programme;
constexpr int kBlock = 512;

// One plug-in of a LADSPA library, instantiated, with its control ports set by
// name and its audio ports connected to two inputs and two outputs in order.
class Plugin {
 public:
  bool load(const std::string& path, const char* label) {
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) return fail(dlerror());
    const auto descriptorOf = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library_, "ladspa_descriptor"));
    if (!descriptorOf) return fail("no ladspa_descriptor");
    for (unsigned long i = 0; (d_ = descriptorOf(i)) != nullptr; ++i)
      if (std::strcmp(d_->Label, label) == 0) break;
    if (!d_) return fail("no plug-in of that label");
    handle_ = d_->instantiate(d_, static_cast<unsigned long>(kRate));
    if (!handle_) return fail("instantiate failed");
    controls_.assign(d_->PortCount, 0.0f);
    for (unsigned long p = 0; p < d_->PortCount; ++p) {
      const LADSPA_PortDescriptor kind = d_->PortDescriptors[p];
      if (LADSPA_IS_PORT_CONTROL(kind)) d_->connect_port(handle_, p, &controls_[p]);
    }
    return true;
  }

  // Sets the control port whose name begins with prefix.
  bool set(const char* prefix, float value) {
    for (unsigned long p = 0; p < d_->PortCount; ++p)
      if (LADSPA_IS_PORT_CONTROL(d_->PortDescriptors[p]) && LADSPA_IS_PORT_INPUT(d_->PortDescriptors[p]) &&
          std::strncmp(d_->PortNames[p], prefix, std::strlen(prefix)) == 0) {
        controls_[p] = value;
        return true;
      }
    return fail(prefix);
  }

  void connect(float* const* in, float* const* out) {
    int inputs = 0;
    int outputs = 0;
    for (unsigned long p = 0; p < d_->PortCount; ++p) {
      const LADSPA_PortDescriptor kind = d_->PortDescriptors[p];
      if (!LADSPA_IS_PORT_AUDIO(kind)) continue;
      if (LADSPA_IS_PORT_INPUT(kind) && inputs < kChannels) d_->connect_port(handle_, p, in[inputs++]);
      if (LADSPA_IS_PORT_OUTPUT(kind) && outputs < kChannels) d_->connect_port(handle_, p, out[outputs++]);
    }
  }

  void activate() {
    if (d_->activate) d_->activate(handle_);
  }
  void run(unsigned long frames) { d_->run(handle_, frames); }

  ~Plugin() {
    if (handle_) {
      if (d_->deactivate) d_->deactivate(handle_);
      d_->cleanup(handle_);
    }
    if (library_) dlclose(library_);
  }

 private:
  bool fail(const char* why) {
    std::fprintf(stderr, "peer_bench: %s\n", why);
    return false;
  }

  void* library_ = nullptr;
  const LADSPA_Descriptor* d_ = nullptr;
  LADSPA_Handle handle_ = nullptr;
  std::vector<float> controls_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string build = argc > 1 ? argv[1] : "native";
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const std::string directory = argc > 3 ? argv[3] : "/usr/lib/ladspa";

  Plugin compressor;
  Plugin limiter;
  if (!compressor.load(directory + "/sc4_1882.so", "sc4") ||
      !limiter.load(directory + "/fast_lookahead_limiter_1913.so", "fastLookaheadLimiter"))
    return 1;
  const bool set = compressor.set("RMS/peak", 1.0f) && compressor.set("Attack", 10.0f) &&
                   compressor.set("Release", 100.0f) && compressor.set("Threshold", -30.0f) &&
                   compressor.set("Ratio", 4.0f) && compressor.set("Knee", 3.25f) &&
                   compressor.set("Makeup", 0.0f) && limiter.set("Input gain", 0.0f) &&
                   limiter.set("Limit", -0.1f) && limiter.set("Release", 0.1f);
  if (!set) return 1;

  auto input = programme(kFramesPerRun);
  std::vector<std::vector<float>> middle(kChannels, std::vector<float>(kBlock));
  std::vector<std::vector<float>> output(kChannels, std::vector<float>(kFramesPerRun));
  compressor.activate();
  limiter.activate();

  const auto run = [&] {
    for (int start = 0; start + kBlock <= kFramesPerRun; start += kBlock) {
      float* in[kChannels] = {input[0].data() + start, input[1].data() + start};
      float* mid[kChannels] = {middle[0].data(), middle[1].data()};
      float* out[kChannels] = {output[0].data() + start, output[1].data() + start};
      compressor.connect(in, mid);
      limiter.connect(mid, out);
      compressor.run(kBlock);
      limiter.run(kBlock);
    }
  };
  // As plugin_bench: a second of work before the first figure.
  for (const auto start = std::chrono::steady_clock::now();
       std::chrono::steady_clock::now() - start < std::chrono::seconds(1);)
    run();
  std::vector<double> perFrame;
  for (int r = 0; r < repetitions; ++r) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const auto stop = std::chrono::steady_clock::now();
    perFrame.push_back(std::chrono::duration<double, std::nano>(stop - start).count() / kFramesPerRun);
  }
  std::sort(perFrame.begin(), perFrame.end());
  const std::size_t n = perFrame.size();
  const double median = n % 2 ? perFrame[n / 2] : 0.5 * (perFrame[n / 2 - 1] + perFrame[n / 2]);
  std::printf("%-8s %-14s %6d %10.2f %10.2f %10.0f\n", build.c_str(), "peer", kBlock, perFrame.front(), median,
              1e9 / kRate / median);
  return 0;
}
