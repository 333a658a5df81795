#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

#include "gui/FrameOwner.h"
#include "gui/Geometry.h"
#include "gui/KnobMode.h"

class ControlBase;
class EditorHost;
class RootFrame;
class WindowDriver;

// An editor's window: a toolkit frame, made and deleted by the derived window
// as it opens and closes. It reaches its values and the host only through its
// EditorHost, which it keeps alive during mouse drags, and holds the process's
// OLE use for the frame's drop target while it lives. Whoever drives it from
// outside may keep its update requests (a WindowDriver); without one they go
// nowhere, since the window itself has nothing to update.
//
// The window and its controls belong to the user-interface thread: the thread
// that last opened the window, and before any opening the one that made it. A
// parameter change that arrives on another thread never touches a control
// there; it is kept, lock-free and without allocation, until the next idle on
// the user-interface thread shows it.
class ToolkitWindow : public FrameOwner {
 public:
  static constexpr int kTextSize = 64;

  // host may be null (a window that edits nothing).
  explicit ToolkitWindow(EditorHost* host);
  virtual ~ToolkitWindow();
  ToolkitWindow(const ToolkitWindow&) = delete;
  ToolkitWindow& operator=(const ToolkitWindow&) = delete;

  // Opens in the given parent window; 0 here, the derived window's answer
  // says whether it built its frame.
  virtual std::int32_t open(void* parentWindow);
  virtual void close() {}
  // Shows what is waiting: skipped while the drag pump calls the host.
  virtual void idle();
  // Stores the mode every rotary control of the module follows; 1.
  virtual std::int32_t setRotaryMode(std::int32_t mode);
  // The frame's wheel handling; 1 when a view took it.
  virtual std::int32_t wheel(std::int32_t distance);
  // A parameter's new value; the window only asks for an update.
  virtual void setParameter(std::int32_t index, float value);
  virtual void repaint();
  void pumpWhileTracking() override;
  // The value a control resets to; 0 unless the derived window knows better.
  virtual float defaultValueForTag(ControlBase* control);
  // The caption's three texts; a text that does not fit (more than 62
  // characters) leaves its field as it was.
  virtual void setTexts(const char* text1, const char* text2, const char* text3);
  const char* text(int which) const { return texts_[which]; }

  // Update requests go to the driver from here on; null for none.
  void setDriver(WindowDriver* driver) { driver_ = driver; }
  void requestUpdate();

  RootFrame* frame() const { return frame_; }
  EditorHost* host() const { return host_; }
  // The parent window the last opening was given; null before.
  void* parentWindow() const { return parentWindow_; }
  // Whether a view of the frame has a text box open; never without a frame.
  bool isEditingText() const;
  bool inPump() const { return inPump_; }
  bool onUserInterfaceThread() const {
    return userInterfaceThread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }
  // Paints what is waiting to be painted and copies the frame's window, row by
  // row from the top, into pixels; false without a window or when it needs
  // more than capacity pixels.
  bool copyPicture(std::uint32_t* pixels, std::int64_t capacity) const;
  // The factor the window is drawn at (1 to 2); an open window takes it at
  // once, and its size is then in device pixels. False out of range.
  bool setScale(double scale);
  double scale() const { return scale_; }
  // The sizes offered by a right click on the panel's background; the one
  // picked is remembered for the user and the window takes it at once.
  void offerScaleMenu(const Point& where) override;
  // The size the window reports to the host, in device pixels; all zero
  // before its first opening.
  const Rect& reportedRect() const { return rect_; }
  void deviceSize(int& width, int& height) const {
    width = rect_.right - rect_.left;
    height = rect_.bottom - rect_.top;
  }

 protected:
  // Indices at and above this are not kept for showing; nothing shows them.
  static constexpr std::int32_t kDeferredCapacity = 64;

  // Keeps the latest value of a change that came in on another thread, and
  // when it came, for showDeferredParameters.
  void deferParameter(std::int32_t index, float value);
  // Calls show (index, value) for every change kept since the last call, the
  // latest value of each index, in the order of their last changes. On the
  // user-interface thread only.
  template <typename Show>
  void showDeferredParameters(Show show);
  // Forgets every kept change: a window being built shows the store as it is.
  void dropDeferredParameters();

  // Gives the frame's window the window's factor and the rectangle its device size.
  void applyScale();
  // The derived window changed rect_ itself.
  void reportedRectChanged();

  EditorHost* host_;
  WindowDriver* driver_ = nullptr;
  void* parentWindow_ = nullptr;
  Rect rect_{};
  RootFrame* frame_ = nullptr;
  double scale_ = 1.0;
  bool scaleRequested_ = false;
  std::uint32_t lastPumpTime_;
  bool inPump_ = false;
  char texts_[3][kTextSize];

 private:
  struct DeferredParameter {
    std::atomic<float> value{0.0f};
    std::atomic<std::uint32_t> order{0};
    std::atomic<bool> pending{false};
  };

  std::atomic<std::thread::id> userInterfaceThread_;
  DeferredParameter deferred_[kDeferredCapacity];
  std::atomic<std::uint32_t> deferredOrder_{0};
  // A change came in on another thread: the next idle requests the update.
  std::atomic<bool> updateDeferred_{false};

  static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the thread must be a plain load");
  static_assert(std::atomic<float>::is_always_lock_free, "values must be plain stores");
};

template <typename Show>
void ToolkitWindow::showDeferredParameters(Show show) {
  std::int32_t indices[kDeferredCapacity];
  float values[kDeferredCapacity];
  std::uint32_t orders[kDeferredCapacity];
  std::int32_t count = 0;
  // The flag goes first: a change landing after it is kept again and shown
  // by the next call, never lost.
  for (std::int32_t i = 0; i < kDeferredCapacity; ++i) {
    DeferredParameter& d = deferred_[i];
    if (!d.pending.exchange(false, std::memory_order_acq_rel)) continue;
    indices[count] = i;
    values[count] = d.value.load(std::memory_order_relaxed);
    orders[count] = d.order.load(std::memory_order_relaxed);
    // Insertion by order; the difference keeps it right when the counter wraps.
    std::int32_t at = count++;
    for (; at > 0 && static_cast<std::int32_t>(orders[at - 1] - orders[at]) > 0; --at) {
      std::swap(indices[at - 1], indices[at]);
      std::swap(values[at - 1], values[at]);
      std::swap(orders[at - 1], orders[at]);
    }
  }
  for (std::int32_t k = 0; k < count; ++k) show(indices[k], values[k]);
}
