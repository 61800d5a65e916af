#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>

#include "platform/bitmap/pixel_block.h"
#include "platform/gdi/qimage_bridge.h"

namespace pelora {
namespace {

// Every pixel of the image's top `rows` rows has the bitmap's colour.
void ExpectSameColours(const QImage& image, const TBitmap& bitmap, int rows) {
  ASSERT_EQ(image.width(), bitmap.Width());
  ASSERT_EQ(image.height(), rows);
  int differing = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TRGBQuad c = bitmap.PixelColor(x, y);
      differing += image.pixel(x, y) != qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue) ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
}

TBitmap Pattern(int width, int height, TPixelFormat format) {
  TBitmap b(width, height, format);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      b.SetPixelColor(x, y,
                      RGBQuad(static_cast<uint8_t>(x * 37), static_cast<uint8_t>(y * 53),
                              static_cast<uint8_t>((x ^ y) * 11)));
    }
  }
  return b;
}

// Each format, whole and by its top rows; widths whose rows need padding to four bytes.
TEST(ToQImage, ShowsEachFormatWholeAndByItsTopRows) {
  for (const TPixelFormat format :
       {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit,
        TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    SCOPED_TRACE(std::to_string(TBitmap::BitsOf(format)) + " bits");
    const TBitmap b = Pattern(13, 7, format);
    ExpectSameColours(ToQImage(b), b, 7);
    ExpectSameColours(ToQImage(b, 3), b, 3);
    ExpectSameColours(ToQImage(b, 99), b, 7);
    EXPECT_TRUE(ToQImage(b, 0).isNull());
  }
  EXPECT_TRUE(ToQImage(TBitmap()).isNull());
}

// A large picture's image lives in pixel memory and stays whole as long as any copy of it does.
TEST(ToQImage, ALargeImageOutlivesTheImageItWasCopiedFrom) {
  TBitmap b(2048, 1400, TPixelFormat::pf24bit);
  ASSERT_GE(b.ImageSize(), kLargePixelBlock);
  b.SetPixelColor(2047, 1399, RGBQuad(200, 100, 50));
  QImage copy;
  {
    const QImage image = ToQImage(b);
    copy = image;
  }
  const TBitmap other(2048, 1400, TPixelFormat::pf24bit);  // may take a freed block
  EXPECT_EQ(copy.pixel(2047, 1399), qRgb(200, 100, 50));
  EXPECT_EQ(copy.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_NE(copy.constBits(), other.Bits());
}

// Rows or parts converted a few at a time into an image made for them give what one conversion
// gives; rows outside the image or the bitmap are left alone.
TEST(ToQImage, RowsCopiedAFewAtATimeMakeTheWholePicture) {
  for (const TPixelFormat format :
       {TPixelFormat::pf1bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    SCOPED_TRACE(std::to_string(TBitmap::BitsOf(format)) + " bits");
    const TBitmap b = Pattern(13, 7, format);
    QImage image = RowsImageFor(b, 7);
    CopyRowsToImage(b, 0, 2, image);
    CopyRowsToImage(b, 2, 5, image);
    CopyRowsToImage(b, 5, 99, image);
    CopyRowsToImage(b, -3, 0, image);
    ExpectSameColours(image, b, 7);
    EXPECT_EQ(image, ToQImage(b));
    // The same from parts side by side, whose edges need not fall on whole bytes.
    QImage parts = RowsImageFor(b, 7);
    for (const QRect& part : {QRect(0, 0, 5, 7), QRect(5, 0, 3, 4), QRect(5, 4, 3, 3),
                              QRect(8, 0, 9, 7), QRect(-2, -2, 1, 1)}) {
      CopyPartToImage(b, part, parts);
    }
    EXPECT_EQ(parts, ToQImage(b));
  }
}

// A shared bitmap of palette or 24-bit rows is shown from its own pixels, which the image keeps
// alive; writing to the image gives it pixels of its own and leaves the bitmap as it was.
TEST(SharedQImage, ShowsTheBitmapsOwnPixelsAndKeepsThemAlive) {
  for (const TPixelFormat format :
       {TPixelFormat::pf1bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit}) {
    SCOPED_TRACE(std::to_string(TBitmap::BitsOf(format)) + " bits");
    auto b = std::make_shared<const TBitmap>(Pattern(13, 7, format));
    const TBitmap expected = *b;
    const uint8_t* pixels = b->Bits();
    QImage image = SharedQImage(std::move(b));
    EXPECT_EQ(image.constBits(), pixels);
    ExpectSameColours(image, expected, 7);
    QImage written = image;
    written.setPixel(0, 0, 1);
    EXPECT_NE(written.constBits(), pixels);
    ExpectSameColours(image, expected, 7);
  }
}

// Formats a QImage cannot take as they are are converted, and no bitmap gives no image.
TEST(SharedQImage, ConvertsTheOtherFormats) {
  auto b = std::make_shared<const TBitmap>(Pattern(13, 7, TPixelFormat::pf15bit));
  const QImage image = SharedQImage(b);
  EXPECT_NE(image.constBits(), b->Bits());
  ExpectSameColours(image, *b, 7);
  EXPECT_TRUE(SharedQImage(nullptr).isNull());
  EXPECT_TRUE(SharedQImage(std::make_shared<const TBitmap>()).isNull());
}

}  // namespace
}  // namespace pelora
