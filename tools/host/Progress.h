#pragma once

#include <cstdint>

// A progress bar on standard error, drawn only when standard error is a
// terminal, so that logs and pipes get none.
class ProgressBar {
 public:
  ProgressBar();
  ~ProgressBar();
  void update(std::int64_t done, std::int64_t total);
  // Removes the bar from the terminal.
  void clear();

 private:
  bool enabled_;
  bool drawn_ = false;
  int shown_ = -1;  // the percentage on screen
};
