#include "gui/ToolkitWindow.h"

#include <cstring>

#include "gui/EditorHost.h"
#include "gui/Geometry.h"
#include "gui/RootFrame.h"
#include "gui/ScaleMenu.h"
#include "gui/WindowDriver.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "platform/Window.h"

ToolkitWindow::ToolkitWindow(EditorHost* host)
    : host_(host), lastPumpTime_(platform::tickCount()), userInterfaceThread_(std::this_thread::get_id()) {
  for (auto& t : texts_) std::strcpy(t, "????????????");
  platform::beginOleUse();
}

ToolkitWindow::~ToolkitWindow() { platform::endOleUse(); }

void ToolkitWindow::requestUpdate() {
  if (driver_) driver_->updateRequested();
}

void ToolkitWindow::reportedRectChanged() {
  if (driver_) driver_->sizeChanged();
}

std::int32_t ToolkitWindow::open(void* parentWindow) {
  userInterfaceThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  dropDeferredParameters();
  requestUpdate();
  parentWindow_ = parentWindow;
  return 0;
}

void ToolkitWindow::setTexts(const char* text1, const char* text2, const char* text3) {
  const char* texts[3] = {text1, text2, text3};
  for (int i = 0; i < 3; ++i)
    if (texts[i] && std::strlen(texts[i]) <= kTextSize - 2) std::strcpy(texts_[i], texts[i]);
}

float ToolkitWindow::defaultValueForTag(ControlBase*) { return 0.0f; }

void ToolkitWindow::idle() {
  // A change that came in on another thread asks for its update here.
  if (updateDeferred_.exchange(false, std::memory_order_relaxed)) requestUpdate();
  // A host that idles the window from inside the drag pump's host call must not
  // cause a nested repaint.
  if (inPump_) return;
  platform::dispatchWindowEvents();
  if (driver_) driver_->runRequestedUpdate();
  if (frame_) frame_->repaintIfNeeded();
}

std::int32_t ToolkitWindow::setRotaryMode(std::int32_t mode) {
  gModuleKnobMode.store(mode, std::memory_order_relaxed);
  return 1;
}

// The frame finds the view under the cursor itself.
std::int32_t ToolkitWindow::wheel(std::int32_t distance) {
  if (!frame_) return 0;
  Point origin{0, 0};
  return frame_->handleWheel(nullptr, &origin, float(distance)) ? 1 : 0;
}

void ToolkitWindow::setParameter(std::int32_t index, float value) {
  if (onUserInterfaceThread())
    requestUpdate();
  else
    deferParameter(index, value);
}

// The flag goes last, so that whoever sees it also sees the value.
void ToolkitWindow::deferParameter(std::int32_t index, float value) {
  if (index >= 0 && index < kDeferredCapacity) {
    DeferredParameter& d = deferred_[index];
    d.value.store(value, std::memory_order_relaxed);
    d.order.store(deferredOrder_.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
    d.pending.store(true, std::memory_order_release);
  }
  updateDeferred_.store(true, std::memory_order_relaxed);
}

void ToolkitWindow::dropDeferredParameters() {
  for (DeferredParameter& d : deferred_) d.pending.store(false, std::memory_order_relaxed);
}

void ToolkitWindow::repaint() {
  if (frame_) frame_->repaintView(nullptr);
}

bool ToolkitWindow::copyPicture(std::uint32_t* pixels, std::int64_t capacity) const {
  if (!pixels || !frame_ || !frame_->window()) return false;
  platform::WindowHandle window = frame_->window();
  int width = 0;
  int height = 0;
  if (!platform::windowSize(window, width, height)) return false;
  const double factor = platform::windowScale(window);
  width = int(width * factor + 0.5);
  height = int(height * factor + 0.5);
  if (std::int64_t(width) * height > capacity) return false;
  platform::updateWindow(window);
  platform::DrawContext context = platform::windowDrawContext(window);
  if (!context) return false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) *pixels++ = platform::devicePixel(context, x, y) & 0xFFFFFF;
  platform::releaseWindowDrawContext(window, context);
  return true;
}

bool ToolkitWindow::setScale(double scale) {
  if (!(scale >= 1.0 && scale <= 2.0)) return false;
  scale_ = scale;
  scaleRequested_ = true;
  applyScale();
  return true;
}

void ToolkitWindow::applyScale() {
  if (!frame_ || !frame_->window()) return;
  platform::WindowHandle window = frame_->window();
  int width = 0;
  int height = 0;
  platform::windowSize(window, width, height);
  // Without a factor of the host's the desktop's is followed; a size the
  // user chose overrides both.
  const double wanted = scale_menu::factorFor(scaleRequested_ ? scale_ : platform::desktopScale(window));
  if (wanted == 1.0 && platform::windowScale(window) == 1.0) {
    rect_.right = static_cast<std::int16_t>(width);
    rect_.bottom = static_cast<std::int16_t>(height);
    reportedRectChanged();
    return;
  }
  // A system that cannot scale the window shows it at its logical size.
  if (!platform::setWindowScale(window, wanted)) platform::setWindowScale(window, 1.0);
  const double factor = platform::windowScale(window);
  const int before = rect_.right - rect_.left;
  const int beforeHeight = rect_.bottom - rect_.top;
  rect_.left = 0;
  rect_.top = 0;
  rect_.right = static_cast<std::int16_t>(width * factor + 0.5);
  rect_.bottom = static_cast<std::int16_t>(height * factor + 0.5);
  reportedRectChanged();
  // The host is asked for a size it does not know yet: a new one, or the
  // first at another factor than 1 (at 1 the host reads it as it opens).
  const bool resized = rect_.right != before || rect_.bottom != beforeHeight;
  if (host_ && resized && (before != 0 || factor != 1.0)) host_->resizeWindow(rect_.right, rect_.bottom);
}

void ToolkitWindow::offerScaleMenu(const Point& where) {
  if (!frame_ || !frame_->window() || !scale_menu::offer(frame_->window(), where)) return;
  applyScale();
}

bool ToolkitWindow::isEditingText() const { return frame_ && frame_->editingView(); }

// Called over and over while a mouse button is held on a control: keeps the
// window and the host alive, but pumps messages and calls the host at most
// about every 50 ms.
void ToolkitWindow::pumpWhileTracking() {
  std::uint32_t now = platform::tickCount();
  idle();
  if (now < lastPumpTime_ + 100) {
    platform::sleepMilliseconds(4);
    now += 4;
    if (now < lastPumpTime_ + 50) return;
  }
  platform::dispatchOnePaintMessage();
  lastPumpTime_ = now;
  if (host_) {
    inPump_ = true;
    host_->keepAlive();
    inPump_ = false;
  }
}
