#include "editor/StateLampRow.h"

#include "editor/MeterTable.h"
#include "gui/ImageResource.h"

StateLampRow::StateLampRow(const Rect& bounds, ImageResource* litImage, ImageResource* darkImage)
    : SegmentedMeter(bounds, meterTableConfig(litImage, darkImage, kMeterTableSize)),
      drawRect_{bounds.left, bounds.top, bounds.left, bounds.bottom} {
  litIndex_ = 2;
}

StateLampRow::~StateLampRow() = default;

void StateLampRow::paintCells(Canvas* canvas, std::int16_t index, bool full) {
  // The panel under the row has no lamps, so a full repaint always draws them;
  // otherwise only a change of the lit lamp does.
  if (!ready_ || (!full && litIndex_ == lastIndex_)) return;
  darkImage_->blit(canvas, bounds_, {0, 0});
  const std::int32_t offset = std::int32_t(litIndex_) * kLampCellWidth;
  drawRect_.left = bounds_.left + offset;
  drawRect_.right = drawRect_.left + cellWidth_;
  // An index off the row lights nothing rather than drawing beside it.
  if (drawRect_.left >= bounds_.left && drawRect_.right <= bounds_.right)
    litImage_->blit(canvas, drawRect_, {offset, 0});
  lastIndex_ = index;
}

void StateLampRow::setLevel(float level) {
  // Truncation towards zero; a level no lamp index could come from, not a
  // number included, lights nothing.
  litIndex_ = level > -32769.0f && level < 32768.0f ? std::int16_t(level) : std::int16_t(-1);
}
