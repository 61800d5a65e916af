/*
 * Checks the nearest and smooth stretches on fixed grey rows, on which gradient pixels nearest
 * sampling picks, and on the pixel format each returns. The smooth stretch must also match, byte
 * for byte over several sizes, Reference: a cell-by-cell area integral of the bilinearly
 * interpolated source. Bad sizes give an empty result, while sizes past the pixel limit throw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "imaging/stretch.h"
#include "pictures.h"

namespace pelora {
namespace {

using testing::BlueRow;
using testing::Grey;

TEST(StretchTest, FixedFigures) {
  struct Case {
    TBitmap src;
    int w, h;
    bool smooth;
    std::vector<int> expected;
  };
  // At the source's own width smoothing is not the identity. Column 0 spans −0.5 to 0.5: half of
  // it is the clamped edge 0, and half rises from 0 toward 255 with mean 63.75, so 31.875 rounds
  // to 32. Reducing 6 to 3, nearest sampling keeps columns 0, 2 and 4 and drops the 0 at column 3,
  // which smoothing spreads into columns 1 and 2.
  const Case cases[] = {
      {Grey({{0, 255, 10, 200}}), 4, 1, true, {32, 192, 64, 176}},
      {Grey({{0, 255}}), 4, 1, true, {0, 64, 191, 255}},
      {Grey({{0, 255}}), 4, 1, false, {0, 0, 255, 255}},
      {Grey({{255, 255, 255, 0, 255, 255}}), 3, 1, true, {255, 143, 239}},
      {Grey({{255, 255, 255, 0, 255, 255}}), 3, 1, false, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    const auto out =
        c.smooth ? StretchBitmapSmooth(c.src, c.w, c.h) : StretchBitmapNearest(c.src, c.w, c.h);
    ASSERT_TRUE(out);
    EXPECT_EQ(BlueRow(*out, 0), c.expected) << (c.smooth ? "smooth" : "nearest");
  }
}

TEST(StretchTest, NearestReductionTakesEverySecondPixel) {
  const TBitmap src = testing::Gradient(4, 4);
  const auto out = StretchBitmapNearest(src, 2, 2);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->PixelColor(0, 0), src.PixelColor(0, 0));
  EXPECT_EQ(out->PixelColor(1, 0), src.PixelColor(2, 0));
  EXPECT_EQ(out->PixelColor(0, 1), src.PixelColor(0, 2));
  EXPECT_EQ(out->PixelColor(1, 1), src.PixelColor(2, 2));
}

TEST(StretchTest, NearestKeepsThePaletteSmoothGives24Bits) {
  const TBitmap src = testing::Indexed(6, 4, TPixelFormat::pf4bit);
  const auto nearest = StretchBitmapNearest(src, 9, 2);
  ASSERT_TRUE(nearest);
  EXPECT_EQ(nearest->PixelFormat(), TPixelFormat::pf4bit);
  EXPECT_EQ(nearest->Palette(), src.Palette());
  const auto smooth = StretchBitmapSmooth(src, 9, 2);
  ASSERT_TRUE(smooth);
  EXPECT_EQ(smooth->PixelFormat(), TPixelFormat::pf24bit);
}

// The area integral cell by cell, as written: the reference the separable form must match.
double Reference(const TBitmap& src, int a, int b, int j, int i, int channel) {
  const int w = src.Width();
  const int h = src.Height();
  const double sx = static_cast<double>(w) / a;
  const double sy = static_cast<double>(h) / b;
  // Centres of source pixels are whole numbers. The far edges stop 0.000001 short, so an edge that
  // falls on a whole number opens no further cell.
  const double x0 = j * sx - 0.5, x1 = (j + 1) * sx - 0.500001;
  const double y0 = i * sy - 0.5, y1 = (i + 1) * sy - 0.500001;
  const auto px = [&](int x, int y) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return static_cast<double>(src.ScanLine(y)[3 * x + channel]);
  };
  double total = 0;
  for (int r = static_cast<int>(std::floor(y0)); r <= static_cast<int>(std::floor(y1)); ++r) {
    for (int c = static_cast<int>(std::floor(x0)); c <= static_cast<int>(std::floor(x1)); ++c) {
      const double lx = std::max(x0, 1.0 * c), hx = std::min(x1, c + 1.0);
      const double ly = std::max(y0, 1.0 * r), hy = std::min(y1, r + 1.0);
      // The bilinear patch of a cell is linear along each axis. Its integral over the overlap is
      // therefore the overlap's area times its value at the overlap's midpoint, which lies ux and
      // uy from the cell's corner.
      const double wx = hx - lx, ux = (lx + hx) / 2 - c;
      const double wy = hy - ly, uy = (ly + hy) / 2 - r;
      const double p00 = px(c, r), p10 = px(c + 1, r), p01 = px(c, r + 1), p11 = px(c + 1, r + 1);
      total +=
          wx * wy * (p00 + (p10 - p00) * ux + (p01 - p00) * uy + (p11 - p10 - p01 + p00) * ux * uy);
    }
  }
  // Widening {0, 255} to 4 columns gives an area of 0.5. Column 1 collects 31.875, a mean of
  // 63.75, which rounds to the 64 of the fixed figures.
  const double area = (static_cast<double>(w) * h) / (static_cast<double>(a) * b);
  // Adding just under one half before truncating rounds to nearest, with an exact .5 going down;
  // the clamp keeps the result in byte range.
  return std::clamp(std::trunc(total / area + 0.49999999999), 0.0, 255.0);
}

TEST(StretchTest, SmoothMatchesTheCellByCellIntegral) {
  // The fixed seed keeps the data, and any failing size, repeatable; 39 bytes are the 13 pixels ×
  // 3 channels of each row.
  std::mt19937 random(7);
  TBitmap src(13, 9, TPixelFormat::pf24bit);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 39; ++x) src.ScanLine(y)[x] = static_cast<uint8_t>(random());
  for (const auto& [a, b] : {std::pair{13, 9}, {4, 3}, {5, 7}, {31, 20}, {1, 1}, {40, 2}}) {
    const auto out = StretchBitmapSmooth(src, a, b);
    ASSERT_TRUE(out);
    for (int i = 0; i < b; ++i)
      for (int j = 0; j < a; ++j)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(out->ScanLine(i)[3 * j + c], Reference(src, a, b, j, i, c))
              << a << "x" << b << " at " << j << "," << i;
  }
}

// Bad sizes give an empty optional rather than a throw. One pixel, clamped to itself on every
// side, stays 90 at any size.
TEST(StretchTest, BadSizesGiveNothingAndOnePixelWorks) {
  const TBitmap dot = Grey({{90}});
  EXPECT_FALSE(StretchBitmapSmooth(dot, 0, 3));
  EXPECT_FALSE(StretchBitmapNearest(dot, 3, -1));
  EXPECT_FALSE(StretchBitmapNearest(TBitmap(), 3, 3));
  EXPECT_EQ(BlueRow(*StretchBitmapSmooth(dot, 3, 2), 1), (std::vector<int>{90, 90, 90}));
  EXPECT_EQ(BlueRow(*StretchBitmapNearest(dot, 1, 1), 0), (std::vector<int>{90}));
  EXPECT_EQ(BlueRow(*StretchBitmapSmooth(dot, 1, 1), 0), (std::vector<int>{90}));
}

// 2^20 × 2^20 is 2^40 pixels, and this is reported by throwing EBitmapSizeError instead of by an
// empty result.
TEST(StretchTest, SizesPastThePixelLimitAreRefused) {
  const TBitmap dot = Grey({{90}});
  EXPECT_THROW(StretchBitmapNearest(dot, 1 << 20, 1 << 20), EBitmapSizeError);
  EXPECT_THROW(StretchBitmapSmooth(dot, 1 << 20, 1 << 20), EBitmapSizeError);
}

}  // namespace
}  // namespace pelora
