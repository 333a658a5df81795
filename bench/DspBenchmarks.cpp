// Nanoseconds per frame of each stage and of the whole chain at 44.1 kHz.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/AutoLevel.h"
#include "dsp/ButterworthFilter.h"
#include "dsp/Compressor.h"
#include "dsp/Gate.h"
#include "dsp/Limiter.h"
#include "dsp/RoundedMath.h"
#include "dsp/SoftClipper.h"
#include "model/DynamicsParameterTable.h"
#include "model/ProcessingChain.h"

namespace {

// Times the dynamics stages with Google Benchmark on one synthetic 512-frame block, replayed on
// every iteration. A stage's row builds its Signal and its stage before the timed loop, so set-up
// is not counted and the stage carries its state from one iteration to the next. perFrame then
// turns the iteration count into time per frame, so it has to come after the loop. The logarithm
// and exponential rows go through perCall instead, over a prepared table of inputs. The redesign
// row uses neither and reports plain time per iteration.
constexpr float kRate = 44100.0f;
constexpr int kFrames = 512;

// Programme-like material: two detuned partials with a slow swell, loud enough
// that every stage works.
struct Signal {
  // The pointer lists refer to this object's own buffers, so data and out must not be resized
  // afterwards, and a copy would still point into the original.
  explicit Signal(int channels) : data(channels, std::vector<float>(kFrames)) {
    for (int c = 0; c < channels; ++c) {
      for (int i = 0; i < kFrames; ++i) {
        const double t = i / static_cast<double>(kRate);
        // One block lasts 11.6 ms, a small part of the 3 Hz swell: its factor only climbs from 0.6
        // to about 0.69 before the block starts over.
        data[c][i] = static_cast<float>(0.9 * std::sin(2 * M_PI * (220.0 + 3 * c) * t) *
                                        (0.6 + 0.4 * std::sin(2 * M_PI * 3.0 * t)) +
                                        0.3 * std::sin(2 * M_PI * 3520.0 * t));
      }
      in.push_back(data[c].data());
    }
    out = std::vector<std::vector<float>>(channels, std::vector<float>(kFrames));
    for (auto& o : out) outPtrs.push_back(o.data());
  }
  std::vector<std::vector<float>> data;
  std::vector<std::vector<float>> out;
  std::vector<const float*> in;
  std::vector<float*> outPtrs;
};

void perFrame(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kFrames);
  // kIsRate divides the frames by the elapsed time and kInvert takes the reciprocal: 1000
  // iterations in 2 ms are 512000 frames, or 2.56e8 per second, shown as about 3.9 ns.
  state.counters["time_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);  // seconds per frame
}

void BM_Gate(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Signal s(channels);
  dsp::Gate gate(channels, kRate, 1.0f, 10.0f, 10, 0.8f);
  gate.setThreshold(-30.0f);
  for (auto _ : state) {
    // The unfiltered input is passed twice, so this row holds no key filter cost.
    gate.process(s.in.data(), s.outPtrs.data(), s.in.data(), kFrames);
    // Makes the compiler treat the output as read, so it cannot drop the stores of a block nobody
    // looks at.
    benchmark::ClobberMemory();
  }
  perFrame(state);
}

void BM_KeyFilters(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Signal s(channels);
  dsp::ButterworthFilter low(channels, kRate, dsp::ButterworthFilter::kLowPass, 5000.0, 0.0, 2);
  dsp::ButterworthFilter high(channels, kRate, dsp::ButterworthFilter::kHighPass, 0.0, 500.0, 2);
  for (auto _ : state) {
    low.process(s.in.data(), s.outPtrs.data(), kFrames);
    // The second filter works in place on the first one's output. These are two separate passes,
    // unlike the single pass of processCascade that plugin_bench times.
    high.process(s.outPtrs.data(), s.outPtrs.data(), kFrames);
    benchmark::ClobberMemory();
  }
  perFrame(state);
}

void BM_AutoLevel(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Signal s(channels);
  dsp::AutoLevel stage(channels, kRate, 10000.0f, 0.01f, 30, 0.8f);
  for (auto _ : state) {
    stage.process(s.in.data(), s.outPtrs.data(), kFrames);
    benchmark::ClobberMemory();
  }
  perFrame(state);
}

void BM_Compressor(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Signal s(channels);
  dsp::Compressor stage(channels, kRate, 10.0f, 100.0f, 30, 0.8f);
  stage.setThreshold(-20.0f);
  stage.setRatio(4.0f);
  for (auto _ : state) {
    stage.process(s.in.data(), s.outPtrs.data(), kFrames);
    benchmark::ClobberMemory();
  }
  perFrame(state);
}

void BM_SoftClipper(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Signal s(channels);
  dsp::SoftClipper stage(channels);
  for (auto _ : state) {
    stage.process(s.in.data(), s.outPtrs.data(), kFrames);
    benchmark::ClobberMemory();
  }
  perFrame(state);
}

void BM_Limiter(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Signal s(channels);
  dsp::Limiter stage(channels, kRate, 1.0f);
  // -6.025 dB is an amplitude of about 0.5; the signal peaks near 0.84 even where the swell is
  // lowest (0.9 * 0.6 + 0.3), so the limiter has peaks to reduce.
  stage.setThreshold(-6.025f);
  for (auto _ : state) {
    stage.process(s.in.data(), s.outPtrs.data(), kFrames);
    benchmark::ClobberMemory();
  }
  perFrame(state);
}

// The whole chain with every stage on and the key filtered (key mode 1).
void BM_Chain(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Signal s(channels);
  DynamicsParameterTable store;
  dsp::ProcessingChain chain(channels, kRate, channels);
  store.markAllChanged();
  // The store takes plain values: 1 is key mode 1 for kParamAGMode, which plugin_bench reaches
  // with 0.5 through the plug-in's interface.
  for (int id : {kParamOnOff, kParamAGOn, kParamALOn, kParamCOn, kParamSCOn,
                 kParamLOn, kParamAGMode})
    store.setValue(id, 1.0f);
  store.setValue(kParamCThresh, -30.0f);
  chain.applyParameters(store);
  // process wants pointers to non-const samples, which s.in does not offer; these lead to the same
  // buffers.
  std::vector<float*> in;
  for (auto& d : s.data) in.push_back(d.data());
  for (auto _ : state) {
    chain.applyParameters(store);
    chain.process(in.data(), s.outPtrs.data(), kFrames);
    chain.updateMeters(store);
    benchmark::ClobberMemory();
  }
  perFrame(state);
}

// A new design of one key filter, as after a move of a frequency knob.
void BM_KeyFilterRedesign(benchmark::State& state) {
  dsp::ButterworthFilter filter(2, kRate, dsp::ButterworthFilter::kLowPass, 5000.0, 0.0, 2);
  double f = 1000.0;
  for (auto _ : state) {
    filter.design(dsp::ButterworthFilter::kLowPass, f, 0.0);
    // Steps by 1 Hz from 1000 to 9000 and starts again, so no two successive designs have the same
    // frequency.
    f = f < 9000.0 ? f + 1.0 : 1000.0;
    benchmark::ClobberMemory();
  }
}

// The logarithm and the exponential of the level steps, against the C
// runtime's expressions they stand for: nanoseconds per call over powers from
// 1e-10 to 10 and the compressor's exponents from -11.5 (-100 dB) to 0.
std::vector<float> powersToConvert() {
  std::vector<float> powers(1024);
  // Evenly spaced in decibels, in rising order: i = 0 gives 1e-10, i = 512 gives 10^-4.5 and the
  // last about 9.76, just short of 10.
  for (std::size_t i = 0; i < powers.size(); ++i)
    powers[i] = static_cast<float>(std::pow(10.0, -10.0 + 11.0 * i / 1024));
  return powers;
}

std::vector<double> exponentsToTake() {
  std::vector<double> xs(1024);
  // The factor 0.05 * ln 10 turns decibels into an exponent of e. As 389 is odd, i * 389 modulo
  // 1024 meets each step once, in scattered order: 0, 389, 778, 143 give about 0, -4.37, -8.75,
  // -1.61, so neighbouring calls get distant inputs.
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = -100.0 * 0.05 * 2.30258509299 * ((i * 389) % 1024) / 1024;
  return xs;
}

// One iteration is a pass over the whole table, hence the multiplication by its size below.
// Convert is a template parameter so that the lambda can be inlined; DoNotOptimize keeps each
// result from being discarded.
template <class Convert, class Input>
void perCall(benchmark::State& state, const std::vector<Input>& inputs, Convert convert) {
  for (auto _ : state) {
    for (const Input x : inputs) benchmark::DoNotOptimize(convert(x));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs.size()));
  state.counters["time_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * inputs.size(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DecibelsOfPower(benchmark::State& state) {
  perCall(state, powersToConvert(), [](float p) { return dsp::decibelsOfPower(p); });
}

void BM_RuntimeDecibelsOfPower(benchmark::State& state) {
  // Computed in double and rounded to float once at the end, so the row includes both conversions.
  perCall(state, powersToConvert(),
          [](float p) { return static_cast<float>(10.0 * std::log10(static_cast<double>(p))); });
}

void BM_RoundedExp(benchmark::State& state) {
  perCall(state, exponentsToTake(), [](double x) { return dsp::roundedExp(x); });
}

void BM_RuntimeExp(benchmark::State& state) {
  perCall(state, exponentsToTake(), [](double x) { return static_cast<float>(std::exp(x)); });
}

}  // namespace

// Arg is the channel count read by state.range(0). Times are per frame, not per sample, so a
// stereo row covers twice the samples of a mono one.
BENCHMARK(BM_Gate)->Arg(1)->Arg(2);
BENCHMARK(BM_KeyFilters)->Arg(1)->Arg(2);
BENCHMARK(BM_AutoLevel)->Arg(1)->Arg(2);
BENCHMARK(BM_Compressor)->Arg(1)->Arg(2);
BENCHMARK(BM_SoftClipper)->Arg(1)->Arg(2);
BENCHMARK(BM_Limiter)->Arg(1)->Arg(2);
BENCHMARK(BM_Chain)->Arg(1)->Arg(2);
// No Arg from here on, as these functions do not read state.range(0).
BENCHMARK(BM_KeyFilterRedesign);
BENCHMARK(BM_DecibelsOfPower);
BENCHMARK(BM_RuntimeDecibelsOfPower);
BENCHMARK(BM_RoundedExp);
BENCHMARK(BM_RuntimeExp);

BENCHMARK_MAIN();
