#pragma once

#include <cstdio>

// For the command-line tools: whether a stream is a terminal a person watches.
namespace platform {

bool isTerminal(std::FILE* stream);

}  // namespace platform
