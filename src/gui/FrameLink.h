#pragma once

#include <cstdint>

class FrameOwner;
class RootFrame;

// What views ask of the frame that holds them. Views reach their frame only
// through these, so the view classes build without the frame's own header; a
// null frame is allowed everywhere and answers as a frame without an editor.

// The editor that owns the frame, or null.
FrameOwner* frameEditor(RootFrame* frame);
// The frame's native window, or null.
void* frameWindow(RootFrame* frame);
// Begin and end of a control edit, forwarded to the editor's host.
void frameNotifyBeginEdit(RootFrame* frame, std::int32_t paramIndex);
std::int32_t frameNotifyEndEdit(RootFrame* frame, std::int32_t paramIndex);
