/*
 * Brings a plug-in into the requested state through dispatch calls, in a fixed order: program by
 * number, chunk file, bank file, program by name, then single parameters. Later steps work on what
 * earlier ones left, so a program name is looked up after the bank file has been sent, and
 * settings are sent once the program is chosen. The first step that fails ends the run with a
 * message in error; what was already sent to the plug-in is not undone.
 */
#include "Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Files.h"
#include "PluginHost.h"
#include "shell/Opcodes.h"

namespace {

// Plain decimal numbers only: the plug-in reads the text with "%f", which would
// take a prefix of "12abc" or a hexadecimal float, and yields nothing defined
// for text that holds no number at all. A decimal comma is read as a point.
bool decimalNumber(const std::string& text, std::string& normalised) {
  normalised = text;
  std::replace(normalised.begin(), normalised.end(), ',', '.');
  // The character set keeps out words and hexadecimal forms that strtod itself would accept, such
  // as "inf", "nan" and "0x10".
  if (normalised.empty() || normalised.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  const double value = std::strtod(normalised.c_str(), &end);
  // Text made of allowed characters can still be malformed: strtod stops early in "1.2.3" or "1e",
  // so end falls short of the last character. "1e999" is read whole but overflows to infinity,
  // which isfinite refuses.
  return end == normalised.c_str() + normalised.size() && std::isfinite(value);
}

std::string parameterList(PluginHost& host) {
  std::string names;
  for (std::int32_t i = 0; i < host.descriptor()->parameterCount; ++i) {
    const std::string name = host.text(kOpGetParameterName, i);
    if (name.empty()) continue;
    names += names.empty() ? "" : ", ";
    names += name;
  }
  return names.empty() ? "the plug-in names none" : "the plug-in has " + names;
}

// What the descriptor's flag bits tell a host.
constexpr std::int32_t kHasChunks = kFlagBit5;

bool fail(std::string& error, const std::string& message) {
  error = message;
  return false;
}

}  // namespace

bool applySettings(PluginHost& host, const PluginSettings& wanted, AppliedSettings& applied, std::string& error) {
  // Checked before any program is selected, so a plug-in without chunks is refused while its state
  // is still untouched.
  if (!wanted.loadChunk.empty() && !(host.flags() & kHasChunks))
    return fail(error, "the plug-in does not exchange its programs as chunks (descriptor flag 0x20)");
  if (wanted.program >= 0) {
    if (wanted.program >= host.descriptor()->programCount)
      return fail(error, "there is no program " + std::to_string(wanted.program) + ": the plug-in has " +
                  std::to_string(host.descriptor()->programCount) + " (0 to " +
                  std::to_string(host.descriptor()->programCount - 1) + ")");
    host.dispatch(kOpSetProgram, 0, wanted.program);
    applied.program = std::to_string(wanted.program) + " \"" + host.text(kOpGetProgramName) + "\"";
  }

  if (!wanted.loadChunk.empty()) {
    std::vector<char> data;
    if (!readWholeFile(wanted.loadChunk, data, error)) return false;
    // The file's size alone tells the two kinds apart: 556 bytes go in as a program with index 1,
    // 5560 bytes as a bank with index 0, and any other size is refused before the plug-in sees the
    // data.
    std::int32_t index;
    if (data.size() == static_cast<std::size_t>(kProgramChunkBytes))
      index = 1;
    else if (data.size() == static_cast<std::size_t>(kBankChunkBytes))
      index = 0;
    else
      return fail(error, "the chunk file '" + wanted.loadChunk + "' has " + std::to_string(data.size()) +
                  " bytes: a program chunk has " + std::to_string(kProgramChunkBytes) +
                  ", a bank chunk " + std::to_string(kBankChunkBytes));
    host.dispatch(kOpLoadChunk, index, static_cast<XfpWord>(data.size()), data.data());
  }

  if (!wanted.loadBank.empty()) {
    if (!(host.flags() & kHasChunks))
      return fail(error, "the plug-in does not exchange its programs as chunks (descriptor flag 0x20)");
    std::vector<char> data;
    if (!readWholeFile(wanted.loadBank, data, error)) return false;
    if (data.size() != static_cast<std::size_t>(kBankChunkBytes))
      return fail(error, "the bank file '" + wanted.loadBank + "' has " + std::to_string(data.size()) +
                  " bytes: a bank has " + std::to_string(kBankChunkBytes));
    host.dispatch(kOpLoadChunk, 0, static_cast<XfpWord>(data.size()), data.data());
  }

  if (!wanted.presetName.empty()) {
    std::string names;
    std::int32_t found = -1;
    // The loop stops at the first match, so the lowest number wins among programs of equal name.
    // Without a match it has run through all programs, and names then holds the full list for the
    // message.
    for (std::int32_t p = 0; p < host.descriptor()->programCount && found < 0; ++p) {
      char name[256] = {};
      if (host.dispatch(kOpGetProgramNameAt, p, -1, name) == 0) continue;
      // Ends the text inside the buffer even if the plug-in filled all 256 bytes.
      name[sizeof name - 1] = '\0';
      if (wanted.presetName == name) found = p;
      names += (names.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    }
    if (found < 0) return fail(error, "there is no program named \"" + wanted.presetName + "\" (" + names + ")");
    host.dispatch(kOpSetProgram, 0, found);
    applied.program = std::to_string(found) + " \"" + host.text(kOpGetProgramName) + "\"";
  }

  for (const auto& setting : wanted.settings) {
    const std::string& name = setting.first;
    const std::int32_t index = host.findParameter(name);
    if (index < 0) return fail(error, "unknown parameter '" + name + "' (" + parameterList(host) + ")");
    std::string value;
    if (!decimalNumber(setting.second, value))
      return fail(error, "'" + setting.second + "' is not a number (--set " + name + "=" + setting.second + ")");
    // The plug-in gets a writable copy; the iterator range leaves out the terminator, so it is
    // added by hand.
    std::vector<char> text(value.begin(), value.end());
    text.push_back('\0');
    if (host.dispatch(kOpSetParameterText, index, 0, text.data()) == 0)
      return fail(error, "the plug-in does not take text entry for '" + name + "' (opcode 27 answered 0)");
    applied.settings.push_back(name + " = " + host.text(kOpGetParameterDisplay, index));
  }
  return true;
}
