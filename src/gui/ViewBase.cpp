/*
 * Supplies a view's default behaviour: input handlers that do nothing or decline, and plain state
 * for bounds, repainting, mouse and transparency. markForRepaint sets the flag that refresh later
 * consumes by painting, while addRef and releaseRef govern the object's lifetime.
 */
#include "gui/ViewBase.h"

ViewBase::ViewBase(const Rect& bounds) : bounds_(bounds), hitArea_(bounds) {}

ViewBase::~ViewBase() = default;

void ViewBase::paint(Canvas*) {}
void ViewBase::handleMouseDown(Canvas*, Point*) {}

// The flag is cleared after paint, so a repaint that paint itself requests for this view is
// dropped.
void ViewBase::refresh(Canvas* canvas) {
  if (needsRepaint()) {
    paint(canvas);
    markForRepaint(false);
  }
}

bool ViewBase::handleDrop(char**, std::int32_t, std::int32_t, Point*) { return false; }
bool ViewBase::handleWheel(Canvas*, Point*, float) { return false; }
void ViewBase::endEditing(Canvas*) {}
void ViewBase::beginEditing(Canvas*) {}
bool ViewBase::needsRepaint() { return needsRepaint_; }
void ViewBase::markForRepaint(bool flag) { needsRepaint_ = flag; }
void ViewBase::acceptMouse(bool accept) { mouseEnabled_ = accept; }
bool ViewBase::acceptsMouse() { return mouseEnabled_; }
void ViewBase::setHitArea(const Rect& area) { hitArea_ = area; }

Rect& ViewBase::hitArea(Rect& out) {
  out = hitArea_;
  return out;
}

void ViewBase::setTransparent(bool transparent) { transparent_ = transparent; }
bool ViewBase::isTransparent() { return transparent_; }

void ViewBase::setBounds(const Rect& bounds) {
  bounds_ = bounds;
  markForRepaint(true);
}

void ViewBase::setOwnerFrame(RootFrame* frame) { ownerFrame_ = frame; }
bool ViewBase::detachedFrom(RootFrame*) { return true; }
bool ViewBase::attachedTo(RootFrame*) { return true; }

// A new view holds one reference, so after one addRef it takes two releases to delete it. Nothing
// may touch a member after the delete.
void ViewBase::releaseRef() {
  if (refCount_ <= 0) return;
  if (--refCount_ == 0) delete this;
}

void ViewBase::addRef() { ++refCount_; }
int ViewBase::refCount() { return refCount_; }
