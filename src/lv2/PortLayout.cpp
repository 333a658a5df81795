/*
 * Describes the plug-in's 40 ports in one constant table and gives their defaults. A row's
 * position is its port index, and its parameter field leads to the entry of the parameter store
 * behind it. The rows run from the host's parameters through the meters and the releases in use to
 * the latency and the audio. Compile-time checks after the table tie that order to the parameter
 * ids and the index constants, while port and defaultValue read it at run time.
 */
#include "lv2/PortLayout.h"

#include "model/DynamicsParameterTable.h"

namespace lv2_ports {

namespace {

// A list's end is known by its null label, not by its value, as 0 is also the value of the first
// real point.
constexpr ScalePoint kKeyModes[] = {{0.0f, "Input"}, {1.0f, "Filtered key"}, {2.0f, "Listen to the key"}, {0.0f, nullptr}};
constexpr ScalePoint kLevelSpeeds[] = {{0.0f, "Slow"}, {0.5f, "Medium"}, {1.0f, "Fast"}, {0.0f, nullptr}};
// The colours of the editor's lamps: red while the gate closes the last bit,
// yellow while its gain moves, green when it has settled.
constexpr ScalePoint kGateStates[] = {{0.0f, "Red"}, {1.0f, "Yellow"}, {2.0f, "Green"}, {0.0f, nullptr}};

using K = Kind;
using S = Style;
using U = Unit;

// The editor looks up the host parameters' ports by the store's names, so the symbols of those
// rows have to equal them. A parameter can occur twice: kParamAGRelease is behind the input at
// index 9 and the output at index 32, and only the kind tells the two apart.
constexpr Port kPorts[kPortCount] = {
    {K::kControlIn, "bypass", "Bypass", kParamBypass, S::kSwitch, U::kNone, nullptr},
    {K::kControlIn, "AGOn", "Gate", kParamAGOn, S::kSwitch, U::kNone, nullptr},
    {K::kControlIn, "ALOn", "Auto level", kParamALOn, S::kSwitch, U::kNone, nullptr},
    {K::kControlIn, "COn", "Compressor", kParamCOn, S::kSwitch, U::kNone, nullptr},
    {K::kControlIn, "SCOn", "Soft clipper", kParamSCOn, S::kSwitch, U::kNone, nullptr},
    {K::kControlIn, "LOn", "Limiter", kParamLOn, S::kSwitch, U::kNone, nullptr},
    {K::kControlIn, "AGThresh", "Gate threshold", kParamAGThresh, S::kContinuous, U::kDecibel, nullptr},
    {K::kControlIn, "AGAttack", "Gate attack", kParamAGAttack, S::kContinuous, U::kMillisecond, nullptr},
    {K::kControlIn, "AGHold", "Gate hold", kParamAGHold, S::kWhole, U::kMillisecond, nullptr},
    {K::kControlIn, "AGRelease", "Gate release", kParamAGRelease, S::kWhole, U::kMillisecond, nullptr},
    {K::kControlIn, "AGAuto", "Gate automatic release", kParamAGAuto, S::kSwitch, U::kNone, nullptr},
    {K::kControlIn, "AGMode", "Gate key", kParamAGMode, S::kChoice, U::kNone, kKeyModes},
    {K::kControlIn, "AGPredict", "Gate look-ahead", kParamAGPredict, S::kSwitch, U::kNone, nullptr},
    {K::kControlIn, "AGCalib", "Gate threshold calibration", kParamAGCalib, S::kSwitch, U::kNone, nullptr},
    {K::kControlIn, "AGLowFreq", "Key filter low edge", kParamAGLowFreq, S::kWhole, U::kNone, nullptr},
    {K::kControlIn, "AGHighFreq", "Key filter high edge", kParamAGHighFreq, S::kWhole, U::kNone, nullptr},
    {K::kControlIn, "ALMode", "Auto level speed", kParamALMode, S::kChoice, U::kNone, kLevelSpeeds},
    {K::kControlIn, "ALThresh", "Auto level threshold", kParamALThresh, S::kContinuous, U::kDecibel, nullptr},
    {K::kControlIn, "CThresh", "Compressor threshold", kParamCThresh, S::kContinuous, U::kDecibel, nullptr},
    {K::kControlIn, "CRatio", "Compressor ratio", kParamCRatio, S::kContinuous, U::kRatio, nullptr},
    {K::kControlIn, "CAttack", "Compressor attack", kParamCAttack, S::kContinuous, U::kMillisecond, nullptr},
    {K::kControlIn, "CRelease", "Compressor release", kParamCRelease, S::kWhole, U::kMillisecond, nullptr},
    {K::kControlIn, "CMakeUp", "Compressor make-up gain", kParamCMakeUp, S::kContinuous, U::kDecibel, nullptr},
    {K::kControlIn, "CAuto", "Compressor automatic release", kParamCAuto, S::kSwitch, U::kNone, nullptr},
    {K::kControlIn, "LThresh", "Limiter threshold", kParamLThresh, S::kContinuous, U::kDecibel, nullptr},
    {K::kControlIn, "LRelease", "Limiter release", kParamLRelease, S::kWhole, U::kMillisecond, nullptr},
    {K::kControlIn, "LAuto", "Limiter automatic release", kParamLAuto, S::kSwitch, U::kNone, nullptr},
    {K::kControlIn, "onOff", "Power", kParamOnOff, S::kSwitch, U::kNone, nullptr},
    {K::kControlOut, "Limit", "Limiter active", kParamLimit, S::kSwitch, U::kNone, nullptr},
    {K::kControlOut, "CVu", "Compressor gain reduction", kParamCVu, S::kContinuous, U::kDecibel, nullptr},
    {K::kControlOut, "SoftClip", "Soft clipper level", kParamSoftClip, S::kContinuous, U::kNone, nullptr},
    {K::kControlOut, "AGVu", "Gate state", kParamAGVu, S::kChoice, U::kNone, kGateStates},
    // While a stage's automatic release is on, the release the stage chose;
    // otherwise the one set.
    {K::kControlOut, "AGReleaseNow", "Gate release in use", kParamAGRelease, S::kContinuous, U::kMillisecond, nullptr},
    {K::kControlOut, "CReleaseNow", "Compressor release in use", kParamCRelease, S::kContinuous, U::kMillisecond, nullptr},
    {K::kControlOut, "LReleaseNow", "Limiter release in use", kParamLRelease, S::kContinuous, U::kMillisecond, nullptr},
    {K::kLatency, "latency", "Latency", -1, S::kWhole, U::kFrame, nullptr},
    {K::kAudioIn, "in_left", "Left in", -1, S::kContinuous, U::kNone, nullptr},
    {K::kAudioIn, "in_right", "Right in", -1, S::kContinuous, U::kNone, nullptr},
    {K::kAudioOut, "out_left", "Left out", -1, S::kContinuous, U::kNone, nullptr},
    {K::kAudioOut, "out_right", "Right out", -1, S::kContinuous, U::kNone, nullptr},
};

// Runs at compile time over the host's parameters. If the rows AGOn and ALOn changed places, row 1
// would hold kParamALOn and the build would stop. Only the parameter field is compared, not the
// symbol or the kind.
constexpr bool parametersAtTheirIds() {
  for (std::int32_t id = 0; id < kHostParameterCount; ++id)
    if (kPorts[id].parameter != id) return false;
  return true;
}
static_assert(parametersAtTheirIds(), "a host parameter's port index is its id");
static_assert(kPorts[kLatencyPort].kind == Kind::kLatency, "the latency port index");
// The right channel has no constant of its own: it is the left one's index plus one, here 36 and
// 37.
static_assert(kPorts[kAudioInLeft].kind == Kind::kAudioIn && kPorts[kAudioInLeft + 1].kind == Kind::kAudioIn,
              "the audio input port indices");
// Indices 38 and 39 end the table. With a row missing, the last one would be zero-filled and so a
// kControlIn, which fails this check.
static_assert(kPorts[kAudioOutLeft].kind == Kind::kAudioOut && kPorts[kAudioOutLeft + 1].kind == Kind::kAudioOut,
              "the audio output port indices");

}  // namespace

// The index has to be below kPortCount, as it goes into the table unchecked.
const Port& port(std::uint32_t index) { return kPorts[index]; }

float defaultValue(std::uint32_t index, const ParameterStore& table) {
  const Port& p = kPorts[index];
  // Comes before the store's default so that the power, port 27, starts at 1 whatever the store
  // says.
  if (p.parameter == kParamOnOff) return 1.0f;
  // Parameter 0, the bypass, is a real one, so the test is for not negative. The latency and audio
  // ports hold -1 and give 0; a release in use gives the default of its setting.
  return p.parameter >= 0 ? table.defaultValue(p.parameter) : 0.0f;
}

}  // namespace lv2_ports
