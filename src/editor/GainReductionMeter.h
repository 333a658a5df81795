#pragma once

#include <cstdint>

#include "gui/SegmentedMeter.h"

// Gain reduction in dB as a bar of equal segments growing from the right end
// leftwards: one segment per threshold of the meter table at or above the level
// (−5 dB lights five). Levels above −0.66666 dB light nothing. Every paint and
// every refresh draws the whole bar, so a window paint shows it at once.
class GainReductionMeter : public SegmentedMeter {
 public:
  // count segments share the bounds' width; at most the table's twelve.
  // Without either image the meter draws nothing.
  GainReductionMeter(const Rect& bounds, ImageResource* litImage, ImageResource* darkImage,
                     std::int16_t count);
  ~GainReductionMeter() override;

  void paintCells(Canvas* canvas, std::int16_t index, bool full) override;
  void setLevel(float level) override;

  std::int16_t cellWidth() const { return cellWidth_; }

 protected:
  std::int16_t cellWidth_;
};
