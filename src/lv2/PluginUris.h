#pragma once

// The names the plug-in goes by in LV2 hosts. The generated descriptions and
// the library use the same ones.
namespace lv2_uris {

constexpr char kPlugin[] = "urn:corvane:halvorn-dynamics";
// The editor, an X11 UI in the same bundle.
constexpr char kUi[] = "urn:corvane:halvorn-dynamics#ui";
// The stereo pairs of audio ports.
constexpr char kInputGroup[] = "urn:corvane:halvorn-dynamics#in";
constexpr char kOutputGroup[] = "urn:corvane:halvorn-dynamics#out";
// The key of the state's one property: the current program's block.
constexpr char kProgramBlock[] = "urn:corvane:halvorn-dynamics#program";
// Presets are this followed by the program number, 1 to 10.
constexpr char kPresetPrefix[] = "urn:corvane:halvorn-dynamics:preset:";

}  // namespace lv2_uris
