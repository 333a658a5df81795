// The reference host: loads a plug-in library as a host application does and
// works with it from the command line.

#include <cstdio>
#include <cstring>
#include <string>

#include "PluginHost.h"
#include "shell/Opcodes.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: host info LIBRARY\n"
               "  info   print the effect's descriptor and its answers to the informational opcodes\n");
}

std::string fourCharacters(std::int32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((code >> shift) & 0xFF);
    text += (c >= 32 && c < 127) ? c : '.';
  }
  return text;
}

int info(const std::string& path) {
  PluginHost host;
  std::string error;
  if (!host.load(path, error)) {
    std::fprintf(stderr, "host: %s\n", error.c_str());
    return 1;
  }
  const EffectDescriptor& d = *host.descriptor();
  std::printf("library          %s\n", path.c_str());
  std::printf("magic            0x%08X (%s)\n", static_cast<unsigned>(d.magic), fourCharacters(d.magic).c_str());
  std::printf("unique id        0x%08X (%s)\n", static_cast<unsigned>(d.uniqueId), fourCharacters(d.uniqueId).c_str());
  std::printf("version          %d\n", d.version);
  std::printf("programs         %d\n", d.programCount);
  std::printf("parameters       %d\n", d.parameterCount);
  std::printf("inputs           %d\n", d.inputCount);
  std::printf("outputs          %d\n", d.outputCount);
  std::printf("flags            0x%08X\n", static_cast<unsigned>(d.flags));
  std::printf("initial delay    %d\n", d.initialDelay);

  const auto identify = static_cast<std::int32_t>(host.dispatch(kOpIdentify));
  std::printf("identify         0x%08X (%s)\n", static_cast<unsigned>(identify), fourCharacters(identify).c_str());
  std::printf("interface        %d\n", static_cast<int>(host.dispatch(kOpGetInterfaceVersion)));
  std::printf("category         %d\n", static_cast<int>(host.dispatch(kOpGetCategory)));
  char vendor[512] = {};
  const bool hasVendor = host.dispatch(kOpGetVendorName, 0, 0, vendor) != 0;
  vendor[sizeof vendor - 1] = '\0';
  std::printf("vendor           %s\n", hasVendor ? vendor : "(none)");
  std::printf("categories       %d\n", static_cast<int>(host.dispatch(kOpGetProgramCategories)));
  std::printf("needs keyboard   %s\n", host.dispatch(kOpKeyboardNotNeeded) ? "no" : "yes");
  std::printf("meter level      %d\n", static_cast<int>(host.dispatch(kOpGetMeterLevel)));
  std::printf("current program  %d \"%s\"\n", static_cast<int>(host.dispatch(kOpGetProgram)),
              host.text(kOpGetProgramName).c_str());

  std::printf("\nprograms:\n");
  for (std::int32_t p = 0; p < d.programCount; ++p) {
    char name[512] = {};
    const bool known = host.dispatch(kOpGetProgramNameAt, p, -1, name) != 0;
    name[sizeof name - 1] = '\0';
    std::printf("  %2d  %s\n", p, known ? name : "(no name)");
  }

  std::printf("\nparameters:\n");
  std::printf("  %-3s %-12s %-9s %-8s %s\n", "#", "name", "display", "unit", "value");
  for (std::int32_t i = 0; i < d.parameterCount; ++i) {
    std::printf("  %-3d %-12s %-9s %-8s %.6f%s\n", i, host.text(kOpGetParameterName, i).c_str(),
                host.text(kOpGetParameterDisplay, i).c_str(), host.text(kOpGetParameterLabel, i).c_str(),
                host.getParameter(i), host.dispatch(kOpIsAutomatable, i) ? "" : "  (not automatable)");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage();
    return 2;
  }
  const std::string command = argv[1];
  if (command == "info" && argc == 3) return info(argv[2]);
  usage();
  return 2;
}
