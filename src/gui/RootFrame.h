#pragma once

#include <cstdint>

#include "gui/ViewBase.h"
#include "platform/Window.h"

class EditorHost;
class FrameOwner;
class ImageResource;

// The editor's top view. It owns a child window of the host's window, placed at
// (0, 0) so that view coordinates are window coordinates, and keeps the views in
// painting order (the last one is on top). It paints the backdrop and every view
// when the window is painted, routes mouse presses to the topmost view under the
// mouse, holds at most one overlay view that takes over painting and the mouse,
// knows which view has a text box open, and repaints what needs it when the
// editor idles. Without a parent window there is no window, but the views are
// still held.
class RootFrame : public ViewBase {
 public:
  // The host hears of the begin and end of an edit; without one nobody does.
  RootFrame(const Rect& bounds, void* parentWindow, FrameOwner* editor, EditorHost* host = nullptr);

  /* 0 */ ~RootFrame() override;
  /* 1 */ void paint(Canvas* canvas) override;
  /* 2 */ void handleMouseDown(Canvas* canvas, Point* where) override;
  /* 3 */ void refresh(Canvas* canvas) override;
  /* 4 */ bool handleDrop(char** items, std::int32_t count, std::int32_t kind, Point* where) override;
  // The canvas and point given are not used: the view under the cursor gets the
  // wheel, with a canvas of the window and the cursor position.
  /* 5 */ bool handleWheel(Canvas* canvas, Point* where, float distance) override;
  // Views are added at the top; the list grows by 10 slots at a time. False,
  // with the view not added, when the list cannot grow.
  /* 23 */ virtual bool appendView(ViewBase* view);
  /* 24 */ virtual bool detachView(ViewBase* view, bool release);
  // Ends text editing first.
  /* 25 */ virtual bool detachAllViews(bool release);
  /* 26 */ virtual bool containsView(ViewBase* view);

  static constexpr int kViewListGrowth = 10;

  // Painted opaque at (0, 0) under all views; one reference held.
  void setBackdrop(ImageResource* image);
  ImageResource* backdrop() const { return backdrop_; }
  // Refuses (false) a view while another is shown; none takes the overlay away.
  bool setOverlayView(ViewBase* view);
  ViewBase* overlayView() const { return overlayView_; }
  // The view whose text box is open, set and cleared by that view.
  void setEditingView(ViewBase* view) { editingView_ = view; }
  ViewBase* editingView() const { return editingView_; }

  // Paints the view, or the whole frame when it is not one of the frame's
  // views, through a device context of the window.
  void repaintView(ViewBase* view);
  // The idle repaint: nothing before the window was first painted or after it
  // went; otherwise a refresh when anything needs it.
  void repaintIfNeeded();

  // Begin and end of a control edit, forwarded to the editor's host.
  std::int32_t notifyBeginEdit(std::int32_t paramIndex);
  std::int32_t notifyEndEdit(std::int32_t paramIndex);
  // Controls know their tag; the host must hear of the parameter behind it. An
  // editor whose tags are not its parameter indices gives the frame the map
  // (a negative answer: no parameter, and the host hears nothing).
  using EditTargetMap = std::int32_t (*)(const void* context, std::int32_t tag);
  void mapEditTargets(EditTargetMap map, const void* context) {
    editTargetMap_ = map;
    editTargetContext_ = context;
  }

  // The screen cursor position in window coordinates.
  bool cursorInWindow(Point& out);
  // The topmost view whose bounds hold the cursor, whether it takes the mouse or not.
  ViewBase* viewUnderCursor();
  // 0 the cursor shown before the first call, 1 hourglass, 2 west-east,
  // 3 north-south, 4 all directions, 5 northeast-southwest, 6 northwest-southeast.
  void setCursorShape(int shape);
  // Registers the window for drag-and-drop of text and files (or revokes it).
  bool enableFileDrop(bool enable);

  FrameOwner* editor() const { return editor_; }
  EditorHost* host() const { return host_; }
  void* parentWindow() const { return parentWindow_; }
  void* window() const { return window_; }
  std::int32_t viewCount() const { return viewCount_; }
  std::int32_t viewCapacity() const { return viewCapacity_; }
  ViewBase* view(std::int32_t index) const { return views_[index]; }
  bool firstPaintPending() const { return firstPaintPending_; }
  bool windowAlive() const { return windowAlive_; }
  bool fileDropEnabled() const { return fileDropEnabled_; }

  // The window class all frames of the module share, and how many frame
  // windows use it.
  static const char* windowClassName();
  static int windowClassUseCount();

 private:
  static platform::MessageResult PLATFORM_WINDOW_CALL windowProcedure(platform::WindowHandle window,
                                                                      platform::MessageId message,
                                                                      platform::WordParam wordParam,
                                                                      platform::LongParam longParam);
  // Adds to the window's update area what the paint must cover beyond the request.
  void widenUpdateArea(platform::WindowHandle window);
  platform::MessageResult editBoxColors(platform::WindowHandle window, platform::WordParam wordParam,
                                        platform::LongParam longParam);
  void openWindow();
  bool anyViewNeedsRepaint();

  FrameOwner* editor_;
  EditorHost* host_;
  void* parentWindow_;
  ImageResource* backdrop_ = nullptr;
  std::int32_t viewCount_ = 0;
  std::int32_t viewCapacity_ = 0;
  ViewBase** views_ = nullptr;
  ViewBase* overlayView_ = nullptr;
  ViewBase* editingView_ = nullptr;
  bool firstPaintPending_ = true;
  bool windowAlive_ = true;
  bool fileDropEnabled_ = false;
  void* window_ = nullptr;
  platform::CursorHandle savedCursor_ = nullptr;
  // The system may show no cursor at all, so an empty savedCursor is no sign
  // that none was taken yet.
  bool cursorSaved_ = false;
  EditTargetMap editTargetMap_ = nullptr;
  const void* editTargetContext_ = nullptr;
};
