#include <gtest/gtest.h>

#include <QImage>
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

}  // namespace
}  // namespace pelora
