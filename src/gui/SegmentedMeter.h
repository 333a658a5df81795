#pragma once

#include <cstdint>
#include <memory>

#include "gui/ViewBase.h"

class ImageResource;

// One level of a meter: from threshold upwards the bar is extent pixels long.
struct MeterLevel {
  float threshold;
  std::int16_t extent;
  std::int16_t unused;
};

// What a meter is built from; read once by the constructor. Levels run from the
// highest (longest bar) to the lowest. Below the last threshold the last entry
// still lights down to floorLevel.
struct MeterConfig {
  const MeterLevel* levels;
  float floorLevel;
  std::int16_t count;
  ImageResource* litImage;
  ImageResource* darkImage;
};

constexpr std::int16_t kMeterHorizontal = 1;
constexpr std::int16_t kMeterVertical = 2;

// A level shown as a lit bar, from the left edge when horizontal, from the
// bottom edge when vertical (bounds narrower than high). Two images of the whole
// meter, all lit and all dark, provide the pixels: a refresh copies only the
// strip between the bar end on screen and the new one. A window paint draws the
// whole meter dark and the bar of the current level over it. Virtual operations
// continue the view's slot order.
class SegmentedMeter : public ViewBase {
 public:
  // Without levels or either image, or without memory, the meter draws nothing.
  SegmentedMeter(const Rect& bounds, const MeterConfig& config);
  ~SegmentedMeter() override;

  void paint(Canvas* canvas) override;
  // Draws whatever changed since the last refresh, asked or not.
  void refresh(Canvas* canvas) override;

  // Brings the bar on screen to the extent of level index (none when index is
  // outside the table); full starts from the whole meter lit instead.
  /* 23 */ virtual void paintCells(Canvas* canvas, std::int16_t index, bool full);
  // Chooses the level for the next refresh; draws nothing.
  /* 24 */ virtual void setLevel(float level);

  bool ready() const { return ready_; }
  std::int16_t count() const { return count_; }
  std::int16_t litIndex() const { return litIndex_; }
  std::int16_t lastIndex() const { return lastIndex_; }
  std::int16_t orientation() const { return orientation_; }
  std::int16_t drawnEdge() const { return drawnEdge_; }

 protected:
  std::int16_t extentOf(std::int16_t index) const;

  ImageResource* litImage_ = nullptr;
  ImageResource* darkImage_ = nullptr;
  std::unique_ptr<float[]> thresholds_;
  std::unique_ptr<std::int16_t[]> extents_;
  std::int16_t count_;
  std::int16_t lastIndex_ = -1;
  std::int16_t litIndex_ = -1;
  std::int16_t orientation_;
  std::int16_t drawnEdge_ = 0;
  float floorLevel_;
  bool ready_ = false;
};
