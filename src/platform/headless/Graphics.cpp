#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/headless/DisplayLink.h"
#include "platform/headless/EmbeddedBitmaps.h"
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/RasterFont.h"

namespace platform {
namespace {

// The device pixels of a bitmap at one scale factor: one ColorRef per pixel, a
// monochrome plane only black and white. Colour planes keep colours exactly, as
// the system's 32-bit bitmaps do. A logical edge v lies at device pixel
// floor(v * scale + 0.5); the key is the factor in thousandths.
struct Plane {
  int key = 1000;
  double scale = 1.0;
  int width = 0;
  int height = 0;
  bool monochrome = false;
  std::vector<ColorRef> pixels;
};

}  // namespace
}  // namespace platform

// A bitmap has a logical size and a plane per scale factor it has been drawn
// at; a device context draws on the plane of its own factor, made when first
// needed (from the resource's own set of that factor where there is one).
struct platform::DrawObjectRecord {
  ObjectKind kind = ObjectKind::kPen;
  bool stock = false;
  bool deletePending = false;
  int selections = 0;

  bool isNullPen = false;
  PenStyle penStyle = PenStyle::kSolid;
  int penWidth = 1;
  ColorRef color = 0;

  FontDescription font;

  int width = 0;
  int height = 0;
  bool monochrome = false;
  int resourceId = 0;
  // A mask made by copying all of a bitmap resource onto a monochrome bitmap
  // (the key colour as the source's background) remembers the resource, so
  // that its plane at another factor is made from the resource's set there,
  // not from the mask at 1 enlarged.
  int maskOfResource = 0;
  ColorRef maskColor = 0;
  std::vector<std::unique_ptr<Plane>> planes;
};

struct platform::DrawContextRecord {
  bool memory = false;
  WindowHandle window = nullptr;
  DrawObjectRecord* bitmap = nullptr;
  DrawObjectRecord* pen = nullptr;
  DrawObjectRecord* brush = nullptr;
  DrawObjectRecord* font = nullptr;
  BackgroundMode backgroundMode = BackgroundMode::kOpaque;
  ColorRef backgroundColor = 0xFFFFFF;
  ColorRef textColor = 0x000000;
  int mapMode = kMapModeText;
  PixelPoint position{0, 0};
  int scaleKey = 1000;
};

namespace platform {
namespace {

using headless::glyphRows;
using headless::kGlyphBaselineRow;
using headless::kGlyphColumns;
using headless::kGlyphRows;

constexpr ColorRef kWhite = 0xFFFFFF;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kDefaultFontHeight = 16;
// Dotted cosmetic pens: three pixels on, three off, counted from the start of
// each call.
constexpr int kDotOn = 3;
constexpr int kDotPeriod = 6;

DrawObjectRecord makeStockPen(bool isNull) {
  DrawObjectRecord pen;
  pen.kind = ObjectKind::kPen;
  pen.stock = true;
  pen.isNullPen = isNull;
  return pen;
}

DrawObjectRecord makeStockBrush() {
  DrawObjectRecord brush;
  brush.kind = ObjectKind::kBrush;
  brush.stock = true;
  brush.color = kWhite;
  return brush;
}

DrawObjectRecord makeStockFont() {
  DrawObjectRecord font;
  font.kind = ObjectKind::kFont;
  font.stock = true;
  font.font.height = kDefaultFontHeight;
  font.font.weight = kFontWeightBold;
  std::strcpy(font.font.faceName, "System");
  return font;
}

int device(int v, double scale) { return int(std::floor(v * scale + 0.5)); }

std::unique_ptr<Plane> makePlane(int width, int height, bool monochrome, int key) {
  auto plane = std::make_unique<Plane>();
  plane->key = key;
  plane->scale = key / 1000.0;
  plane->width = device(width, plane->scale);
  plane->height = device(height, plane->scale);
  plane->monochrome = monochrome;
  plane->pixels.assign(std::size_t(plane->width) * std::size_t(plane->height), 0);
  return plane;
}

// Stock bitmaps and window surfaces have the one plane they are made with.
DrawObjectRecord makeStockBitmap(int width, int height, bool monochrome, int key = 1000) {
  DrawObjectRecord bitmap;
  bitmap.kind = ObjectKind::kBitmap;
  bitmap.stock = true;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.monochrome = monochrome;
  bitmap.planes.push_back(makePlane(width, height, monochrome, key));
  return bitmap;
}

DrawObjectRecord stockBlackPen = makeStockPen(false);
DrawObjectRecord stockNullPen = makeStockPen(true);
DrawObjectRecord stockWhiteBrush = makeStockBrush();
DrawObjectRecord stockSystemFont = makeStockFont();
DrawObjectRecord stockDefaultBitmap = makeStockBitmap(1, 1, true);

struct WindowSurface {
  PixelPoint origin{0, 0};
  DrawObjectRecord surface;
};

struct Resource {
  int width = 0;
  int height = 0;
  std::vector<ColorRef> pixels;
  bool embedded = false;
};

// Handles, surfaces and resources are the process's, as a system's are: every
// editor on every user-interface thread makes and frees its own in them. The
// lock guards these tables alone, never the drawing: what a handle points to is
// drawn with by the thread that made it.
std::mutex tables;
std::set<DrawObjectRecord*> liveObjects;
std::set<DrawContextRecord*> liveContexts;
std::map<WindowHandle, std::unique_ptr<WindowSurface>> windowSurfaces;
std::unique_ptr<DrawObjectRecord> screenSurface;
std::map<int, Resource> resources;
PixelPoint cursor{0, 0};
std::set<Key> keysDown;

using Lock = std::lock_guard<std::mutex>;

// A bitmap resource's pixels, the library's own decoded once and kept.
bool resourcePixels(int resourceId, int& width, int& height, std::vector<ColorRef>& pixels) {
  Lock lock(tables);
  auto it = resources.find(resourceId);
  if (it == resources.end()) {
    Resource resource;
    if (!headless::embeddedBitmap(resourceId, resource.width, resource.height, resource.pixels)) return false;
    resource.embedded = true;
    it = resources.emplace(resourceId, std::move(resource)).first;
  }
  width = it->second.width;
  height = it->second.height;
  pixels = it->second.pixels;
  return true;
}

DrawObjectRecord* screen() {
  Lock lock(tables);
  if (!screenSurface) {
    screenSurface = std::make_unique<DrawObjectRecord>(makeStockBitmap(kScreenWidth, kScreenHeight, false));
  }
  return screenSurface.get();
}

DrawObjectRecord* newObject(ObjectKind kind) {
  auto* object = new DrawObjectRecord;
  object->kind = kind;
  Lock lock(tables);
  liveObjects.insert(object);
  return object;
}

void freeObject(DrawObjectRecord* object) {
  {
    Lock lock(tables);
    liveObjects.erase(object);
  }
  delete object;
}

DrawObjectRecord* newBitmap(int width, int height, bool monochrome, int key) {
  DrawObjectRecord* bitmap = newObject(ObjectKind::kBitmap);
  bitmap->width = width;
  bitmap->height = height;
  bitmap->monochrome = monochrome;
  bitmap->planes.push_back(makePlane(width, height, monochrome, key));
  return bitmap;
}

// Stock objects are every thread's and never go, so their selections are not
// counted.
void addSelection(DrawObjectRecord* object) {
  if (object && !object->stock) ++object->selections;
}

void dropSelection(DrawObjectRecord* object) {
  if (!object || object->stock) return;
  --object->selections;
  if (object->selections <= 0 && object->deletePending) freeObject(object);
}

DrawContextRecord* newContext() {
  auto* context = new DrawContextRecord;
  context->pen = &stockBlackPen;
  context->brush = &stockWhiteBrush;
  context->font = &stockSystemFont;
  addSelection(context->pen);
  addSelection(context->brush);
  addSelection(context->font);
  Lock lock(tables);
  liveContexts.insert(context);
  return context;
}

void freeContext(DrawContextRecord* context) {
  {
    Lock lock(tables);
    if (!liveContexts.erase(context)) return;
  }
  if (context->memory) dropSelection(context->bitmap);
  dropSelection(context->pen);
  dropSelection(context->brush);
  dropSelection(context->font);
  delete context;
}

bool valid(DrawContext context) {
  if (!context) return false;
  Lock lock(tables);
  return liveContexts.count(context) != 0;
}

// Handles are checked before they are looked into, as the system does: a deleted
// object is only a stale number.
bool isStock(const DrawObjectRecord* object) {
  return object == &stockBlackPen || object == &stockNullPen || object == &stockWhiteBrush ||
         object == &stockSystemFont || object == &stockDefaultBitmap;
}

bool known(DrawObjectRecord* object) {
  if (!object) return false;
  if (isStock(object)) return true;
  Lock lock(tables);
  return liveObjects.count(object) != 0;
}

// Drawing colours on a monochrome bitmap take the nearer of black and white.
ColorRef monochromeOf(ColorRef color) {
  int sum = int(color & 0xFF) + int(color >> 8 & 0xFF) + int(color >> 16 & 0xFF);
  return sum > 382 ? kWhite : 0;
}

void put(Plane& bitmap, int x, int y, ColorRef color) {
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return;
  bitmap.pixels[std::size_t(y) * std::size_t(bitmap.width) + std::size_t(x)] =
      bitmap.monochrome ? monochromeOf(color) : (color & 0xFFFFFF);
}

ColorRef get(const Plane& bitmap, int x, int y) {
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return kInvalidColor;
  return bitmap.pixels[std::size_t(y) * std::size_t(bitmap.width) + std::size_t(x)];
}

void fillDevice(Plane& bitmap, int left, int top, int right, int bottom, ColorRef color) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, bitmap.width);
  bottom = std::min(bottom, bitmap.height);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) put(bitmap, x, y, color);
}

// A logical area: its edges mapped to the plane's device pixels.
void fill(Plane& bitmap, int left, int top, int right, int bottom, ColorRef color) {
  if (bitmap.key == 1000) return fillDevice(bitmap, left, top, right, bottom, color);
  fillDevice(bitmap, device(left, bitmap.scale), device(top, bitmap.scale), device(right, bitmap.scale),
             device(bottom, bitmap.scale), color);
}

// One logical pixel: the block of device pixels it covers.
void plot(Plane& bitmap, int x, int y, ColorRef color) {
  if (bitmap.key == 1000) return put(bitmap, x, y, color);
  fill(bitmap, x, y, x + 1, y + 1, color);
}

// The pixels of a plane at another factor: nearest when enlarging, and when
// reducing the mean of the source pixels under each target pixel, so that a
// larger set drawn down stays smooth.
void resample(const Plane& from, Plane& to) {
  const double ratio = from.scale / to.scale;
  for (int y = 0; y < to.height; ++y)
    for (int x = 0; x < to.width; ++x) {
      ColorRef value = 0;
      if (ratio <= 1.0 || from.monochrome) {
        value = get(from, std::min(int((x + 0.5) * ratio), from.width - 1), std::min(int((y + 0.5) * ratio), from.height - 1));
      } else {
        int x0 = int(std::floor(x * ratio + 0.5)), x1 = std::max(x0 + 1, int(std::floor((x + 1) * ratio + 0.5)));
        int y0 = int(std::floor(y * ratio + 0.5)), y1 = std::max(y0 + 1, int(std::floor((y + 1) * ratio + 0.5)));
        unsigned sum[3] = {0, 0, 0};
        unsigned count = 0;
        for (int j = y0; j < y1 && j < from.height; ++j)
          for (int i = x0; i < x1 && i < from.width; ++i) {
            ColorRef c = get(from, i, j);
            sum[0] += c & 0xFF;
            sum[1] += c >> 8 & 0xFF;
            sum[2] += c >> 16 & 0xFF;
            ++count;
          }
        if (count)
          value = colorRef(std::uint8_t((sum[0] + count / 2) / count), std::uint8_t((sum[1] + count / 2) / count),
                           std::uint8_t((sum[2] + count / 2) / count));
      }
      put(to, x, y, value);
    }
}

Plane* findPlane(DrawObjectRecord& bitmap, int key) {
  for (auto& plane : bitmap.planes)
    if (plane->key == key) return plane.get();
  return nullptr;
}

bool resourcePixels(int resourceId, int& width, int& height, std::vector<ColorRef>& pixels);

Plane& planeOf(DrawObjectRecord& bitmap, int key);

// A mask's plane at its factor, made from the resource it was copied from as
// the mask was at 1; false when the resource is not there at 1.
bool maskPlane(const DrawObjectRecord& mask, Plane& plane) {
  DrawObjectRecord colour;
  colour.kind = ObjectKind::kBitmap;
  colour.resourceId = mask.maskOfResource;
  auto first = std::make_unique<Plane>();
  if (!resourcePixels(colour.resourceId, first->width, first->height, first->pixels) ||
      first->width != mask.width || first->height != mask.height)
    return false;
  colour.width = first->width;
  colour.height = first->height;
  colour.planes.push_back(std::move(first));
  const Plane& from = planeOf(colour, plane.key);
  if (from.width != plane.width || from.height != plane.height) return false;
  for (std::size_t i = 0; i < plane.pixels.size(); ++i)
    plane.pixels[i] = from.pixels[i] == mask.maskColor ? kWhite : 0;
  return true;
}

// The plane a context of the given factor draws on, made when first asked for:
// from the resource's own set of that factor, else drawn down from the nearest
// larger set, else from the plane at 1.
Plane& planeOf(DrawObjectRecord& bitmap, int key) {
  if (bitmap.stock || bitmap.planes.empty()) return *bitmap.planes.front();
  if (Plane* plane = findPlane(bitmap, key)) return *plane;
  auto plane = makePlane(bitmap.width, bitmap.height, bitmap.monochrome, key);
  if (bitmap.maskOfResource && maskPlane(bitmap, *plane)) {
    bitmap.planes.push_back(std::move(plane));
    return *bitmap.planes.back();
  }
  const Plane* source = bitmap.planes.front().get();
  Plane loaded;
  if (bitmap.resourceId) {
    for (int setKey : headless::kScaledSetKeys) {
      if (setKey < key) continue;
      int w = 0, h = 0;
      if (!resourcePixels(headless::scaledResourceId(bitmap.resourceId, setKey), w, h, loaded.pixels)) continue;
      loaded.key = setKey;
      loaded.scale = setKey / 1000.0;
      loaded.width = w;
      loaded.height = h;
      source = &loaded;
      break;
    }
  }
  if (source->key == key && source->width == plane->width && source->height == plane->height)
    plane->pixels = source->pixels;
  else
    resample(*source, *plane);
  bitmap.planes.push_back(std::move(plane));
  return *bitmap.planes.back();
}

Plane& surfaceOf(DrawContextRecord& context) { return planeOf(*context.bitmap, context.scaleKey); }

// The pen's pattern position, kept across the segments of one drawing call.
struct Dash {
  int step = 0;
};

void plotPenPixel(DrawContextRecord& context, int x, int y, Dash& dash) {
  DrawObjectRecord& pen = *context.pen;
  Plane& target = surfaceOf(context);
  if (pen.penStyle == PenStyle::kDotted && pen.penWidth <= 1) {
    bool on = dash.step % kDotPeriod < kDotOn;
    ++dash.step;
    if (on)
      plot(target, x, y, pen.color);
    else if (context.backgroundMode == BackgroundMode::kOpaque)
      plot(target, x, y, context.backgroundColor);
    return;
  }
  if (pen.penWidth <= 1) {
    plot(target, x, y, pen.color);
    return;
  }
  // Wide pens are drawn as a round brush moved along the line, end point
  // included: close to the system's geometric pens, though not pixel for pixel.
  int w = pen.penWidth;
  int lo = -(w / 2);
  for (int j = lo; j < lo + w; ++j)
    for (int i = lo; i < lo + w; ++i) {
      double cx = i - lo - (w - 1) * 0.5;
      double cy = j - lo - (w - 1) * 0.5;
      if (cx * cx + cy * cy <= w * w * 0.25 + 0.25) plot(target, x + i, y + j, pen.color);
    }
}

int floorDivide(long long numerator, long long denominator) {
  long long q = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --q;
  return int(q);
}

// Offset along the minor axis after step steps of a line whose extents are major
// (positive) and signedMinor: the nearest pixel, and of two equally near ones the
// one with the smaller coordinate, as the system chooses.
int minorOffset(int step, int major, int signedMinor) {
  if (major == 0) return 0;
  return -floorDivide(major - 2LL * step * signedMinor, 2LL * major);
}

// A cosmetic line from (x0, y0) to (x1, y1) without its end point.
void penLine(DrawContextRecord& context, int x0, int y0, int x1, int y1, Dash& dash) {
  if (context.pen->isNullPen) return;
  int dx = x1 - x0;
  int dy = y1 - y0;
  int adx = std::abs(dx);
  int ady = std::abs(dy);
  int sx = dx < 0 ? -1 : 1;
  int sy = dy < 0 ? -1 : 1;
  bool wide = context.pen->penWidth > 1;
  if (adx >= ady) {
    for (int i = 0; i < adx + (wide ? 1 : 0); ++i)
      plotPenPixel(context, x0 + sx * i, y0 + minorOffset(i, adx, dy), dash);
  } else {
    for (int i = 0; i < ady + (wide ? 1 : 0); ++i)
      plotPenPixel(context, x0 + minorOffset(i, ady, dx), y0 + sy * i, dash);
  }
}

int fontPixelHeight(const FontDescription& font) {
  int height = std::abs(font.height);
  return height == 0 ? kDefaultFontHeight : height;
}

int glyphScale(int pixelHeight) { return pixelHeight >= 16 ? 2 : 1; }

bool isBold(const FontDescription& font) { return font.weight >= 600; }

int textWidth(const FontDescription& font, const char* text) {
  int scale = glyphScale(fontPixelHeight(font));
  int advance = (kGlyphColumns + 1) * scale + (isBold(font) ? 1 : 0);
  return int(std::strlen(text)) * advance;
}

struct Clip {
  int left, top, right, bottom;
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// At a factor the glyphs come from a face drawn at the size of the device's
// pixels; each character starts where its logical advance puts it, so the
// text takes the room it takes at 1. False where the raster font itself is
// the nearest face.
bool drawScaledGlyphs(Plane& target, const FontDescription& font, const char* text, int x, int y, ColorRef color,
                      const Clip& clip) {
  if (target.key == 1000) return false;
  const int height = fontPixelHeight(font);
  const int scale = glyphScale(height);
  const headless::ScaledFace* face = headless::scaledFaceFor(target.key * scale, isBold(font));
  if (!face) return false;
  const int advance = (kGlyphColumns + 1) * scale + (isBold(font) ? 1 : 0);
  const int rows = kGlyphRows * scale;
  const int top = y + (height - rows) / 2;
  const double f = target.scale;
  const Clip area{device(clip.left, f), device(clip.top, f), device(clip.right, f), device(clip.bottom, f)};
  const int baseline = device(top + kGlyphBaselineRow * scale, f);
  const int cellBottom = device(top + rows, f);
  auto line = [&](int left, int logicalRow) {
    const int y0 = device(top + logicalRow * scale, f);
    const int y1 = device(top + logicalRow * scale + 1, f);
    for (int py = y0; py < y1; ++py)
      for (int px = left; px < device(x + advance, f); ++px)
        if (area.contains(px, py)) put(target, px, py, color);
  };
  for (const char* c = text; *c; ++c, x += advance) {
    const std::uint32_t* glyph = face->glyph(static_cast<unsigned char>(*c));
    const int left = device(x, f);
    for (int row = 0; row < face->rows; ++row) {
      const std::uint32_t bits = glyph[row];
      if (!bits) continue;
      const int py = baseline - face->baselineRow + row;
      const int slant = font.italic ? std::max(0, cellBottom - 1 - py) / 3 : 0;
      for (int column = 0; column < face->columns; ++column)
        if (bits & (std::uint32_t(1) << (face->columns - 1 - column)) && area.contains(left + column + slant, py))
          put(target, left + column + slant, py, color);
    }
    if (font.underline) line(left, kGlyphBaselineRow);
    if (font.strikeOut) line(left, 4);
  }
  return true;
}

void drawGlyphs(Plane& target, const FontDescription& font, const char* text, int x, int y,
                ColorRef color, const Clip& clip) {
  if (drawScaledGlyphs(target, font, text, x, y, color, clip)) return;
  int height = fontPixelHeight(font);
  int scale = glyphScale(height);
  int advance = (kGlyphColumns + 1) * scale + (isBold(font) ? 1 : 0);
  int rows = kGlyphRows * scale;
  int top = y + (height - rows) / 2;
  auto plot = [&](int px, int py) {
    if (clip.contains(px, py)) ::platform::plot(target, px, py, color);
  };
  for (const char* c = text; *c; ++c, x += advance) {
    const std::uint8_t* glyph = glyphRows(static_cast<unsigned char>(*c));
    for (int row = 0; row < rows; ++row) {
      int slant = font.italic ? (rows - 1 - row) / (3 * scale) : 0;
      std::uint8_t bits = glyph[row / scale];
      for (int column = 0; column < kGlyphColumns * scale; ++column) {
        if (!(bits & (0x10 >> (column / scale)))) continue;
        plot(x + column + slant, top + row);
        if (isBold(font)) plot(x + column + slant + 1, top + row);
      }
    }
    if (font.underline)
      for (int column = 0; column < advance; ++column) plot(x + column, top + kGlyphBaselineRow * scale);
    if (font.strikeOut)
      for (int column = 0; column < advance; ++column) plot(x + column, top + 4 * scale);
  }
}

unsigned rasterOp(RasterOp op, unsigned target, unsigned source) {
  switch (op) {
    case RasterOp::kAnd: return target & source;
    case RasterOp::kOr: return target | source;
    case RasterOp::kInvertedCopy: return ~source;
    case RasterOp::kCopy: break;
  }
  return source;
}

}  // namespace

DrawContext windowDrawContext(WindowHandle window) {
  DrawObjectRecord* surface = nullptr;
  if (!window) {
    surface = screen();
  } else {
    Lock lock(tables);
    auto it = windowSurfaces.find(window);
    if (it == windowSurfaces.end()) return nullptr;
    surface = &it->second->surface;
  }
  DrawContextRecord* context = newContext();
  context->window = window;
  context->bitmap = surface;
  context->scaleKey = surface->planes.front()->key;
  return context;
}

void releaseWindowDrawContext(WindowHandle, DrawContext context) {
  if (!valid(context) || context->memory) return;
  WindowHandle window = context->window;
  freeContext(context);
  if (headless::DisplayLink* link = headless::displayLink())
    if (window) link->windowDrawn(window);
}

bool windowScreenOrigin(WindowHandle window, PixelPoint& origin) {
  Lock lock(tables);
  auto it = windowSurfaces.find(window);
  if (!window || it == windowSurfaces.end()) {
    origin = {0, 0};
    return false;
  }
  origin = it->second->origin;
  return true;
}

DrawContext createMemoryDrawContext(DrawContext compatibleWith) {
  if (compatibleWith && !valid(compatibleWith)) return nullptr;
  DrawContextRecord* context = newContext();
  context->memory = true;
  context->bitmap = &stockDefaultBitmap;
  // Bitmaps selected into it are drawn on at the factor of the context it is made for.
  if (compatibleWith) context->scaleKey = compatibleWith->scaleKey;
  return context;
}

void deleteDrawContext(DrawContext context) {
  if (valid(context) && context->memory) freeContext(context);
}

DrawObject currentObject(DrawContext context, ObjectKind kind) {
  if (!valid(context)) return nullptr;
  switch (kind) {
    case ObjectKind::kPen: return context->pen;
    case ObjectKind::kBrush: return context->brush;
    case ObjectKind::kFont: return context->font;
    case ObjectKind::kBitmap: return context->bitmap;
  }
  return nullptr;
}

DrawObject selectObject(DrawContext context, DrawObject object) {
  if (!valid(context) || !known(object)) return nullptr;
  DrawObjectRecord** slot = nullptr;
  switch (object->kind) {
    case ObjectKind::kPen: slot = &context->pen; break;
    case ObjectKind::kBrush: slot = &context->brush; break;
    case ObjectKind::kFont: slot = &context->font; break;
    case ObjectKind::kBitmap:
      // Only a memory context takes bitmaps, and a bitmap lives in one context at a time.
      if (!context->memory) return nullptr;
      if (object == context->bitmap) return object;
      if (!object->stock && object->selections > 0) return nullptr;
      slot = &context->bitmap;
      break;
  }
  DrawObjectRecord* previous = *slot;
  if (previous == object) return previous;
  *slot = object;
  addSelection(object);
  dropSelection(previous);
  return previous;
}

bool deleteObject(DrawObject object) {
  if (!known(object)) return false;
  if (object->stock) return true;
  if (object->deletePending) return false;
  // Like the system, an object still selected somewhere goes when it is let go.
  if (object->selections > 0)
    object->deletePending = true;
  else
    freeObject(object);
  return true;
}

DrawObject nullPen() { return &stockNullPen; }

DrawObject createPen(PenStyle style, int width, ColorRef color) {
  DrawObjectRecord* pen = newObject(ObjectKind::kPen);
  pen->penStyle = style;
  pen->penWidth = width < 1 ? 1 : width;
  pen->color = color & 0xFFFFFF;
  return pen;
}

DrawObject createSolidBrush(ColorRef color) {
  DrawObjectRecord* brush = newObject(ObjectKind::kBrush);
  brush->color = color & 0xFFFFFF;
  return brush;
}

DrawObject createFont(const FontDescription& description) {
  DrawObjectRecord* font = newObject(ObjectKind::kFont);
  font->font = description;
  font->font.faceName[kFaceNameSize - 1] = 0;
  return font;
}

bool describeFont(DrawObject font, FontDescription& out) {
  if (!known(font) || font->kind != ObjectKind::kFont) return false;
  out = font->font;
  return true;
}

BackgroundMode setBackgroundMode(DrawContext context, BackgroundMode mode) {
  if (!valid(context)) return BackgroundMode::kOpaque;
  BackgroundMode previous = context->backgroundMode;
  context->backgroundMode = mode;
  return previous;
}

ColorRef setBackgroundColor(DrawContext context, ColorRef color) {
  if (!valid(context)) return kInvalidColor;
  ColorRef previous = context->backgroundColor;
  context->backgroundColor = color & 0xFFFFFF;
  return previous;
}

ColorRef setTextColor(DrawContext context, ColorRef color) {
  if (!valid(context)) return kInvalidColor;
  ColorRef previous = context->textColor;
  context->textColor = color & 0xFFFFFF;
  return previous;
}

int mapMode(DrawContext context) { return valid(context) ? context->mapMode : 0; }

int setMapMode(DrawContext context, int mode) {
  if (!valid(context)) return 0;
  int previous = context->mapMode;
  context->mapMode = mode;
  return previous;
}

// Only the pixel mapping is drawn here, so device and logical units are the same.
bool deviceToLogical(DrawContext context, PixelPoint&) { return valid(context); }

void moveTo(DrawContext context, int x, int y) {
  if (valid(context)) context->position = {x, y};
}

void lineTo(DrawContext context, int x, int y) {
  if (!valid(context)) return;
  Dash dash;
  penLine(*context, context->position.x, context->position.y, x, y, dash);
  context->position = {x, y};
}

bool polyline(DrawContext context, const PixelPoint* points, int count) {
  if (!valid(context) || !points || count < 2) return false;
  Dash dash;
  for (int i = 1; i < count; ++i)
    penLine(*context, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, dash);
  return true;
}

bool rectangle(DrawContext context, int left, int top, int right, int bottom) {
  if (!valid(context)) return false;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return true;
  Plane& target = surfaceOf(*context);
  if (context->pen->isNullPen) {
    fill(target, left, top, right - 1, bottom - 1, context->brush->color);
    return true;
  }
  fill(target, left + 1, top + 1, right - 1, bottom - 1, context->brush->color);
  // One closed path from the top-right corner anticlockwise, so that a dotted
  // pattern runs on around the corners.
  Dash dash;
  int r = right - 1;
  int b = bottom - 1;
  penLine(*context, r, top, left, top, dash);
  penLine(*context, left, top, left, b, dash);
  penLine(*context, left, b, r, b, dash);
  penLine(*context, r, b, r, top, dash);
  return true;
}

int drawText(DrawContext context, const char* text, int left, int top, int right, int bottom,
             unsigned format) {
  if (!valid(context) || !text) return 0;
  const FontDescription& font = context->font->font;
  int width = textWidth(font, text);
  int height = fontPixelHeight(font);
  int x = left;
  if (format & kTextCenter)
    x = left + (right - left - width) / 2;
  else if (format & kTextRight)
    x = right - width;
  int y = top;
  if ((format & kTextVerticalCenter) && (format & kTextSingleLine)) y = top + (bottom - top - height) / 2;
  Clip clip{left, top, right, bottom};
  Plane& target = surfaceOf(*context);
  if (context->backgroundMode == BackgroundMode::kOpaque) {
    for (int py = y; py < y + height; ++py)
      for (int px = x; px < x + width; ++px)
        if (clip.contains(px, py)) plot(target, px, py, context->backgroundColor);
  }
  drawGlyphs(target, font, text, x, y, context->textColor, clip);
  return height;
}

ColorRef pixel(DrawContext context, int x, int y) {
  if (!valid(context)) return kInvalidColor;
  const Plane& plane = surfaceOf(*context);
  return get(plane, device(x, plane.scale), device(y, plane.scale));
}

ColorRef devicePixel(DrawContext context, int x, int y) {
  if (!valid(context)) return kInvalidColor;
  return get(surfaceOf(*context), x, y);
}

ColorRef setPixel(DrawContext context, int x, int y, ColorRef color) {
  if (!valid(context)) return kInvalidColor;
  Plane& plane = surfaceOf(*context);
  plot(plane, x, y, color);
  return get(plane, device(x, plane.scale), device(y, plane.scale));
}

bool blockTransfer(DrawContext target, int x, int y, int width, int height, DrawContext source,
                   int sx, int sy, RasterOp op) {
  if (!valid(target) || !valid(source)) return false;
  Plane& to = surfaceOf(*target);
  // The source is read at the target's factor: a bitmap resource gives its own set of it.
  const Plane& from = planeOf(*source->bitmap, to.key);
  const double ts = to.scale;
  const double fs = from.scale;
  const int tx0 = device(x, ts), ty0 = device(y, ts);
  const int deviceWidth = device(x + width, ts) - tx0, deviceHeight = device(y + height, ts) - ty0;
  const int fx0 = device(sx, fs), fy0 = device(sy, fs);
  // Read everything first: source and target may be the same bitmap.
  struct Move {
    int x, y;
    ColorRef value;
  };
  std::vector<Move> moves;
  for (int j = 0; j < deviceHeight; ++j) {
    for (int i = 0; i < deviceWidth; ++i) {
      int tx = tx0 + i, ty = ty0 + j;
      int fx = fx0 + i, fy = fy0 + j;
      if (from.key != to.key) {
        fx = int(std::floor(((tx + 0.5) / ts - x + sx) * fs));
        fy = int(std::floor(((ty + 0.5) / ts - y + sy) * fs));
      }
      // Parts of the block outside the source bitmap leave the target alone.
      if (fx < 0 || fy < 0 || fx >= from.width || fy >= from.height) continue;
      if (tx < 0 || ty < 0 || tx >= to.width || ty >= to.height) continue;
      ColorRef s = get(from, fx, fy);
      if (from.monochrome && !to.monochrome)
        s = s ? target->backgroundColor : target->textColor;
      else if (!from.monochrome && to.monochrome)
        s = s == source->backgroundColor ? kWhite : 0;
      ColorRef d = get(to, tx, ty);
      moves.push_back({tx, ty, ColorRef(rasterOp(op, d, s)) & kWhite});
    }
  }
  for (const Move& m : moves) put(to, m.x, m.y, m.value);
  DrawObjectRecord& mask = *target->bitmap;
  if (to.monochrome && !from.monochrome && op == RasterOp::kCopy && !mask.stock && to.key == 1000 &&
      source->bitmap->resourceId && x == 0 && y == 0 && sx == 0 && sy == 0 && width == mask.width &&
      height == mask.height && source->bitmap->width == width && source->bitmap->height == height) {
    mask.maskOfResource = source->bitmap->resourceId;
    mask.maskColor = source->backgroundColor;
  }
  return true;
}

DrawObject createCompatibleBitmap(DrawContext context, int width, int height) {
  if (!valid(context)) return nullptr;
  if (width <= 0 || height <= 0) return &stockDefaultBitmap;
  return newBitmap(width, height, context->bitmap->monochrome, context->scaleKey);
}

DrawObject createMonochromeBitmap(int width, int height) {
  if (width <= 0 || height <= 0) return &stockDefaultBitmap;
  return newBitmap(width, height, true, 1000);
}

bool bitmapSize(DrawObject bitmap, int& width, int& height) {
  if (!known(bitmap) || bitmap->kind != ObjectKind::kBitmap) {
    width = height = 0;
    return false;
  }
  width = bitmap->width;
  height = bitmap->height;
  return true;
}

DrawObject loadBitmapResource(void* module, int resourceId) {
  if (!module) return nullptr;
  Resource resource;
  bool embedded = false;
  {
    Lock lock(tables);
    auto it = resources.find(resourceId);
    if (it != resources.end()) {
      resource = it->second;
      embedded = it->second.embedded;
    }
  }
  if (resource.pixels.empty()) {
    if (!resourcePixels(resourceId, resource.width, resource.height, resource.pixels)) return nullptr;
    embedded = true;
  }
  auto* bitmap = new DrawObjectRecord;
  bitmap->kind = ObjectKind::kBitmap;
  bitmap->width = resource.width;
  bitmap->height = resource.height;
  // Only the library's own bitmaps have sets at other factors; one a test made has its pixels alone.
  if (embedded) bitmap->resourceId = resourceId;
  auto plane = std::make_unique<Plane>();
  plane->width = resource.width;
  plane->height = resource.height;
  plane->pixels = std::move(resource.pixels);
  bitmap->planes.push_back(std::move(plane));
  Lock lock(tables);
  liveObjects.insert(bitmap);
  return bitmap;
}

bool cursorScreenPosition(PixelPoint& position) {
  if (headless::DisplayLink* link = headless::displayLink())
    if (link->cursorPosition(position)) return true;
  Lock lock(tables);
  position = cursor;
  return true;
}

bool isKeyDown(Key key) {
  bool down = false;
  if (headless::DisplayLink* link = headless::displayLink())
    if (link->keyDown(key, down)) return down;
  Lock lock(tables);
  return keysDown.count(key) != 0;
}

namespace headless {

void registerBitmapResource(int resourceId, int width, int height, const ColorRef* pixels) {
  Resource resource;
  resource.width = width;
  resource.height = height;
  resource.pixels.assign(pixels, pixels + std::size_t(width) * std::size_t(height));
  for (ColorRef& p : resource.pixels) p &= 0xFFFFFF;
  Lock lock(tables);
  resources[resourceId] = std::move(resource);
}

void removeBitmapResources() {
  Lock lock(tables);
  resources.clear();
}

void attachWindowSurface(WindowHandle window, PixelPoint origin, int width, int height, double scale) {
  if (!window) return;
  auto surface = std::make_unique<WindowSurface>();
  surface->origin = origin;
  surface->surface = makeStockBitmap(width, height, false, scaleKeyOf(scale));
  Lock lock(tables);
  windowSurfaces[window] = std::move(surface);
}

void detachWindowSurface(WindowHandle window) {
  std::unique_ptr<WindowSurface> gone;
  Lock lock(tables);
  auto it = windowSurfaces.find(window);
  if (it == windowSurfaces.end()) return;
  gone = std::move(it->second);
  windowSurfaces.erase(it);
}

const ColorRef* windowPixels(WindowHandle window, int& width, int& height) {
  Lock lock(tables);
  auto it = windowSurfaces.find(window);
  const Plane* plane = it == windowSurfaces.end() ? nullptr : it->second->surface.planes.front().get();
  width = plane ? plane->width : 0;
  height = plane ? plane->height : 0;
  return plane ? plane->pixels.data() : nullptr;
}

ColorRef windowPixel(WindowHandle window, int x, int y) {
  Lock lock(tables);
  auto it = windowSurfaces.find(window);
  if (it == windowSurfaces.end()) return kInvalidColor;
  return get(*it->second->surface.planes.front(), x, y);
}

void setCursorScreenPosition(PixelPoint position) {
  Lock lock(tables);
  cursor = position;
}

void setKeyDown(Key key, bool down) {
  Lock lock(tables);
  if (down)
    keysDown.insert(key);
  else
    keysDown.erase(key);
}

void releaseAllKeys() {
  Lock lock(tables);
  keysDown.clear();
}

ColorRef bitmapPixel(DrawObject bitmap, int x, int y) {
  if (!known(bitmap) || bitmap->kind != ObjectKind::kBitmap) return kInvalidColor;
  return get(*bitmap->planes.front(), x, y);
}

bool isMonochrome(DrawObject bitmap) { return known(bitmap) && bitmap->monochrome; }

int liveDrawContexts() {
  Lock lock(tables);
  return int(liveContexts.size());
}

int liveDrawObjects() {
  Lock lock(tables);
  return int(liveObjects.size());
}

}  // namespace headless

}  // namespace platform
