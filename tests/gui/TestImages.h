#pragma once

#include <cstddef>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Module.h"
#ifdef _WIN32
// The linker's name for the start of this program's image, which is its module
// handle; a test's bitmaps are its resources (the .rc beside it).
extern "C" char __ImageBase;
#else
#include "platform/headless/HeadlessGraphics.h"
#endif

struct TestImageSize {
  int width;
  int height;
};

// Makes a test's bitmaps loadable by ImageResource: on Windows they are the
// program's resources, on the headless backend they are registered from the
// same pixel function the .rc was made from.
template <typename SizeOf, typename PixelOf>
void installTestImages(const int* ids, std::size_t count, SizeOf sizeOf, PixelOf pixelOf) {
#ifdef _WIN32
  (void)ids;
  (void)count;
  (void)sizeOf;
  (void)pixelOf;
  platform::setModuleHandle(&__ImageBase);
#else
  for (std::size_t i = 0; i < count; ++i) {
    const int id = ids[i];
    const TestImageSize size = sizeOf(id);
    std::vector<platform::ColorRef> pixels;
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) pixels.push_back(pixelOf(id, x, y));
    platform::headless::registerBitmapResource(id, size.width, size.height, pixels.data());
  }
#endif
}
