#pragma once

#include <cstdint>

#include "dsp/RangeMap.h"
#include "gui/ControlBase.h"

// The pass band of the gate's key filter: two vertical handles over a strip
// image, the band between them filled. The edges are kept as pixel columns and
// mapped linearly over the control's width to and from normalised values; the
// frequency scale printed beside the strip is the processing side's business.
// The inherited value, minimum and maximum are not used. Virtual operations
// continue the control's slot order.
class FrequencyRangeControl : public ControlBase {
 public:
  // Takes a reference on image. handleCount and the two reserved arguments are
  // kept and not read.
  FrequencyRangeControl(const Rect& bounds, ControlListener* listener, std::int32_t tag,
                        std::int32_t handleCount, ImageResource* image, std::int32_t reserved1,
                        std::int32_t reserved2);
  ~FrequencyRangeControl() override;

  void paint(Canvas* canvas) override;
  // Grabs the edge whose grip zone holds the press (the low one first) and
  // drags it while the left button is down.
  void handleMouseDown(Canvas* canvas, Point* where) override;
  // Paints only when an edge moved since the last paint.
  void refresh(Canvas* canvas) override;
  // Six columns from x to x + 5 over the control's height.
  /* 40 */ virtual void paintHandle(Canvas* canvas, std::int32_t x);

  // halfWidth is half the width of a grip zone; also sets up the edge mapping,
  // so it comes before the first setPair.
  void configure(std::int32_t halfWidth);
  // Low and high edge as normalised values.
  void setPair(const float pair[2]);
  void getPair(float out[2]);

  float lowEdge() const { return lowEdge_; }
  float highEdge() const { return highEdge_; }
  std::int32_t halfWidth() const { return halfWidth_; }
  float minimumGap() const { return minimumGap_; }
  Color bandColor() const { return bandColor_; }
  bool repaintPending() const { return repaintPending_ != 0; }
  ImageResource* image() const { return image_; }
  std::int32_t handleCount() const { return handleCount_; }

 private:
  bool inHitZone(const Point& p) const;
  bool inDragArea(const Point& p) const;

  std::int32_t handleCount_;
  std::int32_t repaintPending_ = 0;
  std::int32_t halfWidth_ = 0;
  float minimumGap_ = 14.0f;
  Color bandColor_{0, 130, 0, 0};
  // The grip zone tested last.
  std::int32_t hitLeft_ = 0;
  std::int32_t hitTop_;
  std::int32_t hitRight_ = 0;
  std::int32_t hitBottom_;
  // Pointer positions a drag follows; anything else leaves the edge alone.
  std::int32_t dragLeft_;
  std::int32_t dragTop_;
  std::int32_t dragRight_;
  std::int32_t dragBottom_;
  float lowEdge_ = 0.0f;
  float highEdge_ = 0.0f;
  ImageResource* image_;
  std::int32_t reserved1_;
  std::int32_t reserved2_;
  // Pixel column to normalised value.
  dsp::RangeMap edgeMap_{dsp::RangeMap::kLinear};
};
