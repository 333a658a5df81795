#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ProcessCommand.h"

// Many files through the plug-in, one instance per file, several at a time.

struct BatchFile {
  std::string input;
  std::string output;
  bool ok = false;
  std::string error;  // when not ok: why, naming the file
  ProcessReport report;
};

// The output of every input in outDir, under the input's own file name. An input
// whose output would be an input (its own or another's), the output of an earlier
// input, or a file already there (unless force) fails at once with its reason;
// outDir is made when missing. Answers false, with error, when outDir cannot be made.
bool planBatch(const std::vector<std::string>& inputs, const std::string& outDir, bool force,
               std::vector<BatchFile>& files, std::string& error);

// Processes every planned file that has not failed yet with options (input and
// output replaced per file), at most jobs at a time. progress is called on the
// calling thread with the frames done and in total over all files.
void runBatch(const ProcessOptions& options, std::vector<BatchFile>& files, int jobs,
              const std::function<void(std::int64_t done, std::int64_t total)>& progress);
