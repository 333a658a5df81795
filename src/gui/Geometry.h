#pragma once

#include <cstdint>

// Pixel geometry of the editor window (origin top-left, y downwards) and colours.

struct Point {
  std::int32_t x;
  std::int32_t y;

  bool operator==(const Point& other) const { return x == other.x && y == other.y; }
  bool operator!=(const Point& other) const { return !(*this == other); }
};

// The right and bottom edges belong to the rectangle.
struct Rect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;

  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  bool contains(const Point& p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
  bool operator==(const Rect& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
  bool operator!=(const Rect& other) const { return !(*this == other); }
};

// The fourth byte is carried along but never drawn.
struct Color {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  std::uint8_t unused;

  bool operator==(const Color& other) const {
    return red == other.red && green == other.green && blue == other.blue && unused == other.unused;
  }
  bool operator!=(const Color& other) const { return !(*this == other); }
};

// The colour as the system takes it.
constexpr std::uint32_t packedColor(const Color& c) {
  return std::uint32_t(c.red) | std::uint32_t(c.green) << 8 | std::uint32_t(c.blue) << 16;
}

constexpr Color kColorWhite{255, 255, 255, 0};
constexpr Color kColorGrey{127, 127, 127, 0};
constexpr Color kColorRed{255, 0, 0, 0};
constexpr Color kColorGreen{0, 255, 0, 0};
constexpr Color kColorBlue{0, 0, 255, 0};
constexpr Color kColorYellow{255, 255, 0, 0};
constexpr Color kColorMagenta{255, 0, 255, 0};
constexpr Color kColorCyan{0, 255, 255, 0};
constexpr Color kColorBlack{0, 0, 0, 0};

// Pixels of this colour are left out when an image is drawn keyed. It is white
// today, but it is a different thing from white.
constexpr Color kTransparentKey{255, 255, 255, 0};
