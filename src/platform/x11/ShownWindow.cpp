/*
 * Shows a headless window and its children in an X window placed inside the host's. A flush
 * composes the surfaces into composed_, compares that with sent_, writes the differing pixels into
 * image_ in the visual's format and sends the changed blocks; an exposure is answered from image_
 * alone. The constructor and rescale both set up the image and buffers, and the three must keep
 * the same size. Requests that may fail run between beginTrap and endTrap of the thread's
 * connection, so an object belongs to the thread that made it.
 */
#include "platform/x11/ShownWindow.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/headless/HeadlessGraphics.h"
#include "platform/x11/X11Connection.h"

namespace platform {
namespace x11 {
namespace {

// StructureNotifyMask brings the DestroyNotify sent when the window goes together with its parent.
constexpr long kEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                         KeyReleaseMask | FocusChangeMask | EnterWindowMask | StructureNotifyMask;
// Never a colour of a surface, so that the first flush sends everything.
constexpr ColorRef kNothingSent = 0xFF000000u;

// Where an 8-bit channel goes in a pixel of the visual; -1 for a mask that is
// not eight bits in a row.
int shiftOf(unsigned long mask) {
  // A zero mask has no set bit, so the loop below would never end on it.
  if (!mask) return -1;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  // 0xFF00 is shifted 8 times and leaves 0xFF, so the answer is 8; the 5-bit mask 0xF800 leaves
  // 0x1F and is refused.
  return mask == 0xFF ? shift : -1;
}

}  // namespace

ShownWindow::ShownWindow(Display* display, WindowHandle top, ::Window parent, int width, int height)
    : display_(display), top_(top), parent_(parent), width_(std::max(width, 1)), height_(std::max(height, 1)) {
  X11Connection& c = connection();
  XWindowAttributes parentAttributes;
  // The parent's id comes from outside and may name no window; the trap turns the server's error
  // into a plain failure.
  c.beginTrap();
  const bool known = XGetWindowAttributes(display_, parent_, &parentAttributes) != 0;
  // endTrap comes first in the condition so that it runs whatever the call answered. Each early
  // return leaves window_ at 0, which isOpen reports.
  if (!c.endTrap() || !known) return;
  Visual* visual = parentAttributes.visual;
  // In a TrueColor visual a pixel is its channels shifted into place, which is all pixelOf can
  // make; other classes go through a colour table.
  if (visual->c_class != TrueColor) return;
  redShift_ = shiftOf(visual->red_mask);
  greenShift_ = shiftOf(visual->green_mask);
  blueShift_ = shiftOf(visual->blue_mask);
  if (redShift_ < 0 || greenShift_ < 0 || blueShift_ < 0) return;

  XSetWindowAttributes attributes{};
  attributes.event_mask = kEvents;
  // The surface is always complete: nothing of the server's own paints under it.
  attributes.background_pixmap = None;
  // Keeps the old contents at the top left on a resize, where the default may throw them away.
  attributes.bit_gravity = NorthWestGravity;
  attributes.colormap = parentAttributes.colormap;
  c.beginTrap();
  window_ = XCreateWindow(display_, parent_, 0, 0, unsigned(width_), unsigned(height_), 0, parentAttributes.depth,
                          InputOutput, visual, CWEventMask | CWBackPixmap | CWBitGravity | CWColormap, &attributes);
  if (!c.endTrap()) window_ = 0;
  if (!window_) return;
  XGCValues values{};
  values.graphics_exposures = False;
  gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
  visual_ = visual;
  depth_ = parentAttributes.depth;
  // Without an image nothing could be shown, so the window goes as well; the GC is left to the
  // destructor.
  if (!createImage(visual, parentAttributes.depth)) {
    XDestroyWindow(display_, window_);
    window_ = 0;
    return;
  }
  composed_.assign(std::size_t(width_) * std::size_t(height_), 0);
  sent_.assign(composed_.size(), kNothingSent);
  XMapWindow(display_, window_);
  XFlush(display_);
}

// Tries a shared image first and falls back to a plain one; true means image_ is ready with its
// memory. Expects shared_ to be false and image_ to be null on entry.
bool ShownWindow::createImage(Visual* visual, int depth) {
  X11Connection& c = connection();
  if (c.offersSharedMemory()) {
    image_ = XShmCreateImage(display_, visual, unsigned(depth), ZPixmap, nullptr, &segment_, unsigned(width_),
                             unsigned(height_));
    // flush writes one 32-bit word for each pixel, so no other pixel size will do.
    if (image_ && image_->bits_per_pixel == 32) {
      segment_.shmid =
          shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * std::size_t(height_), IPC_CREAT | 0600);
      if (segment_.shmid >= 0) {
        void* memory = shmat(segment_.shmid, nullptr, 0);
        if (memory != reinterpret_cast<void*>(-1)) {
          segment_.shmaddr = image_->data = static_cast<char*>(memory);
          segment_.readOnly = False;
          // A server that cannot reach the segment answers with an error later on, not through the
          // return value; endTrap waits for it.
          c.beginTrap();
          const bool attached = XShmAttach(display_, &segment_) != 0;
          shared_ = c.endTrap() && attached;
          if (!shared_) shmdt(memory);
        }
        // Once both sides are attached the segment goes when both let it go.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
      }
    }
    if (shared_) return true;
    if (image_) {
      // The image must not keep a pointer to memory that is no longer attached, or that
      // XDestroyImage did not get from malloc.
      image_->data = nullptr;
      XDestroyImage(image_);
      image_ = nullptr;
    }
  }
  // A server without shared memory, or one far away, takes the pixels in requests.
  image_ =
      XCreateImage(display_, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width_), unsigned(height_), 32, 0);
  if (!image_) return false;
  if (image_->bits_per_pixel != 32) {
    XDestroyImage(image_);
    image_ = nullptr;
    return false;
  }
  // The row length is known only once Xlib has made the image. The memory has to come from
  // malloc's family because XDestroyImage frees it.
  image_->data = static_cast<char*>(std::calloc(std::size_t(image_->bytes_per_line), std::size_t(height_)));
  if (!image_->data) {
    XDestroyImage(image_);
    image_ = nullptr;
  }
  return image_ != nullptr;
}

ShownWindow::~ShownWindow() {
  X11Connection& c = connection();
  c.beginTrap();
  if (shared_) XShmDetach(display_, &segment_);
  // Once the server has destroyed the window its id is no longer ours to use.
  if (window_ && !gone_) XDestroyWindow(display_, window_);
  c.endTrap();
  if (gc_) XFreeGC(display_, gc_);
  if (image_) {
    if (shared_) {
      // The server's side was detached above and endTrap waited for that, so our side can go now.
      shmdt(segment_.shmaddr);
      image_->data = nullptr;
    }
    XDestroyImage(image_);
  }
}

void ShownWindow::rescale() {
  if (!window_ || gone_) return;
  int width = 0;
  int height = 0;
  if (!windowSize(top_, width, height)) return;
  scale_ = windowScale(top_);
  // Rounded to the nearest device pixel and at least 1: a width of 401 at a scale of 1.5 becomes
  // 602.
  width_ = std::max(int(width * scale_ + 0.5), 1);
  height_ = std::max(int(height * scale_ + 0.5), 1);
  X11Connection& c = connection();
  c.beginTrap();
  if (shared_) XShmDetach(display_, &segment_);
  c.endTrap();
  if (image_) {
    if (shared_) {
      shmdt(segment_.shmaddr);
      image_->data = nullptr;
    }
    XDestroyImage(image_);
    image_ = nullptr;
  }
  // createImage takes a true shared_ as its own success, so a leftover value would hide a failed
  // attach.
  shared_ = false;
  segment_ = XShmSegmentInfo{};
  XResizeWindow(display_, window_, unsigned(width_), unsigned(height_));
  // image_ is null after a failure, so isOpen turns false and flush and expose do nothing.
  if (!createImage(visual_, depth_)) return;
  composed_.assign(std::size_t(width_) * std::size_t(height_), 0);
  // The new image is empty, so every pixel has to count as changed at the next flush.
  sent_.assign(composed_.size(), kNothingSent);
}

void ShownWindow::addChild(WindowHandle child, WindowHandle parent, int x, int y) {
  children_.push_back({child, parent, x, y});
}

void ShownWindow::removeChild(WindowHandle child) {
  // Children of the removed window stay listed, but offsetOf no longer finds their parent, so they
  // are neither painted nor hit.
  children_.erase(
      std::remove_if(children_.begin(), children_.end(), [child](const Child& c) { return c.window == child; }),
      children_.end());
}

bool ShownWindow::holds(WindowHandle window) const {
  if (window == top_) return true;
  for (const Child& c : children_)
    if (c.window == window) return true;
  return false;
}

// Adds up positions on the way to the top: a child at (10, 20) holding one at (5, 5) gives (15,
// 25) for the inner one. False when the window or one of its parents below the top is hidden or
// not listed; the offset is then only a partial sum.
bool ShownWindow::offsetOf(WindowHandle window, PixelPoint& offset) const {
  offset = {0, 0};
  while (window != top_) {
    const Child* found = nullptr;
    for (const Child& c : children_)
      if (c.window == window) found = &c;
    if (!found || !(windowStyle(window) & kWindowVisible)) return false;
    offset.x += found->x;
    offset.y += found->y;
    window = found->parent;
  }
  return true;
}

WindowHandle ShownWindow::windowAt(PixelPoint& point) const {
  // floor and not a cast, which rounds towards zero: at a scale of 2, a point at -1 must become -1
  // and not 0, which lies inside the window.
  if (scale_ != 1.0) point = {int(std::floor(point.x / scale_)), int(std::floor(point.y / scale_))};
  // Children are painted in the order they were made, so the last one is on top.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    PixelPoint offset;
    int width = 0;
    int height = 0;
    if (!offsetOf(it->window, offset) || !windowSize(it->window, width, height)) continue;
    const int x = point.x - offset.x;
    const int y = point.y - offset.y;
    if (x >= 0 && y >= 0 && x < width && y < height) {
      point = {x, y};
      return it->window;
    }
  }
  // Also the answer for a point outside the top window, which then stays in the top window's
  // logical coordinates.
  return top_;
}

void ShownWindow::paintWaiting() {
  updateWindow(top_);
  // A child's paint may close another child: go by handle, not by position.
  std::vector<WindowHandle> children;
  for (const Child& c : children_) children.push_back(c.window);
  for (WindowHandle child : children)
    if (holds(child)) updateWindow(child);
}

void ShownWindow::compose() {
  int width = 0;
  int height = 0;
  const ColorRef* pixels = headless::windowPixels(top_, width, height);
  if (!pixels) return;
  // The surface and the X window may differ in size, so only the part they share is copied.
  const int w = std::min(width, width_);
  const int h = std::min(height, height_);
  for (int y = 0; y < h; ++y)
    std::copy(pixels + std::size_t(y) * std::size_t(width), pixels + std::size_t(y) * std::size_t(width) + w,
              composed_.begin() + std::ptrdiff_t(y) * width_);
  for (const Child& c : children_) {
    PixelPoint offset;
    if (!offsetOf(c.window, offset)) continue;
    // Positions are logical and surfaces are copied pixel for pixel, so only the offset is scaled:
    // (15, 25) at 1.5 becomes (23, 38).
    offset = {int(std::floor(offset.x * scale_ + 0.5)), int(std::floor(offset.y * scale_ + 0.5))};
    const ColorRef* child = headless::windowPixels(c.window, width, height);
    if (!child) continue;
    for (int y = 0; y < height; ++y) {
      const int ty = offset.y + y;
      // A child may reach past the window's edges; what lies outside is dropped.
      if (ty < 0 || ty >= height_) continue;
      for (int x = 0; x < width; ++x) {
        const int tx = offset.x + x;
        if (tx >= 0 && tx < width_)
          composed_[std::size_t(ty) * std::size_t(width_) + std::size_t(tx)] =
              child[std::size_t(y) * std::size_t(width) + std::size_t(x)];
      }
    }
  }
}

std::uint32_t ShownWindow::pixelOf(ColorRef color) const {
  // A ColorRef has red in its low byte: 0xC86432 with shifts of 16, 8 and 0 becomes 0x3264C8.
  return std::uint32_t(color & 0xFF) << redShift_ | std::uint32_t(color >> 8 & 0xFF) << greenShift_ |
         std::uint32_t(color >> 16 & 0xFF) << blueShift_;
}

// Changed rows close together go in one block; a run of unchanged rows this
// long starts a new one, so that changes far apart travel separately.
constexpr int kBlockGap = 8;

void ShownWindow::flush() {
  if (!isOpen() || gone_) return;
  compose();
  int left = width_, top = -1, right = 0, bottom = 0;
  // The extra step at height_ has no row of its own; it only sends the last open block.
  for (int y = 0; y <= height_; ++y) {
    int rowLeft = width_, rowRight = 0;
    if (y < height_) {
      const std::size_t row = std::size_t(y) * std::size_t(width_);
      // Rows are found by bytes_per_line, as Xlib may pad them.
      auto* line = reinterpret_cast<std::uint32_t*>(image_->data + std::ptrdiff_t(y) * image_->bytes_per_line);
      for (int x = 0; x < width_; ++x) {
        const ColorRef c = composed_[row + std::size_t(x)];
        if (c == sent_[row + std::size_t(x)]) continue;
        // sent_ and the image change together, so the image holds what expose must send again.
        sent_[row + std::size_t(x)] = c;
        line[x] = pixelOf(c);
        rowLeft = std::min(rowLeft, x);
        rowRight = x + 1;
      }
    }
    const bool changed = rowLeft < rowRight;
    // With rows 10, 12 and 30 changed, the first block ends at 13 and is sent at row 21, after 8
    // unchanged rows; row 30 starts a second one.
    if (top >= 0 && (y == height_ || y - bottom >= kBlockGap)) {
      send(left, top, right - left, bottom - top);
      top = -1;
    }
    if (!changed) continue;
    if (top < 0) {
      top = y;
      left = width_;
      right = 0;
    }
    left = std::min(left, rowLeft);
    right = std::max(right, rowRight);
    bottom = y + 1;
  }
}

void ShownWindow::expose(int x, int y, int width, int height) {
  if (!isOpen() || gone_) return;
  x = std::max(x, 0);
  y = std::max(y, 0);
  // An exposure may still describe the size before a resize, so it is cut to the present one.
  width = std::min(width, width_ - x);
  height = std::min(height, height_ - y);
  if (width > 0 && height > 0) send(x, y, width, height);
}

void ShownWindow::send(int x, int y, int width, int height) {
  if (shared_) {
    XShmPutImage(display_, window_, gc_, image_, x, y, x, y, unsigned(width), unsigned(height), False);
    // The next flush writes into the same memory: the server must be done with it.
    XSync(display_, False);
  } else {
    // XPutImage copies the pixels into the request, so the image may be written again at once and
    // a flush is enough.
    XPutImage(display_, window_, gc_, image_, x, y, x, y, unsigned(width), unsigned(height));
    XFlush(display_);
  }
}

}  // namespace x11
}  // namespace platform
