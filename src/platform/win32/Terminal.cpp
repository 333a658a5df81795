/*
 * Asks the C runtime whether a stream's descriptor is a character device.
 */
#include "platform/Terminal.h"

#include <io.h>

namespace platform {

bool isTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace platform
