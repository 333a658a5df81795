#pragma once

#include "platform/Graphics.h"

// Test controls of the headless backend's drawing: bitmap resources made from
// pixels, window surfaces, the cursor and the key state, and reading back what
// was drawn.
namespace platform {
namespace headless {

// Makes loadBitmapResource of any module answer a colour bitmap of these pixels
// (row by row from the top); registering an id again replaces it.
void registerBitmapResource(int resourceId, int width, int height, const ColorRef* pixels);
void removeBitmapResources();

// Gives a window a colour surface of its own, placed at origin on the screen;
// window device contexts of it draw there, mapping the window's logical size
// and everything drawn by the scale factor. Detaching forgets the surface.
void attachWindowSurface(WindowHandle window, PixelPoint origin, int width, int height, double scale = 1.0);
void detachWindowSurface(WindowHandle window);
// In device pixels; kInvalidColor outside the surface or for an unknown window.
ColorRef windowPixel(WindowHandle window, int x, int y);
// All of a window's surface in device pixels, row by row from the top; null for
// an unknown window.
const ColorRef* windowPixels(WindowHandle window, int& width, int& height);

void setCursorScreenPosition(PixelPoint position);
void setKeyDown(Key key, bool down);
void releaseAllKeys();

// A pixel of a bitmap as first made (at its own factor), wherever it is
// selected; kInvalidColor outside it.
ColorRef bitmapPixel(DrawObject bitmap, int x, int y);
bool isMonochrome(DrawObject bitmap);

// Device contexts and objects created and not yet deleted (stock objects
// excluded): a test can see that drawing code gives back what it makes.
int liveDrawContexts();
int liveDrawObjects();

}  // namespace headless
}  // namespace platform
