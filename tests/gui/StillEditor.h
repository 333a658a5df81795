#pragma once

#include "gui/FrameOwner.h"

// An editor that a frame can belong to and that does nothing while a control
// follows the mouse, as the editor core of the host interface does.
struct StillEditor final : FrameOwner {
  void pumpWhileTracking() override {}
  void offerScaleMenu(const Point&) override {}
};
