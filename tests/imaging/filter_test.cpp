/*
 * Pins the pixel rules of the filters and of BlackOutlineBitmap. FilterBitmap runs one pixel
 * function per filter over a 24-bit picture. The tests cover soften's weights and rounding, how
 * sharpen, the edge map and emboss treat uniform areas and the border, emboss's direction and
 * depth limits, which pictures are refused, and how far the window read by each pixel function
 * reaches.
 */
#include <gtest/gtest.h>

#include "imaging/filters.h"
#include "pictures.h"

namespace pelora {
namespace {

using testing::BlueRow;
using testing::Grey;
using testing::Uniform;

TEST(FilterTest, SoftenOfUniformGrey) {
  // Outside the picture counts as black. A corner sees the centre, two sides and one corner: 0.20
  // + 2 × 0.12 + 0.08 = 0.52 of 100 gives 52. A border pixel sees three sides and two corners, 72,
  // and an inner pixel sees all nine, 100.
  const auto out = FilterBitmap(Uniform(6, 5, 100), TSoftenPixel{});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->PixelColor(0, 0), RGBQuad(52, 52, 52));
  EXPECT_EQ(out->PixelColor(5, 4), RGBQuad(52, 52, 52));
  EXPECT_EQ(out->PixelColor(3, 0), RGBQuad(72, 72, 72));
  EXPECT_EQ(out->PixelColor(0, 2), RGBQuad(72, 72, 72));
  EXPECT_EQ(out->PixelColor(2, 2), RGBQuad(100, 100, 100));
}

TEST(FilterTest, SoftenRoundsToTheNearestWhole) {
  // Pixel (1, 1) with one corner, one side and the centre set: 0.08, 0.12 and 0.20 of them.
  struct Case {
    int corner, side, centre;
    int expected;
  };
  // A centre of 3 gives 0.6 and rounds up to 1, and a centre of 1 gives 0.2 and rounds to 0. A
  // corner of 4 with a centre of 1 gives 0.52 and so 1, and 255 in all three gives 255 × 0.40 =
  // 102.
  for (const Case c : {Case{0, 0, 5, 1}, Case{0, 0, 3, 1}, Case{0, 0, 1, 0}, Case{0, 50, 0, 6},
                       Case{6, 0, 0, 0}, Case{4, 0, 1, 1}, Case{255, 255, 255, 102}}) {
    const auto out =
        FilterBitmap(Grey({{c.corner, c.side, 0}, {0, c.centre, 0}, {0, 0, 0}}), TSoftenPixel{});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->PixelColor(1, 1).rgbRed, c.expected)
        << c.corner << " " << c.side << " " << c.centre;
  }
}

TEST(FilterTest, SharpenOfUniformBrightensTheBorder) {
  const auto out = FilterBitmap(Uniform(5, 4, 100), TSharpenPixel{});
  ASSERT_TRUE(out);
  // The inner pixel keeps 100, a side pixel with three neighbours outside reaches 200, and the
  // corners reach 255.
  EXPECT_EQ(out->PixelColor(2, 2).rgbGreen, 100);
  EXPECT_EQ(out->PixelColor(2, 0).rgbGreen, 200);
  EXPECT_EQ(out->PixelColor(0, 0).rgbGreen, 255);
  EXPECT_EQ(out->PixelColor(4, 3).rgbGreen, 255);
}

TEST(FilterTest, EdgeMapOfUniformIsWhiteEverywhere) {
  const auto out = FilterBitmap(Uniform(4, 4, 180), TEdgeMapPixel{});
  // Even the border, beside the black outside, stays white for a uniform picture.
  ASSERT_TRUE(out);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out->PixelColor(x, y), RGBQuad(255, 255, 255));
}

TEST(FilterTest, EdgeMapSuppressesWeakResponses) {
  // A dot of 13 among zeros: the dot's neighbours respond 5 × 13 + 2 = 67 (kept, 255 − 67),
  // a dot of 12 gives 62 (dropped, white).
  const auto strong = FilterBitmap(Grey({{0, 0, 0}, {0, 13, 0}, {0, 0, 0}}), TEdgeMapPixel{});
  EXPECT_EQ(strong->PixelColor(1, 0).rgbRed, 255 - 67);
  EXPECT_EQ(strong->PixelColor(0, 0).rgbRed, 255);
  // The dot itself and its corner neighbour (0, 0) stay white; only side neighbours such as (1, 0)
  // respond.
  EXPECT_EQ(strong->PixelColor(1, 1).rgbRed, 255);
  const auto weak = FilterBitmap(Grey({{0, 0, 0}, {0, 12, 0}, {0, 0, 0}}), TEdgeMapPixel{});
  EXPECT_EQ(weak->PixelColor(1, 0).rgbRed, 255);
}

TEST(FilterTest, BlackOutlineRimsAGreySquareInside) {
  // A white picture with a grey 4 × 4 square from 3 to 6 in x and y: only the square's outer ring
  // must turn black, while its inside and the white stay.
  TBitmap src = Uniform(10, 10, 255);
  for (int y = 3; y < 7; ++y)
    for (int x = 3; x < 7; ++x) src.SetPixelColor(x, y, RGBQuad(100, 100, 100));
  const auto out = BlackOutlineBitmap(src);
  ASSERT_TRUE(out);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 3 && x < 7 && y >= 3 && y < 7;
      const bool rim = inside && (x == 3 || x == 6 || y == 3 || y == 6);
      const int expected = rim ? 0 : (inside ? 100 : 255);
      EXPECT_EQ(out->PixelColor(x, y).rgbRed, expected) << x << "," << y;
    }
  }
}

TEST(FilterTest, EmbossDirectionAndDepthLimits) {
  // Brighter to the right: direction 3 (+1, 0) lightens, direction 7 (−1, 0) darkens.
  const TBitmap ramp = Grey({{0, 30, 60, 90, 120, 150, 180, 210, 240}});
  const auto lit = FilterBitmap(ramp, TEmbossPixel{EmbossParamsFromRing(3, 1)});
  const auto dark = FilterBitmap(ramp, TEmbossPixel{EmbossParamsFromRing(7, 1)});
  // s = 3 × 60 = 180, g = trunc(60 + 128) = 188, f > 1: (255 − 90) × 60 / 128 + 90 = 167.
  EXPECT_EQ(lit->PixelColor(3, 0).rgbRed, 167);
  // g = 68: 90 × 68 / 128 = 47.
  EXPECT_EQ(dark->PixelColor(3, 0).rgbRed, 47);
  const auto depth = [&ramp](int16_t volume) {
    return BlueRow(*FilterBitmap(ramp, TEmbossPixel{EmbossParamsFromRing(3, volume)}), 0);
  };
  // Volumes 0 and 1 match and 9 matches 5, so the depth is held to 1 .. 5; 4 and 5 differ, so 5
  // itself lies inside the range.
  EXPECT_EQ(depth(0), depth(1));
  EXPECT_EQ(depth(9), depth(5));
  EXPECT_NE(depth(4), depth(5));
  // Any ring position outside 0 .. 7 keeps the default direction (−1, +1).
  const TEmbossParams fallback = EmbossParamsFromRing(8, 2);
  EXPECT_EQ(fallback.dx, -1);
  EXPECT_EQ(fallback.dy, 1);
  EXPECT_EQ(fallback.volume, 2);
}

TEST(FilterTest, EmbossKeepsFlatAreas) {
  const auto out = FilterBitmap(Uniform(12, 12, 77), TEmbossPixel{EmbossParamsFromRing(0, 5)});
  EXPECT_EQ(out->PixelColor(6, 6), RGBQuad(77, 77, 77));
}

TEST(FilterTest, OnlyPf24bitAndNonEmptyPicturesAreFiltered) {
  TBitmap eight = Uniform(3, 3, 9);
  eight.SetPixelFormat(TPixelFormat::pf8bit);
  // A refused picture gives an empty result rather than a converted one: 8-bit and empty sources
  // both fail, for BlackOutlineBitmap too.
  EXPECT_FALSE(FilterBitmap(eight, TSoftenPixel{}));
  EXPECT_FALSE(FilterBitmap(TBitmap(), TSoftenPixel{}));
  EXPECT_FALSE(BlackOutlineBitmap(eight));
}

TEST(FilterTest, WindowReachesFivePixelsAndHoldsElevenRows) {
  // A pixel function that reads the far corners of the window sees the picture there and black
  // outside; the rows it sees are those of the source, whatever the picture's height.
  const TBitmap src = testing::Gradient(20, 40);
  // Each channel becomes 1 only when its check passes. o[0] checks the far corner (5, 5). o[1]
  // checks (−5, −5), which must be black outside and otherwise carry blue x − 5, the column's own
  // value in this gradient. With 40 rows, the picture shows that the rows seen are the source's
  // own.
  const auto out = FilterBitmap(src, [&src](uint8_t* o, int x, int y, const TFilterWindow& w) {
    const uint8_t* far = w.At(5, 5);
    const bool inside = x + 5 < src.Width() && y + 5 < src.Height();
    const TRGBQuad expected = inside ? src.PixelColor(x + 5, y + 5) : TRGBQuad{};
    o[0] = far[0] == expected.rgbBlue && far[1] == expected.rgbGreen && far[2] == expected.rgbRed;
    const uint8_t* near = w.At(-5, -5);
    o[1] = x < 5 || y < 5 ? near[0] == 0 && near[1] == 0 && near[2] == 0 : near[0] == x - 5;
    o[2] = 1;
  });
  ASSERT_TRUE(out);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(out->PixelColor(x, y), RGBQuad(1, 1, 1)) << x << "," << y;
}

}  // namespace
}  // namespace pelora
