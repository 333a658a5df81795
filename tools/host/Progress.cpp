/*
 * Draws a one-line text bar on standard error, redrawn in place only when the whole percentage
 * changes, and wiped by the destructor if still there.
 */
#include "Progress.h"

#include <cstdio>

#include "platform/Terminal.h"

namespace {
constexpr int kWidth = 40;
}

ProgressBar::ProgressBar() : enabled_(platform::isTerminal(stderr)) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::update(std::int64_t done, std::int64_t total) {
  if (!enabled_ || total <= 0) return;
  const int percent = static_cast<int>(done * 100 / total);
  if (percent == shown_) return;
  shown_ = percent;
  char bar[kWidth + 1];
  const int filled = percent * kWidth / 100;
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '-';
  bar[kWidth] = '\0';
  std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::clear() {
  if (!drawn_) return;
  // The widest line, two brackets, 40 cells, a space and "100%", takes 47 columns, so 48 spaces
  // cover it.
  std::fprintf(stderr, "\r%*s\r", kWidth + 8, "");
  std::fflush(stderr);
  drawn_ = false;
}
