#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/Canvas.h"
#include "gui/RootFrame.h"
#include "gui/ViewBase.h"
#include "platform/Module.h"
#include "platform/System.h"
#include "platform/Window.h"
#ifdef _WIN32
// The start of this program's image, which is its module handle.
extern "C" char __ImageBase;
#endif

// What the views of a test did, in order, as "name event".
struct EventLog {
  std::vector<std::string> entries;
  void add(const std::string& name, const char* event) { entries.push_back(name + " " + event); }
};

// A view that records what the frame asks of it and answers as told.
class RecordingView : public ViewBase {
 public:
  struct Drop {
    std::vector<std::string> items;
    std::int32_t count;
    std::int32_t kind;
    Point where;
  };

  RecordingView(const std::string& name, const Rect& bounds, EventLog* log = nullptr,
                bool* destroyed = nullptr)
      : ViewBase(bounds), name_(name), log_(log), destroyed_(destroyed) {}
  ~RecordingView() override {
    if (destroyed_) *destroyed_ = true;
  }

  void paint(Canvas*) override {
    ++paints;
    note("paint");
  }
  void handleMouseDown(Canvas* canvas, Point* where) override {
    ++presses;
    lastPress = *where;
    pressHadContext = canvas && canvas->deviceContext();
    pressState = canvas ? canvas->pressState() : -1;
    note("press");
  }
  bool handleDrop(char** items, std::int32_t count, std::int32_t kind, Point* where) override {
    Drop drop{{}, count, kind, *where};
    // Text arrives as one item; file lists as count names.
    std::int32_t n = kind == 1 ? 1 : count;
    for (std::int32_t i = 0; i < n; ++i) drop.items.push_back(items[i]);
    drops.push_back(drop);
    note("drop");
    return takesDrops;
  }
  bool handleWheel(Canvas* canvas, Point* where, float distance) override {
    ++wheels;
    lastWheel = *where;
    lastDistance = distance;
    wheelHadContext = canvas && canvas->deviceContext();
    note("wheel");
    return wheelResult;
  }
  // As a text entry does: commits and lets the frame forget it.
  void endEditing(Canvas* canvas) override {
    ++editEnds;
    endEditingCanvas = canvas;
    note("endEditing");
    if (ownerFrame_ && ownerFrame_->editingView() == this) ownerFrame_->setEditingView(nullptr);
  }
  bool detachedFrom(RootFrame*) override {
    ++detaches;
    return true;
  }
  bool attachedTo(RootFrame*) override {
    ++attaches;
    return true;
  }

  int paints = 0;
  int presses = 0;
  Point lastPress{-1, -1};
  bool pressHadContext = false;
  int pressState = -1;
  std::vector<Drop> drops;
  bool takesDrops = false;
  int wheels = 0;
  Point lastWheel{-1, -1};
  float lastDistance = 0.0f;
  bool wheelHadContext = false;
  bool wheelResult = true;
  int editEnds = 0;
  Canvas* endEditingCanvas = reinterpret_cast<Canvas*>(1);
  int detaches = 0;
  int attaches = 0;

 private:
  void note(const char* event) {
    if (log_) log_->add(name_, event);
  }

  std::string name_;
  EventLog* log_;
  bool* destroyed_;
};

// A host window on the screen for frames to live in, placed away from the
// screen's corner so that window and screen coordinates differ. The process
// uses OLE meanwhile, as an editor does, so that frames can register for drops.
class HostWindowTest : public ::testing::Test {
 protected:
  static constexpr int kHostX = 40;
  static constexpr int kHostY = 30;
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 418;

  void SetUp() override {
#ifdef _WIN32
    platform::setModuleHandle(&__ImageBase);
#endif
    platform::beginOleUse();
    platform::WindowDescription host;
    host.className = "STATIC";
    host.title = "Host";
    host.style = platform::kWindowPopup | platform::kWindowVisible;
    host.x = kHostX;
    host.y = kHostY;
    host.width = kWidth;
    host.height = kHeight;
    host.module = platform::moduleHandle();
    host_ = platform::createWindow(host);
    ASSERT_NE(host_, nullptr);
  }

  void TearDown() override {
    if (platform::isWindow(host_)) platform::destroyWindow(host_);
    platform::endOleUse();
  }

  // Dispatches paint messages until none is left.
  static int pumpPaints() {
    int count = 0;
    while (count < 100 && platform::dispatchOnePaintMessage()) ++count;
    return count;
  }

  RootFrame* makeFrame() { return new RootFrame({0, 0, kWidth, kHeight}, host_, nullptr); }

  platform::WindowHandle host_ = nullptr;
};
