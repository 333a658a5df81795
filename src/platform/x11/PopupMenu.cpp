/*
 * Puts a menu on the X display, runs it to its end and answers the id of the item picked. The
 * items are measured once into a Layout, and drawing and hit testing both work from it, so the
 * item lit is the one a click picks. The pointer and keyboard are then grabbed and the menu
 * window's events polled in a loop of its own, so the caller is held until an item is picked or
 * the menu is dismissed. Each change of the lit item repaints the whole menu.
 */
#include "platform/x11/PopupMenuWindow.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/headless/RasterFont.h"

namespace platform {
namespace x11 {
namespace {

using headless::glyphRows;
using headless::kGlyphColumns;
using headless::kGlyphRows;

constexpr unsigned long kFace = 0xF0F0F0;
constexpr unsigned long kText = 0x000000;
constexpr unsigned long kEdge = 0x808080;
constexpr unsigned long kHighlight = 0x3268C8;
constexpr unsigned long kHighlightText = 0xFFFFFF;
// Serves both as the window's event mask and as the filter of the event loop, so a new case in
// that loop needs its bit here too.
constexpr long kMenuEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
constexpr int kGrabTries = 20;

// The menu's text: the raster font at 1, at other factors the face drawn for
// the nearest size not above it, as the backend draws a window's text.
struct Face {
  // Null when the fixed raster glyphs are in use; the other fields then come from the glyph
  // constants.
  const headless::ScaledFace* scaled;
  int advance;
  int rows;
  int baselineRow;
};

Face faceFor(double scale) {
  // The face is looked up by the scale in thousandths, rounded: 1.25 asks for 1250. The fixed
  // glyphs get one blank column between characters.
  Face f{headless::scaledFaceFor(int(scale * 1000 + 0.5), false), kGlyphColumns + 1, kGlyphRows, kGlyphRows - 1};
  if (f.scaled) f = {f.scaled, f.scaled->columns, f.scaled->rows, f.scaled->baselineRow};
  return f;
}

// The menu's measures in device pixels.
struct Layout {
  Face face;
  int unit;
  int itemHeight;
  int markWidth;
  int width;
  int height;
};

Layout layoutOf(double scale, const PopupMenuItem* items, int count) {
  Layout l{};
  l.face = faceFor(scale);
  // Paddings and marks are whole pixels, at least 1: a scale of 1.25 gives 1, a scale of 1.5 gives
  // 2.
  l.unit = std::max(1, int(std::floor(scale + 0.5)));
  l.itemHeight = l.face.rows + 6 * l.unit;
  l.markWidth = 14 * l.unit;
  int longest = 0;
  // Bytes are counted, not characters, which agrees with drawText moving on by one advance for
  // each byte.
  for (int i = 0; i < count; ++i) longest = std::max(longest, int(std::strlen(items[i].text ? items[i].text : "")));
  l.width = l.markWidth + longest * l.face.advance + 10 * l.unit + 2;
  // The 2 is the edge line above and below. With a face of 9 rows and a unit of 1 an item is 15
  // high, so three items make 47.
  l.height = count * l.itemHeight + 2;
  return l;
}

// The colours are those of a 24-bit true-colour visual, which the shown
// windows require too. (x, y) is the top of the glyphs' rows.
void drawText(Display* d, ::Window w, GC gc, const char* text, int x, int y, const Face& face) {
  for (const char* c = text; *c; ++c, x += face.advance) {
    const auto character = static_cast<unsigned char>(*c);
    if (face.scaled) {
      // The leftmost column is the highest of the face's bits: with 8 columns, column 0 is bit 7
      // and column 7 is bit 0.
      const std::uint32_t* rows = face.scaled->glyph(character);
      for (int row = 0; row < face.rows; ++row)
        for (int column = 0; column < face.scaled->columns; ++column)
          if (rows[row] & (std::uint32_t(1) << (face.scaled->columns - 1 - column)))
            XDrawPoint(d, w, gc, x + column, y + row);
      continue;
    }
    // In the fixed glyphs bit 4 of a row is the leftmost column.
    const std::uint8_t* rows = glyphRows(character);
    for (int row = 0; row < kGlyphRows; ++row)
      for (int column = 0; column < kGlyphColumns; ++column)
        if (rows[row] & (0x10 >> column)) XDrawPoint(d, w, gc, x + column, y + row);
  }
}

void drawMenu(Display* d, ::Window w, GC gc, const Layout& l, const PopupMenuItem* items, int count, int lit) {
  XSetForeground(d, gc, kFace);
  XFillRectangle(d, w, gc, 0, 0, unsigned(l.width), unsigned(l.height));
  XSetForeground(d, gc, kEdge);
  // XDrawRectangle reaches one pixel beyond the size it is given, hence the minus one.
  XDrawRectangle(d, w, gc, 0, 0, unsigned(l.width - 1), unsigned(l.height - 1));
  for (int i = 0; i < count; ++i) {
    const int top = 1 + i * l.itemHeight;
    if (i == lit) {
      XSetForeground(d, gc, kHighlight);
      XFillRectangle(d, w, gc, 1, top, unsigned(l.width - 2), unsigned(l.itemHeight));
    }
    XSetForeground(d, gc, i == lit ? kHighlightText : kText);
    const int textTop = top + (l.itemHeight - l.face.rows) / 2;
    if (items[i].checked) {
      // A tick: down to the right, then up, standing on the text's baseline.
      const int u = l.unit;
      // With a unit of 1 and the baseline at row b, the tick runs (4, b-3), (6, b), (11, b-6),
      // which stays inside the 14 pixels kept for the mark.
      const int x0 = 4 * u, y0 = textTop + l.face.baselineRow - 3 * u;
      XSetLineAttributes(d, gc, unsigned(std::max(1, u + u / 2)), LineSolid, CapButt, JoinMiter);
      XPoint tick[3] = {{short(x0), short(y0)}, {short(x0 + 2 * u), short(y0 + 3 * u)}, {short(x0 + 7 * u), short(y0 - 3 * u)}};
      XDrawLines(d, w, gc, tick, 3, CoordModeOrigin);
      // The same GC draws the edge at the next repaint, which would come out thick if the tick's
      // line width stayed.
      XSetLineAttributes(d, gc, 0, LineSolid, CapButt, JoinMiter);
    }
    drawText(d, w, gc, items[i].text ? items[i].text : "", l.markWidth, textTop, l.face);
  }
}

int itemAt(const Layout& l, int count, int x, int y) {
  // The edge rows at the top and bottom belong to no item. With items 15 high, y from 1 to 15 is
  // item 0 and 16 begins item 1.
  if (x < 0 || x >= l.width || y < 1 || y >= l.height - 1) return -1;
  const int i = (y - 1) / l.itemHeight;
  return i < count ? i : -1;
}

// A signal may cut the 5 ms short; both callers loop and test again.
void pause() {
  timespec t{0, 5 * 1000000L};
  nanosleep(&t, nullptr);
}

}  // namespace

int runPopupMenu(Display* d, ::Window over, int x, int y, double scale, const PopupMenuItem* items, int count) {
  // A positive count also keeps the wrap-around of the arrow keys from dividing by zero.
  if (!d || !over || !items || count <= 0) return 0;
  const Layout l = layoutOf(scale, items, count);
  const int screen = DefaultScreen(d);
  const ::Window root = RootWindow(d, screen);
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(d, over, root, x, y, &rootX, &rootY, &child)) return 0;
  // Just beside the pointer, so that releasing the button that opened it
  // picks nothing; inside the screen.
  rootX = std::max(0, std::min(rootX + 1, DisplayWidth(d, screen) - l.width));
  // On a screen 1080 high, a menu 200 high asked for at 1000 moves up to 880. For a menu taller
  // than the screen the outer max wins, so its first items stay in view.
  rootY = std::max(0, std::min(rootY + 1, DisplayHeight(d, screen) - l.height));

  XSetWindowAttributes attributes{};
  // The window manager leaves such a window alone: it gets no frame and is not moved.
  attributes.override_redirect = True;
  attributes.save_under = True;
  attributes.event_mask = kMenuEvents;
  attributes.background_pixel = kFace;
  const ::Window menu = XCreateWindow(d, root, rootX, rootY, unsigned(l.width), unsigned(l.height), 0, CopyFromParent,
                                      InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWSaveUnder | CWEventMask | CWBackPixel, &attributes);
  if (!menu) return 0;
  XStoreName(d, menu, "Halvorn Dynamics menu");
  XMapRaised(d, menu);
  GC gc = XCreateGC(d, menu, 0, nullptr);
  XSync(d, False);

  // The window must be viewable before it can take the grabs.
  bool grabbed = false;
  for (int attempt = 0; attempt < kGrabTries && !grabbed; ++attempt) {
    // With owner events off, all pointer events are reported relative to the menu, even those over
    // other windows, so positions may be negative or beyond its size.
    grabbed = XGrabPointer(d, menu, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    if (!grabbed) pause();
  }
  int picked = 0;
  if (grabbed) {
    // A window the manager does not handle gets no focus from it, so the keys have to be grabbed.
    XGrabKeyboard(d, menu, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    int lit = -1;
    bool done = false;
    drawMenu(d, menu, gc, l, items, count, lit);
    while (!done) {
      XEvent e;
      // Takes only the menu's own events; those of other windows on this connection stay queued
      // for the caller.
      if (!XCheckWindowEvent(d, menu, kMenuEvents, &e)) {
        XFlush(d);
        pause();
        continue;
      }
      int now = lit;
      switch (e.type) {
        case Expose:
          // Exposed areas come in a series counting down to 0, so one repaint at the last is
          // enough.
          if (e.xexpose.count == 0) drawMenu(d, menu, gc, l, items, count, lit);
          break;
        case MotionNotify:
          now = itemAt(l, count, e.xmotion.x, e.xmotion.y);
          break;
        case ButtonPress:
          // Buttons above 3 are the wheel and extra buttons, which neither pick nor dismiss.
          if (e.xbutton.button > 3) break;
          // A press elsewhere puts the menu away.
          if (itemAt(l, count, e.xbutton.x, e.xbutton.y) < 0 &&
              !(e.xbutton.x >= 0 && e.xbutton.x < l.width && e.xbutton.y >= 0 && e.xbutton.y < l.height))
            done = true;
          break;
        case ButtonRelease: {
          if (e.xbutton.button > 3) break;
          const int at = itemAt(l, count, e.xbutton.x, e.xbutton.y);
          // A release off the items leaves the menu open, while a press dragged onto an item picks
          // it.
          if (at >= 0) {
            picked = items[at].id;
            done = true;
          }
          break;
        }
        case KeyPress: {
          const KeySym key = XLookupKeysym(&e.xkey, 0);
          if (key == XK_Escape) done = true;
          // From no lit item (-1) Down goes to the first and Up to the last; both wrap around at
          // the ends.
          if (key == XK_Down) now = (lit + 1) % count;
          if (key == XK_Up) now = lit <= 0 ? count - 1 : lit - 1;
          if ((key == XK_Return || key == XK_KP_Enter) && lit >= 0) {
            picked = items[lit].id;
            done = true;
          }
          break;
        }
        default:
          break;
      }
      if (now != lit && !done) {
        lit = now;
        drawMenu(d, menu, gc, l, items, count, lit);
      }
    }
    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
  }
  XFreeGC(d, gc);
  XDestroyWindow(d, menu);
  // The server has dropped the grabs and the window by the time the caller goes on.
  XSync(d, False);
  return picked;
}

}  // namespace x11
}  // namespace platform
