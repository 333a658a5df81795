#pragma once

#include <cstdint>

#include "gui/ControlBase.h"

// A knob: a section of a backdrop image with a handle on top, either a small
// image travelling on a circle or a short line from the rim towards the centre.
// The value follows the handle's angle over the sweep, which by default starts at
// the lower left and runs clockwise over 270 degrees to the lower right. Dragging
// is circular (the value follows the angle under the pointer) or linear (right
// and up increase), chosen by the module-wide knob mode and alt. Virtual
// operations continue the control's slot order.
class RotaryControl : public ControlBase {
 public:
  // Takes a reference on handleImage, if one is given. sourceOffset is the point
  // of the backdrop drawn at the control's top-left corner.
  RotaryControl(const Rect& bounds, ControlListener* listener, std::int32_t paramIndex,
                ImageResource* backdrop, ImageResource* handleImage, const Point& sourceOffset);
  ~RotaryControl() override;

  void paint(Canvas* canvas) override;
  void handleMouseDown(Canvas* canvas, Point* where) override;
  bool handleWheel(Canvas* canvas, Point* where, float distance) override;

  /* 40 */ virtual void paintPointer(Canvas* canvas);
  // Angles in radians, counter-clockwise from the positive x axis; a negative
  // extent runs clockwise. Both setters recompute the angle mapping from the
  // current minimum and maximum, which later range changes leave alone.
  /* 41 */ virtual void setSweepStart(float angle);
  /* 42 */ virtual float sweepStart();
  /* 43 */ virtual void setSweepExtent(float angle);
  /* 44 */ virtual float sweepExtent();
  // Relative to the control's top-left corner.
  /* 45 */ virtual Point& handlePoint(Point& out);
  /* 46 */ virtual float valueAtPoint(const Point& where);
  /* 47 */ virtual void setHandleInset(std::int32_t inset);
  /* 48 */ virtual void setHandleShadowColor(const Color& color);
  /* 49 */ virtual void setHandleColor(const Color& color);
  // Null drops the image and keeps the inset; an image sets the inset to half
  // its width plus 2.5 pixels.
  /* 50 */ virtual void setHandleImage(ImageResource* image);
  // Linear drags with shift need this many times the distance.
  /* 51 */ virtual void setFineFactor(float factor);
  /* 52 */ virtual float fineFactor();

  ImageResource* handleImage() const { return handleImage_; }
  std::int32_t handleInset() const { return handleInset_; }
  Color handleColor() const { return handleColor_; }
  Color handleShadowColor() const { return handleShadowColor_; }

 protected:
  void updateAngleMapping();

  Point sourceOffset_;
  Color handleColor_ = kColorWhite;
  Color handleShadowColor_ = kColorGrey;
  ImageResource* handleImage_;
  std::int32_t handleInset_;
  float sweepStart_;
  float sweepExtent_;
  // Half the angle outside the sweep: presses there go to the nearer end.
  float deadZoneHalf_ = 0.0f;
  float valuePerRadian_ = 0.0f;
  float valueAtZeroAngle_ = 0.0f;
  float radius_;
  float fineFactor_ = 1.5f;
};
