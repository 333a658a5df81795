#pragma once

#include <cstdint>

#include "gui/SegmentedMeter.h"

// The width of one lamp, in the row and in both images.
constexpr std::int16_t kLampCellWidth = 24;

// A row of three lamps of which exactly one is lit: the level, truncated, is the
// lamp's index from the left. Where the base meter copies strips, the row draws
// all lamps dark and the lit one over them, and only when the index differs
// from the one last drawn: a window paint redraws the row only after a change,
// and then the next refresh draws it once more.
class StateLampRow : public SegmentedMeter {
 public:
  // Starts with the rightmost lamp lit. Without either image the row draws
  // nothing.
  StateLampRow(const Rect& bounds, ImageResource* litImage, ImageResource* darkImage);
  ~StateLampRow() override;

  void paintCells(Canvas* canvas, std::int16_t index, bool full) override;
  void setLevel(float level) override;

 protected:
  std::int16_t cellWidth_ = kLampCellWidth;
  // The lit lamp; its left and right are set at each draw.
  Rect drawRect_;
};
