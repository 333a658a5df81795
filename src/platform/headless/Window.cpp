/*
 * Keeps windows without needing a display: a table of classes, a table of windows, and messages
 * delivered as direct calls to a window's procedure. Painting runs on one update rectangle per
 * window: invalidateWindow grows it, dispatchOnePaintMessage finds a waiting window of the calling
 * thread and sends it a paint message, and beginPaint clears it, which ends the wait. The test
 * controls at the end turn mouse input into the same kind of messages. A display link, when there
 * is one, hears of windows created, scaled, focused and destroyed. Both tables share one lock,
 * which must be free whenever a procedure runs.
 */
#include "platform/Window.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/System.h"
#include "platform/headless/DisplayLink.h"
#include "platform/headless/EditBox.h"
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessSystem.h"
#include "platform/headless/HeadlessWindow.h"

// A CursorHandle points straight at one of these, so setCursor can read the shape from the handle
// without a lookup.
struct platform::CursorRecord {
  CursorShape shape;
};

namespace platform {
namespace {

// The same value, 240, in all three channels, so the order of the channels makes no difference.
constexpr ColorRef kButtonFace = 0xF0F0F0;
constexpr std::uint32_t kDefaultDoubleClickTime = 500;
// A procedure that never validates its window would be sent paint messages for
// ever; a pump gives up after this many.
constexpr int kPumpLimit = 10000;

// Windows copy what they need from this and keep the id, not a pointer: the vector may move its
// elements when a class is added or removed.
struct ClassRecord {
  int id = 0;
  std::string name;
  void* module = nullptr;
  std::uint32_t style = 0;
  WindowProcedure procedure = nullptr;
  SystemColor background = SystemColor::kButtonFace;
  // A built-in class: findClass tries it last, an application may register the same name over it,
  // and unregisterWindowClass passes it by.
  bool system = false;
};

struct WindowRecord {
  int classId = 0;
  // The thread that made the window: its paint messages are that thread's.
  std::thread::id thread;
  // Never null, as registration and setWindowProcedure both refuse a null one; sendMessage calls
  // it unchecked.
  WindowProcedure procedure = nullptr;
  ColorRef background = kButtonFace;
  // Null for a window that stands alone, also when the parent it was given belongs to the host's
  // window system.
  WindowHandle parent = nullptr;
  std::vector<WindowHandle> children;
  PixelPoint origin{0, 0};  // on the screen
  int width = 0;
  int height = 0;
  std::uint32_t style = 0;
  std::string title;
  void* userData = nullptr;
  // The update rectangle means something only while this is set.
  bool hasUpdate = false;
  PixelRect update{0, 0, 0, 0};
  // Once an invalidation asks for erasing this stays set until the next beginPaint, whatever later
  // invalidations ask.
  bool erasePending = false;
  // Set before the destroy message goes out, so that a second destroyTree on the same window
  // returns at once.
  bool destroying = false;
  // Device pixels per logical pixel; a new child starts with its parent's.
  double scale = 1.0;
};

MessageResult PLATFORM_WINDOW_CALL staticProcedure(WindowHandle window, MessageId message, WordParam w,
                                                   LongParam l) {
  return defaultWindowProcedure(window, message, w, l);
}

// The module stays null here, which does no harm to the lookup: findClass compares no module for
// system classes.
std::vector<ClassRecord> makeSystemClasses() {
  ClassRecord staticClass;
  staticClass.id = 1;
  staticClass.name = "STATIC";
  staticClass.style = kClassGlobal;
  staticClass.procedure = staticProcedure;
  staticClass.system = true;
  ClassRecord editClass;
  editClass.id = 2;
  editClass.name = kEditClassName;
  editClass.style = kClassGlobal;
  editClass.procedure = headless::editBoxProcedure;
  editClass.system = true;
  return {staticClass, editClass};
}

// The classes and the windows are the process's, as a system's are, and every
// editor on every user-interface thread makes and destroys its own in them.
// The lock guards these tables alone and is never held while a window
// procedure or the display link runs; a window's record is its thread's, and
// map nodes stay where they are while others come and go.
std::mutex tables;
std::vector<ClassRecord> classes = makeSystemClasses();
// Ids count up from 100, clear of the built-in 1 and 2, and are not used again, so a window's
// classId cannot come to mean a later class.
int nextClassId = 100;
// Handles are increasing numbers that are never used again, so a stale handle
// is simply unknown. The map's order is then the order of creation.
std::map<WindowHandle, WindowRecord> windows;
constexpr std::uintptr_t kFirstWindow = 0x10010;
// The first handle not yet given out. Handles run 0x10010, 0x10014, 0x10018 and so on; wasOurs
// depends on this step of four.
std::uintptr_t nextWindow = kFirstWindow;
// systemCursor hands out addresses in this table, so its entries have to stay in place.
CursorRecord cursors[] = {{CursorShape::kArrow},
                          {CursorShape::kWait},
                          {CursorShape::kSizeWestEast},
                          {CursorShape::kSizeNorthSouth},
                          {CursorShape::kSizeAll},
                          {CursorShape::kSizeNortheastSouthwest},
                          {CursorShape::kSizeNorthwestSoutheast}};
std::atomic<CursorHandle> shownCursor{&cursors[0]};
// As with the system, the keyboard focus and the message queue are each
// thread's own.
thread_local WindowHandle focus = nullptr;
std::atomic<std::uint32_t> clickTime{kDefaultDoubleClickTime};
thread_local int postedPaints = 0;
thread_local int dispatchedPaints = 0;

// Compares without regard to case; a null name matches nothing. The lengths are compared first, so
// the loop can index both strings. The casts to unsigned char keep characters above 127 within the
// range tolower accepts.
bool sameName(const std::string& a, const char* b) {
  if (!b || a.size() != std::char_traits<char>::length(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// As the system looks a class up for a module: its own classes, then the global
// ones, then the system's. With the tables locked.
ClassRecord* findClass(const char* name, void* module) {
  // The pointer answered leads into the vector and goes stale when a class is added or erased, so
  // use it only while the lock is held.
  for (ClassRecord& c : classes)
    if (!c.system && !(c.style & kClassGlobal) && c.module == module && sameName(c.name, name)) return &c;
  for (ClassRecord& c : classes)
    if (!c.system && (c.style & kClassGlobal) && sameName(c.name, name)) return &c;
  for (ClassRecord& c : classes)
    if (c.system && sameName(c.name, name)) return &c;
  return nullptr;
}

// Whether the handle is one this backend handed out, alive or not. With the
// tables locked.
bool wasOurs(WindowHandle window) {
  // After two windows nextWindow is 0x10018: 0x10010 and 0x10014 pass, 0x10012 is off the step of
  // four, and 0x10018 has not been given out yet.
  const auto value = reinterpret_cast<std::uintptr_t>(window);
  return value >= kFirstWindow && value < nextWindow && (value - kFirstWindow) % 4 == 0;
}

// For callers that already hold the lock. The mutex is not recursive, so calling find there would
// lock it twice.
WindowRecord* findLocked(WindowHandle window) {
  auto it = windows.find(window);
  return it == windows.end() ? nullptr : &it->second;
}

// The record outlives the lock taken here because map nodes do not move, but it ends with the
// window. After anything that runs a window procedure, look the window up again before using it.
WindowRecord* find(WindowHandle window) {
  std::lock_guard<std::mutex> lock(tables);
  return findLocked(window);
}

// With the tables locked.
bool visibleLocked(WindowHandle window) {
  // Climbs to the topmost window; one hidden window on the way hides everything inside it. An
  // unknown handle ends the loop at once and counts as not visible.
  for (WindowRecord* w = findLocked(window); w; w = findLocked(w->parent)) {
    if (!(w->style & kWindowVisible)) return false;
    if (!w->parent) return true;
  }
  return false;
}

// The window's own and the calling thread's, waiting for a paint message.
bool waitsForPaintLocked(const std::pair<const WindowHandle, WindowRecord>& entry) {
  return entry.second.thread == std::this_thread::get_id() && entry.second.hasUpdate && visibleLocked(entry.first);
}

bool visible(WindowHandle window) {
  std::lock_guard<std::mutex> lock(tables);
  return visibleLocked(window);
}

// Whatever system colour a class names, its windows get the button face.
ColorRef colorOf(SystemColor) { return kButtonFace; }

// The old pen and brush go back into the context before the new brush is deleted, so the context
// is not left holding a deleted object.
void fillWith(DrawContext context, int width, int height, ColorRef color) {
  DrawObject brush = createSolidBrush(color);
  DrawObject oldBrush = selectObject(context, brush);
  DrawObject oldPen = selectObject(context, nullPen());
  rectangle(context, 0, 0, width + 1, height + 1);
  selectObject(context, oldPen);
  selectObject(context, oldBrush);
  deleteObject(brush);
}

// Whether window is ancestor itself or lies inside it.
bool holds(WindowHandle ancestor, WindowHandle window) {
  // Climbs from window through its parents. An unknown window answers false, even when ancestor is
  // that same handle.
  for (WindowRecord* w = find(window); w; w = find(w->parent)) {
    if (window == ancestor) return true;
    window = w->parent;
  }
  return false;
}

// The destroy message reaches a window while its children still exist; then the children go, each
// in the same way, and last the window leaves its parent's list, its surface and the table. An
// unknown window, or one already on its way out, is left alone, so a procedure may call
// destroyWindow from its destroy message.
void destroyTree(WindowHandle window) {
  WindowRecord* w = find(window);
  if (!w || w->destroying) return;
  // As the system hides a window before destroying it, the focus goes to the parent.
  if (focus && holds(window, focus)) setKeyboardFocus(w->parent);
  // Moving the focus ran window procedures, which may have destroyed this window, so the old
  // pointer cannot be used.
  w = find(window);
  if (!w || w->destroying) return;
  w->destroying = true;
  sendMessage(window, kMessageDestroy, 0, 0);
  // No null check is needed: with destroying set, a nested destroyTree returns before it can erase
  // the record. The list is copied because each child removes itself from the original.
  std::vector<WindowHandle> children = find(window)->children;
  for (WindowHandle child : children) destroyTree(child);
  w = find(window);
  if (WindowRecord* parent = find(w->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  }
  // The record is still in the table here, so the window can be looked up while the link hears of
  // its end.
  if (headless::DisplayLink* link = headless::displayLink()) link->windowDestroyed(window);
  headless::detachWindowSurface(window);
  std::lock_guard<std::mutex> lock(tables);
  windows.erase(window);
}

}  // namespace

// Refuses a name that already leads this module to an application's class, which includes a global
// class of another module. A system class's name may be taken; the new class then hides it.
bool registerWindowClass(const WindowClassDescription& description) {
  if (!description.name || !description.procedure) return false;
  std::lock_guard<std::mutex> lock(tables);
  if (ClassRecord* existing = findClass(description.name, description.module))
    if (!existing->system) return false;
  ClassRecord c;
  c.id = nextClassId++;
  c.name = description.name;
  c.module = description.module;
  c.style = description.style;
  c.procedure = description.procedure;
  c.background = description.background;
  classes.push_back(c);
  return true;
}

bool unregisterWindowClass(const char* name, void* module) {
  std::lock_guard<std::mutex> lock(tables);
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (it->system || it->module != module || !sameName(it->name, name)) continue;
    // Windows of every thread count: one left from this class keeps it registered.
    for (const auto& entry : windows)
      if (entry.second.classId == it->id) return false;
    // Erasing invalidates the iterator, so the loop has to end here.
    classes.erase(it);
    return true;
  }
  return false;
}

// Also true for the system classes, whatever the module.
bool isWindowClassRegistered(const char* name, void* module) {
  std::lock_guard<std::mutex> lock(tables);
  return findClass(name, module) != nullptr;
}

// Fills in the record with the tables locked, then unlocks before the surface, the display link
// and the create message. Answers null for an unknown class, for a child whose parent is missing
// or gone, and when the procedure refuses the window.
WindowHandle createWindow(const WindowDescription& description) {
  std::unique_lock<std::mutex> lock(tables);
  ClassRecord* c = findClass(description.className, description.module);
  if (!c) return nullptr;
  WindowRecord* parent = findLocked(description.parent);
  // A parent that never was one of ours is a window of the host's own window
  // system, which this backend cannot draw into: the child then stands alone on
  // our screen, at its offset. One of ours that is gone is refused, as a
  // system refuses a stale parent.
  if ((description.style & kWindowChild) && !parent && (!description.parent || wasOurs(description.parent)))
    return nullptr;
  WindowHandle handle = reinterpret_cast<WindowHandle>(nextWindow);
  nextWindow += 4;
  WindowRecord w;
  w.classId = c->id;
  w.thread = std::this_thread::get_id();
  w.procedure = c->procedure;
  w.background = colorOf(c->background);
  w.parent = parent ? description.parent : nullptr;
  w.origin = {description.x, description.y};
  // Origins are kept in screen coordinates: a window at (10, 20) in a parent at (100, 50) gets
  // (110, 70).
  if (parent) w.origin = {parent->origin.x + description.x, parent->origin.y + description.y};
  w.width = std::max(description.width, 0);
  w.height = std::max(description.height, 0);
  w.style = description.style;
  w.title = description.title ? description.title : "";
  if (parent) w.scale = parent->scale;
  windows[handle] = w;
  if (parent) parent->children.push_back(handle);
  // The procedure called below comes back into these functions, and they take the lock themselves.
  // From here on w is only the local copy; the live record is the one in the map.
  lock.unlock();
  headless::attachWindowSurface(handle, w.origin, w.width, w.height, w.scale);
  if (headless::DisplayLink* link = headless::displayLink())
    link->windowCreated(handle, description.parent, !parent, description);
  // An answer of -1 refuses the window. It is then taken down like any other, so its procedure
  // still gets a destroy message.
  if (sendMessage(handle, kMessageCreate, 0, 0) == -1) {
    destroyTree(handle);
    return nullptr;
  }
  // Showing a window leaves all of it to be painted.
  invalidateWindow(handle, nullptr, true);
  return handle;
}

// Also true for a window already being destroyed, where destroyTree has nothing to do.
bool destroyWindow(WindowHandle window) {
  if (!find(window)) return false;
  destroyTree(window);
  return true;
}

bool isWindow(WindowHandle window) { return find(window) != nullptr; }

WindowHandle parentWindow(WindowHandle window) {
  WindowRecord* w = find(window);
  return w ? w->parent : nullptr;
}

// Writes zero to both sizes when the window is unknown.
bool windowSize(WindowHandle window, int& width, int& height) {
  WindowRecord* w = find(window);
  width = w ? w->width : 0;
  height = w ? w->height : 0;
  return w != nullptr;
}

bool setWindowScale(WindowHandle window, double scale) {
  // Written as a negated range so that a NaN is refused too.
  if (!(scale >= 0.5 && scale <= 4.0)) return false;
  WindowRecord* w = find(window);
  if (!w) return false;
  w->scale = scale;
  headless::attachWindowSurface(window, w->origin, w->width, w->height, scale);
  std::vector<WindowHandle> children = w->children;
  // Everything inside follows the new factor. The link hears of the children before the window
  // itself, since each call finishes its own children first.
  for (WindowHandle child : children) setWindowScale(child, scale);
  if (headless::DisplayLink* link = headless::displayLink()) link->windowScaled(window);
  invalidateWindow(window, nullptr, true);
  return true;
}

// Stays at 1.0 without a display, or when the display gives no factor.
double desktopScale(WindowHandle window) {
  double factor = 1.0;
  if (headless::DisplayLink* link = headless::displayLink())
    if (link->desktopScale(window, factor)) return factor;
  return 1.0;
}

double windowScale(WindowHandle window) {
  WindowRecord* w = find(window);
  return w ? w->scale : 1.0;
}

std::uint32_t windowStyle(WindowHandle window) {
  WindowRecord* w = find(window);
  return w ? w->style : 0;
}

// Asks by message instead of reading the title, so a procedure can answer with text of its own.
// The buffer is emptied first and holds a valid string even if nothing answers.
int windowText(WindowHandle window, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  return int(sendMessage(window, kMessageGetText, WordParam(size), LongParam(buffer)));
}

void setWindowUserData(WindowHandle window, void* data) {
  if (WindowRecord* w = find(window)) w->userData = data;
}

void* windowUserData(WindowHandle window) {
  WindowRecord* w = find(window);
  return w ? w->userData : nullptr;
}

// Replaces the procedure of this one window, not of its class. The new procedure can hand messages
// on to the one answered here through callWindowProcedure.
WindowProcedure setWindowProcedure(WindowHandle window, WindowProcedure procedure) {
  WindowRecord* w = find(window);
  if (!w || !procedure) return nullptr;
  WindowProcedure previous = w->procedure;
  w->procedure = procedure;
  return previous;
}

MessageResult callWindowProcedure(WindowProcedure procedure, WindowHandle window, MessageId message,
                                  WordParam wordParam, LongParam longParam) {
  return procedure ? procedure(window, message, wordParam, longParam) : 0;
}

MessageResult defaultWindowProcedure(WindowHandle window, MessageId message, WordParam wordParam,
                                     LongParam longParam) {
  WindowRecord* w = find(window);
  if (!w) return 0;
  switch (message) {
    case kMessageSetText:
      w->title = longParam ? reinterpret_cast<const char*>(longParam) : "";
      return 1;
    case kMessageGetText: {
      auto* buffer = reinterpret_cast<char*>(longParam);
      if (!buffer || wordParam == 0) return 0;
      // Leaves room for the closing zero: the title "Editor" with a size of 4 gives "Edi" and the
      // answer 3.
      std::size_t n = std::min(w->title.size(), std::size_t(wordParam) - 1);
      w->title.copy(buffer, n);
      buffer[n] = 0;
      return MessageResult(n);
    }
    case kMessageGetTextLength:
      return MessageResult(w->title.size());
    case kMessagePaint: {
      // Draws nothing, but beginPaint clears the update, without which the queue would pick this
      // window again and again, and it has the background erased if that is due.
      PaintRecord paint;
      beginPaint(window, paint);
      endPaint(window, paint);
      return 0;
    }
    case kMessageEraseBackground:
      fillWith(reinterpret_cast<DrawContext>(wordParam), w->width, w->height, w->background);
      // Nonzero tells beginPaint that the erasing is done.
      return 1;
    default:
      return 0;
  }
}

// Runs the procedure at once on the calling thread; nothing is queued. An unknown window answers
// 0, which a procedure may answer as well. The record is not touched after the call, as the
// procedure may have destroyed the window.
MessageResult sendMessage(WindowHandle window, MessageId message, WordParam wordParam, LongParam longParam) {
  WindowRecord* w = find(window);
  if (!w) return 0;
  return w->procedure(window, message, wordParam, longParam);
}

// Only records what has to be painted; no message is sent here. True means that the window exists,
// even if it is hidden or the area lies outside it and nothing was recorded.
bool invalidateWindow(WindowHandle window, const PixelRect* rect, bool erase) {
  WindowRecord* w = find(window);
  if (!w) return false;
  if (!visible(window)) return true;
  PixelRect area = rect ? *rect : PixelRect{0, 0, w->width, w->height};
  area.left = std::max(area.left, 0);
  area.top = std::max(area.top, 0);
  area.right = std::min(area.right, w->width);
  area.bottom = std::min(area.bottom, w->height);
  // Has to come before the merge below, which would otherwise stretch the update towards an area
  // that is empty.
  if (area.left >= area.right || area.top >= area.bottom) return true;
  // There is a single rectangle, so it grows to hold both areas: (0, 0)-(10, 10) and (50, 50)-(60,
  // 60) become (0, 0)-(60, 60), the space between included.
  if (w->hasUpdate) {
    area.left = std::min(area.left, w->update.left);
    area.top = std::min(area.top, w->update.top);
    area.right = std::max(area.right, w->update.right);
    area.bottom = std::max(area.bottom, w->update.bottom);
  }
  w->update = area;
  w->hasUpdate = true;
  w->erasePending = w->erasePending || erase;
  return true;
}

// Only reports: the update stays pending, and the unnamed flag has no effect.
bool windowUpdateRect(WindowHandle window, PixelRect* area, bool) {
  WindowRecord* w = find(window);
  bool pending = w && w->hasUpdate;
  if (area) *area = pending ? w->update : PixelRect{0, 0, 0, 0};
  return pending;
}

// Paints at once, past the queue, so dispatchedPaintMessages does not count it.
bool updateWindow(WindowHandle window) {
  WindowRecord* w = find(window);
  if (!w) return false;
  if (w->hasUpdate) sendMessage(window, kMessagePaint, 0, 0);
  return true;
}

// Takes over the pending update: its area goes into paint, and the window no longer waits. The
// caller hands paint to endPaint afterwards to release the context.
DrawContext beginPaint(WindowHandle window, PaintRecord& paint) {
  paint = PaintRecord{};
  WindowRecord* w = find(window);
  if (!w) return nullptr;
  paint.context = windowDrawContext(window);
  paint.area = w->hasUpdate ? w->update : PixelRect{0, 0, 0, 0};
  bool erase = w->erasePending;
  // Cleared before the erase message and the drawing, so an invalidation made during either starts
  // a new update and is not lost.
  w->hasUpdate = false;
  w->erasePending = false;
  // The window's procedure erases; a procedure that does not leaves it to the painter.
  if (erase) paint.erase = sendMessage(window, kMessageEraseBackground, WordParam(paint.context), 0) == 0;
  return paint.context;
}

void endPaint(WindowHandle window, PaintRecord& paint) {
  if (paint.context) releaseWindowDrawContext(window, paint.context);
  // Makes a second endPaint on the same record harmless, as there is no context left to release.
  paint.context = nullptr;
}

// A null window takes the focus away. The answer is the window that had it; null can also mean
// that window is unknown, and then the focus stays where it was.
WindowHandle setKeyboardFocus(WindowHandle window) {
  if (window && !find(window)) return nullptr;
  WindowHandle previous = focus;
  if (previous == window) return previous;
  // The focus has moved when the losing window hears of it, as with the system.
  focus = window;
  if (previous) sendMessage(previous, kMessageKillFocus, WordParam(window), 0);
  // The losing window may have moved the focus on while handling its message. That nested call has
  // sent its own messages, so this one is left out.
  if (window && focus == window) sendMessage(window, kMessageSetFocus, WordParam(previous), 0);
  // Passes on the focus as it stands now, not window, since either message may have moved it.
  if (headless::DisplayLink* link = headless::displayLink()) link->focusMoved(focus);
  return previous;
}

WindowHandle keyboardFocus() { return focus; }

CursorHandle systemCursor(CursorShape shape) {
  for (CursorRecord& c : cursors)
    if (c.shape == shape) return &c;
  return nullptr;
}

CursorHandle currentCursor() { return shownCursor.load(std::memory_order_relaxed); }

CursorHandle setCursor(CursorHandle cursor) {
  CursorHandle previous = shownCursor.exchange(cursor, std::memory_order_relaxed);
  // A null cursor is stored as well, but has no shape to tell the display.
  if (headless::DisplayLink* link = headless::displayLink())
    if (cursor) link->cursorShown(cursor->shape);
  return previous;
}

std::uint32_t doubleClickTime() { return clickTime.load(std::memory_order_relaxed); }

// The calling thread's message queue: thread paint messages that a test posts
// come first, then one of the thread's windows that waits to be painted, in
// the order the windows were made.
bool dispatchOnePaintMessage() {
  // Comes before the search, so that windows invalidated by these events can be found in the same
  // call.
  if (headless::DisplayLink* link = headless::displayLink()) link->dispatchEvents(true);
  if (postedPaints > 0) {
    // A posted message belongs to no window: taking it only moves it from one counter to the
    // other.
    --postedPaints;
    ++dispatchedPaints;
    return true;
  }
  // Only the handle is carried out of the locked block, because the procedure needs the tables
  // unlocked.
  WindowHandle waiting = nullptr;
  {
    std::lock_guard<std::mutex> lock(tables);
    for (const auto& entry : windows)
      if (waitsForPaintLocked(entry)) {
        waiting = entry.first;
        break;
      }
  }
  if (!waiting) return false;
  ++dispatchedPaints;
  // The search starts from the oldest window each time, so one whose procedure never calls
  // beginPaint is picked again and keeps later windows waiting.
  sendMessage(waiting, kMessagePaint, 0, 0);
  return true;
}

namespace headless {
namespace {

// This and the three functions below give a button's key, its bit in keyState, and its press and
// release messages. The left button is answered after the switch, so every path returns a value.
Key keyOf(MouseButton button) {
  switch (button) {
    case MouseButton::kRight:
      return Key::kRightButton;
    case MouseButton::kMiddle:
      return Key::kMiddleButton;
    case MouseButton::kLeft:
      break;
  }
  return Key::kLeftButton;
}

std::uint32_t keyBitOf(MouseButton button) {
  switch (button) {
    case MouseButton::kRight:
      return kMouseKeyRight;
    case MouseButton::kMiddle:
      return kMouseKeyMiddle;
    case MouseButton::kLeft:
      break;
  }
  return kMouseKeyLeft;
}

MessageId pressOf(MouseButton button) {
  switch (button) {
    case MouseButton::kRight:
      return kMessageRightButtonDown;
    case MouseButton::kMiddle:
      return kMessageMiddleButtonDown;
    case MouseButton::kLeft:
      break;
  }
  return kMessageLeftButtonDown;
}

MessageId releaseOf(MouseButton button) {
  switch (button) {
    case MouseButton::kRight:
      return kMessageRightButtonUp;
    case MouseButton::kMiddle:
      return kMessageMiddleButtonUp;
    case MouseButton::kLeft:
      break;
  }
  return kMessageLeftButtonUp;
}

// The input comes in the window's device pixels; its messages carry logical ones.
PixelPoint logicalPoint(WindowHandle window, PixelPoint point) {
  WindowRecord* w = find(window);
  if (!w || w->scale == 1.0) return point;
  // Rounds down, where a plain cast would round towards zero, so points left of or above the
  // window come out right: at a scale of 1.5, 10 becomes 6 and -1 becomes -1, not 0.
  return {int(std::floor(point.x / w->scale)), int(std::floor(point.y / w->scale))};
}

// Runs before the message is sent, so a procedure that asks for the cursor or the keys sees the
// new state. All five keys are set from keyState, down or up, so nothing remains from an earlier
// call. An unknown window leaves point as it is.
PixelPoint placeCursor(WindowHandle window, PixelPoint point, std::uint32_t keyState) {
  WindowRecord* w = find(window);
  PixelPoint screen = w ? PixelPoint{w->origin.x + point.x, w->origin.y + point.y} : point;
  setCursorScreenPosition(screen);
  setKeyDown(Key::kLeftButton, keyState & kMouseKeyLeft);
  setKeyDown(Key::kRightButton, keyState & kMouseKeyRight);
  setKeyDown(Key::kMiddleButton, keyState & kMouseKeyMiddle);
  setKeyDown(Key::kShift, keyState & kMouseKeyShift);
  setKeyDown(Key::kControl, keyState & kMouseKeyControl);
  return screen;
}

}  // namespace

MessageResult pressMouse(WindowHandle window, PixelPoint point, MouseButton button, std::uint32_t keyState) {
  point = logicalPoint(window, point);
  // Added before placeCursor, so that the key state and the message agree that the button is down.
  keyState |= keyBitOf(button);
  placeCursor(window, point, keyState);
  return sendMessage(window, pressOf(button), keyState, pointParam(point.x, point.y));
}

MessageResult moveMouse(WindowHandle window, PixelPoint point, std::uint32_t keyState) {
  point = logicalPoint(window, point);
  placeCursor(window, point, keyState);
  return sendMessage(window, kMessageMouseMove, keyState, pointParam(point.x, point.y));
}

MessageResult releaseMouse(WindowHandle window, PixelPoint point, MouseButton button,
                           std::uint32_t keyState) {
  point = logicalPoint(window, point);
  keyState &= ~keyBitOf(button);
  placeCursor(window, point, keyState);
  setKeyDown(keyOf(button), false);
  return sendMessage(window, releaseOf(button), keyState, pointParam(point.x, point.y));
}

MessageResult tapMouse(WindowHandle window, PixelPoint point, std::uint32_t keyState) {
  point = logicalPoint(window, point);
  keyState &= ~kMouseKeyLeft;
  placeCursor(window, point, keyState);
  // The press's result is the one answered; the release's is dropped.
  MessageResult result =
      sendMessage(window, kMessageLeftButtonDown, keyState | kMouseKeyLeft, pointParam(point.x, point.y));
  sendMessage(window, kMessageLeftButtonUp, keyState, pointParam(point.x, point.y));
  return result;
}

MessageResult turnWheel(WindowHandle window, PixelPoint point, int distance, std::uint32_t keyState) {
  point = logicalPoint(window, point);
  PixelPoint screen = placeCursor(window, point, keyState);
  // The mask keeps a negative distance within 16 bits: -120 becomes 0xFF88, and without keys the
  // word is 0xFF880000. The receiver has to read the high half as a signed number.
  WordParam word = WordParam(std::uint32_t(distance & 0xFFFF) << 16 | (keyState & 0xFFFF));
  return sendMessage(window, kMessageMouseWheel, word, pointParam(screen.x, screen.y));
}

// Asks for no erasing, though an erase already pending stays so.
void postInvalidation(WindowHandle window, const PixelRect* rect) { invalidateWindow(window, rect, false); }

int windowsNeedingPaint() {
  std::lock_guard<std::mutex> lock(tables);
  int count = 0;
  for (const auto& entry : windows)
    if (waitsForPaintLocked(entry)) ++count;
  return count;
}

int pumpPaintMessages() {
  int count = 0;
  while (count < kPumpLimit && dispatchOnePaintMessage()) ++count;
  // Includes posted messages that went to no window. An answer of kPumpLimit means the pump
  // stopped at its limit, so paint messages may still be waiting.
  return count;
}

void setDoubleClickTime(std::uint32_t milliseconds) { clickTime.store(milliseconds, std::memory_order_relaxed); }

// Counts the windows of every thread; one being destroyed counts until destroyTree erases it.
int liveWindows() {
  std::lock_guard<std::mutex> lock(tables);
  return int(windows.size());
}

// The counters are the calling thread's, so a message posted here can only be taken by dispatching
// on the same thread.
void postPaintMessages(int count) { postedPaints += count; }
int pendingPaintMessages() { return postedPaints + windowsNeedingPaint(); }
int dispatchedPaintMessages() { return dispatchedPaints; }

}  // namespace headless
}  // namespace platform
