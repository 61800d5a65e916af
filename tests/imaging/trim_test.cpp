/*
 * Checks the trim, which cuts the rectangle between two corners given in either order, both
 * corners included, and limits corners past the far edges to the last row and column. In palette
 * formats the result starts on a byte boundary and spans whole bytes, and it keeps the format and
 * palette.
 */
#include <gtest/gtest.h>

#include "imaging/trim.h"
#include "pictures.h"

namespace pelora {
namespace {

TEST(TrimTest, CutsTheRectangleBetweenTheCorners) {
  const TBitmap src = testing::Gradient(60, 60);
  // Corners given bottom-right first still cut 10 to 50 inclusive, which is 41 pixels each way.
  const auto out = TrimBitmap(src, {50, 50}, {10, 10});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Width(), 41);
  EXPECT_EQ(out->Height(), 41);
  EXPECT_EQ(out->PixelColor(0, 0), src.PixelColor(10, 10));
  EXPECT_EQ(out->PixelColor(40, 40), src.PixelColor(50, 50));
}

TEST(TrimTest, CornersOnTheFarEdgesAreLimited) {
  const TBitmap src = testing::Gradient(8, 6);
  // The corner (8, 6) lies one past the last pixel and is taken as (7, 5), giving 7 − 2 + 1 = 6
  // columns.
  const auto out = TrimBitmap(src, {8, 6}, {2, 1});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Width(), 6);
  EXPECT_EQ(out->Height(), 5);
  EXPECT_EQ(out->PixelColor(5, 4), src.PixelColor(7, 5));
}

// For example, columns 9 to 12 of a 20-wide 1-bit picture start at 8 and take one whole byte, 8
// pixels. Columns 3 to 5 of a 4-bit picture start at 2 and take two bytes, 4 pixels.
TEST(TrimTest, PaletteFormatsCutWholeBytes) {
  struct Case {
    TPixelFormat format;
    int width, x1, x2;
    int first, out_width;  // source column of the result's column 0, result width
  };
  for (const Case c :
       {Case{TPixelFormat::pf1bit, 16, 3, 10, 0, 16}, Case{TPixelFormat::pf1bit, 20, 9, 12, 8, 8},
        Case{TPixelFormat::pf1bit, 24, 8, 15, 8, 8}, Case{TPixelFormat::pf4bit, 7, 3, 6, 2, 4},
        Case{TPixelFormat::pf4bit, 9, 3, 5, 2, 4}, Case{TPixelFormat::pf4bit, 9, 4, 5, 4, 2},
        Case{TPixelFormat::pf8bit, 9, 3, 5, 3, 3}}) {
    const TBitmap src = testing::Indexed(c.width, 5, c.format);
    const auto out = TrimBitmap(src, {c.x1, 1}, {c.x2, 3});
    ASSERT_TRUE(out) << c.width << " " << c.x1;
    EXPECT_EQ(out->PixelFormat(), c.format);
    EXPECT_EQ(out->Palette(), src.Palette());
    EXPECT_EQ(out->Width(), c.out_width) << c.width << " " << c.x1;
    EXPECT_EQ(out->Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < out->Width(); ++x)
        EXPECT_EQ(out->PixelValue(x, y), src.PixelValue(c.first + x, y + 1));
  }
}

TEST(TrimTest, OneBitCutInsideTheLastPartialByteChangesNothing) {
  const TBitmap src = testing::Indexed(20, 4, TPixelFormat::pf1bit);
  EXPECT_FALSE(TrimBitmap(src, {17, 0}, {18, 3}));
}

}  // namespace
}  // namespace pelora
