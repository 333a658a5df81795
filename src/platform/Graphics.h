#pragma once

#include <cstdint>

// Drawing: device contexts, pens, brushes, fonts, bitmaps and block transfers,
// plus the cursor and the asynchronous key state. Every call behaves as its GDI
// counterpart does, with the same pixels; handles are opaque and null on failure.
namespace platform {

struct DrawContextRecord;
struct DrawObjectRecord;
// A device context: of a window, of the screen, or a memory context over a bitmap.
using DrawContext = DrawContextRecord*;
// A pen, brush, font or bitmap.
using DrawObject = DrawObjectRecord*;
using WindowHandle = void*;

// red | green << 8 | blue << 16, the top byte 0.
using ColorRef = std::uint32_t;
constexpr ColorRef kInvalidColor = 0xFFFFFFFFu;
constexpr ColorRef colorRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return ColorRef(red) | ColorRef(green) << 8 | ColorRef(blue) << 16;
}

struct PixelPoint {
  std::int32_t x;
  std::int32_t y;
};

enum class ObjectKind { kPen, kBrush, kFont, kBitmap };
enum class PenStyle { kSolid, kDotted };
enum class BackgroundMode { kTransparent, kOpaque };
// Block transfer raster operations, the destination D and source S combined.
enum class RasterOp {
  kCopy,          // S
  kAnd,           // D & S
  kOr,            // D | S
  kInvertedCopy,  // ~S
};

// The mapping mode in which one logical unit is one pixel, y downwards.
constexpr int kMapModeText = 1;

// Logical-font record; the values of the fields are those of the system's.
constexpr int kFontWeightNormal = 400;
constexpr int kFontWeightBold = 700;
constexpr std::uint8_t kCharsetAnsi = 0;
constexpr std::uint8_t kOutStringPrecision = 1;
constexpr std::uint8_t kClipStrokePrecision = 2;
constexpr std::uint8_t kDefaultQuality = 0;
constexpr std::uint8_t kVariablePitch = 0x02;
constexpr std::uint8_t kFamilySwiss = 0x20;
constexpr std::uint8_t kFamilyDecorative = 0x50;
constexpr int kFaceNameSize = 32;

struct FontDescription {
  // Negative: character height in pixels; positive: cell height.
  std::int32_t height = 0;
  std::int32_t width = 0;
  std::int32_t escapement = 0;
  std::int32_t orientation = 0;
  std::int32_t weight = kFontWeightNormal;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::uint8_t charset = kCharsetAnsi;
  std::uint8_t outPrecision = 0;
  std::uint8_t clipPrecision = 0;
  std::uint8_t quality = kDefaultQuality;
  std::uint8_t pitchAndFamily = 0;
  char faceName[kFaceNameSize] = {};
};

// drawText format bits.
constexpr unsigned kTextLeft = 0x0;
constexpr unsigned kTextCenter = 0x1;
constexpr unsigned kTextRight = 0x2;
constexpr unsigned kTextVerticalCenter = 0x4;
constexpr unsigned kTextSingleLine = 0x20;
constexpr unsigned kTextNoPrefix = 0x800;

// Keys and buttons whose asynchronous state can be asked.
enum class Key { kLeftButton, kRightButton, kMiddleButton, kShift, kControl, kAlt };

// Device contexts. A null window stands for the whole screen.
DrawContext windowDrawContext(WindowHandle window);
void releaseWindowDrawContext(WindowHandle window, DrawContext context);
// Top-left corner of the window's rectangle in screen coordinates; false (and
// (0, 0)) when the window is unknown.
bool windowScreenOrigin(WindowHandle window, PixelPoint& origin);
// A memory context with the format of the given one (null: of the screen); it
// starts with a 1 × 1 monochrome bitmap selected.
DrawContext createMemoryDrawContext(DrawContext compatibleWith);
void deleteDrawContext(DrawContext context);

// Objects: selecting answers the object of the same kind that was selected before.
DrawObject currentObject(DrawContext context, ObjectKind kind);
DrawObject selectObject(DrawContext context, DrawObject object);
// Stock objects are never deleted; deleting one does nothing.
bool deleteObject(DrawObject object);
DrawObject nullPen();
DrawObject createPen(PenStyle style, int width, ColorRef color);
DrawObject createSolidBrush(ColorRef color);
DrawObject createFont(const FontDescription& description);
bool describeFont(DrawObject font, FontDescription& out);

// Context state; the setters answer the previous value.
BackgroundMode setBackgroundMode(DrawContext context, BackgroundMode mode);
ColorRef setBackgroundColor(DrawContext context, ColorRef color);
ColorRef setTextColor(DrawContext context, ColorRef color);
int mapMode(DrawContext context);
int setMapMode(DrawContext context, int mode);
// Converts a size or point from device to logical units of the context.
bool deviceToLogical(DrawContext context, PixelPoint& point);

// Drawing with the selected objects.
void moveTo(DrawContext context, int x, int y);
// The end point itself is not drawn; it becomes the current position.
void lineTo(DrawContext context, int x, int y);
// Connected segments; the current position is neither used nor changed.
bool polyline(DrawContext context, const PixelPoint* points, int count);
// Outline with the pen, inside with the brush; right and bottom exclusive. With
// the null pen the filled area is one pixel smaller in width and height.
bool rectangle(DrawContext context, int left, int top, int right, int bottom);
// One line of text in the rectangle with the selected font and text colour, on
// the background colour when the background mode is opaque.
int drawText(DrawContext context, const char* text, int left, int top, int right, int bottom,
             unsigned format);
ColorRef pixel(DrawContext context, int x, int y);
// A pixel by its device coordinates, whatever the scale factor of the context.
ColorRef devicePixel(DrawContext context, int x, int y);
ColorRef setPixel(DrawContext context, int x, int y, ColorRef color);

// Copies width × height from (sx, sy) of source to (x, y) of target. Colour to
// monochrome: pixels of the source's background colour become 1, others 0.
// Monochrome to colour: 0 becomes the target's text colour, 1 its background colour.
bool blockTransfer(DrawContext target, int x, int y, int width, int height, DrawContext source,
                   int sx, int sy, RasterOp op);

// Bitmaps. A compatible bitmap has the format of the bitmap selected in the context
// (of the screen for a window context).
DrawObject createCompatibleBitmap(DrawContext context, int width, int height);
DrawObject createMonochromeBitmap(int width, int height);
bool bitmapSize(DrawObject bitmap, int& width, int& height);
// A bitmap resource of the module by its numeric identifier; null when there is none.
DrawObject loadBitmapResource(void* module, int resourceId);

// The mouse and keyboard.
bool cursorScreenPosition(PixelPoint& position);
bool isKeyDown(Key key);

}  // namespace platform
