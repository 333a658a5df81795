/*
 * Forwards each call to the frame and absorbs a null one here: lookups give null, begin-edit does
 * nothing and end-edit returns 0.
 */
#include "gui/FrameLink.h"

#include "gui/RootFrame.h"

FrameOwner* frameEditor(RootFrame* frame) { return frame ? frame->editor() : nullptr; }
void* frameWindow(RootFrame* frame) { return frame ? frame->window() : nullptr; }

void frameNotifyBeginEdit(RootFrame* frame, std::int32_t paramIndex) {
  if (frame) frame->notifyBeginEdit(paramIndex);
}

std::int32_t frameNotifyEndEdit(RootFrame* frame, std::int32_t paramIndex) {
  return frame ? frame->notifyEndEdit(paramIndex) : 0;
}
