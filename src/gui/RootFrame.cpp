#include "gui/RootFrame.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "gui/Canvas.h"
#include "gui/EditBoxColors.h"
#include "gui/FileDropTarget.h"
#include "gui/FrameOwner.h"
#include "gui/ImageResource.h"
#include "platform/Drop.h"
#include "platform/Graphics.h"
#include "platform/Module.h"
#include "gui/EditorHost.h"

using namespace platform;

namespace {

// Every frame of every editor instance in the module shares the class; the
// last frame to give its window back unregisters it. Editors on several
// user-interface threads share it too: the lock keeps the count and the
// registration in step, so that no thread unregisters the class while another
// has counted itself in and is about to make its window.
std::mutex classLock;
int classUseCount = 0;
char className[32];

// With the class lock held. The name is the module's and never changes.
const char* formatClassName() {
  if (!className[0])
    std::snprintf(className, sizeof className, "Plugin%08x",
                  unsigned(reinterpret_cast<std::uintptr_t>(moduleHandle())));
  return className;
}

void giveClassBack() {
  std::lock_guard<std::mutex> lock(classLock);
  if (--classUseCount == 0) unregisterWindowClass(className, moduleHandle());
}

// A device context of the window for the length of one message; none without
// a window (a null window would mean the whole screen).
struct WindowContext {
  explicit WindowContext(void* w) : window(w), context(w ? windowDrawContext(w) : nullptr) {}
  ~WindowContext() {
    if (context) releaseWindowDrawContext(window, context);
  }
  WindowContext(const WindowContext&) = delete;
  WindowContext& operator=(const WindowContext&) = delete;

  void* window;
  DrawContext context;
};

// The canvas of one message over such a context; the canvas goes first and
// puts the context's objects back before the context is released.
class WindowCanvas {
 public:
  WindowCanvas(RootFrame* frame, void* window) : lease_(window), canvas_(frame, lease_.context, window) {}
  Canvas* canvas() { return &canvas_; }
  bool hasContext() const { return lease_.context != nullptr; }

 private:
  WindowContext lease_;
  Canvas canvas_;
};

CursorShape cursorShapeOf(int shape) {
  switch (shape) {
    case 1:
      return CursorShape::kWait;
    case 2:
      return CursorShape::kSizeWestEast;
    case 3:
      return CursorShape::kSizeNorthSouth;
    case 4:
      return CursorShape::kSizeAll;
    case 5:
      return CursorShape::kSizeNortheastSouthwest;
    default:
      return CursorShape::kSizeNorthwestSoutheast;
  }
}

// The buttons and keys of a button-down message as mouse state bits; the
// message's own button counts as down.
int pressOf(MessageId message, WordParam keys) {
  int state = 0;
  if (message == kMessageLeftButtonDown || (keys & kMouseKeyLeft)) state |= kMouseLeft;
  if (message == kMessageMiddleButtonDown || (keys & kMouseKeyMiddle)) state |= kMouseMiddle;
  if (message == kMessageRightButtonDown || (keys & kMouseKeyRight)) state |= kMouseRight;
  if (keys & kMouseKeyShift) state |= kMouseShift;
  if (keys & kMouseKeyControl) state |= kMouseControl;
  return state;
}

// A right click on the panel itself, where no view is, offers the editor's
// sizes; true when it went there.
bool offeredScaleMenu(RootFrame* frame, const Point& where) {
  FrameOwner* editor = frame->editor();
  if (!editor || frame->overlayView() || frame->editingView()) return false;
  for (std::int32_t i = 0; i < frame->viewCount(); ++i)
    if (frame->view(i)->bounds().contains(where)) return false;
  editor->offerScaleMenu(where);
  return true;
}

}  // namespace

RootFrame::RootFrame(const Rect& bounds, void* parentWindow, FrameOwner* editor, EditorHost* host)
    : ViewBase(bounds), editor_(editor), host_(host), parentWindow_(parentWindow) {
  if (parentWindow_) openWindow();
}

void RootFrame::openWindow() {
  std::unique_lock<std::mutex> lock(classLock);
  if (classUseCount++ == 0) {
    WindowClassDescription description;
    description.name = formatClassName();
    description.module = moduleHandle();
    description.style = kClassGlobal;
    description.procedure = &RootFrame::windowProcedure;
    description.cursor = CursorShape::kArrow;
    description.background = SystemColor::kButtonFace;
    registerWindowClass(description);
  }
  lock.unlock();
  WindowDescription description;
  description.className = className;
  description.title = "Window";
  description.style = kWindowChild | kWindowVisible;
  description.width = bounds_.width();
  description.height = bounds_.height();
  description.parent = parentWindow_;
  description.module = moduleHandle();
  window_ = platform::createWindow(description);
  if (!window_) {
    // Give the class back at once: the destructor counts only windows that exist.
    giveClassBack();
    return;
  }
  setWindowUserData(window_, this);
  enableFileDrop(true);
}

RootFrame::~RootFrame() {
  setCursorShape(0);
  enableFileDrop(false);
  detachAllViews(true);
  setBackdrop(nullptr);
  if (window_) {
    setWindowUserData(window_, nullptr);
    destroyWindow(window_);
    window_ = nullptr;
    giveClassBack();
  }
}

const char* RootFrame::windowClassName() {
  std::lock_guard<std::mutex> lock(classLock);
  return formatClassName();
}

int RootFrame::windowClassUseCount() {
  std::lock_guard<std::mutex> lock(classLock);
  return classUseCount;
}

MessageResult PLATFORM_WINDOW_CALL RootFrame::windowProcedure(WindowHandle window, MessageId message,
                                                              WordParam wordParam, LongParam longParam) {
  auto* frame = static_cast<RootFrame*>(windowUserData(window));
  if (!frame) return defaultWindowProcedure(window, message, wordParam, longParam);
  switch (message) {
    case kMessagePaint:
      if (windowUpdateRect(window, nullptr, false)) {
        frame->widenUpdateArea(window);
        PaintRecord record;
        DrawContext context = beginPaint(window, record);
        {
          Canvas canvas(frame, context, window);
          frame->paint(&canvas);
        }
        endPaint(window, record);
      } else {
        defaultWindowProcedure(window, message, wordParam, longParam);
      }
      return 0;
    case kMessageLeftButtonDown:
    case kMessageRightButtonDown:
    case kMessageMiddleButtonDown: {
      // Both coordinates are taken as unsigned 16-bit numbers.
      auto bits = std::uint32_t(longParam);
      Point where{std::int32_t(bits & 0xFFFF), std::int32_t(bits >> 16 & 0xFFFF)};
      // Before any canvas: the choice may give the window another size.
      if (message == kMessageRightButtonDown && offeredScaleMenu(frame, where)) return 0;
      WindowCanvas canvas(frame, window);
      canvas.canvas()->holdPress(pressOf(message, wordParam));
      frame->handleMouseDown(canvas.canvas(), &where);
      return 0;
    }
    case kMessageMouseWheel: {
      // The distance is a signed count in the high word, 120 to a notch; the
      // view under the cursor takes it, and the host may scroll with what no
      // view took.
      const auto delta = static_cast<std::int16_t>(std::uint32_t(wordParam) >> 16 & 0xFFFF);
      if (frame->handleWheel(nullptr, nullptr, float(delta) / float(kWheelNotch))) return 0;
      return defaultWindowProcedure(window, message, wordParam, longParam);
    }
    case kMessageControlColorEdit:
      if (frame->editingView_) return frame->editBoxColors(window, wordParam, longParam);
      return defaultWindowProcedure(window, message, wordParam, longParam);
    case kMessageDestroy:
      frame->windowAlive_ = false;
      frame->parentWindow_ = nullptr;
      return defaultWindowProcedure(window, message, wordParam, longParam);
    default:
      return defaultWindowProcedure(window, message, wordParam, longParam);
  }
}

// Some hosts' embeddings turn what was uncovered into a repaint request one
// column and one row short (the area moved up and left by a border's pixel),
// and the first request short of the window's last column and row. The paint
// is clipped to the request, so those lines would keep whatever was there: the
// first paint takes the whole window, every later one its request grown by a
// pixel to the right and the bottom.
void RootFrame::widenUpdateArea(WindowHandle window) {
  PixelRect area{0, 0, 0, 0};
  if (firstPaintPending_ || !windowUpdateRect(window, &area, false)) {
    invalidateWindow(window, nullptr, false);
    return;
  }
  area.right += 1;
  area.bottom += 1;
  invalidateWindow(window, &area, false);
}

MessageResult RootFrame::editBoxColors(WindowHandle window, WordParam wordParam, LongParam longParam) {
  auto* colors = dynamic_cast<EditBoxColors*>(editingView_);
  if (!colors) return defaultWindowProcedure(window, kMessageControlColorEdit, wordParam, longParam);
  auto context = reinterpret_cast<DrawContext>(wordParam);
  const std::uint32_t field = packedColor(colors->editBoxFieldColor());
  platform::setTextColor(context, packedColor(colors->editBoxTextColor()));
  setBackgroundColor(context, field);
  DrawObject& brush = colors->editBoxBrush();
  if (brush) deleteObject(brush);
  brush = createSolidBrush(field);
  return reinterpret_cast<MessageResult>(brush);
}

void RootFrame::paint(Canvas* canvas) {
  firstPaintPending_ = false;
  if (backdrop_) backdrop_->blit(canvas, {0, 0, backdrop_->width(), backdrop_->height()}, {0, 0});
  // A full repaint leaves every view's pending idle repaint as it was.
  for (std::int32_t i = 0; i < viewCount_; ++i) {
    ViewBase* view = views_[i];
    bool pending = view->needsRepaint();
    view->paint(canvas);
    view->markForRepaint(pending);
  }
  if (overlayView_) overlayView_->paint(canvas);
}

void RootFrame::handleMouseDown(Canvas* canvas, Point* where) {
  // An open text box is committed before the press goes anywhere.
  if (editingView_) {
    editingView_->endEditing(nullptr);
    editingView_ = nullptr;
  }
  if (overlayView_) {
    if (overlayView_->bounds().contains(*where)) overlayView_->handleMouseDown(canvas, where);
    return;
  }
  for (std::int32_t i = viewCount_ - 1; i >= 0; --i) {
    ViewBase* view = views_[i];
    if (view->acceptsMouse() && view->bounds().contains(*where)) {
      view->handleMouseDown(canvas, where);
      return;
    }
  }
}

void RootFrame::refresh(Canvas* canvas) {
  if (!windowAlive_) return;
  if (overlayView_) {
    overlayView_->refresh(canvas);
    return;
  }
  if (needsRepaint()) {
    paint(canvas);
    markForRepaint(false);
    return;
  }
  for (std::int32_t i = 0; i < viewCount_; ++i) views_[i]->refresh(canvas);
}

bool RootFrame::handleDrop(char** items, std::int32_t count, std::int32_t kind, Point* where) {
  if (overlayView_ || editingView_) return false;
  for (std::int32_t i = viewCount_ - 1; i >= 0; --i) {
    ViewBase* view = views_[i];
    if (view->acceptsMouse() && view->bounds().contains(*where) &&
        view->handleDrop(items, count, kind, where))
      return true;
  }
  return false;
}

bool RootFrame::handleWheel(Canvas*, Point*, float distance) {
  ViewBase* target = viewUnderCursor();
  if (!target) return false;
  WindowCanvas canvas(this, window_);
  Point where;
  cursorInWindow(where);
  return target->handleWheel(canvas.canvas(), &where, distance);
}

bool RootFrame::appendView(ViewBase* view) {
  if (viewCount_ >= viewCapacity_) {
    // realloc keeps the list as it was when it fails, so a failed growth loses
    // nothing and the next append tries again.
    std::int32_t capacity = viewCapacity_ + kViewListGrowth;
    void* grown = std::realloc(views_, std::size_t(capacity) * sizeof(ViewBase*));
    if (!grown) return false;
    views_ = static_cast<ViewBase**>(grown);
    viewCapacity_ = capacity;
  }
  views_[viewCount_++] = view;
  view->setOwnerFrame(this);
  view->attachedTo(this);
  return true;
}

bool RootFrame::detachView(ViewBase* view, bool release) {
  for (std::int32_t i = 0; i < viewCount_; ++i) {
    if (views_[i] != view) continue;
    std::memmove(views_ + i, views_ + i + 1, std::size_t(viewCount_ - i - 1) * sizeof(ViewBase*));
    --viewCount_;
    view->detachedFrom(this);
    if (release) view->releaseRef();
    break;
  }
  return true;
}

bool RootFrame::detachAllViews(bool release) {
  if (editingView_) {
    editingView_->endEditing(nullptr);
    editingView_ = nullptr;
  }
  // The list is emptied before the views hear of it, so a view that goes away
  // meanwhile finds the frame consistent.
  ViewBase** views = views_;
  std::int32_t count = viewCount_;
  views_ = nullptr;
  viewCount_ = 0;
  viewCapacity_ = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    views[i]->detachedFrom(this);
    if (release) views[i]->releaseRef();
  }
  std::free(views);
  return true;
}

bool RootFrame::containsView(ViewBase* view) {
  for (std::int32_t i = 0; i < viewCount_; ++i)
    if (views_[i] == view) return true;
  return false;
}

void RootFrame::setBackdrop(ImageResource* image) {
  if (backdrop_) backdrop_->releaseRef();
  backdrop_ = image;
  if (backdrop_) backdrop_->addRef();
}

bool RootFrame::setOverlayView(ViewBase* view) {
  if (view && overlayView_) return false;
  if (overlayView_) overlayView_->detachedFrom(this);
  overlayView_ = view;
  if (overlayView_) overlayView_->attachedTo(this);
  return true;
}

void RootFrame::repaintView(ViewBase* view) {
  if (!window_ || !windowAlive_) return;
  WindowCanvas canvas(this, window_);
  if (!canvas.hasContext()) return;
  if (view && containsView(view))
    view->paint(canvas.canvas());
  else
    paint(canvas.canvas());
}

bool RootFrame::anyViewNeedsRepaint() {
  for (std::int32_t i = 0; i < viewCount_; ++i)
    if (views_[i]->needsRepaint()) return true;
  return false;
}

void RootFrame::repaintIfNeeded() {
  if (!window_ || !windowAlive_ || firstPaintPending_) return;
  if (!overlayView_ && !needsRepaint() && !anyViewNeedsRepaint()) return;
  WindowCanvas canvas(this, window_);
  if (canvas.hasContext()) refresh(canvas.canvas());
}

std::int32_t RootFrame::notifyBeginEdit(std::int32_t paramIndex) {
  if (!host_) return 0;
  if (editTargetMap_) paramIndex = editTargetMap_(editTargetContext_, paramIndex);
  if (paramIndex < 0) return 0;
  return host_->beginEdit(paramIndex) ? 1 : 0;
}

std::int32_t RootFrame::notifyEndEdit(std::int32_t paramIndex) {
  if (!host_) return 0;
  if (editTargetMap_) paramIndex = editTargetMap_(editTargetContext_, paramIndex);
  if (paramIndex < 0) return 0;
  return host_->endEdit(paramIndex) ? 1 : 0;
}

bool RootFrame::cursorInWindow(Point& out) {
  PixelPoint position{0, 0};
  cursorScreenPosition(position);
  PixelPoint origin{0, 0};
  if (window_) windowScreenOrigin(window_, origin);
  out = {position.x - origin.x, position.y - origin.y};
  return true;
}

ViewBase* RootFrame::viewUnderCursor() {
  Point where;
  cursorInWindow(where);
  for (std::int32_t i = viewCount_ - 1; i >= 0; --i)
    if (views_[i]->bounds().contains(where)) return views_[i];
  return nullptr;
}

void RootFrame::setCursorShape(int shape) {
  if (!cursorSaved_) {
    savedCursor_ = currentCursor();
    cursorSaved_ = true;
  }
  if (shape == 0)
    setCursor(savedCursor_);
  else if (shape >= 1 && shape <= 6)
    setCursor(systemCursor(cursorShapeOf(shape)));
}

bool RootFrame::enableFileDrop(bool enable) {
  if (!fileDropEnabled_ && !enable) return true;
  if (!window_) return false;
  if (enable) {
    // Held here only while registering: afterwards the registration holds the
    // one reference, and a failed registration lets the target go at once.
    auto* target = new FileDropTarget(this);
    target->addRef();
    registerDropTarget(window_, target);
    target->release();
  } else {
    revokeDropTarget(window_);
  }
  fileDropEnabled_ = enable;
  return true;
}
