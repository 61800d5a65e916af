/*
 * Checks TBigBitmap, a picture held as a stack of ordinary bitmaps (its bands), and a stream that
 * joins two memory blocks. The tests cover how the height splits into bands and which widths are
 * refused, and scan lines and canvas drawing that cross band borders. They also cover saving and
 * loading through streams and clipboard DIB blocks, with their lock counts and error messages, as
 * well as assignment, band-by-band drawing, the picture's byte limit, nested failures and line
 * clipping. ThrownMessage returns the message of what a call throws, and is empty when the call
 * throws nothing.
 */
#include "picture/big_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <tuple>
#include <utility>

#include "../support/thrown_message.h"
#include "bmp_builder.h"
#include "picture/picture_error.h"
#include "picture/shifted_memory_stream.h"

namespace pelora {
namespace {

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
  // The bands add up to the height, and all are full except the last: 2796 + 2796 + 408 = 6000 and
  // 128 + 128 + 44 = 300. A row about 22 times longer therefore gives bands about 22 times
  // shorter. A 32-bit picture 1000 wide gets the same 2796-row bands as a 24-bit one.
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
    EXPECT_EQ(testing::ThrownMessage([&] {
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
  // Row 2796 is the first row of band 1. Row 5999 is row 5999 − 2 × 2796 = 407 of band 2, and
  // gives the same pointer as that band's own scan line.
  EXPECT_EQ(b.ScanLine(2796), b.Band(1).ScanLine(0));
  EXPECT_EQ(b.ScanLine(5999), b.Band(2).ScanLine(407));
  EXPECT_EQ(b.ScanLine(0)[0], 0xFF) << "new bands are white";
  for (int row : {-1, 6000}) {
    EXPECT_EQ(testing::ThrownMessage([&] { b.ScanLine(row); }),
              "TBigBitmap.GetScanline: Index is out of Range");
  }
}

// The line from row 2790 to row 2800 crosses the band border at 2796, so band 1's row 3 is picture
// row 2799, and the line stops before its end point. Two change notifications are expected from
// drawing this line.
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
  // FillRect leaves out its right and bottom, so this fills columns 0 to 1 of rows 2795 to 2797;
  // row 2797 is row 1 of band 1.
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
  b.Canvas().Brush.Color = palette[0];
  b.Canvas().FillRect(0, 0, 5, 3);
  b.Canvas().SetPixel(0, 0, palette[1]);
  b.Canvas().SetPixel(4, 2, palette[3]);
  TMemoryStream stream;
  b.SaveToStream(stream);
  // The size is 54 bytes of file and info header, plus 4 palette entries of 4 bytes, plus 3 rows
  // of 5 one-byte pixels, each padded to 8 because BMP rows are multiples of 4 bytes.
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
  // This is a one-row, top-down (negative height) 16-bit file. The bytes 0xFF, 0x7F make 0x7FFF,
  // with every 5-5-5 bit set, which loads as white in a 24-bit picture.
  test::TBmpBuilder rgb16{.width = 2, .height = -1, .bit_count = 16, .pixels = {0xFF, 0x7F, 0, 0}};
  TMemoryStream stream(rgb16.Bytes());
  TBigBitmap b;
  b.LoadFromStream(stream);
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(b.Canvas().Pixel(0, 0), RGBQuad(255, 255, 255));
  // The pixel data is too short for its rows, so the load fails with a prefixed message and the
  // earlier 2-wide picture stays.
  test::TBmpBuilder short_rows{.width = 2, .height = 2, .pixels = std::vector<uint8_t>(15)};
  TMemoryStream bad(short_rows.Bytes());
  EXPECT_EQ(testing::ThrownMessage([&] { b.LoadFromStream(bad); }), "TBigBitmap.LoadFromStream:");
  EXPECT_EQ(b.Width(), 2) << "a failed load leaves the picture";
  // A width of 21760, which SetWidth refuses above, is refused on load with its own message.
  test::TBmpBuilder wide{.width = 21760, .height = 1};
  wide.pixels.resize(65280);
  TMemoryStream too_wide(wide.Bytes());
  EXPECT_EQ(testing::ThrownMessage([&] { b.LoadFromStream(too_wide); }),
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

// Drawing 3000 rows into 30 gives 100 source rows per target row, so the red rows from 2796 on
// reach target row 28 but not row 26.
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

// The block holds a 40-byte info header, whose first byte is that size, then a 16-entry palette of
// 4 bytes each, then 2 rows of 3 four-bit pixels (2 bytes each, padded to 4). Saving and loading
// must both leave the block unlocked.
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
  // Two Lock calls above need two Unlock calls to bring the count back to 0; the same holds below.
  block.Unlock();
  block.Unlock();
  EXPECT_EQ(testing::ThrownMessage([&] { back.LoadFromClipboardFormat(CF_DIB, block); }),
            "Invalid Clipbboard Data");
  block.Lock()[14] = 4;
  block.Lock()[5] = 0xFF;  // a width whose rows the block cannot hold
  block.Unlock();
  block.Unlock();
  EXPECT_EQ(testing::ThrownMessage([&] { back.LoadFromClipboardFormat(CF_DIB, block); }),
            "TBigBitmap.LoadFromClipboard: Invalid data");
  EXPECT_EQ(block.LockCount(), 0);
  // Failed loads leave no lock behind, and an empty picture hands back no valid block.
  TBigBitmap empty;
  empty.SaveToClipboardFormat(format, block);
  EXPECT_FALSE(block.Valid());
}

// One bitmap's pixel limit binds each band, not the picture: a 1-bit picture of 32000 × 9000
// (288 million pixels, over the 2^28 of one bitmap) is made of bands that each pass it. The
// picture's own limit is in bytes of all its bands.
TEST(BigBitmapTest, HoldsMorePixelsThanOneBitmapUnderItsOwnLimit) {
  ASSERT_LT(kPicturePixelLimit, int64_t{32000} * 9000);
  TBigBitmap b;
  // Each row is 32000 bits, or 4000 bytes.
  Sized(b, 32000, 9000, TPixelFormat::pf1bit);
  EXPECT_EQ(b.Height(), 9000);
  EXPECT_EQ(b.BandCount(), 5u);
  EXPECT_GT(TBigBitmap::PictureByteLimit(), int64_t{1} << 26);
  // A limit of 4000 × 100 bytes holds exactly 100 rows of 4000 bytes, so 101 rows throw and 100
  // rows pass.
  TBigBitmap limited(4000 * 100);
  EXPECT_EQ(testing::ThrownMessage([&] { Sized(limited, 32000, 101, TPixelFormat::pf1bit); }),
            "TBigBitmap::SetupBitmaps:");
  EXPECT_NO_THROW(Sized(limited, 32000, 100, TPixelFormat::pf1bit));
}

// A fixed message stands in for the failure under it, which stays reachable as its cause.
TEST(BigBitmapTest, AFixedMessageKeepsTheFailureItStandsFor) {
  TBigBitmap limited(4000 * 100);
  std::string outer;
  std::string cause;
  try {
    Sized(limited, 32000, 101, TPixelFormat::pf1bit);
  } catch (const EDIBUtilsError& e) {
    outer = e.what();
    // rethrow_if_nested rethrows the wrapped cause, whose message ThrownMessage then captures.
    cause = testing::ThrownMessage([&] { std::rethrow_if_nested(e); });
  }
  EXPECT_EQ(outer, "TBigBitmap::SetupBitmaps:");
  EXPECT_EQ(cause.substr(0, 45), "Cannot create a banded bitmap of 32000 x 101 ");
}

// Bresenham from far outside the picture: only the points inside are drawn (a walk over all
// points would take billions of steps and overflow on the way), and they are the points the
// step-by-step walk gives.
TEST(BigBitmapTest, LinesAreClippedBeforeTheyAreWalked) {
  // This is the reference walk: the error-term Bresenham over every point from start to end. It
  // keeps the points inside w × h and stops before the end point, which the canvas also leaves
  // out.
  const auto walked = [](int x0, int y0, int x1, int y1, int w, int h) {
    std::vector<std::pair<int, int>> points;
    int x = x0, y = y0;
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x != x1 || y != y1) {
      if (x >= 0 && y >= 0 && x < w && y < h) points.emplace_back(x, y);
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
    return points;
  };
  const auto drawn = [](TBigBitmap& b) {
    std::vector<std::pair<int, int>> points;
    for (int y = 0; y < b.Height(); ++y) {
      for (int x = 0; x < b.Width(); ++x) {
        if (b.Canvas().Pixel(x, y) == RGBQuad(0, 0, 0)) points.emplace_back(x, y);
      }
    }
    return points;
  };
  // The lines start or end outside, cross the picture, run backwards, or are vertical or
  // horizontal. One has no length at all and draws nothing.
  const int lines[][4] = {{-3, -2, 9, 5},  {7, 7, 0, 0},   {-20, 3, 20, 4}, {2, -30, 3, 30},
                          {11, 6, -5, -1}, {0, 0, 11, 7},  {4, 4, 4, 4},    {-9, 12, 14, -13},
                          {10, 0, -1, 1},  {5, -1, 5, 20}, {3, 2, 8, 6},    {0, 6, 11, 6}};
  for (const auto& l : lines) {
    SCOPED_TRACE(::testing::Message() << l[0] << "," << l[1] << " " << l[2] << "," << l[3]);
    TBigBitmap b;
    Sized(b, 11, 7, TPixelFormat::pf24bit);
    b.Canvas().MoveTo(l[0], l[1]);
    b.Canvas().LineTo(l[2], l[3]);
    // The canvas is read row by row, so the walked points are sorted by row, then column, before
    // comparing.
    auto expected = walked(l[0], l[1], l[2], l[3], 11, 7);
    std::sort(expected.begin(), expected.end(), [](auto a, auto c) {
      return std::tie(a.second, a.first) < std::tie(c.second, c.first);
    });
    EXPECT_EQ(drawn(b), expected);
    EXPECT_EQ(b.Canvas().PenX(), l[2]);
  }
  TBigBitmap b;
  Sized(b, 11, 7, TPixelFormat::pf24bit);
  // On this full-range diagonal, every point inside the 11 × 7 picture is (k, k), so (3, 3) is
  // drawn and (3, 4) is not. A walk over the whole range would have to be clipped first.
  b.Canvas().MoveTo(INT_MIN, INT_MIN);
  b.Canvas().LineTo(INT_MAX, INT_MAX);
  EXPECT_EQ(b.Canvas().Pixel(3, 3), RGBQuad(0, 0, 0));
  EXPECT_EQ(b.Canvas().Pixel(3, 4), RGBQuad(255, 255, 255));
  b.Canvas().MoveTo(INT_MAX, INT_MIN);
  b.Canvas().LineTo(INT_MIN, INT_MAX);
  EXPECT_EQ(b.Canvas().PenY(), INT_MAX);
}

TEST(BigBitmapTest, AHeightOfMinusTwoToThe31IsRefused) {
  // INT_MIN has no positive counterpart in int, so a top-down height of INT_MIN gives no row
  // count; the fresh picture stays at height 0.
  test::TBmpBuilder file{.width = 0, .height = INT_MIN};
  TMemoryStream stream(file.Bytes());
  TBigBitmap b;
  EXPECT_EQ(testing::ThrownMessage([&] { b.LoadFromStream(stream); }),
            "TBigBitmap.LoadFromStream:");
  EXPECT_EQ(b.Height(), 0);
}

// A colour count of 2^30 means a colour table of 2^32 bytes, which wrapped to 0 when the pixel
// offset was worked out in 32 bits, and the palette was then read as pixels.
TEST(BigBitmapTest, AClipboardPixelOffsetPastTheBlockIsRefused) {
  // The block holds a header, 1024 table bytes and one pixel row, yet the declared colour count
  // puts the pixels far past its end. The picture must stay empty and the block unlocked.
  TGlobalMemory block = TGlobalMemory::Alloc(40 + 1024 + 4);
  uint8_t* bytes = block.Lock();
  std::fill(bytes, bytes + block.Size(), 0);
  bytes[0] = 40, bytes[4] = 1, bytes[8] = 1, bytes[12] = 1, bytes[14] = 8;  // 1 × 1, 8 bits
  bytes[35] = 0x40;                                                         // biClrUsed 2^30
  block.Unlock();
  TBigBitmap b;
  EXPECT_EQ(testing::ThrownMessage([&] { b.LoadFromClipboardFormat(CF_DIB, block); }),
            "TBigBitmap.LoadFromClipboard: Invalid data");
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(block.LockCount(), 0);
}

// A clipboard double that counts opens and closes and records the format asked for. It hands out a
// fresh copy of its block, or an invalid block when it has none. Setting can_open to false makes
// Open fail.
class TFakeClipboard : public TClipboardSource {
 public:
  bool Open() override {
    ++opened;
    return can_open;
  }
  TGlobalMemory GetAsHandle(uint16_t format) override {
    asked = format;
    TGlobalMemory copy;
    if (block.Valid()) {
      copy = TGlobalMemory::Alloc(block.Size());
      std::copy(block.Lock(), block.Lock() + block.Size(), copy.Lock());
    }
    return copy;
  }
  void Close() override { ++closed; }
  bool can_open = true;
  int opened = 0, closed = 0;
  uint16_t asked = 0;
  TGlobalMemory block;
};

TEST(BigBitmapTest, AssignsFromTheClipboardsDIB) {
  TBigBitmap source;
  Sized(source, 3, 2, TPixelFormat::pf24bit);
  source.Canvas().SetPixel(2, 1, RGBQuad(10, 20, 30));
  TFakeClipboard clipboard;
  uint16_t format = 0;
  source.SaveToClipboardFormat(format, clipboard.block);
  TBigBitmap b;
  // Assign asks for CF_DIB and closes the clipboard once.
  b.Assign(clipboard);
  EXPECT_EQ(clipboard.asked, CF_DIB);
  EXPECT_EQ(clipboard.closed, 1);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Canvas().Pixel(2, 1), RGBQuad(10, 20, 30));
  // No bitmap on it, or a clipboard that cannot be opened: the picture stays.
  TFakeClipboard empty;
  // A clipboard holding no block is still closed, and the picture is kept.
  b.Assign(empty);
  EXPECT_EQ(empty.closed, 1);
  TFakeClipboard closed;
  closed.can_open = false;
  source.SaveToClipboardFormat(format, closed.block);
  Sized(source, 5, 5, TPixelFormat::pf24bit);
  // A clipboard that fails to open is neither asked nor closed, so the 3-wide picture stays.
  b.Assign(closed);
  EXPECT_EQ(closed.asked, 0);
  EXPECT_EQ(closed.closed, 0);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Canvas().Pixel(2, 1), RGBQuad(10, 20, 30));
}

TEST(BigBitmapTest, SavesATableThatCoversIndicesPastThePalette) {
  // This is an 8-bit file with a 2-entry table but pixel indices up to 90. Saving writes a table
  // of 91 entries (the highest index plus one) and moves the pixel offset to 54 + 4 × 91 = 418.
  // Reloaded, index 1 is still white, and index 90, past the file's own table, is black.
  test::TBmpBuilder file{.width = 4, .bit_count = 8, .clr_used = 2};
  file.table = {0, 0, 0, 0, 255, 255, 255, 0};
  file.pixels = {0, 1, 90, 3};
  TMemoryStream in(file.Bytes());
  TBigBitmap b;
  b.LoadFromStream(in);
  TMemoryStream out;
  b.SaveToStream(out);
  const std::vector<uint8_t>& bytes = out.Bytes();
  EXPECT_EQ(bytes[46], 91) << "biClrUsed";
  EXPECT_EQ(bytes[10] | bytes[11] << 8, 54 + 4 * 91) << "bfOffBits";
  out.SetPosition(0);
  TBigBitmap back;
  back.LoadFromStream(out);
  EXPECT_EQ(back.Canvas().Pixel(1, 0), RGBQuad(255, 255, 255));
  EXPECT_EQ(back.Canvas().Pixel(2, 0), RGBQuad(0, 0, 0));
}

TEST(ShiftedMemoryStreamTest, ReadsAndWritesAcrossBothBlocks) {
  std::vector<uint8_t> head(14), body(50);
  for (size_t i = 0; i < head.size(); ++i) head[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(100 + i);
  // The stream is 14 + 50 = 64 bytes long, and it reads and writes the caller's arrays directly.
  TShiftedMemoryStream s(head.data(), head.size(), body.data(), body.size());
  EXPECT_EQ(s.Size(), 64);
  s.Seek(10, TSeekOrigin::soBeginning);
  uint8_t buffer[100] = {};
  // Reading 100 bytes from position 10 returns the 54 that are left: head[10..13], then all of
  // body. So buffer[4] is body[0] = 100.
  EXPECT_EQ(s.Read(buffer, 100), 54u);
  EXPECT_EQ(buffer[3], 13);
  EXPECT_EQ(buffer[4], 100);
  EXPECT_EQ(buffer[53], 149);
  EXPECT_EQ(s.Read(buffer, 1), 0u);
  EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 62);
  // A seek may go before the start, to −8, and reads there return nothing.
  EXPECT_EQ(s.Seek(-70, TSeekOrigin::soCurrent), -8);
  EXPECT_EQ(s.Read(buffer, 4), 0u) << "nothing before the start";
  s.Seek(12, TSeekOrigin::soBeginning);
  const uint8_t data[4] = {1, 2, 3, 4};
  // Writing 4 bytes at position 12 fills head[12], head[13], body[0] and body[1].
  EXPECT_EQ(s.Write(data, 4), 4u);
  EXPECT_EQ(head[13], 2);
  EXPECT_EQ(body[1], 4);
}

}  // namespace
}  // namespace pelora
