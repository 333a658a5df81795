// Writes the bundle's descriptions (manifest.ttl, the plug-in's .ttl with its
// editor's, and the presets) from the parameter table, the port layout and the
// program bank, so that ranges, defaults, names and programs cannot drift from
// the library.
//
// usage: lv2-describe BUNDLE_DIR LIBRARY_FILE_NAME UI_LIBRARY_FILE_NAME BANK_FILE
//
// BANK_FILE gets the factory presets as a bank chunk (5560 bytes).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/DynamicsParameterTable.h"
#include "model/ProgramBank.h"
#include "lv2/FactoryPresets.h"
#include "lv2/PluginUris.h"
#include "lv2/PortLayout.h"

namespace {

constexpr char kPluginFile[] = "halvorn-dynamics.ttl";
constexpr char kPresetFile[] = "presets.ttl";

constexpr char kPrefixes[] =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "\n";

// The shortest decimal text that reads back as the same 32-bit float, always
// with a point, as Turtle wants for a decimal.
std::string number(float value) {
  char text[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  std::string result = text;
  if (result.find_first_of(".e") == std::string::npos) result += ".0";
  return result;
}

// Whole-numbered ports (lv2:integer) get an integer in a preset: hosts read
// them as integers, and an integer read of a decimal gives 0.
bool wholeNumbered(const lv2_ports::Port& p) {
  if (p.style == lv2_ports::Style::kWhole) return true;
  if (p.style != lv2_ports::Style::kChoice) return false;
  for (const lv2_ports::ScalePoint* s = p.scalePoints; s->label; ++s)
    if (static_cast<float>(static_cast<int>(s->value)) != s->value) return false;
  return true;
}

std::string presetValue(std::uint32_t index, float value) {
  if (!wholeNumbered(lv2_ports::port(index))) return number(value);
  return std::to_string(static_cast<long>(std::lround(value)));
}

std::string quoted(const char* text) {
  std::string result = "\"";
  for (const char* c = text; *c; ++c) {
    if (*c == '"' || *c == '\\') result += '\\';
    result += *c;
  }
  return result + "\"";
}

const char* unitUri(lv2_ports::Unit unit) {
  switch (unit) {
    case lv2_ports::Unit::kDecibel: return "units:db";
    case lv2_ports::Unit::kMillisecond: return "units:ms";
    case lv2_ports::Unit::kFrame: return "units:frame";
    default: return nullptr;
  }
}

void writePort(std::FILE* out, std::uint32_t index, const ParameterStore& table) {
  using lv2_ports::Kind;
  using lv2_ports::Style;
  const lv2_ports::Port& p = lv2_ports::port(index);
  const bool audio = p.kind == Kind::kAudioIn || p.kind == Kind::kAudioOut;
  const bool input = p.kind == Kind::kControlIn || p.kind == Kind::kAudioIn;
  std::fprintf(out, "  [\n    a lv2:%s , lv2:%s ;\n", input ? "InputPort" : "OutputPort",
               audio ? "AudioPort" : "ControlPort");
  std::fprintf(out, "    lv2:index %u ;\n    lv2:symbol %s ;\n    lv2:name %s", index, quoted(p.symbol).c_str(),
               quoted(p.name).c_str());
  if (audio) {
    // The left port of a pair comes first.
    const std::uint32_t first = p.kind == Kind::kAudioIn ? lv2_ports::kAudioInLeft : lv2_ports::kAudioOutLeft;
    std::fprintf(out, " ;\n    pg:group <%s> ;\n    lv2:designation pg:%s",
                 p.kind == Kind::kAudioIn ? lv2_uris::kInputGroup : lv2_uris::kOutputGroup,
                 index == first ? "left" : "right");
  }
  if (p.kind == Kind::kLatency) {
    std::fprintf(out, " ;\n    lv2:designation lv2:latency ;\n    lv2:portProperty lv2:reportsLatency , lv2:integer ,"
                      " pprops:notOnGUI ;\n    lv2:minimum 0 ;\n    lv2:maximum %s ;\n    units:unit units:frame",
                 number(lv2_ports::kLongestLatency).c_str());
  } else if (!audio) {
    const std::int32_t id = p.parameter;
    std::fprintf(out, " ;\n    lv2:default %s ;\n    lv2:minimum %s ;\n    lv2:maximum %s",
                 number(lv2_ports::defaultValue(index, table)).c_str(), number(table.minimum(id)).c_str(),
                 number(table.maximum(id)).c_str());
    switch (p.style) {
      case Style::kSwitch:
        std::fprintf(out, " ;\n    lv2:portProperty lv2:toggled");
        break;
      case Style::kWhole:
        std::fprintf(out, " ;\n    lv2:portProperty lv2:integer");
        break;
      case Style::kChoice: {
        // Whole-numbered choices are integers too; the auto level's speeds go
        // in halves.
        bool whole = true;
        for (const lv2_ports::ScalePoint* s = p.scalePoints; s->label; ++s)
          if (static_cast<float>(static_cast<int>(s->value)) != s->value) whole = false;
        std::fprintf(out, " ;\n    lv2:portProperty lv2:enumeration%s", whole ? " , lv2:integer" : "");
        for (const lv2_ports::ScalePoint* s = p.scalePoints; s->label; ++s)
          std::fprintf(out, " ;\n    lv2:scalePoint [ rdfs:label %s ; rdf:value %s ]", quoted(s->label).c_str(),
                       number(s->value).c_str());
        break;
      }
      case Style::kContinuous:
        break;
    }
    if (p.kind == Kind::kControlIn && p.style == Style::kContinuous && table.step(id) > 0.0f) {
      // Values are rounded to the step; hosts may offer just those.
      const float steps = (table.maximum(id) - table.minimum(id)) / table.step(id);
      std::fprintf(out, " ;\n    pprops:rangeSteps %d", static_cast<int>(steps + 0.5f) + 1);
    }
    if (p.unit == lv2_ports::Unit::kRatio)
      std::fprintf(out, " ;\n    units:unit [\n      a units:Unit ;\n      rdfs:label \"ratio\" ;\n"
                        "      units:symbol \":1\" ;\n      units:render \"%%.1f:1\"\n    ]");
    else if (const char* unit = unitUri(p.unit))
      std::fprintf(out, " ;\n    units:unit %s", unit);
  }
  std::fprintf(out, "\n  ]");
}

std::FILE* openFile(const std::string& directory, const char* name) {
  const std::string path = directory + "/" + name;
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) std::fprintf(stderr, "lv2-describe: cannot write '%s'\n", path.c_str());
  return out;
}

bool writeManifest(const std::string& directory, const std::string& library, const std::string& uiLibrary) {
  std::FILE* out = openFile(directory, "manifest.ttl");
  if (!out) return false;
  std::fputs(kPrefixes, out);
  std::fprintf(out, "<%s>\n  a lv2:Plugin , lv2:DynamicsPlugin ;\n  lv2:binary <%s> ;\n  rdfs:seeAlso <%s> .\n",
               lv2_uris::kPlugin, library.c_str(), kPluginFile);
  for (std::int32_t p = 1; p <= ProgramBank::kProgramCount; ++p)
    std::fprintf(out, "\n<%s%d>\n  a pset:Preset ;\n  lv2:appliesTo <%s> ;\n  rdfs:seeAlso <%s> .\n",
                 lv2_uris::kPresetPrefix, static_cast<int>(p), lv2_uris::kPlugin, kPresetFile);
  // Hosts find the editor's kind and library here; what it needs of them is
  // with the plug-in's description.
  std::fprintf(out, "\n<%s>\n  a ui:X11UI ;\n  ui:binary <%s> ;\n  rdfs:seeAlso <%s> .\n", lv2_uris::kUi,
               uiLibrary.c_str(), kPluginFile);
  return std::fclose(out) == 0;
}

bool writePlugin(const std::string& directory, const ParameterStore& table) {
  std::FILE* out = openFile(directory, kPluginFile);
  if (!out) return false;
  std::fputs(kPrefixes, out);
  std::fprintf(out,
               "<%s>\n  a lv2:Plugin , lv2:DynamicsPlugin , doap:Project ;\n  doap:name \"Halvorn Dynamics\" ;\n"
               "  doap:maintainer [ foaf:name \"Corvane\" ] ;\n  lv2:minorVersion 0 ;\n  lv2:microVersion 1 ;\n"
               "  lv2:optionalFeature lv2:hardRTCapable , urid:map ;\n"
               "  lv2:extensionData state:interface ;\n  ui:ui <%s> ;\n"
               "  pg:mainInput <%s> ;\n  pg:mainOutput <%s> ;\n  lv2:port\n",
               lv2_uris::kPlugin, lv2_uris::kUi, lv2_uris::kInputGroup, lv2_uris::kOutputGroup);
  for (std::uint32_t i = 0; i < lv2_ports::kPortCount; ++i) {
    writePort(out, i, table);
    std::fputs(i + 1 < lv2_ports::kPortCount ? " ,\n" : " .\n", out);
  }
  // The audio ports as two stereo pairs, so that hosts which handle audio by
  // channel layout (GStreamer's) see one stereo filter.
  std::fprintf(out,
               "\n<%s>\n  a pg:InputGroup , pg:StereoGroup ;\n  lv2:symbol \"in\" ;\n  rdfs:label \"Input\" .\n"
               "\n<%s>\n  a pg:OutputGroup , pg:StereoGroup ;\n  lv2:symbol \"out\" ;\n  rdfs:label \"Output\" ;\n"
               "  pg:source <%s> .\n",
               lv2_uris::kInputGroup, lv2_uris::kOutputGroup, lv2_uris::kInputGroup);
  // The editor embeds itself in the host's window and is driven by its idle
  // calls; it finds the ports by symbol, grabs them during drags where the host
  // can be told, and asks for its size, which the person cannot change. It
  // draws at the scale factor the host passes among its options.
  std::fprintf(out,
               "\n<%s>\n  a ui:X11UI ;\n"
               "  lv2:requiredFeature ui:parent , ui:portMap , ui:idleInterface ;\n"
               "  lv2:optionalFeature ui:touch , ui:resize , ui:noUserResize , opts:options , urid:map ;\n"
               "  opts:supportedOption ui:scaleFactor ;\n"
               "  lv2:extensionData ui:idleInterface .\n",
               lv2_uris::kUi);
  return std::fclose(out) == 0;
}

// The factory presets, each value as the port takes it (on its step).
bool writePresets(const std::string& directory) {
  std::FILE* out = openFile(directory, kPresetFile);
  if (!out) return false;
  std::fputs(kPrefixes, out);
  for (std::int32_t p = 0; p < factory_presets::kCount; ++p) {
    const factory_presets::Preset& preset = factory_presets::preset(p);
    DynamicsParameterTable values;
    factory_presets::apply(preset, values);
    std::fprintf(out, "<%s%d>\n  a pset:Preset ;\n  lv2:appliesTo <%s> ;\n  rdfs:label %s ;\n  rdfs:comment %s ;\n  lv2:port",
                 lv2_uris::kPresetPrefix, static_cast<int>(p + 1), lv2_uris::kPlugin, quoted(preset.name).c_str(),
                 quoted(preset.purpose).c_str());
    bool first = true;
    for (std::uint32_t i = 0; i < lv2_ports::kPortCount; ++i) {
      const lv2_ports::Port& port = lv2_ports::port(i);
      if (port.kind != lv2_ports::Kind::kControlIn) continue;
      std::fprintf(out, "%s [\n    lv2:symbol %s ;\n    pset:value %s\n  ]", first ? "" : " ,",
                   quoted(port.symbol).c_str(), presetValue(i, values.peekValue(port.parameter)).c_str());
      first = false;
    }
    std::fputs(" .\n\n", out);
  }
  return std::fclose(out) == 0;
}

// The same presets as a bank chunk: ten program blocks, as a host saves them.
bool writeBank(const std::string& path) {
  DynamicsParameterTable values;
  ProgramBank bank(values);
  bank.initialise(values);
  for (std::int32_t p = 0; p < factory_presets::kCount; ++p) {
    factory_presets::apply(factory_presets::preset(p), values);
    bank.store(p, values);
    bank.setName(p, factory_presets::preset(p).name);
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "lv2-describe: cannot write '%s'\n", path.c_str());
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(bank.bankSize());
  const bool written = std::fwrite(bank.block(0), 1, size, out) == size;
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: lv2-describe BUNDLE_DIR LIBRARY_FILE_NAME UI_LIBRARY_FILE_NAME BANK_FILE\n");
    return 2;
  }
  DynamicsParameterTable table;
  const bool written = writeManifest(argv[1], argv[2], argv[3]) && writePlugin(argv[1], table) &&
                       writePresets(argv[1]) && writeBank(argv[4]);
  return written ? 0 : 1;
}
