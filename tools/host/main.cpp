// The reference host: loads a plug-in library as a host application does and
// works with it from the command line.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AudioFile.h"
#include "BatchCommand.h"
#include "MeasureCommand.h"
#include "DemoSignal.h"
#include "EditorCommand.h"
#include "PluginHost.h"
#include "ProcessCommand.h"
#include "Progress.h"
#include "shell/Opcodes.h"

namespace {

#ifndef HD_DEFAULT_PLUGIN
// The guard lets the build supply another name on the compiler's command line. The value must be a
// string literal, because kUsage joins it to its neighbouring literals at compile time and
// defaultPlugin() appends it to a directory.
#define HD_DEFAULT_PLUGIN "HalvornDynamics"
#endif

// One text made of adjacent literals, which the compiler joins. It ends in the middle of a
// sentence on purpose: usage() completes the last line with the formats this build supports, so
// new sections belong above that line.
constexpr char kUsage[] =
    "usage: host COMMAND ...\n"
    "\n"
    "  host process IN OUT [options]   run an audio file through the plug-in\n"
    "  host process IN... --out-dir DIR [options]\n"
    "                                  run several files, each into DIR under its own name\n"
    "  host measure FILE...            print the levels, loudness and true peak of files\n"
    "  host info [LIBRARY] [--load-bank FILE] [--preset NAME]\n"
    "                                  print the descriptor, programs and parameters\n"
    "  host make-demo OUT [options]    write a demo drum signal as a WAV file\n"
    "  host editor --png FILE [options]\n"
    "                                  open the plug-in's editor in a window and write\n"
    "                                  what it shows as a PNG picture\n"
    "  host editor --window [options]  show the plug-in's editor in a window on the\n"
    "                                  screen, playing the demo signal, until it is closed\n"
    "  host compare A B [--tolerance T]\n"
    "                                  the largest sample difference of two audio files;\n"
    "                                  exits 1 when it exceeds T (default 1e-6)\n"
    "  host help                       print this text\n"
    "\n"
    "process options:\n"
    "  --plugin LIBRARY   the plug-in library (default: " HD_DEFAULT_PLUGIN " beside the host)\n"
    "  --block N          frames per process call (default 512; any size works)\n"
    "  --align            compensate the plug-in's latency: feed as many frames of silence\n"
    "                     at the end and drop as many from the start, so that OUT has\n"
    "                     IN's length and lines up with it\n"
    "  --program N        first select program N\n"
    "  --load-chunk FILE  then load a chunk file: 556 bytes are one program, 5560 the bank\n"
    "  --load-bank FILE   then load a bank file (5560 bytes), e.g. HalvornDynamics.hdbank,\n"
    "                     the factory presets\n"
    "  --preset NAME      then select the program named NAME, e.g. --preset \"Tight bass\"\n"
    "  --set NAME=VALUE   then set the parameter NAME to VALUE in its own units, as the\n"
    "                     editor shows them (repeatable), e.g. --set COn=1 --set CThresh=-30\n"
    "  --save-chunk FILE  after processing, save the current program's chunk\n"
    "  --save-bank FILE   after processing, save the whole bank's chunk\n"
    "  --report FILE      write what the plug-in showed after every process call as JSON:\n"
    "                     input and output levels, its meters, the releases in use\n"
    "                     (scripts/plot draws it)\n"
    "  --out-dir DIR      process every IN into DIR, one plug-in instance per file; a\n"
    "                     file that fails is reported and the others go on\n"
    "  --jobs N           with --out-dir: N files at a time (default: one per processor)\n"
    "  --force            with --out-dir: replace output files already there (an input\n"
    "                     is never replaced)\n"
    "\n"
    "  OUT gets IN's file type, sample rate, channels and sample format, whatever its\n"
    "  name. On any error nothing is written.\n"
    "  The summary on stdout gives the peak and RMS levels of IN and OUT, their\n"
    "  loudness by EBU R128 (integrated, range, largest short-term) and true peak; the largest\n"
    "  gain reduction, measured as the largest drop of the output's level below the\n"
    "  input's in 512-frame windows, with the output lined up by the latency; how many\n"
    "  process calls ended with the parameter \"Limit\" above 0.5; and the latency.\n"
    "  A progress bar goes to stderr when it is a terminal.\n"
    "\n"
    "editor options:\n"
    "  --plugin, --program, --load-chunk, --load-bank, --preset, --set as for process, before the editor opens;\n"
    "                     each value set is then also given to the plug-in as a host's\n"
    "                     automation gives it, which is how the editor learns of it\n"
    "  --ticks N          editor idle calls before the picture (default 40, 20 a second);\n"
    "                     with --window: close the window after N idle calls\n"
    "  --window           the window is on the screen, the idle calls come in real time,\n"
    "                     and --png, if given, writes what the screen shows at the end\n"
    "  --scale F          draw the editor at the factor F (1 to 2; 1.5 and 2 have bitmaps\n"
    "                     of their own), its window and picture F times as large\n"
    "  --silent           play nothing; by default the demo signal plays through the\n"
    "                     plug-in, 50 ms between idle calls, so that the meters move\n"
    "\n"
    "make-demo options:\n"
    "  --seconds S        length in seconds (default 10)\n"
    "  --rate R           sample rate in Hz (default 44100)\n"
    "  --channels C       1 or 2 (default 2)\n"
    "  --float            32-bit float samples (default 16-bit PCM)\n"
    "\n"
    "This build reads and writes ";

// The text is passed as an argument and not as the format string, so a percent sign in it would
// print as it stands. The stream is the caller's choice: stdout when help was asked for, stderr
// when the command line was wrong.
void usage(std::FILE* out) { std::fprintf(out, "%s%s.\n", kUsage, audioFileSupport()); }

// A usage error: the message, a pointer to the help, exit status 2.
int misuse(const std::string& message) {
  std::fprintf(stderr, "host: %s\nrun 'host help' for the usage\n", message.c_str());
  return 2;
}

// Status 1 is for work that was asked for correctly but did not succeed, as opposed to the 2 of
// misuse(). Both return the status, so that a command can leave with a single return statement.
int failure(const std::string& message) {
  std::fprintf(stderr, "host: %s\n", message.c_str());
  return 1;
}

// Accepts text only if the whole of it is a decimal number from low to high, both included: "512"
// passes, "512x" and "" do not. value is written even when the result is false, so callers must
// not go on with it after a failure.
bool parseInteger(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  // A number too large for long long needs no check of errno: strtoll then returns the largest or
  // smallest long long, which lies outside the bounds used in this program.
  return *end == '\0' && value >= low && value <= high;
}

// The counterpart of parseInteger() for fractions, with the same rules: the whole text must be
// used up, both bounds are included, and value is overwritten even on failure.
bool parseReal(const std::string& text, double low, double high, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // Written as two comparisons that must both hold, this also turns away "nan", which strtod
  // accepts as a number but which compares false with everything. "inf" fails at the upper bound.
  return *end == '\0' && value >= low && value <= high;
}

// The plug-in library of this build, in the directory of the host's own program:
// on Linux the program itself, whatever link or PATH entry started it, so that
// an installed command finds the library installed beside the program.
std::string defaultPlugin(const char* program) {
  std::string self = program ? program : "";
#if defined(__linux__)
  // With an error code passed in, read_symlink reports a failure there instead of throwing, so a
  // system without a readable /proc merely falls back to the path in argv[0].
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) self = exe.string();
#endif
  // Keeps the directory with its trailing separator, of either kind: "/opt/x/host" gives
  // "/opt/x/". A bare program name has no separator, and "./" then makes the result an explicit
  // path in the current directory.
  const std::size_t slash = self.find_last_of("/\\");
  return (slash == std::string::npos ? std::string("./") : self.substr(0, slash + 1)) + HD_DEFAULT_PLUGIN;
}

// Shows a 32-bit code as text, highest byte first, whatever the byte order of the machine:
// 0x41424344 becomes "ABCD".
std::string fourCharacters(std::int32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((code >> shift) & 0xFF);
    // Bytes outside printable ASCII become dots, so that an odd code cannot send control
    // characters to the terminal. The test works whether char is signed or not: a byte from 128 up
    // is either negative or above 126.
    text += (c >= 32 && c < 127) ? c : '.';
  }
  return text;
}

// Applies the wanted settings before it prints anything, so the current program, the program names
// and the parameter values are those after the bank and preset were loaded. The data comes from
// two places: the fixed fields of the descriptor and live dispatch calls.
int info(const std::string& path, const PluginSettings& wanted) {
  PluginHost host;
  std::string error;
  AppliedSettings applied;
  // The order matters: the short circuit keeps applySettings() from running on a host whose
  // library did not load, and whichever step fails leaves its message in error.
  if (!host.load(path, error) || !applySettings(host, wanted, applied, error)) {
    std::fprintf(stderr, "host: %s\n", error.c_str());
    return 1;
  }
  // The descriptor is dereferenced without a test, so this must stay below the return for a failed
  // load.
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
  // The plug-in writes into a buffer whose size it is not told here. Closing the last byte
  // guarantees that printf finds an end within the array even if the text filled it completely.
  vendor[sizeof vendor - 1] = '\0';
  std::printf("vendor           %s\n", hasVendor ? vendor : "(none)");
  std::printf("categories       %d\n", static_cast<int>(host.dispatch(kOpGetProgramCategories)));
  std::printf("needs keyboard   %s\n", host.dispatch(kOpKeyboardNotNeeded) ? "no" : "yes");
  std::printf("meter level      %d\n", static_cast<int>(host.dispatch(kOpGetMeterLevel)));
  std::printf("current program  %d \"%s\"\n", static_cast<int>(host.dispatch(kOpGetProgram)),
              host.text(kOpGetProgramName).c_str());

  std::printf("\nprograms:\n");
  for (std::int32_t p = 0; p < d.programCount; ++p) {
    // Declared inside the loop so that every program starts with a zeroed buffer; otherwise a call
    // that writes nothing could leave the previous program's name to be printed.
    char name[512] = {};
    const bool known = host.dispatch(kOpGetProgramNameAt, p, -1, name) != 0;
    name[sizeof name - 1] = '\0';
    std::printf("  %2d  %s\n", p, known ? name : "(no name)");
  }

  std::printf("\nparameters:\n");
  std::printf("  %-3s %-12s %-9s %-8s %s\n", "#", "name", "display", "unit", "value");
  for (std::int32_t i = 0; i < d.parameterCount; ++i) {
    // The strings returned by text() are temporaries that live until the end of this whole
    // statement, so their c_str() pointers are still valid while printf runs. Storing such a
    // pointer in a variable first would leave it dangling.
    std::printf("  %-3d %-12s %-9s %-8s %.6f%s\n", i, host.text(kOpGetParameterName, i).c_str(),
                host.text(kOpGetParameterDisplay, i).c_str(), host.text(kOpGetParameterLabel, i).c_str(),
                host.getParameter(i), host.dispatch(kOpIsAutomatable, i) ? "" : "  (not automatable)");
  }
  return 0;
}

// Declared ahead because process() calls it and its definition comes later.
int processMany(const ProcessOptions& options, const std::vector<std::string>& inputs, const std::string& outDir,
                bool force, int jobs);

// Collects options and file names in any order, then checks the combinations once everything is
// known. With --out-dir all names are inputs and processMany() takes over; without it there must
// be exactly two, input first. A single-value option given twice keeps the last value, while --set
// adds to a list.
int process(const std::vector<std::string>& args, const std::string& plugin) {
  ProcessOptions options;
  options.plugin = plugin;
  std::vector<std::string> files;
  std::string outDir;
  bool force = false;
  // Zero means that --jobs was not given. The option itself accepts only 1 and up, so the two
  // cases cannot be confused.
  long long jobs = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    long long n = 0;
    if (a == "--align") {
      options.align = true;
    } else if (a == "--force") {
      force = true;
    } else if (a == "--report") {
      if (!hasValue) return misuse(a + " needs a value");
      options.report = args[++i];
    } else if (a == "--out-dir") {
      if (!hasValue) return misuse(a + " needs a value");
      outDir = args[++i];
    } else if (a == "--jobs") {
      // hasValue is tested first so that args[++i] is not reached past the end of the list. The
      // increment also steps over the value, which would otherwise be read as a file name in the
      // next round.
      if (!hasValue || !parseInteger(args[++i], 1, 256, jobs)) return misuse("--jobs needs a count from 1 to 256");
    } else if (a == "--plugin" || a == "--block" || a == "--program" || a == "--load-chunk" ||
               a == "--load-bank" || a == "--preset" || a == "--save-chunk" || a == "--save-bank" || a == "--set") {
      if (!hasValue) return misuse(a + " needs a value");
      // a is a reference to the option's own element, so it still names the option after i has
      // moved on to the value.
      const std::string& v = args[++i];
      if (a == "--plugin") {
        options.plugin = v;
      } else if (a == "--block") {
        if (!parseInteger(v, 1, 1 << 20, n)) return misuse("--block needs a frame count from 1 to 1048576, not '" + v + "'");
        options.blockSize = static_cast<std::int32_t>(n);
      } else if (a == "--program") {
        // The upper limit, 1073741824, is only there to keep the number within int32_t for the
        // cast below. Whether the plug-in has such a program is not decided here.
        if (!parseInteger(v, 0, 1 << 30, n)) return misuse("--program needs a program number, not '" + v + "'");
        options.program = static_cast<std::int32_t>(n);
      } else if (a == "--load-chunk") {
        options.loadChunk = v;
      } else if (a == "--load-bank") {
        options.loadBank = v;
      } else if (a == "--preset") {
        options.presetName = v;
      } else if (a == "--save-chunk") {
        options.saveChunk = v;
      } else if (a == "--save-bank") {
        options.saveBank = v;
      } else {
        // Splits at the first equals sign: "CThresh=-30" gives the name "CThresh" and the value
        // "-30", and any later equals sign stays in the value. An empty name is refused; the value
        // is passed on as text, unchecked at this point.
        const std::size_t eq = v.find('=');
        if (eq == std::string::npos || eq == 0) return misuse("--set needs NAME=VALUE, not '" + v + "'");
        options.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
      }
    } else if (a.size() > 1 && a[0] == '-') {
      // Only names longer than one character count as options here, so a lone "-" goes into the
      // list of files.
      return misuse("unknown option '" + a + "' for process");
    } else {
      files.push_back(a);
    }
  }
  if (!outDir.empty()) {
    if (files.empty()) return misuse("process needs at least one input file with --out-dir");
    // Each of these names one fixed file, which several inputs would have to share, so they are
    // turned down before any work starts.
    if (!options.report.empty() || !options.saveChunk.empty() || !options.saveBank.empty())
      return misuse("--report, --save-chunk and --save-bank take one input, not --out-dir");
    // The standard allows hardware_concurrency() to return 0 when the count is unknown. The choice
    // below therefore goes from an explicit --jobs to the processor count and then to 1, so that
    // the batch gets at least one job.
    const unsigned processors = std::thread::hardware_concurrency();
    return processMany(options, files, outDir, force, jobs > 0 ? static_cast<int>(jobs) : processors ? static_cast<int>(processors) : 1);
  }
  // Refused rather than ignored, so that nobody believes --force had an effect on a single output
  // file.
  if (jobs > 0 || force) return misuse("--jobs and --force go with --out-dir");
  if (files.size() != 2) return misuse("process needs an input file and an output file");
  options.input = files[0];
  options.output = files[1];

  ProgressBar bar;
  // The callback holds a reference to bar, so bar has to exist for as long as processFile() may
  // call it.
  options.progress = [&bar](std::int64_t done, std::int64_t total) { bar.update(done, total); };
  ProcessReport report;
  std::string error;
  const bool ok = processFile(options, report, error);
  // Cleared on both paths, before the error or the report is printed, since the bar and the
  // messages can share one terminal.
  bar.clear();
  if (!ok) return failure(error);
  printReport(stdout, report);
  return 0;
}

// Every file is tried; a failure names its file and the others go on.
int processMany(const ProcessOptions& options, const std::vector<std::string>& inputs, const std::string& outDir,
                bool force, int jobs) {
  // planBatch() settles the whole list first; if it fails, the command ends with status 1 and no
  // file is processed. After that, failures are kept per file in BatchFile and looked at only when
  // the run is over.
  std::vector<BatchFile> files;
  std::string error;
  if (!planBatch(inputs, outDir, force, files, error)) return failure(error);
  {
    // The inner block ends the bar's lifetime before the first report is printed.
    ProgressBar bar;
    runBatch(options, files, jobs, [&bar](std::int64_t done, std::int64_t total) { bar.update(done, total); });
  }
  std::string failed;
  std::size_t good = 0;
  for (const BatchFile& f : files) {
    if (f.ok) {
      // Counts the success and, because the old value is tested, puts an empty line before each
      // report but the first.
      if (good++) std::printf("\n");
      printReport(stdout, f.report);
    } else {
      // stdout is usually buffered when it goes to a file or pipe, and stderr is not. Flushing
      // first keeps the error after the reports that precede it when both end up in the same
      // place.
      std::fflush(stdout);
      std::fprintf(stderr, "host: %s\n", f.error.c_str());
      failed += (failed.empty() ? "" : ", ") + f.input;
    }
  }
  // The closing line starts with an empty one only if a report stands above it. With three inputs
  // of which b.wav fails, it reads "processed 2 of 3 files into out; failed: b.wav".
  std::printf("%sprocessed %zu of %zu files into %s%s%s\n", good ? "\n" : "", good, files.size(), outDir.c_str(),
              failed.empty() ? "" : "; failed: ", failed.c_str());
  // One failed file is enough for status 1, even though the outputs of the others were written.
  return good == files.size() ? 0 : 1;
}

// Each file is measured on its own: a bad one is reported by name, and the
// others are measured all the same.
int measure(const std::vector<std::string>& args) {
  if (args.empty()) return misuse("measure needs at least one audio file");
  std::size_t good = 0;
  // A separate pass over all arguments, so that a mistyped option at the end is reported with
  // status 2 before any file has been measured, and not after half of the output.
  for (const std::string& path : args) {
    if (path.size() > 1 && path[0] == '-') return misuse("unknown option '" + path + "' for measure");
  }
  for (const std::string& path : args) {
    MeasureReport report;
    std::string error;
    if (!measureFile(path, report, error)) {
      // Flushed so that the error keeps its place among the reports already printed.
      std::fflush(stdout);
      std::fprintf(stderr, "host: %s\n", error.c_str());
      continue;
    }
    if (good++) std::printf("\n");
    printMeasureReport(stdout, report);
  }
  // Files that failed skipped the count, so any shortfall against the number of arguments means at
  // least one error was reported.
  return good == args.size() ? 0 : 1;
}

// Turns the arguments into EditorOptions and leaves the work to renderEditor(). The plug-in
// settings go into the nested options.settings, whose own member settings holds the NAME=VALUE
// pairs.
int editor(const std::vector<std::string>& args, const std::string& plugin) {
  EditorOptions options;
  options.plugin = plugin;
  // A flag of its own is needed because 0 is a valid count for --ticks and the default count
  // cannot be told from the same number typed by the user.
  bool ticksGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    long long n = 0;
    if (a == "--silent") {
      options.play = false;
    } else if (a == "--window") {
      options.window = true;
    } else if (a == "--png" || a == "--plugin" || a == "--program" || a == "--load-chunk" || a == "--set" ||
               a == "--load-bank" || a == "--preset" || a == "--ticks" || a == "--scale") {
      if (i + 1 >= args.size()) return misuse(a + " needs a value");
      const std::string& v = args[++i];
      if (a == "--png") {
        options.png = v;
      } else if (a == "--plugin") {
        options.plugin = v;
      } else if (a == "--program") {
        if (!parseInteger(v, 0, 1 << 30, n)) return misuse("--program needs a program number, not '" + v + "'");
        options.settings.program = static_cast<std::int32_t>(n);
      } else if (a == "--load-chunk") {
        options.settings.loadChunk = v;
      } else if (a == "--load-bank") {
        options.settings.loadBank = v;
      } else if (a == "--preset") {
        options.settings.presetName = v;
      } else if (a == "--scale") {
        char* end = nullptr;
        const double f = std::strtod(v.c_str(), &end);
        // The empty text needs its own test: strtod then stops at the terminating zero, so *end
        // alone would look like a complete number. The negated range also refuses "nan", which f <
        // 1.0 || f > 2.0 would let through.
        if (v.empty() || *end || !(f >= 1.0 && f <= 2.0))
          return misuse("--scale needs a factor from 1 to 2, not '" + v + "'");
        options.scale = f;
      } else if (a == "--ticks") {
        if (!parseInteger(v, 0, 100000, n)) return misuse("--ticks needs a count from 0 to 100000, not '" + v + "'");
        options.ticks = static_cast<std::int32_t>(n);
        ticksGiven = true;
      } else {
        const std::size_t eq = v.find('=');
        if (eq == std::string::npos || eq == 0) return misuse("--set needs NAME=VALUE, not '" + v + "'");
        options.settings.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
      }
    } else {
      // This command takes no file names of its own, so everything that is not a known option is
      // an error, including a picture name without --png.
      return misuse("unknown argument '" + a + "' for editor");
    }
  }
  if (options.png.empty() && !options.window) return misuse("editor needs --png FILE or --window");
  // The window stays until the user closes it only if no count was given: --window alone waits,
  // --window --ticks 100 does not, and --png without --window is always bound by the count.
  options.untilClosed = options.window && !ticksGiven;
  EditorReport report;
  std::string error;
  if (!renderEditor(options, report, error)) return failure(error);
  // Prints the list from the report, not the text typed on the command line.
  for (const std::string& setting : report.applied.settings) std::printf("set       %s\n", setting.c_str());
  if (options.png.empty())
    std::printf("shown     the editor, %d x %d pixels, for %d idle calls\n", report.width, report.height, report.ticks);
  else
    std::printf("wrote %s: the editor, %d x %d pixels, after %d idle calls%s\n", options.png.c_str(), report.width,
                report.height, report.ticks, report.fromScreen ? ", as the screen shows it" : "");
  return 0;
}

int makeDemo(const std::vector<std::string>& args) {
  double seconds = 10.0;
  // long long because parseInteger() writes through a reference of that type. The limits checked
  // below, 384000 and 2, keep both casts to int exact.
  long long rate = 44100, channels = 2;
  SampleFormat sample = SampleFormat::kPcm16;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--float") {
      sample = SampleFormat::kFloat32;
    } else if (a == "--seconds") {
      // The bounds are checked here, while the arguments are read, so a bad length ends the
      // command before writeDemoFile() is called.
      if (!hasValue || !parseReal(args[++i], 0.001, 3600.0, seconds))
        return misuse("--seconds needs a length from 0.001 to 3600");
    } else if (a == "--rate") {
      if (!hasValue || !parseInteger(args[++i], 8000, 384000, rate))
        return misuse("--rate needs a sample rate from 8000 to 384000");
    } else if (a == "--channels") {
      if (!hasValue || !parseInteger(args[++i], 1, 2, channels)) return misuse("--channels needs 1 or 2");
    } else if (a.size() > 1 && a[0] == '-') {
      return misuse("unknown option '" + a + "' for make-demo");
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 1) return misuse("make-demo needs one output file");
  std::string error;
  if (!writeDemoFile(files[0], seconds, static_cast<int>(rate), static_cast<int>(channels), sample, error))
    return failure(error);
  std::printf("wrote %s: %.3f s, %lld Hz, %lld channel%s, %s\n", files[0].c_str(), seconds, rate, channels,
              channels == 1 ? "" : "s", sample == SampleFormat::kFloat32 ? "32-bit float" : "16-bit PCM");
  return 0;
}

// Two renderings of the same job, e.g. by the native library and by the Windows
// DLL, must agree sample for sample within the tolerance.
int compare(const std::vector<std::string>& args) {
  // Replaced only by --tolerance. Every other argument is taken as a file name, even one that
  // starts with a dash.
  double tolerance = 1e-6;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--tolerance") {
      if (i + 1 >= args.size() || !parseReal(args[++i], 0.0, 2.0, tolerance))
        return misuse("--tolerance needs a number from 0 to 2");
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return misuse("compare needs two audio files");
  std::string error;
  // error is shared by both openings, which works because the first failure returns before the
  // second file is tried.
  auto a = openAudioFile(files[0], error);
  if (!a) return failure(error);
  auto b = openAudioFile(files[1], error);
  if (!b) return failure(error);
  // Checked before any sample is read: the loop below walks both files with one frame count and
  // one channel count. A mismatch gives status 1, the same as a difference above the tolerance,
  // but with a message on stderr.
  if (a->format().channels != b->format().channels || a->frames() != b->frames() ||
      a->format().sampleRate != b->format().sampleRate)
    return failure("'" + files[0] + "' and '" + files[1] + "' differ in length, rate or channels");
  const int channels = a->format().channels;
  // Room for 4096 frames of interleaved samples in each buffer, so 8192 floats for stereo. Memory
  // use thus does not grow with the length of the files.
  std::vector<float> x(static_cast<std::size_t>(4096) * channels), y(x.size());
  double largest = 0.0;
  std::int64_t at = 0, worst = 0;
  for (std::int64_t left = a->frames(); left > 0;) {
    // The last block takes what remains: 10000 frames are read as 4096, 4096 and 1808. Files
    // without frames skip the loop and compare as equal.
    const std::int64_t n = left < 4096 ? left : 4096;
    if (!a->read(x.data(), n) || !b->read(y.data(), n)) return failure("cannot read the files to the end");
    for (std::int64_t i = 0; i < n * channels; ++i) {
      // Both samples are widened before the subtraction, so that rounding to float does not blur a
      // difference near a small tolerance.
      const double d = std::fabs(static_cast<double>(x[i]) - static_cast<double>(y[i]));
      if (d > largest) {
        largest = d;
        // i counts single samples, so dividing by the channel count gives the frame within the
        // block: in stereo, i = 5 in the block that starts at 4096 is frame 4098. The strict
        // comparison above keeps the first of several equal maxima.
        worst = at + i / channels;
      }
    }
    at += n;
    left -= n;
  }
  std::printf("largest difference %.3g at frame %lld of %lld (tolerance %.3g)\n", largest,
              static_cast<long long>(worst), static_cast<long long>(a->frames()), tolerance);
  // A difference equal to the tolerance still passes, which lets --tolerance 0 accept files whose
  // samples are identical.
  return largest <= tolerance ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage(stderr);
    return 2;
  }
  const std::string command = argv[1];
  // Relies on the argc check above: with only a command given, both pointers are equal and the
  // list is empty.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "help" || command == "--help" || command == "-h") {
    usage(stdout);
    return 0;
  }
  if (command == "info") {
    // A library, and the bank and program options of process.
    std::string library = defaultPlugin(argv[0]);
    PluginSettings wanted;
    for (std::size_t i = 0; i < args.size(); ++i) {
      // The conditional below selects which of the two strings receives the value, and the extra
      // increment then steps over it so that it is not taken for the library.
      if ((args[i] == "--load-bank" || args[i] == "--preset") && i + 1 < args.size()) {
        (args[i] == "--load-bank" ? wanted.loadBank : wanted.presetName) = args[i + 1];
        ++i;
      } else if (args[i].size() > 1 && args[i][0] == '-') {
        return misuse("unknown option '" + args[i] + "' for info");
      } else {
        // Replaces the default library; if several are named, the last one counts.
        library = args[i];
      }
    }
    return info(library, wanted);
  }
  if (command == "process") return process(args, defaultPlugin(argv[0]));
  if (command == "editor") return editor(args, defaultPlugin(argv[0]));
  if (command == "make-demo") return makeDemo(args);
  if (command == "compare") return compare(args);
  if (command == "measure") return measure(args);
  // Reached only by an unknown command. As with a missing one, the text goes to stderr with status
  // 2, so that a script reading stdout does not mistake it for a result.
  usage(stderr);
  return 2;
}
