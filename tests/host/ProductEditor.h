#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DynamicLibrary.h"
#include "shell/EffectDescriptor.h"

// What the tests of the product's editor in a host window share: the library
// opened and its effect made through main as a host does, and pictures
// compared pixel by pixel.
namespace product_editor {

using Picture = std::vector<std::uint32_t>;

// Opens the product library into library and makes an effect through its
// main with the callback; fails the test (and answers null) where either is
// missing.
inline EffectDescriptor* open(void*& library, HostCallback callback) {
  std::string error;
  library = platform::openLibrary(HD_PRODUCT_PLUGIN, error);
  EXPECT_NE(library, nullptr) << error;
  if (!library) return nullptr;
  using Entry = EffectDescriptor*(XFP_CALL*)(HostCallback);
  auto entry = reinterpret_cast<Entry>(platform::findSymbol(library, "main"));
  EXPECT_NE(entry, nullptr);
  EffectDescriptor* effect = entry ? entry(callback) : nullptr;
  EXPECT_NE(effect, nullptr);
  return effect;
}

// Fails with the first few pixels that differ, and their count.
inline void expectSame(const Picture& expected, const Picture& actual, int width, int height,
                       const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
      if (expected[i] != actual[i] && ++wrong <= 5)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << std::hex << " is " << actual[i] << ", not "
                      << expected[i];
    }
  EXPECT_EQ(wrong, 0) << what;
}

}  // namespace product_editor
