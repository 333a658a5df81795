// Nanoseconds per frame of the whole plug-in, stereo at 44.1 kHz with every
// stage on and the key filtered: each stage alone (the key filters as the chain
// runs them, both in one pass), the two pairs of stages that the chain runs in
// one loop, the processing chain called directly, the C runtime's logarithm
// and exponential against the plug-in's own (ns per call), and the
// plug-in library loaded and driven through its binary interface exactly as a
// host does, at several host block sizes. A plain timing loop, so that the same
// program builds for every target (Google Benchmark is not there for the
// Windows builds).
//
//   plugin_bench LIBRARY [BUILD] [REPETITIONS] [ratio]
//
// prints one row per measurement: build, what, host block, the smallest and
// the median ns per frame over the repetitions, and how many times faster than
// real time the median is. With "ratio", only the chain's row and the
// interface's at 16 and 512 frames.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/AutoLevel.h"
#include "dsp/ButterworthFilter.h"
#include "dsp/Compressor.h"
#include "dsp/DspMath.h"
#include "dsp/Gate.h"
#include "dsp/Limiter.h"
#include "dsp/PairedStages.h"
#include "dsp/SoftClipper.h"
#include "model/DynamicsParameterTable.h"
#include "model/ProcessingChain.h"
#include "platform/DynamicLibrary.h"
#include "shell/EffectDescriptor.h"
#include "shell/Opcodes.h"

#include "Programme.h"

namespace {

using bench::kChannels;
using bench::kFramesPerRun;
using bench::kRate;
using bench::programme;

struct Figures {
  double minimum;
  double median;
};

// Runs one repetition per call of run (which answers the frames it did) and
// gives ns per frame.
template <typename Run>
Figures measure(int repetitions, Run run) {
  run();  // warms caches and branch predictors
  std::vector<double> perFrame;
  for (int r = 0; r < repetitions; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const long long frames = run();
    const auto stop = std::chrono::steady_clock::now();
    perFrame.push_back(std::chrono::duration<double, std::nano>(stop - start).count() / static_cast<double>(frames));
  }
  std::sort(perFrame.begin(), perFrame.end());
  const std::size_t n = perFrame.size();
  const double median = n % 2 ? perFrame[n / 2] : 0.5 * (perFrame[n / 2 - 1] + perFrame[n / 2]);
  return Figures{perFrame.front(), median};
}

void row(const std::string& build, const char* what, int block, Figures f) {
  const double realTime = 1e9 / kRate / f.median;
  std::printf("%-8s %-14s %6d %10.2f %10.2f %10.0f\n", build.c_str(), what, block, f.minimum, f.median, realTime);
  std::fflush(stdout);
}

// The chain itself: apply, process, meters, per internal block, over the
// whole programme that the peer and the interface rows play, so that the
// ratios to the peer compare the same material. (The stage rows below repeat
// one block, which a processor predicts better.)
Figures chainFigures(int repetitions) {
  DynamicsParameterTable store;
  dsp::ProcessingChain chain(kChannels, kRate, kChannels);
  store.markAllChanged();
  for (int id : {kParamOnOff, kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn, kParamAGMode})
    store.setValue(id, 1.0f);
  store.setValue(kParamCThresh, -30.0f);
  chain.applyParameters(store);
  constexpr int kBlock = dsp::ProcessingChain::kBlockSize;
  auto input = programme(kFramesPerRun);
  std::vector<std::vector<float>> output(kChannels, std::vector<float>(kBlock));
  float* out[kChannels] = {output[0].data(), output[1].data()};
  return measure(repetitions, [&] {
    for (int done = 0; done + kBlock <= kFramesPerRun; done += kBlock) {
      float* in[kChannels] = {input[0].data() + done, input[1].data() + done};
      chain.applyParameters(store);
      chain.process(in, out, kBlock);
      chain.updateMeters(store);
    }
    return static_cast<long long>(kFramesPerRun / kBlock * kBlock);
  });
}

// One stage alone over one internal block of the same material, stereo.
template <typename Process>
Figures stageFigures(int repetitions, Process process) {
  auto input = programme(dsp::ProcessingChain::kBlockSize);
  std::vector<std::vector<float>> output(kChannels, std::vector<float>(dsp::ProcessingChain::kBlockSize));
  const float* in[kChannels] = {input[0].data(), input[1].data()};
  float* out[kChannels] = {output[0].data(), output[1].data()};
  return measure(repetitions, [&] {
    for (int done = 0; done < kFramesPerRun; done += dsp::ProcessingChain::kBlockSize)
      process(in, out, dsp::ProcessingChain::kBlockSize);
    return static_cast<long long>(kFramesPerRun);
  });
}

void stageRows(const std::string& build, int repetitions) {
  const float rate = static_cast<float>(kRate);
  dsp::ButterworthFilter low(kChannels, rate, dsp::ButterworthFilter::kLowPass, 5000.0, 0.0, 2);
  dsp::ButterworthFilter high(kChannels, rate, dsp::ButterworthFilter::kHighPass, 0.0, 500.0, 2);
  row(build, "keyfilters", dsp::ProcessingChain::kBlockSize,
      stageFigures(repetitions, [&](const float* const* in, float* const* out, int n) {
        dsp::ButterworthFilter::processCascade(low, high, in, out, n);
      }));
  dsp::Gate gate(kChannels, rate, 1.0f, 10.0f, 10, 0.8f);
  gate.setThreshold(-30.0f);
  row(build, "gate", dsp::ProcessingChain::kBlockSize,
      stageFigures(repetitions, [&](const float* const* in, float* const* out, int n) { gate.process(in, out, in, n); }));
  dsp::AutoLevel level(kChannels, rate, 10000.0f, 0.01f, 30, 0.8f);
  row(build, "autolevel", dsp::ProcessingChain::kBlockSize,
      stageFigures(repetitions, [&](const float* const* in, float* const* out, int n) { level.process(in, out, n); }));
  dsp::Compressor compressor(kChannels, rate, 10.0f, 100.0f, 30, 0.8f);
  compressor.setThreshold(-20.0f);
  compressor.setRatio(4.0f);
  row(build, "compressor", dsp::ProcessingChain::kBlockSize,
      stageFigures(repetitions, [&](const float* const* in, float* const* out, int n) { compressor.process(in, out, n); }));
  dsp::SoftClipper clipper(kChannels);
  row(build, "softclipper", dsp::ProcessingChain::kBlockSize,
      stageFigures(repetitions, [&](const float* const* in, float* const* out, int n) { clipper.process(in, out, n); }));
  dsp::Limiter limiter(kChannels, rate, 1.0f);
  limiter.setThreshold(-6.025f);
  row(build, "limiter", dsp::ProcessingChain::kBlockSize,
      stageFigures(repetitions, [&](const float* const* in, float* const* out, int n) { limiter.process(in, out, n); }));

  // The pairs the chain runs in one loop, where that pays on the build (the
  // compressor's row copies the block first, as it works in place).
  dsp::Gate pairedGate(kChannels, rate, 1.0f, 10.0f, 10, 0.8f);
  pairedGate.setThreshold(-30.0f);
  dsp::AutoLevel pairedLevel(kChannels, rate, 10000.0f, 0.01f, 30, 0.8f);
  row(build, "gate+level", dsp::ProcessingChain::kBlockSize,
      stageFigures(repetitions, [&](const float* const* in, float* const* out, int n) {
        dsp::gateLevel(pairedGate, pairedLevel, in, out, in, n);
      }));
  dsp::Compressor pairedCompressor(kChannels, rate, 10.0f, 100.0f, 30, 0.8f);
  pairedCompressor.setThreshold(-20.0f);
  pairedCompressor.setRatio(4.0f);
  dsp::SoftClipper pairedClipper(kChannels);
  dsp::Limiter pairedLimiter(kChannels, rate, 1.0f);
  pairedLimiter.setThreshold(-6.025f);
  row(build, "comp+clip+lim", dsp::ProcessingChain::kBlockSize,
      stageFigures(repetitions, [&](const float* const* in, float* const* out, int n) {
        for (int c = 0; c < kChannels; ++c) std::copy(in[c], in[c] + n, out[c]);
        dsp::compressClipLimit(pairedCompressor, &pairedClipper, pairedLimiter, out, kChannels, n);
      }));
}

// The C runtime's logarithm and exponential, as the stages take them, against
// the plug-in's own rounded ones: ns per call, over inputs that spread across
// the ranges the stages meet (the last column is empty for these rows).
void mathRows(const std::string& build, int repetitions) {
  constexpr int kInputs = 4096;
  std::vector<float> powers(kInputs);
  std::vector<double> exponents(kInputs);
  std::vector<double> limiterExponents(kInputs);
  for (int i = 0; i < kInputs; ++i) {
    powers[i] = static_cast<float>(std::pow(10.0, -12.0 + 13.0 * i / kInputs));
    exponents[i] = -11.5 + 11.5 * i / kInputs;
    // The limiter's gain changes, from a hair below its threshold to the
    // deepest, the largest float power against its lowest threshold.
    const float change = static_cast<float>(-397.35 * (i + 1) / kInputs);
    limiterExponents[i] = static_cast<double>(change) * 0.05 * 2.30258509299;
  }
  volatile float sink = 0.0f;
  const auto rows = [&](const char* what, auto call, const auto& inputs) {
    const Figures f = measure(repetitions, [&] {
      float sum = 0.0f;
      for (int done = 0; done < kFramesPerRun; done += kInputs)
        for (const auto x : inputs) sum += call(x);
      sink = sum;
      return static_cast<long long>(kFramesPerRun);
    });
    std::printf("%-8s %-14s %6d %10.2f %10.2f %10s\n", build.c_str(), what, 1, f.minimum, f.median, "-");
    std::fflush(stdout);
  };
  rows("rt-log10", [](float p) { return static_cast<float>(10.0 * std::log10(static_cast<double>(p))); }, powers);
  rows("own-log10", [](float p) { return dsp::decibelsOfPower(p); }, powers);
  rows("rt-exp", [](double x) { return static_cast<float>(std::exp(x)); }, exponents);
  rows("own-exp", [](double x) { return dsp::roundedExp(x); }, exponents);
  rows("rt-dexp", [](double x) { return static_cast<float>(std::exp(x)); }, limiterExponents);
  rows("own-dexp", [](double x) { return static_cast<float>(dsp::roundedDoubleExp(x)); }, limiterExponents);
}

XfpWord XFP_CALL host(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

using Entry = EffectDescriptor*(XFP_CALL*)(HostCallback);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: plugin_bench LIBRARY [BUILD] [REPETITIONS] [ratio]\n");
    return 2;
  }
  const std::string build = argc > 2 ? argv[2] : "native";
  const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  // "ratio": only the rows that scripts/bench sets against the peer's, for its
  // rounds that alternate the two programs.
  const bool ratioRowsOnly = argc > 4 && std::strcmp(argv[4], "ratio") == 0;

  // A second of the chain before the first figure: under Wine the start of a
  // program goes on in other processes for a while (the first rows measured
  // twice their value in half their repetitions).
  for (const auto start = std::chrono::steady_clock::now();
       std::chrono::steady_clock::now() - start < std::chrono::seconds(1);)
    chainFigures(1);
  if (!ratioRowsOnly) {
    stageRows(build, repetitions);
    mathRows(build, repetitions);
  }
  row(build, "chain", dsp::ProcessingChain::kBlockSize, chainFigures(repetitions));

  std::string error;
  void* library = platform::openLibrary(argv[1], error);
  if (!library) {
    std::fprintf(stderr, "plugin_bench: %s\n", error.c_str());
    return 1;
  }
  const auto entry = reinterpret_cast<Entry>(platform::findSymbol(library, "main"));
  EffectDescriptor* effect = entry ? entry(host) : nullptr;
  if (!effect) {
    std::fprintf(stderr, "plugin_bench: no effect from the library's main\n");
    return 1;
  }
  auto dispatch = [effect](std::int32_t op, std::int32_t index, XfpWord value, void* ptr, float opt) {
    return effect->dispatch(effect, op, index, value, ptr, opt);
  };
  dispatch(kOpSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
  dispatch(kOpSetBlockSize, 0, 4096, nullptr, 0.0f);
  dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
  // Every stage on and key mode 1 (the middle of AGMode's three steps); the
  // compressor's threshold as the chain's figure has it.
  for (int id : {kParamOnOff, kParamAGOn, kParamALOn, kParamCOn, kParamSCOn, kParamLOn})
    effect->setParameter(effect, id, 1.0f);
  effect->setParameter(effect, kParamAGMode, 0.5f);
  char threshold[] = "-30";
  dispatch(kOpSetParameterText, kParamCThresh, 0, threshold, 0.0f);

  auto input = programme(kFramesPerRun);
  std::vector<std::vector<float>> output(kChannels, std::vector<float>(kFramesPerRun));
  const std::vector<int> blocks = ratioRowsOnly ? std::vector<int>{16, 512} : std::vector<int>{1, 16, 64, 512, 4096};
  for (int block : blocks) {
    const Figures f = measure(repetitions, [&] {
      for (int start = 0; start + block <= kFramesPerRun; start += block) {
        float* in[kChannels] = {input[0].data() + start, input[1].data() + start};
        float* out[kChannels] = {output[0].data() + start, output[1].data() + start};
        effect->processOverwriting(effect, in, out, block);
      }
      return static_cast<long long>(kFramesPerRun / block * block);
    });
    row(build, "interface", block, f);
  }
  dispatch(kOpSetActive, 0, 0, nullptr, 0.0f);
  dispatch(kOpClose, 0, 0, nullptr, 0.0f);
  platform::closeLibrary(library);
  return 0;
}
