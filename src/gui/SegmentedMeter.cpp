/*
 * Draws a level bar by copying strips from a lit and a dark image of the whole meter. setLevel()
 * only picks an index into the thresholds; refresh() then paints just the strip between the edge
 * last drawn and the new one, so drawnEdge_ has to match what is on the screen. paint() starts
 * over from a dark meter.
 */
#include "gui/SegmentedMeter.h"

#include <new>

#include "gui/ImageResource.h"

SegmentedMeter::SegmentedMeter(const Rect& bounds, const MeterConfig& config)
    : ViewBase(bounds),
      count_(config.count),
      orientation_(bounds.width() < bounds.height() ? kMeterVertical : kMeterHorizontal),
      floorLevel_(config.floorLevel) {
  if (!config.levels || config.count <= 0 || !config.litImage || !config.darkImage) return;
  thresholds_.reset(new (std::nothrow) float[std::size_t(config.count)]);
  extents_.reset(new (std::nothrow) std::int16_t[std::size_t(config.count)]);
  if (!thresholds_ || !extents_) {
    thresholds_.reset();
    extents_.reset();
    return;
  }
  for (std::int16_t i = 0; i < config.count; ++i) {
    thresholds_[i] = config.levels[i].threshold;
    extents_[i] = config.levels[i].extent;
  }
  litImage_ = config.litImage;
  darkImage_ = config.darkImage;
  litImage_->addRef();
  darkImage_->addRef();
  drawnEdge_ = extents_[0];
  // Set last, once both arrays and both references are held; the destructor releases the images
  // only when it is set.
  ready_ = true;
}

SegmentedMeter::~SegmentedMeter() {
  if (!ready_) return;
  litImage_->releaseRef();
  darkImage_->releaseRef();
}

void SegmentedMeter::paint(Canvas* canvas) {
  if (!ready_) return;
  // The whole meter dark, then the bar of the current level over it: a full
  // repaint shows the level without waiting for it to change.
  paintCells(canvas, count_, true);
  paintCells(canvas, litIndex_, false);
}

void SegmentedMeter::refresh(Canvas* canvas) {
  if (ready_) paintCells(canvas, litIndex_, false);
}

std::int16_t SegmentedMeter::extentOf(std::int16_t index) const {
  // The index count_, meaning nothing lit, has extent 0.
  return index < 0 || index >= count_ ? std::int16_t(0) : extents_[index];
}

void SegmentedMeter::paintCells(Canvas* canvas, std::int16_t index, bool full) {
  if (!ready_) return;
  const std::int32_t newEdge = extentOf(index);
  std::int32_t oldEdge;
  if (full) {
    oldEdge = extents_[0];
    lastIndex_ = -1;
  } else {
    oldEdge = drawnEdge_;
    lastIndex_ = index;
  }
  // A growing bar is lit over the new part, a shrinking one darkened over the lost part. Going
  // from 40 to 25 in a vertical meter 100 high copies dark rows 60 to 75, the same rows they cover
  // in the meter.
  ImageResource* image = newEdge >= oldEdge ? litImage_ : darkImage_;
  const std::int32_t smaller = newEdge < oldEdge ? newEdge : oldEdge;
  const std::int32_t larger = newEdge < oldEdge ? oldEdge : newEdge;
  if (orientation_ == kMeterHorizontal)
    image->blit(canvas, {bounds_.left + smaller, bounds_.top, bounds_.left + larger, bounds_.bottom},
                {smaller, 0});
  else
    image->blit(canvas, {bounds_.left, bounds_.bottom - larger, bounds_.right, bounds_.bottom - smaller},
                {0, bounds_.height() - larger});
  drawnEdge_ = full ? std::int16_t(0) : std::int16_t(newEdge);
}

void SegmentedMeter::setLevel(float level) {
  if (!ready_) {
    litIndex_ = 0;
    return;
  }
  std::int16_t i = 0;
  while (i < count_ && !(thresholds_[i] <= level)) ++i;
  if (i == count_) i = level >= floorLevel_ ? std::int16_t(count_ - 1) : count_;
  litIndex_ = i;
}
