#pragma once

#include "platform/Window.h"

// The headless backend's edit box, the procedure of its system class "EDIT". It
// keeps the text, the selection, the font and the margins of each box, takes
// typed characters and a few editing keys, answers the text messages, and
// paints itself with the colours and brush its parent gives it.
namespace platform {
namespace headless {

MessageResult PLATFORM_WINDOW_CALL editBoxProcedure(WindowHandle window, MessageId message,
                                                    WordParam wordParam, LongParam longParam);

}  // namespace headless
}  // namespace platform
