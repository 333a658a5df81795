/*
 * Plans and processes many audio files at once. planBatch() settles every output name on one
 * thread and marks each file as ok or failed with a reason, before any audio is touched.
 * runBatch() then lets worker threads claim entries from a shared counter and process those still
 * ok, so it relies on the plan having run first. Each worker writes only to the entry it claimed,
 * while the calling thread sums up atomic frame counts for the progress callback.
 */
#include "BatchCommand.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Two names of one file compare equal, whether or not it exists yet.
fs::path identity(const std::string& path) {
  std::error_code ec;
  // The part of the path that exists is resolved on disk, links included, and the rest is tidied
  // as text, so out/../a.wav equals a.wav when out exists as a plain folder.
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
  return ec ? fs::path(path).lexically_normal() : p;
}

}  // namespace

bool planBatch(const std::vector<std::string>& inputs, const std::string& outDir, bool force,
               std::vector<BatchFile>& files, std::string& error) {
  std::error_code ec;
  fs::create_directories(fs::path(outDir), ec);
  if (ec || !fs::is_directory(fs::path(outDir))) {
    error = "cannot make the output folder '" + outDir + "'";
    return false;
  }
  std::vector<fs::path> inputIds;
  for (const std::string& input : inputs) inputIds.push_back(identity(input));

  files.clear();
  std::vector<fs::path> outputIds;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    BatchFile f;
    f.input = inputs[i];
    f.output = (fs::path(outDir) / fs::path(inputs[i]).filename()).string();
    const fs::path id = identity(f.output);
    f.ok = true;
    // All inputs are compared, later ones too. With inputs a/x.wav and b/x.wav and the folder b,
    // the first fails because it would replace the second, and the second because it would replace
    // itself.
    for (std::size_t k = 0; k < inputs.size() && f.ok; ++k) {
      if (inputIds[k] != id) continue;
      f.ok = false;
      f.error = k == i ? "'" + f.input + "': its output would be the input itself; choose another --out-dir"
                       : "'" + f.input + "': its output '" + f.output + "' would replace the input '" + inputs[k] + "'";
    }
    // outputIds and files grow together, one entry per input, so k names the same file in both.
    for (std::size_t k = 0; k < outputIds.size() && f.ok; ++k) {
      if (outputIds[k] != id) continue;
      f.ok = false;
      f.error = "'" + f.input + "': its output '" + f.output + "' is already the output of '" + files[k].input + "'";
    }
    if (f.ok && !force && fs::exists(fs::path(f.output), ec)) {
      f.ok = false;
      f.error = "'" + f.input + "': '" + f.output + "' exists already; --force replaces it";
    }
    // A failed file still holds its place, so that a later one cannot take its output.
    outputIds.push_back(id);
    files.push_back(std::move(f));
  }
  return true;
}

void runBatch(const ProcessOptions& options, std::vector<BatchFile>& files, int jobs,
              const std::function<void(std::int64_t done, std::int64_t total)>& progress) {
  const std::size_t count = files.size();
  // Frames done and in total per file; a file's total is known once its job has opened it.
  std::unique_ptr<std::atomic<std::int64_t>[]> done(new std::atomic<std::int64_t>[count]);
  std::unique_ptr<std::atomic<std::int64_t>[]> total(new std::atomic<std::int64_t>[count]);
  // Before C++20 a default-constructed atomic holds no defined value, so each is set explicitly.
  for (std::size_t i = 0; i < count; ++i) {
    done[i] = 0;
    total[i] = 0;
  }
  // Read by the progress below while the workers write the files' results.
  std::vector<char> planned(count);
  for (std::size_t i = 0; i < count; ++i) planned[i] = files[i].ok;
  std::atomic<std::size_t> next{0};
  std::atomic<int> running{0};

  const auto work = [&]() {
    // The atomic increment gives each index to exactly one worker.
    for (std::size_t i = next++; i < count; i = next++) {
      BatchFile& f = files[i];
      if (!f.ok) continue;
      // Each job changes its own copy, so the workers never share a modified options object.
      ProcessOptions o = options;
      o.input = f.input;
      o.output = f.output;
      o.progress = [&done, &total, i](std::int64_t d, std::int64_t t) {
        total[i].store(t, std::memory_order_relaxed);
        done[i].store(d, std::memory_order_relaxed);
      };
      f.ok = processFile(o, f.report, f.error);
      if (!f.ok && f.error.find("'" + f.input + "'") == std::string::npos) f.error = "'" + f.input + "': " + f.error;
      // A file that failed or was empty counts as done.
      total[i].store(std::max<std::int64_t>(total[i].load(std::memory_order_relaxed), 1), std::memory_order_relaxed);
      // An empty file may leave its total at 0, which report() takes for not yet opened; raised to
      // 1, with done equal to it, it counts as finished.
      done[i].store(total[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    --running;
  };

  // At least one thread runs even for jobs 0, and no more than there are files: 8 jobs for 3 files
  // start 3.
  const int threads = std::max(1, std::min<int>(jobs, static_cast<int>(count)));
  // Set before the first thread starts, as a quick worker may count itself out at once.
  running = threads;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) workers.emplace_back(work);

  const auto report = [&]() {
    if (!progress) return;
    std::int64_t sumDone = 0, known = 0;
    std::size_t opened = 0, pending = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!planned[i]) continue;
      const std::int64_t t = total[i].load(std::memory_order_relaxed);
      if (t > 0) {
        ++opened;
        known += t;
        sumDone += done[i].load(std::memory_order_relaxed);
      } else {
        ++pending;
      }
    }
    // Files not yet opened weigh as much as an average opened one; before any
    // is opened, one frame each.
    const std::int64_t average = opened ? known / static_cast<std::int64_t>(opened) : 1;
    // With files of 1000 and 3000 frames opened and one pending, the average is 2000 and the total
    // 6000. The total can move either way as files open.
    const std::int64_t sumTotal = known + average * static_cast<std::int64_t>(pending);
    progress(sumDone, sumTotal);
  };
  while (running > 0) {
    report();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (std::thread& w : workers) w.join();
  // After the joins all counts are final, so this last call reports done equal to total; both are
  // 0 when no file was planned.
  report();
}
