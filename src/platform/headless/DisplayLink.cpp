#include "platform/headless/DisplayLink.h"

#include <atomic>

namespace platform {
namespace headless {
namespace {
// Set while the library loads and unloads, read from every user-interface thread.
std::atomic<DisplayLink*> link{nullptr};
}

void setDisplayLink(DisplayLink* l) { link.store(l, std::memory_order_release); }
DisplayLink* displayLink() { return link.load(std::memory_order_acquire); }

}  // namespace headless
}  // namespace platform
