#pragma once

#include <cstdint>

#include "gui/Geometry.h"

class Canvas;
class RootFrame;

// A rectangle of the editor window that paints itself, takes mouse presses and
// knows whether it must be repainted. Reference counted: created with one
// reference, it deletes itself when the last one is released. Virtual
// operations are declared in their slot order.
class ViewBase {
 public:
  explicit ViewBase(const Rect& bounds);
  ViewBase(const ViewBase&) = delete;
  ViewBase& operator=(const ViewBase&) = delete;

  /* 0 */ virtual ~ViewBase();
  /* 1 */ virtual void paint(Canvas* canvas);
  // where is in window coordinates, inside the view.
  /* 2 */ virtual void handleMouseDown(Canvas* canvas, Point* where);
  /* 3 */ virtual void refresh(Canvas* canvas);
  /* 4 */ virtual bool handleDrop(char** items, std::int32_t count, std::int32_t kind, Point* where);
  /* 5 */ virtual bool handleWheel(Canvas* canvas, Point* where, float distance);
  /* 6 */ virtual void endEditing(Canvas* canvas);
  /* 7 */ virtual void beginEditing(Canvas* canvas);
  /* 8 */ virtual bool needsRepaint();
  /* 9 */ virtual void markForRepaint(bool flag);
  /* 10 */ virtual void acceptMouse(bool accept);
  /* 11 */ virtual bool acceptsMouse();
  // The hit area is kept for whoever asks; presses are routed by bounds.
  /* 12 */ virtual void setHitArea(const Rect& area);
  /* 13 */ virtual Rect& hitArea(Rect& out);
  /* 14 */ virtual void setTransparent(bool transparent);
  /* 15 */ virtual bool isTransparent();
  /* 16 */ virtual void setBounds(const Rect& bounds);
  /* 17 */ virtual void setOwnerFrame(RootFrame* frame);
  /* 18 */ virtual bool detachedFrom(RootFrame* frame);
  /* 19 */ virtual bool attachedTo(RootFrame* frame);
  /* 20 */ virtual void releaseRef();
  /* 21 */ virtual void addRef();
  /* 22 */ virtual int refCount();

  const Rect& bounds() const { return bounds_; }
  RootFrame* ownerFrame() const { return ownerFrame_; }

 protected:
  std::int32_t refCount_ = 1;
  Rect bounds_;
  Rect hitArea_;
  RootFrame* ownerFrame_ = nullptr;
  bool needsRepaint_ = true;
  bool mouseEnabled_ = true;
  bool transparent_ = false;
};
