#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

#include "gui/FrameOwner.h"
#include "gui/Geometry.h"
#include "gui/KnobMode.h"
#include "shell/EditorCore.h"

class EditorHost;
class RootFrame;

// An editor whose window is a toolkit frame. It reaches its values and the host
// only through its EditorHost: the host adopts it as it is made and is kept
// alive during mouse drags. The editor holds the process's OLE use for the
// frame's drop target while it lives.
//
// The window and its controls belong to the user-interface thread: the thread
// that last opened the window, and before any opening the one that made the
// editor. A parameter change that arrives on another thread never touches a
// control there; it is kept, lock-free and without allocation, until the next
// idle on the user-interface thread shows it.
class ToolkitEditor : public EditorCore, public FrameOwner {
 public:
  // The effect is the one the editor base records; host may be null (an
  // editor that edits nothing).
  ToolkitEditor(EffectBase* effect, EditorHost* host);
  ~ToolkitEditor() override;

  std::int32_t queryRect(EditorRect** rect) override;
  std::int32_t open(void* parentWindow) override;
  void idle() override;
  std::int32_t setRotaryMode(std::int32_t mode) override;
  std::int32_t wheel(std::int32_t distance) override;
  void setParameter(std::int32_t index, float value) override;
  void repaint() override;
  void pumpWhileTracking() override;

  RootFrame* frame() const { return frame_; }
  EditorHost* host() const { return host_; }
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
  // once, and the editor's size is then in device pixels. False out of range.
  bool setScale(double scale);
  double scale() const { return scale_; }
  // The sizes offered by a right click on the panel's background; the one
  // picked is remembered for the user and the window takes it at once.
  void offerScaleMenu(const Point& where) override;
  // The size the editor reports to the host, in device pixels; 0 by 0 before
  // its first opening.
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

  // Gives the frame's window the editor's factor and the rectangle its device size.
  void applyScale();

  EditorHost* host_;
  EditorRect rect_{};
  RootFrame* frame_ = nullptr;
  double scale_ = 1.0;
  bool scaleRequested_ = false;
  std::uint32_t lastPumpTime_;
  bool inPump_ = false;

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
void ToolkitEditor::showDeferredParameters(Show show) {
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
