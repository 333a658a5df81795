// Renders a few seconds of a fixed programme through the whole chain and checks
// every output bit: a hash over all samples and some samples by value. Any change
// to the arithmetic of any stage, however small, shows here. The constants were
// recorded from the reference implementation and hold in every build.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/DspMath.h"
#include "model/DynamicsParameterTable.h"
#include "model/ProcessingChain.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 4 * kRate;
constexpr int kSegment = kRate / 4;

// Programme material made with IEEE arithmetic only (no library sine), so every
// build feeds the chain the same bits: three recursive oscillators and noise
// under a stepped envelope that visits full loudness, overload, quiet passages
// below the gate threshold and digital silence. On channel 0 one segment stays
// negative, which the auto level treats specially.
std::vector<std::vector<float>> programme(int channels) {
  static const double levels[16] = {0.5, 1.8, 0.004, 0.0, 0.9, 0.02, 3.0, 0.0,
                                    0.25, 1.2, 0.001, 0.7, 0.0, 2.5, 0.1, 0.6};
  std::vector<std::vector<float>> x(static_cast<std::size_t>(channels), std::vector<float>(kFrames));
  for (int c = 0; c < channels; ++c) {
    // y[n] = k y[n-1] - y[n-2] is a sine of frequency acos(k / 2) per sample.
    const double k[3] = {1.99 - 0.0004 * c, 1.9999, 1.5 + 0.01 * c};
    double y1[3] = {0.0, 0.0, 0.0};
    double y2[3] = {-0.1, -0.01, -0.7};
    std::uint32_t s = 12345u + 777u * static_cast<std::uint32_t>(c);
    for (int i = 0; i < kFrames; ++i) {
      double osc[3];
      for (int j = 0; j < 3; ++j) {
        osc[j] = k[j] * y1[j] - y2[j];
        y2[j] = y1[j];
        y1[j] = osc[j];
      }
      s = s * 1664525u + 1013904223u;
      const double noise = static_cast<double>(s >> 8) / 8388608.0 - 1.0;
      const int segment = i / kSegment;
      double level = levels[segment];
      if (segment == 8) level *= static_cast<double>(i % kSegment) / kSegment * 4.0;  // a swell
      double v = level * (0.6 * osc[0] + 0.3 * osc[1] + 0.15 * osc[2] + 0.2 * noise);
      if (c == 0 && segment == 11) v = -(v < 0.0 ? -v : v) - 0.05;
      x[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
  }
  return x;
}

struct Setting {
  int id;
  float value;
};

// A parameter change that reaches the chain before the host block at a frame.
struct Change {
  int frame;
  int id;
  float value;
};

struct Render {
  std::uint64_t hash;
  std::vector<std::uint32_t> samples;  // bit patterns at kProbes, channel 0 then the last channel
};

constexpr int kProbes[] = {3000, 15000, 50000, 70000, 95000, 99000, 105000, 127000, 150001, 176399};

std::uint32_t bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Runs the programme through a chain with every stage on, the way the effect
// does (apply parameters, process, read the meters), in host blocks of changing
// sizes. inPlace passes the same arrays as inputs and outputs.
Render render(int channels, const std::vector<Setting>& settings, const std::vector<Change>& changes, bool inPlace) {
  DynamicsParameterTable store;
  dsp::ProcessingChain chain(channels, static_cast<double>(kRate), channels);
  store.markAllChanged();
  for (int id : {kParamOnOff, kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn}) store.setValue(id, 1.0f);
  for (const Setting& s : settings) store.setValue(s.id, s.value);

  const std::vector<std::vector<float>> input = programme(channels);
  std::vector<std::vector<float>> work = input;
  std::vector<std::vector<float>> output(static_cast<std::size_t>(channels), std::vector<float>(kFrames));
  static const int hostBlocks[] = {512, 1, 37, 700, 4096, 256, 513, 1000, 2047};
  std::size_t next = 0;
  int block = 0;
  for (int start = 0; start < kFrames;) {
    const int n = std::min(hostBlocks[block++ % 9], kFrames - start);
    while (next < changes.size() && changes[next].frame <= start) {
      store.setValue(changes[next].id, changes[next].value);
      ++next;
    }
    std::vector<float*> in, out;
    for (int c = 0; c < channels; ++c) {
      in.push_back(work[static_cast<std::size_t>(c)].data() + start);
      out.push_back((inPlace ? work : output)[static_cast<std::size_t>(c)].data() + start);
    }
    chain.applyParameters(store);
    chain.process(in.data(), out.data(), n);
    chain.updateMeters(store);
    start += n;
  }
  const auto& result = inPlace ? work : output;

  Render r{14695981039346656037ull, {}};
  for (const auto& ch : result)
    for (float v : ch) {
      const std::uint32_t b = bits(v);
      for (int byte = 0; byte < 4; ++byte) {
        r.hash ^= (b >> (8 * byte)) & 0xFFu;
        r.hash *= 1099511628211ull;
      }
    }
  for (int c = 0; c < channels; c += channels > 1 ? channels - 1 : 1)
    for (int i : kProbes) r.samples.push_back(bits(result[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]));
  return r;
}

std::string describe(const Render& r) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%016llXull", static_cast<unsigned long long>(r.hash));
  std::string s = std::string("hash ") + text + ", samples {";
  for (std::size_t i = 0; i < r.samples.size(); ++i) {
    std::snprintf(text, sizeof text, "%s0x%08Xu", i ? ", " : "", static_cast<unsigned>(r.samples[i]));
    s += text;
  }
  return s + "}";
}

void expectRender(const Render& r, std::uint64_t hash, const std::vector<std::uint32_t>& samples) {
  EXPECT_EQ(r.hash, hash) << describe(r);
  EXPECT_EQ(r.samples, samples) << describe(r);
}

// Key mode 1 (filtered key, unfiltered audio), look-ahead gate, every automatic
// release on. Calibration runs for a second and sets a new gate threshold, and
// the key filters are redesigned while audio runs.
const std::vector<Setting> kKeyMode1 = {{kParamAGMode, 1.0f}, {kParamAGThresh, -35.0f}, {kParamCThresh, -30.0f},
                                        {kParamCMakeUp, 6.0f}, {kParamALMode, 1.0f}};
const std::vector<Change> kKeyMode1Changes = {{kRate, kParamAGCalib, 1.0f},
                                              {2 * kRate, kParamAGCalib, 0.0f},
                                              {3 * kRate, kParamAGHighFreq, 9500.0f},
                                              {3 * kRate, kParamAGLowFreq, 3000.0f}};

// Key mode 2: the gate listens to the filtered key.
const std::vector<Setting> kKeyMode2 = {{kParamAGMode, 2.0f}, {kParamAGThresh, -45.0f}, {kParamCThresh, -24.0f},
                                        {kParamCRatio, 4.0f}};

// Key mode 1 with the plain gate and every fixed release.
const std::vector<Setting> kFixed = {{kParamAGMode, 1.0f},     {kParamAGPredict, 0.0f},   {kParamAGAuto, 0.0f},
                                     {kParamCAuto, 0.0f},      {kParamLAuto, 0.0f},       {kParamAGHold, 20.0f},
                                     {kParamAGRelease, 50.0f}, {kParamCRelease, 200.0f},  {kParamLRelease, 30.0f},
                                     {kParamLThresh, -6.0f},   {kParamCThresh, -30.0f},   {kParamALMode, 0.0f},
                                     {kParamCMakeUp, 18.0f}};

// Key mode 0 (the gate keyed by its own audio), the plain gate with its automatic
// release, driven hard into the limiter.
const std::vector<Setting> kUnfiltered = {{kParamAGMode, 0.0f},   {kParamAGThresh, -30.0f}, {kParamAGPredict, 0.0f},
                                          {kParamCMakeUp, 12.0f}, {kParamCRatio, 8.0f},     {kParamLThresh, -1.0f},
                                          {kParamLRelease, 10.0f}};

TEST(ChainRender, StereoKeyMode1) {
  expectRender(render(2, kKeyMode1, kKeyMode1Changes, true), 0x6C4431970E1D76F6ull,
               {0xBD70B875u, 0xBD8276BBu, 0xBE0A18CFu, 0x3E251B35u, 0x3800CAC9u, 0x338DF8CBu, 0x3466A85Cu,
                0xB493D518u, 0xB5A748D5u, 0x347593DAu, 0xBD4F3AF6u, 0xBE1389DAu, 0x3DE4EFF6u, 0x3B603B1Du,
                0xB670B274u, 0xB6BEEAF9u, 0x3682643Fu, 0x34564D4Eu, 0xB51A2E17u, 0xB5B2BBA6u});
}

TEST(ChainRender, MonoKeyMode1) {
  expectRender(render(1, kKeyMode1, kKeyMode1Changes, false), 0x89898F412F82B983ull,
               {0xBD83BABFu, 0xBD8333CCu, 0xBE18DD06u, 0x3E3B7D1Fu, 0x35AB2B70u, 0x313CD5EAu, 0x321A5642u,
                0xB24550A0u, 0xB35F473Fu, 0x3223E38Fu});
}

TEST(ChainRender, StereoKeyMode2) {
  expectRender(render(2, kKeyMode2, {}, false), 0x9BE4ED1FBEBF4FDDull,
               {0xBD5F7976u, 0xBDE12B5Au, 0xBCBE255Cu, 0x3D8D2628u, 0x3BB8BFEFu, 0x3D81946Eu, 0xBD32191Eu,
                0xBC9C3AA1u, 0x3D98491Bu, 0x3BC7497Eu, 0x3DB80AF5u, 0x3D5FBA0Au, 0x3D4C51AAu, 0x3DA3C469u,
                0x3C010507u, 0xBB4329B4u, 0x3C59AC4Bu, 0xBD996B74u, 0x3D1A1C1Bu, 0xBD4A3845u});
}

TEST(ChainRender, MonoKeyMode2) {
  expectRender(render(1, kKeyMode2, {}, true), 0xFDC45110280EFD4Bull,
               {0xBD74F817u, 0xBDF91E25u, 0xBCD5EC5Du, 0x3D9F5283u, 0x3BCB0B20u, 0x3D944405u, 0xBD489A52u,
                0xBCD5552Au, 0x3DAB7367u, 0x3BDFF6B2u});
}

TEST(ChainRender, StereoPlainGateFixedReleases) {
  expectRender(render(2, kFixed, {}, true), 0x03027A8E6E1FD5CFull,
               {0xBDEF91B8u, 0xBE01CABAu, 0xBE9ADC24u, 0x3E9CB360u, 0x3EDD70F4u, 0x3B287CF3u, 0x3CB6EF34u,
                0xBD65FCC8u, 0xBDAE9739u, 0x3D6BFCD1u, 0xBDCE3D3Au, 0xBE92BCBEu, 0x3E805D12u, 0x3BD50ABAu,
                0xBD4EEC6Du, 0xBE629367u, 0x3ECEA4A0u, 0x3D26B2B7u, 0xBD20E9F7u, 0xBEABC0DCu});
}

TEST(ChainRender, MonoPlainGateFixedReleases) {
  expectRender(render(1, kFixed, {}, false), 0x6DCC826AFBE98AE7ull,
               {0xBE031D80u, 0xBE028267u, 0xBEA85302u, 0x3EB11D4Cu, 0x3E57EB53u, 0x3B13CE60u, 0x3CF2AE25u,
                0xBD67A975u, 0xBDBFA5D9u, 0x3D7127DCu});
}

TEST(ChainRender, StereoUnfilteredKey) {
  expectRender(render(2, kUnfiltered, {}, true), 0xDE4F908565BECB71ull,
               {0xBE0105A7u, 0xBDC17EEDu, 0xBEAF15E3u, 0x3E889B23u, 0x3E8C76AAu, 0x3B381186u, 0x3CC0F0CDu,
                0xBD7404DEu, 0xBDBF2434u, 0x3D6D9EFBu, 0xBDDE24D1u, 0xBE5AD1E8u, 0x3E9120EAu, 0x3BB98651u,
                0xBD034138u, 0xBE778713u, 0x3EDA23D8u, 0x3D30DE4Fu, 0xBD302B09u, 0xBEACF134u});
}

// The loops built a second time for processors with the three-operand
// encoding, which this machine takes where it has the encoding, and the plain
// ones give the same bits: each render above again with the plain loops only.
// (On a processor without the encoding both renders take the plain loops.)
TEST(ChainRender, ThePlainLoopsGiveTheSameBitsAsTheThreeOperandOnes) {
  struct Case {
    int channels;
    const std::vector<Setting>& settings;
    const std::vector<Change>& changes;
    bool inPlace;
  };
  const std::vector<Change> none;
  const Case cases[] = {{2, kKeyMode1, kKeyMode1Changes, true}, {1, kKeyMode1, kKeyMode1Changes, false},
                        {2, kKeyMode2, none, false},           {1, kKeyMode2, none, true},
                        {2, kFixed, none, true},               {1, kFixed, none, false},
                        {2, kUnfiltered, none, true}};
  struct PlainLoopsOnly {
    PlainLoopsOnly() { dsp::vexAllowed() = false; }
    ~PlainLoopsOnly() { dsp::vexAllowed() = true; }
  };
  for (const Case& c : cases) {
    const Render usual = render(c.channels, c.settings, c.changes, c.inPlace);
    Render plain;
    {
      const PlainLoopsOnly only;
      plain = render(c.channels, c.settings, c.changes, c.inPlace);
    }
    EXPECT_EQ(plain.hash, usual.hash) << describe(plain) << " against " << describe(usual);
    EXPECT_EQ(plain.samples, usual.samples);
  }
}

}  // namespace
