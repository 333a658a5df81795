#pragma once

#include <cstdint>

#include "gui/ControlBase.h"

// Orientation bits of a fader's style, applied in this order over the default
// taken from the bounds (horizontal when wider than high; a vertical fader has
// position 0 at the bottom), each later one overriding the earlier ones.
constexpr std::int32_t kFaderHorizontal = 1;
constexpr std::int32_t kFaderVertical = 2;
constexpr std::int32_t kFaderLeftToRight = 8;
constexpr std::int32_t kFaderRightToLeft = 16;
constexpr std::int32_t kFaderTopToBottom = 32;
constexpr std::int32_t kFaderBottomToTop = 64;

// A slider: a handle image moving along a straight track over a background
// image, optionally in a fixed number of steps. The value field holds the
// handle's position p in 0..1; setValue and value map it to and from the
// minimum and maximum. Virtual operations continue the control's slot order.
class LinearFader : public ControlBase {
 public:
  // Takes a reference on each image. trackOffset is the point of trackImage
  // drawn at the control's top-left corner. minOffset and maxOffset place the
  // handle's leading edge at positions 0 and 1 from the bounds' leading edge; a
  // maxOffset of 0 puts position 1 where the handle meets the far end.
  LinearFader(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex,
              ImageResource* handleImage, ImageResource* trackImage, const Point& trackOffset,
              std::int32_t style, std::int32_t steps, std::int32_t minOffset, std::int32_t maxOffset);
  ~LinearFader() override;

  void paint(Canvas* canvas) override;
  // Drags only from a press on the handle, with the left button alone.
  void handleMouseDown(Canvas* canvas, Point* where) override;
  void setValue(float value) override;
  float value() override;

  /* 40 */ virtual void setKeyedHandle(bool keyed);
  /* 41 */ virtual void setHandleOrigin(const Point& origin);
  // 0 is continuous.
  /* 42 */ virtual void setSteps(std::int32_t steps);

  float position() const { return value_; }
  bool horizontal() const { return horizontal_; }
  bool inverted() const { return inverted_; }
  // Window coordinates along the axis of the handle's leading edge.
  std::int32_t minPos() const { return minPos_; }
  std::int32_t maxPos() const { return maxPos_; }
  // Where the last paint put it.
  std::int32_t handlePos() const { return handlePos_; }
  std::int32_t steps() const { return steps_; }
  // The position a drag gives with the handle's leading edge at t along the
  // travel (0 at minPos, 1 at maxPos, anything beyond): on the nearest step,
  // limited to 0..1, and turned round where the fader is inverted.
  float dragPosition(float t) const;

 protected:
  ImageResource* handleImage_;
  ImageResource* trackImage_;
  std::int32_t handleWidth_ = 0;
  std::int32_t handleHeight_ = 0;
  Point trackOffset_;
  Point handleOrigin_{0, 0};
  std::int32_t minPos_;
  std::int32_t maxPos_;
  std::int32_t steps_;
  std::int32_t style_;
  bool horizontal_;
  bool inverted_;
  std::int32_t handlePos_ = 0;
  bool keyedHandle_ = true;
};
