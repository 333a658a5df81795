#pragma once

#include <cstdint>

#include "gui/ControlBase.h"
#include "gui/RootFrame.h"

// The control of an editor's frame that carries the tag, or null (also without
// a frame).
inline ControlBase* controlWithTag(RootFrame* frame, std::int32_t tag) {
  for (std::int32_t i = 0; frame && i < frame->viewCount(); ++i)
    if (auto* c = dynamic_cast<ControlBase*>(frame->view(i)))
      if (c->paramIndex() == tag) return c;
  return nullptr;
}
