#include "platform/bitmap/bitmap.h"
#include "platform/bitmap/row_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace pelora {
namespace {

TEST(BitmapTest, StrideFollowsTheDibRule) {
  struct Case {
    int bits, width;
    size_t stride;
  };
  for (const Case c : {Case{1, 1, 4}, Case{1, 33, 8}, Case{4, 9, 8}, Case{8, 5, 8}, Case{16, 3, 8},
                       Case{24, 1, 4}, Case{24, 3, 12}, Case{24, 5, 16}, Case{32, 3, 12}}) {
    EXPECT_EQ(DIBRowBytes(c.bits, c.width), static_cast<int64_t>(c.stride))
        << c.bits << " bits, width " << c.width;
    TBitmap b(c.width, 2,
              c.bits == 32   ? TPixelFormat::pf32bit
              : c.bits == 24 ? TPixelFormat::pf24bit
              : c.bits == 16 ? TPixelFormat::pf16bit
              : c.bits == 8  ? TPixelFormat::pf8bit
              : c.bits == 4  ? TPixelFormat::pf4bit
                             : TPixelFormat::pf1bit);
    EXPECT_EQ(b.Stride(), c.stride);
    EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), static_cast<ptrdiff_t>(c.stride));
  }
}

TEST(BitmapTest, RowBytesOfTheWidestHeaderDoNotOverflow) {
  const int64_t widest = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(DIBRowBytes(32, widest), 4 * widest);
  EXPECT_EQ(DIBRowBytes(24, widest), 6442450944);
  EXPECT_EQ(DIBRowBytes(65535, widest), 17591917600772);
}

TEST(BitmapTest, AllocationGuardRefusesAbsurdSizes) {
  EXPECT_THROW(TBitmap(3000000, 2000000, TPixelFormat::pf24bit), EBitmapSizeError);
  EXPECT_THROW(CheckPixelAllocation(-1, 5, 24), EBitmapSizeError);
  EXPECT_THROW(CheckPixelAllocation(int64_t{1} << 40, 1, 24), EBitmapSizeError);
  EXPECT_EQ(CheckPixelAllocation(0, 0, 24), 0u);
  EXPECT_EQ(CheckPixelAllocation(3, 2, 24), 24u);
  EXPECT_THROW(CheckPixelAllocation(11, 10, 8, 100), EBitmapSizeError);
  EXPECT_EQ(CheckPixelAllocation(10, 10, 8, 100), 120u);
  EXPECT_THROW(CheckPixelAllocation(1, kPicturePixelLimit + 1, 1), EBitmapSizeError);
  EXPECT_NO_THROW(CheckPixelAllocation(1, kPicturePixelLimit, 1));
  try {
    TBitmap(3000000, 2000000, TPixelFormat::pf24bit);
    ADD_FAILURE() << "a bitmap past the pixel limit was made";
  } catch (const EBitmapSizeError& e) {
    EXPECT_NE(std::string(e.what()).find("3000000 x 2000000"), std::string::npos);
  }
}

// Every format holds the colours it can represent exactly through a trip to 24 bits and back.
TEST(BitmapTest, FormatsConvertToTwentyFourBitsAndBack) {
  const std::vector<TRGBQuad> colours = {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255),
                                         RGBQuad(255, 0, 0), RGBQuad(0, 0, 255)};
  for (TPixelFormat f :
       {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit,
        TPixelFormat::pf16bit, TPixelFormat::pf32bit, TPixelFormat::pfDevice}) {
    TBitmap b(4, 3, f);
    const size_t n = f == TPixelFormat::pf1bit ? 2 : colours.size();
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) b.SetPixelColor(x, y, colours[(x + y) % n]);
    TBitmap wide(b);
    wide.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_EQ(wide.BitCount(), 24);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(wide.PixelColor(x, y), colours[(x + y) % n]);
    wide.SetPixelFormat(f);
    if (f != TPixelFormat::pfDevice) wide.SetPalette(b.Palette());
    EXPECT_EQ(std::memcmp(wide.Bits(), b.Bits(), b.ImageSize()), 0) << static_cast<int>(f);
  }
}

TEST(BitmapTest, TwentyFourBitViewCopiesOnlyOtherFormats) {
  const std::vector<TRGBQuad> colours = {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)};
  for (TPixelFormat f : {TPixelFormat::pf1bit, TPixelFormat::pf8bit, TPixelFormat::pf16bit,
                         TPixelFormat::pf24bit, TPixelFormat::pf32bit, TPixelFormat::pfDevice}) {
    TBitmap b(3, 2, f);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) b.SetPixelColor(x, y, colours[(x + y) % 2]);
    TBitmap copy;
    const TBitmap& view = b.As24Bit(copy);
    const bool needs_copy = f != TPixelFormat::pf24bit;
    EXPECT_EQ(&view, needs_copy ? &copy : &b) << static_cast<int>(f);
    EXPECT_EQ(copy.Empty(), !needs_copy) << static_cast<int>(f);
    EXPECT_EQ(b.PixelFormat(), f);
    EXPECT_EQ(view.PixelFormat(), TPixelFormat::pf24bit);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(view.PixelColor(x, y), colours[(x + y) % 2]);
  }
}

TEST(BitmapTest, PaletteFormatUsesTheGivenPalette) {
  TBitmap b(2, 1, TPixelFormat::pf24bit);
  b.SetPixelColor(0, 0, RGBQuad(250, 10, 10));
  b.SetPixelColor(1, 0, RGBQuad(10, 10, 240));
  b.SetPalette({RGBQuad(0, 0, 255), RGBQuad(255, 0, 0)});
  b.SetPixelFormat(TPixelFormat::pf8bit);
  EXPECT_EQ(b.Palette().size(), 2u);
  EXPECT_EQ(b.PixelValue(0, 0), 1u);
  EXPECT_EQ(b.PixelValue(1, 0), 0u);
}

TEST(BitmapTest, SixteenBitChannelsExpandLikeTheDisplay) {
  TBitmap b(1, 1, TPixelFormat::pf15bit);
  b.ScanLine(0)[0] = 0x10;  // 5-5-5 value 0x0210: red 0, green 16, blue 16
  b.ScanLine(0)[1] = 0x02;
  EXPECT_EQ(b.PixelColor(0, 0), RGBQuad(0, 132, 132));
}

TEST(BitmapTest, SavesAWindowsBitmapFileBottomUp) {
  TBitmap b(3, 2, TPixelFormat::pf8bit);
  b.SetPalette({RGBQuad(1, 2, 3), RGBQuad(4, 5, 6)});
  b.ScanLine(0)[0] = 1;  // top-left
  TMemoryStream out;
  b.SaveToStream(out);
  const auto& f = out.Bytes();
  ASSERT_EQ(f.size(), 14u + 40 + 8 + 8);
  auto u32 = [&](size_t at) { return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24; };
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(u32(2), f.size());
  EXPECT_EQ(u32(10), 14u + 40 + 8);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 3u);
  EXPECT_EQ(u32(22), 2u);
  EXPECT_EQ(u32(46), 2u);            // colours used
  EXPECT_EQ(f[54], 3);               // first entry blue
  EXPECT_EQ(f[14 + 40 + 8 + 4], 1);  // top row comes last
  EXPECT_EQ(f[14 + 40 + 8], 0);
}

TEST(BitmapTest, SetSizeKeepsTheTopLeftPixels) {
  TBitmap b(2, 2, TPixelFormat::pf24bit);
  b.SetPixelColor(1, 1, RGBQuad(9, 8, 7));
  b.SetSize(3, 3);
  EXPECT_EQ(b.PixelColor(1, 1), RGBQuad(9, 8, 7));
  EXPECT_EQ(b.PixelColor(2, 2), RGBQuad(0, 0, 0));
  b.SetSize(1, 1);
  EXPECT_EQ(b.Width(), 1);
}

bool AllBytesAre(const uint8_t* bytes, size_t count, uint8_t value) {
  return std::all_of(bytes, bytes + count, [value](uint8_t b) { return b == value; });
}

// A large picture's memory is kept when it is freed and serves the next picture of its size:
// that picture is still all black, and a copy still equals its original.
TEST(BitmapTest, ALargePictureFreedServesTheNextOfItsSizeClearedAsNew) {
  constexpr int kWidth = 3001;  // rows padded to 9004 bytes
  constexpr int kHeight = 1200;
  const uint8_t* first_block = nullptr;
  {
    TBitmap first(kWidth, kHeight, TPixelFormat::pf24bit);
    ASSERT_GE(first.ImageSize(), kLargePixelBlock);
    EXPECT_TRUE(AllBytesAre(first.Bits(), first.ImageSize(), 0));
    std::memset(first.Bits(), 0xA5, first.ImageSize());
    first_block = first.Bits();
  }
  TBitmap second(kWidth, kHeight, TPixelFormat::pf24bit);
  EXPECT_TRUE(AllBytesAre(second.Bits(), second.ImageSize(), 0));
  if (kLargePixelBlocksKept) {
    EXPECT_EQ(second.Bits(), first_block);
    // Whole huge pages from the block's first byte.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second.Bits()) % (uintptr_t{2} << 20), 0u);
  } else {
    // Under the address sanitizer nothing is kept, so a use after free stays visible.
    EXPECT_NE(second.Bits(), first_block);
  }
  second.SetPixelColor(kWidth - 1, kHeight - 1, RGBQuad(1, 2, 3));
  const uint8_t* second_block = second.Bits();
  const TBitmap copy = [&] {
    TBitmap moved = std::move(second);
    return TBitmap(moved);  // `moved` frees its block after the copy has taken a new one
  }();
  EXPECT_NE(copy.Bits(), second_block);
  EXPECT_EQ(copy.PixelColor(kWidth - 1, kHeight - 1), RGBQuad(1, 2, 3));
  EXPECT_TRUE(AllBytesAre(copy.Bits(), copy.ImageSize() - 9004, 0));
}

// A decoder fills every pixel of its picture itself, so a kept block is handed to it as it is;
// only the rows' padding, which no decoder writes, is cleared, so that files written from the
// picture stay the same whatever the block held before.
TEST(BitmapTest, APictureItsWriterFillsTakesAKeptBlockUnclearedButWithClearPadding) {
  struct TCase {
    TPixelFormat format;
    int width;
    int height;
    size_t row_bytes;
  };
  for (const TCase c : {TCase{TPixelFormat::pf24bit, 3001, 1200, 9003},
                        TCase{TPixelFormat::pf8bit, 4001, 2200, 4001}}) {
    SCOPED_TRACE(c.width);
    const uint8_t* first_block = nullptr;
    {
      TBitmap first(c.width, c.height, c.format);
      ASSERT_GE(first.ImageSize(), kLargePixelBlock);
      std::memset(first.Bits(), 0xA5, first.ImageSize());
      first_block = first.Bits();
    }
    const TBitmap second(c.width, c.height, c.format, TPixelFill::kWrittenByCaller);
    ASSERT_GT(second.Stride(), c.row_bytes);
    for (int y = 0; y < c.height; ++y) {
      ASSERT_TRUE(AllBytesAre(second.ScanLine(y) + c.row_bytes, second.Stride() - c.row_bytes, 0))
          << "row " << y;
    }
    if (kLargePixelBlocksKept) {
      EXPECT_EQ(second.Bits(), first_block);
      EXPECT_TRUE(AllBytesAre(second.ScanLine(0), c.row_bytes, 0xA5));
    }
  }
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// Every row is handed out exactly once, for a call of one band and of several, from two callers
// at the same time, and from inside a band (which must not wait for helpers that wait for it).
TEST(ForEachRowBand, HandsOutEveryRowOnceFromConcurrentAndNestedCalls) {
  const auto counted = [](size_t rows, size_t pixels_per_row) {
    std::vector<std::atomic<int>> seen(rows);
    ForEachRowBand(rows, pixels_per_row, [&](size_t first, size_t count) {
      for (size_t y = first; y < first + count; ++y) ++seen[y];
    });
    return std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& n) { return n == 1; });
  };
  for (const auto& [rows, pixels] : {std::pair<size_t, size_t>{1, 10}, {7, 100000}, {1000, 5000}}) {
    SCOPED_TRACE(rows);
    EXPECT_TRUE(counted(rows, pixels));
  }
  std::atomic<int> good{0};
  std::thread other([&] {
    for (int i = 0; i < 50; ++i) good += counted(333, 100000) ? 1 : 0;
  });
  for (int i = 0; i < 50; ++i) good += counted(500, 100000) ? 1 : 0;
  other.join();
  EXPECT_EQ(good, 100);
  std::atomic<int> outer{0};
  std::atomic<int> nested{0};
  ForEachRowBand(4, 1 << 20, [&](size_t, size_t) {
    ++outer;
    nested += counted(64, 100000) ? 1 : 0;
  });
  EXPECT_GE(outer, 1);
  EXPECT_EQ(nested, outer);
}

TEST(ForEachRowBand, AFailingBandOfTheCallerIsRaisedOnceTheOthersAreDone) {
  std::atomic<int> finished{0};
  EXPECT_THROW(ForEachRowBand(2, 1 << 20,
                              [&](size_t first, size_t) {
                                if (first == 0) throw std::runtime_error("band");
                                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                ++finished;
                              }),
               std::runtime_error);
  // The caller takes the first band; with one core there is no other band.
  EXPECT_EQ(finished, std::thread::hardware_concurrency() > 1 ? 1 : 0);
}

}  // namespace
}  // namespace pelora
