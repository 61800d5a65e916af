#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/bitmap/bitmap.h"

namespace pelora::testing {

// A 24-bit picture whose pixel (x, y) has blue x, green y and red (x * 7 + y * 13) mod 256, so
// every pixel of a picture up to 256 wide and high tells where it came from.
inline TBitmap Gradient(int w, int h) {
  TBitmap b(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.SetPixelColor(x, y,
                      RGBQuad(static_cast<uint8_t>((x * 7 + y * 13) & 255), static_cast<uint8_t>(y),
                              static_cast<uint8_t>(x)));
    }
  }
  return b;
}

// A grey picture from rows of values.
inline TBitmap Grey(std::initializer_list<std::initializer_list<int>> rows) {
  const int h = static_cast<int>(rows.size());
  const int w = static_cast<int>(rows.begin()->size());
  TBitmap b(w, h, TPixelFormat::pf24bit);
  int y = 0;
  for (const auto& row : rows) {
    int x = 0;
    for (int v : row) {
      const auto g = static_cast<uint8_t>(v);
      b.SetPixelColor(x++, y, RGBQuad(g, g, g));
    }
    ++y;
  }
  return b;
}

inline TBitmap Uniform(int w, int h, uint8_t v) {
  TBitmap b(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixelColor(x, y, RGBQuad(v, v, v));
  return b;
}

// The blue channel of row y.
inline std::vector<int> BlueRow(const TBitmap& b, int y) {
  std::vector<int> row;
  for (int x = 0; x < b.Width(); ++x) row.push_back(b.PixelColor(x, y).rgbBlue);
  return row;
}

// A palette picture with a pattern that no mirror or turn maps onto itself.
inline TBitmap Indexed(int w, int h, TPixelFormat format) {
  TBitmap b(w, h, format);
  const int bits = TBitmap::BitsOf(format);
  std::vector<TRGBQuad> palette;
  for (int i = 0; i < (1 << bits); ++i) {
    palette.push_back(RGBQuad(static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i),
                              static_cast<uint8_t>(i * 11)));
  }
  b.SetPalette(palette);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const auto v = static_cast<uint8_t>(((x * x + 3 * y + x * y) >> 1) & ((1 << bits) - 1));
      if (bits == 8) {
        row[x] = v;
      } else if (bits == 4) {
        row[x / 2] |= static_cast<uint8_t>((x & 1) ? v : v << 4);
      } else if (v) {
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
  }
  return b;
}

inline bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitCount() != b.BitCount())
    return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.PixelValue(x, y) != b.PixelValue(x, y)) return false;
  return true;
}

}  // namespace pelora::testing
