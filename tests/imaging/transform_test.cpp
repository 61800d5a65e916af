/*
 * Checks the pixel remaps: quarter and half turns, mirrors, an affine matrix, rotation by any
 * angle and the fisheye lens, plus the parsing of typed angles. Gradient pictures let a test trace
 * an output pixel back to its source pixel. Indexed pictures cover the palette formats, whose bits
 * and palette every remap must keep. Pixels that a rotation or the lens leaves uncovered are
 * expected to hold the zero colour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "imaging/affine.h"
#include "imaging/fisheye.h"
#include "imaging/mirror.h"
#include "imaging/quarter_turn.h"
#include "pictures.h"

namespace pelora {
namespace {

using testing::Gradient;
using testing::Indexed;
using testing::SamePixels;

// The table reads turn 0 as a quarter turn counter-clockwise on screen: the 3 × 2 source's
// top-right pixel (2, 0) becomes the top-left. Turn 1 is a half turn, with (0, 0) taken from (2,
// 1). Turn 2 is a quarter turn clockwise, with (0, 0) taken from the bottom-left (0, 1). Turn 3 is
// refused.
TEST(QuarterTurnTest, SizesAndSourcePixelsFollowTheTable) {
  const TBitmap src = Gradient(3, 2);
  struct Case {
    int turn, w, h;
    int x, y, sx, sy;
  };
  for (const Case c :
       {Case{0, 2, 3, 0, 0, 2, 0}, Case{0, 2, 3, 1, 2, 0, 1}, Case{1, 3, 2, 0, 0, 2, 1},
        Case{1, 3, 2, 2, 1, 0, 0}, Case{2, 2, 3, 0, 0, 0, 1}, Case{2, 2, 3, 1, 2, 2, 0}}) {
    const auto out = RotateBitmapQuarter(src, c.turn);
    ASSERT_TRUE(out) << c.turn;
    EXPECT_EQ(out->Width(), c.w);
    EXPECT_EQ(out->Height(), c.h);
    EXPECT_EQ(out->PixelColor(c.x, c.y), src.PixelColor(c.sx, c.sy)) << "turn " << c.turn;
  }
  EXPECT_FALSE(RotateBitmapQuarter(src, 3));
}

TEST(QuarterTurnTest, FourTurnsAndTwoMirrorsGiveThePictureBack) {
  // The odd size of 77 × 131 leaves a partly used last byte in 1- and 4-bit rows, and the colour
  // formats are made from a gradient and converted. A single mirror must change the picture, so
  // the round trips cannot pass by symmetry.
  for (const TPixelFormat f :
       {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf16bit,
        TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TBitmap src =
        f == TPixelFormat::pf1bit || f == TPixelFormat::pf4bit || f == TPixelFormat::pf8bit
            ? Indexed(77, 131, f)
            : Gradient(77, 131);
    src.SetPixelFormat(f);
    for (int turn : {0, 2}) {
      TBitmap b = src;
      for (int i = 0; i < 4; ++i) b = *RotateBitmapQuarter(b, turn);
      EXPECT_TRUE(SamePixels(b, src)) << "bits " << src.BitCount() << " turn " << turn;
    }
    TBitmap half = *RotateBitmapQuarter(*RotateBitmapQuarter(src, 1), 1);
    EXPECT_TRUE(SamePixels(half, src));
    for (bool vertical : {false, true}) {
      const TBitmap once = *MirrorBitmap(src, vertical);
      EXPECT_FALSE(SamePixels(once, src));
      EXPECT_TRUE(SamePixels(*MirrorBitmap(once, vertical), src)) << src.BitCount();
    }
  }
}

// Pixel values are compared, not colours, so the indices themselves must move. With vertical set
// to false the picture is mirrored left to right, taking x to 8 − x.
TEST(RemapTest, PalettePicturesKeepBitsAndPaletteThroughEveryRemap) {
  for (const TPixelFormat f : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit}) {
    const TBitmap src = Indexed(9, 5, f);
    const std::optional<TBitmap> results[] = {
        MirrorBitmap(src, false),    MirrorBitmap(src, true),      RotateBitmapQuarter(src, 0),
        RotateBitmapQuarter(src, 2), RotateBitmapByAngle(src, 30), FisheyeBitmap(src, 4, 2, 0, 0)};
    for (const auto& r : results) {
      ASSERT_TRUE(r);
      EXPECT_EQ(r->PixelFormat(), f);
      EXPECT_EQ(r->Palette(), src.Palette());
    }
    const TBitmap mirrored = *MirrorBitmap(src, false);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9; ++x) EXPECT_EQ(mirrored.PixelValue(x, y), src.PixelValue(8 - x, y));
  }
}

// A custom 32-bit layout keeps its masks through a half turn, which brings the opposite corner (4,
// 1) to (0, 0).
TEST(RemapTest, CustomFormatKeepsItsMasks) {
  TBitmap src = Gradient(5, 2);
  src.SetCustomFormat(32, {0x3FF00000, 0x000FFC00, 0x000003FF});
  const auto out = RotateBitmapQuarter(src, 1);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Masks(), src.Masks());
  EXPECT_EQ(out->PixelValue(0, 0), src.PixelValue(4, 1));
}

// A matrix that maps no pixel anywhere gives nothing.
TEST(RemapTest, DegenerateMatrixGivesNothing) {
  EXPECT_FALSE(AffineBitmap(Gradient(2, 2), 0, 5, 0, 0, 0, 0, 0, 0));
}

// AngleFromText gives 0 for text that starts with no number, so the picture and its size come back
// unchanged.
TEST(RotateByAngleTest, ZeroDegreesKeepsThePicture) {
  const TBitmap src = Gradient(7, 4);
  const auto out = RotateBitmapByAngle(src, AngleFromText("abc"));
  ASSERT_TRUE(out);
  EXPECT_TRUE(SamePixels(*out, src));
}

// The turned square's extent is 100 × √2 ≈ 141.4, which gives 141. The centres are 141 / 2 = 70
// and 100 / 2 = 50, and the four output corners lie outside the turned square, so they keep the
// zero colour.
TEST(RotateByAngleTest, FortyFiveDegreesOfAHundredSquare) {
  const TBitmap src = Gradient(100, 100);
  const auto out = RotateBitmapByAngle(src, 45);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Width(), 141);
  EXPECT_EQ(out->Height(), 141);
  EXPECT_EQ(out->PixelColor(70, 70), src.PixelColor(50, 50));
  for (const auto& [x, y] : {std::pair{0, 0}, {140, 0}, {0, 140}, {140, 140}})
    EXPECT_EQ(out->PixelColor(x, y), TRGBQuad{});
}

// With centres at (2, 1) in the source and (1, 2) in the output, a clockwise 90° turn sends source
// (x, y) to (2 − y, x). Row 1 fills column 1, and row 0 would land in column 2, past the edge.
// Column 0 asks for a row 2, which the source does not have.
TEST(RotateByAngleTest, NinetyDegreesThroughTheAngleBox) {
  const TBitmap src = Gradient(4, 2);
  const auto out = RotateBitmapByAngle(src, 90);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->Width(), 2);
  ASSERT_EQ(out->Height(), 4);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(out->PixelColor(0, y), TRGBQuad{});
    EXPECT_EQ(out->PixelColor(1, y), src.PixelColor(y, 1));
  }
}

TEST(RotateByAngleTest, PositiveTurnsClockwise) {
  const TBitmap src = Gradient(40, 40);
  const auto cw = RotateBitmapByAngle(src, 15);
  const auto ccw = RotateBitmapByAngle(src, -15);
  ASSERT_TRUE(cw && ccw);
  // Clockwise on the screen: the top-middle of the source moves right, counter-clockwise left.
  const auto column_of = [&src](const TBitmap& b) {
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        if (b.PixelColor(x, y) == src.PixelColor(20, 2)) return x - b.Width() / 2;
    return 0;
  };
  EXPECT_GE(column_of(*cw), 4);
  EXPECT_LE(column_of(*ccw), -4);
}

// Any typed angle turns the whole picture: the new size is the turned rectangle's extent, and
// each corner of the source lands where the turn (clockwise for positive angles) carries it.
TEST(RotateByAngleTest, EveryAngleHoldsTheWholeTurnedPicture) {
  // The expected sizes are the rounded extents |w cos a| + |h sin a| and |w sin a| + |h cos a|. At
  // 120°, 40 × 0.5 + 26 × 0.866 ≈ 42.52 gives 43, and 40 × 0.866 + 26 × 0.5 ≈ 47.64 gives 48. The
  // corners checked are two pixels in from each edge.
  const TBitmap src = Gradient(40, 26);
  struct Case {
    double degrees;
    int w, h;
  };
  for (const Case c : {Case{0, 40, 26}, Case{2, 41, 27}, Case{45, 47, 47}, Case{90, 26, 40},
                       Case{120, 43, 48}, Case{180, 40, 26}, Case{200, 46, 38}, Case{270, 26, 40},
                       Case{-100, 33, 44}, Case{450, 26, 40}}) {
    const auto out = RotateBitmapByAngle(src, c.degrees);
    ASSERT_TRUE(out) << c.degrees;
    EXPECT_EQ(out->Width(), c.w) << c.degrees;
    EXPECT_EQ(out->Height(), c.h) << c.degrees;
    const double a = c.degrees * std::numbers::pi / 180.0;
    for (const auto& [x, y] : {std::pair{2, 2}, {37, 2}, {2, 23}, {37, 23}}) {
      const double u = x - src.Width() / 2;
      const double v = y - src.Height() / 2;
      const int tx = static_cast<int>(std::lround(std::cos(a) * u - std::sin(a) * v)) + c.w / 2;
      const int ty = static_cast<int>(std::lround(std::sin(a) * u + std::cos(a) * v)) + c.h / 2;
      ASSERT_TRUE(tx >= 0 && tx < c.w && ty >= 0 && ty < c.h) << c.degrees << " " << x << "," << y;
      // Blue and green tell the source pixel; nearest sampling may take a neighbour.
      const TRGBQuad got = out->PixelColor(tx, ty);
      EXPECT_LE(std::abs(got.rgbBlue - x), 1) << c.degrees << " " << x << "," << y;
      EXPECT_LE(std::abs(got.rgbGreen - y), 1) << c.degrees << " " << x << "," << y;
    }
  }
}

TEST(RotateByAngleTest, HalfTurnIsThePointMirror) {
  const TBitmap src = Gradient(40, 26);
  const auto out = RotateBitmapByAngle(src, 180);
  ASSERT_TRUE(out);
  // The centres are whole pixels (width / 2), so the turned picture sits one pixel down and
  // right, as at a quarter turn; the first row and column are the black background.
  for (int y = 1; y < 26; ++y)
    for (int x = 1; x < 40; ++x) ASSERT_EQ(out->PixelColor(x, y), src.PixelColor(40 - x, 26 - y));
  EXPECT_EQ(out->PixelColor(0, 5), TRGBQuad{});
}

// Only a number at the start counts, after any spaces, with a sign directly before it and a
// fraction allowed; whatever follows is ignored. No number, a lone sign, or a sign parted from its
// digits gives 0.
TEST(AngleTextTest, LeadingNumberOrZero) {
  struct Case {
    const char* text;
    double degrees;
  };
  for (const Case c :
       {Case{"+15", 15}, Case{"-15 度", -15}, Case{"  +2 度", 2}, Case{"abc", 0}, Case{"", 0},
        Case{"+", 0}, Case{"12.5x", 12.5}, Case{"7度", 7}, Case{"- 3", 0}}) {
    EXPECT_DOUBLE_EQ(AngleFromText(c.text), c.degrees) << c.text;
  }
}

// The loop's condition makes (100, 50) the centre and 100 the radius, and every pixel outside that
// circle must be the zero colour. (0, 50) lies on the circle, where 100 × asin(1) × 2 / π = 100
// keeps its own column.
TEST(FisheyeTest, CentredLensOfA200By100Picture) {
  const TBitmap src = Gradient(200, 100);
  const auto out = FisheyeBitmap(src, 100, 50, 0, 0);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->Width(), 200);
  ASSERT_EQ(out->Height(), 100);
  EXPECT_EQ(out->PixelColor(100, 50), src.PixelColor(100, 50));
  EXPECT_EQ(out->PixelColor(0, 50), src.PixelColor(0, 50));
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      if ((x - 100) * (x - 100) + (y - 50) * (y - 50) > 100 * 100) {
        ASSERT_EQ(out->PixelColor(x, y), TRGBQuad{}) << x << "," << y;
      }
    }
  }
}

TEST(FisheyeTest, CentreOnTheLeftEdgeUsesOnlyTheRightFactor) {
  const TBitmap src = Gradient(50, 30);
  const auto out = FisheyeBitmap(src, 0, 15, 0, 0);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->PixelColor(0, 15), src.PixelColor(0, 15));
  EXPECT_EQ(out->PixelColor(0, 0), src.PixelColor(0, 0));
  // dx = 49 of a radius of 50: source column rnd(49 × asin(0.98) × 2 / π) = 43.
  EXPECT_EQ(out->PixelColor(49, 15), src.PixelColor(43, 15));
}

}  // namespace
}  // namespace pelora
