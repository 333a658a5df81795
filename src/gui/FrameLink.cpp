#include "gui/FrameLink.h"

// There is no frame class yet: every frame answers as one without an editor or
// window, so views and controls work on their own.

EditorCore* frameEditor(RootFrame*) { return nullptr; }
void* frameWindow(RootFrame*) { return nullptr; }
void frameNotifyBeginEdit(RootFrame*, std::int32_t) {}
std::int32_t frameNotifyEndEdit(RootFrame*, std::int32_t) { return 0; }
