/*
 * Draws a level as a bar lit from its right end. setLevel turns the level into a number of
 * segments, and paintCells derives the lit rectangle from it, so a new level shows at the next
 * paint.
 */
#include "editor/GainReductionMeter.h"

#include "editor/MeterTable.h"
#include "gui/ImageResource.h"

GainReductionMeter::GainReductionMeter(const Rect& bounds, ImageResource* litImage,
                                       ImageResource* darkImage, std::int16_t count)
    : SegmentedMeter(bounds, meterTableConfig(litImage, darkImage, count)),
      cellWidth_(count_ > 0 ? std::int16_t(bounds.width() / count_) : std::int16_t(0)) {}

GainReductionMeter::~GainReductionMeter() = default;

void GainReductionMeter::paintCells(Canvas* canvas, std::int16_t index, bool) {
  if (!ready_) return;
  darkImage_->blit(canvas, bounds_, {0, 0});
  // The lit part shows the left end of the lit image at the right end of the bar.
  const Rect lit{bounds_.left + (count_ - litIndex_) * cellWidth_, bounds_.top, bounds_.right,
                 bounds_.bottom};
  if (lit.left < lit.right) litImage_->blit(canvas, lit, {0, 0});
  lastIndex_ = index;
}

void GainReductionMeter::setLevel(float level) {
  // The negated test also sends not-a-number here.
  if (!(level < -0.66666f)) {
    litIndex_ = -1;
    return;
  }
  // A level of -7 passes six thresholds, down to -5.99, and stops at -7.99.
  std::int16_t i = 0;
  if (ready_)
    while (i < count_ && level <= thresholds_[i]) ++i;
  litIndex_ = i;
}
