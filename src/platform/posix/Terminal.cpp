/*
 * Asks isatty about the descriptor under a C stream.
 */
#include "platform/Terminal.h"

#include <unistd.h>

namespace platform {

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

}  // namespace platform
