#include "platform/headless/DisplayLink.h"

namespace platform {
namespace headless {
namespace {
DisplayLink* link = nullptr;
}

void setDisplayLink(DisplayLink* l) { link = l; }
DisplayLink* displayLink() { return link; }

}  // namespace headless
}  // namespace platform
