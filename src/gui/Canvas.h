#pragma once

#include <cstdint>

#include "gui/Geometry.h"
#include "platform/Graphics.h"

class RootFrame;

// Mouse buttons and modifier keys, as pointerState reports them.
constexpr int kMouseLeft = 1;
constexpr int kMouseMiddle = 2;
constexpr int kMouseRight = 4;
constexpr int kMouseShift = 8;
constexpr int kMouseControl = 16;
constexpr int kMouseAlt = 32;
// Control-click, the gesture that restores a control's reset value.
constexpr int kMouseResetGesture = kMouseLeft | kMouseControl;

// Text alignments of drawText.
constexpr int kAlignLeft = 0;
constexpr int kAlignCenter = 1;
constexpr int kAlignRight = 2;

// Style bits of selectFont.
constexpr int kFontBold = 1;
constexpr int kFontItalic = 2;
constexpr int kFontUnderline = 4;

constexpr int kFontCount = 8;

// Drawing on one device context for the length of one message. The canvas owns
// the pen, brush and font it makes and gives the device context back with the
// objects it found there.
class Canvas {
 public:
  Canvas(RootFrame* frame, platform::DrawContext deviceContext, void* window);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  virtual ~Canvas();

  // The end point itself is not drawn.
  void penMoveTo(const Point& point);
  void penLineTo(const Point& point);
  void strokePolyline(const Point* points, int count);
  // Outline through all four corners, right and bottom edges included.
  void strokeRect(const Rect& rect);
  // Fills from (left + 1, top + 1) up to but not including (right, bottom).
  void fillRectInterior(const Rect& rect);

  // 1 dotted, anything else solid.
  void setPenStyle(int style);
  void setPenColor(const Color& color);
  void setBrushColor(const Color& color);
  void setTextColor(const Color& color);
  // size 0 takes the height of the font table.
  void selectFont(int fontId, int size, int styleBits);
  void drawText(const char* text, const Rect& rect, bool opaque, int alignment);

  int pointerState();
  // The state of the press being handled. A canvas made for a button-down
  // message holds the buttons and keys the message carried: a quick click may
  // be over by the time it is handled, and it still is a press.
  int pressState() { return pointerState() | heldPress_; }
  void holdPress(int state) { heldPress_ = state; }
  // Window coordinates.
  void pointerPosition(Point& out);

  platform::DrawContext deviceContext() const { return deviceContext_; }
  void* window() const { return window_; }
  RootFrame* frame() const { return frame_; }
  int fontId() const { return fontId_; }
  int fontSize() const { return fontSize_; }
  int penStyle() const { return penStyle_; }
  int penWidth() const { return penWidth_; }
  Color penColor() const { return penColor_; }
  Color brushColor() const { return brushColor_; }
  Color textColor() const { return textColor_; }
  platform::DrawObject font() const { return font_; }

 protected:
  void replacePen();

  Point windowOrigin_{0, 0};
  platform::DrawContext deviceContext_;
  void* window_;
  RootFrame* frame_;
  int fontSize_ = 0;
  int fontId_ = 0;
  Color textColor_ = kColorWhite;
  int penWidth_ = 1;
  Color penColor_ = kColorWhite;
  Color brushColor_ = kColorBlack;
  int penStyle_ = 0;
  int heldPress_ = 0;
  platform::DrawObject brush_ = nullptr;
  platform::DrawObject pen_ = nullptr;
  platform::DrawObject font_ = nullptr;
  platform::DrawObject savedBrush_ = nullptr;
  platform::DrawObject savedPen_ = nullptr;
  platform::DrawObject savedFont_ = nullptr;
};
