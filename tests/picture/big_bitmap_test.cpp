#include "picture/big_bitmap.h"

#include <gtest/gtest.h>

#include "bmp_builder.h"
#include "picture/shifted_memory_stream.h"

namespace pelora {
namespace {

std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::vector<int> BandHeights(const TBigBitmap& b) {
  std::vector<int> heights;
  for (size_t i = 0; i < b.BandCount(); ++i) heights.push_back(b.Band(i).Height());
  return heights;
}

TBigBitmap& Sized(TBigBitmap& b, int width, int height, TPixelFormat format) {
  b.SetPixelFormat(format);
  b.SetWidth(width);
  b.SetHeight(height);
  return b;
}

TEST(BigBitmapTest, BandRule) {
  struct Case {
    int width, height;
    TPixelFormat format;
    std::vector<int> bands;
    std::string message;
  };
  const Case cases[] = {
      {1000, 6000, TPixelFormat::pf24bit, {2796, 2796, 408}, ""},
      {21758, 300, TPixelFormat::pf24bit, {128, 128, 44}, ""},
      {21759, 10, TPixelFormat::pf24bit, {}, "TBigBitmap.SetBitmaps: too large scanline size"},
      {21760, 10, TPixelFormat::pf24bit, {}, "TBigBitmap.SetBitmaps: too large scanline size"},
      // A format bands do not have is made, and measured, as 24 bits.
      {1000, 3000, TPixelFormat::pf32bit, {2796, 204}, ""},
      {7, 5, TPixelFormat::pf8bit, {5}, ""},
  };
  for (const Case& c : cases) {
    TBigBitmap b;
    b.SetPixelFormat(c.format);
    EXPECT_EQ(Message([&] {
                b.SetWidth(c.width);
                b.SetHeight(c.height);
              }),
              c.message)
        << c.width;
    EXPECT_EQ(BandHeights(b), c.bands) << c.width;
    if (!c.bands.empty()) {
      EXPECT_EQ(b.Band(0).Width(), c.width);
    }
  }
}

TEST(BigBitmapTest, ScanLinesAddressTheirBand) {
  TBigBitmap empty;
  EXPECT_EQ(empty.ScanLine(0), nullptr);
  TBigBitmap b;
  Sized(b, 1000, 6000, TPixelFormat::pf24bit);
  EXPECT_EQ(b.ScanLine(2796), b.Band(1).ScanLine(0));
  EXPECT_EQ(b.ScanLine(5999), b.Band(2).ScanLine(407));
  EXPECT_EQ(b.ScanLine(0)[0], 0xFF) << "new bands are white";
  for (int row : {-1, 6000}) {
    EXPECT_EQ(Message([&] { b.ScanLine(row); }), "TBigBitmap.GetScanline: Index is out of Range");
  }
}

TEST(BigBitmapTest, CanvasDrawsAcrossBands) {
  TBigBitmap b;
  Sized(b, 1000, 3000, TPixelFormat::pf24bit);
  int changes = 0;
  b.OnChange = [&] { ++changes; };
  b.Canvas().Pen.Color = RGBQuad(255, 0, 0);
  b.Canvas().MoveTo(5, 2790);
  b.Canvas().LineTo(5, 2800);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(b.Band(1).PixelColor(5, 3), RGBQuad(255, 0, 0));
  EXPECT_EQ(b.Canvas().Pixel(5, 2800), RGBQuad(255, 255, 255)) << "the end point is left out";
  b.Canvas().Brush.Color = RGBQuad(0, 0, 255);
  b.Canvas().FillRect(0, 2795, 2, 2798);
  EXPECT_EQ(b.Band(0).PixelColor(1, 2795), RGBQuad(0, 0, 255));
  EXPECT_EQ(b.Band(1).PixelColor(1, 1), RGBQuad(0, 0, 255));
}

TEST(BigBitmapTest, StreamRoundTripOfAn8BitPicture) {
  TBigBitmap b;
  Sized(b, 5, 3, TPixelFormat::pf8bit);
  std::vector<TRGBQuad> palette;
  for (int i = 0; i < 4; ++i) palette.push_back(RGBQuad(uint8_t(i * 60), 1, 2));
  b.SetPalette(palette);
  b.Canvas().SetPixel(0, 0, palette[1]);
  b.Canvas().SetPixel(4, 2, palette[3]);
  TMemoryStream stream;
  b.SaveToStream(stream);
  EXPECT_EQ(stream.Bytes().size(), 54u + 16 + 3 * 8);
  stream.SetPosition(0);
  TBigBitmap back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.Width(), 5);
  EXPECT_EQ(back.Height(), 3);
  EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(back.Palette(), palette);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(back.Canvas().Pixel(x, y), b.Canvas().Pixel(x, y));
  }
}

TEST(BigBitmapTest, LoadsThroughTheDIBReader) {
  test::TBmpBuilder rgb16{.width = 2, .height = -1, .bit_count = 16, .pixels = {0xFF, 0x7F, 0, 0}};
  TMemoryStream stream(rgb16.Bytes());
  TBigBitmap b;
  b.LoadFromStream(stream);
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(b.Canvas().Pixel(0, 0), RGBQuad(255, 255, 255));
  test::TBmpBuilder short_rows{.width = 2, .height = 2, .pixels = std::vector<uint8_t>(15)};
  TMemoryStream bad(short_rows.Bytes());
  EXPECT_EQ(Message([&] { b.LoadFromStream(bad); }), "TBigBitmap.LoadFromStream:");
  EXPECT_EQ(b.Width(), 2) << "a failed load leaves the picture";
  test::TBmpBuilder wide{.width = 21760, .height = 1};
  wide.pixels.resize(65280);
  TMemoryStream too_wide(wide.Bytes());
  EXPECT_EQ(Message([&] { b.LoadFromStream(too_wide); }),
            "TBigBitmap.LoadFromStream: too large scanline");
}

TEST(BigBitmapTest, AssignsToAndFromPlainBitmaps) {
  TBitmap plain(3, 2, TPixelFormat::pf24bit);
  plain.SetPixelColor(2, 1, RGBQuad(10, 20, 30));
  TBigBitmap b;
  b.Assign(plain);
  EXPECT_EQ(b.Canvas().Pixel(2, 1), RGBQuad(10, 20, 30));
  TBigBitmap copy;
  copy.Assign(b);
  EXPECT_EQ(copy.Canvas().Pixel(2, 1), RGBQuad(10, 20, 30));
  TBitmap out;
  copy.AssignTo(out);
  EXPECT_EQ(out.Width(), 3);
  EXPECT_EQ(out.PixelColor(2, 1), RGBQuad(10, 20, 30));
}

TEST(BigBitmapTest, DrawStretchesBandByBand) {
  TBigBitmap b;
  Sized(b, 1000, 3000, TPixelFormat::pf24bit);
  b.Canvas().Brush.Color = RGBQuad(255, 0, 0);
  b.Canvas().FillRect(0, 2796, 1000, 3000);
  TBitmap target(10, 30, TPixelFormat::pf24bit);
  b.Draw(target, 0, 0, 10, 30);
  // Band 0 (2796 rows) takes rows 0 .. 27 of 30; band 1 the rest.
  EXPECT_EQ(target.PixelColor(5, 26), RGBQuad(255, 255, 255));
  EXPECT_EQ(target.PixelColor(5, 28), RGBQuad(255, 0, 0));
  TBitmap untouched(4, 4, TPixelFormat::pf24bit);
  b.Draw(untouched, 2, 2, 2, 9);
  EXPECT_EQ(untouched.PixelColor(2, 2), RGBQuad(0, 0, 0));
}

TEST(BigBitmapTest, ClipboardBlocks) {
  TBigBitmap b;
  Sized(b, 3, 2, TPixelFormat::pf4bit);
  b.Canvas().SetPixel(1, 1, RGBQuad(255, 0, 0));
  uint16_t format = 0;
  TGlobalMemory block;
  b.SaveToClipboardFormat(format, block);
  EXPECT_EQ(format, CF_DIB);
  ASSERT_EQ(block.Size(), 40u + 16 * 4 + 2 * 4);
  EXPECT_EQ(block.LockCount(), 0);
  EXPECT_EQ(block.Lock()[0], 40);
  block.Unlock();
  TBigBitmap back;
  back.LoadFromClipboardFormat(CF_DIB, block);
  EXPECT_EQ(block.LockCount(), 0);
  EXPECT_EQ(back.Canvas().Pixel(1, 1), RGBQuad(255, 0, 0));
  EXPECT_EQ(back.Palette(), b.Palette());

  TGlobalMemory small = TGlobalMemory::Alloc(11);
  EXPECT_THROW(back.LoadFromClipboardFormat(CF_DIB, small), EInvalidGraphic);
  EXPECT_THROW(back.LoadFromClipboardFormat(2, block), EInvalidGraphic);
  block.Lock()[14] = 3;  // bit count 3, with no colour count to go by
  block.Lock()[32] = 0;
  block.Unlock();
  block.Unlock();
  EXPECT_EQ(Message([&] { back.LoadFromClipboardFormat(CF_DIB, block); }),
            "Invalid Clipbboard Data");
  block.Lock()[14] = 4;
  block.Lock()[5] = 0xFF;  // a width whose rows the block cannot hold
  block.Unlock();
  block.Unlock();
  EXPECT_EQ(Message([&] { back.LoadFromClipboardFormat(CF_DIB, block); }),
            "TBigBitmap.LoadFromClipboard: Invalid data");
  EXPECT_EQ(block.LockCount(), 0);
  TBigBitmap empty;
  empty.SaveToClipboardFormat(format, block);
  EXPECT_FALSE(block.Valid());
}

TEST(ShiftedMemoryStreamTest, ReadsAndWritesAcrossBothBlocks) {
  std::vector<uint8_t> head(14), body(50);
  for (size_t i = 0; i < head.size(); ++i) head[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(100 + i);
  TShiftedMemoryStream s(head.data(), head.size(), body.data(), body.size());
  EXPECT_EQ(s.Size(), 64);
  s.Seek(10, TSeekOrigin::soBeginning);
  uint8_t buffer[100] = {};
  EXPECT_EQ(s.Read(buffer, 100), 54u);
  EXPECT_EQ(buffer[3], 13);
  EXPECT_EQ(buffer[4], 100);
  EXPECT_EQ(buffer[53], 149);
  EXPECT_EQ(s.Read(buffer, 1), 0u);
  EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 62);
  EXPECT_EQ(s.Seek(-70, TSeekOrigin::soCurrent), -8);
  EXPECT_EQ(s.Read(buffer, 4), 0u) << "nothing before the start";
  s.Seek(12, TSeekOrigin::soBeginning);
  const uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(s.Write(data, 4), 4u);
  EXPECT_EQ(head[13], 2);
  EXPECT_EQ(body[1], 4);
}

}  // namespace
}  // namespace pelora
