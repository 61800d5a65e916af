/*
 * Tests the DIB reading path. LoadDIBFromStream fills a TSepDIB with its header, Colors table and
 * Bits, and TBitmapEX::LoadFromStream turns that into a bitmap through the RLE and 16/32-bit
 * converters. Failures are matched by their exact messages through ThrownMessage, which returns ""
 * when nothing throws. Further checks cover palette counts, core-header conversion, mask scaling,
 * row order, size limits, keeping the bitmap after a failed load, header-only reads, and a saved
 * palette that covers every index.
 */
#include <gtest/gtest.h>

#include <string>

#include "../support/temp_dir.h"
#include "../support/thrown_message.h"
#include "bmp_builder.h"
#include "picture/bitmap_ex.h"
#include "picture/bitmap_load.h"
#include "picture/dib.h"

namespace pelora {
namespace {

using test::AppendU32;
using test::TBmpBuilder;

TBitmapEX LoadEX(const std::vector<uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  TBitmapEX bitmap;
  bitmap.LoadFromStream(stream);
  return bitmap;
}

// With read_bits false only the headers and colour table are read, and Bits stays empty.
TSepDIB LoadSep(const std::vector<uint8_t>& bytes, bool read_bits = true) {
  TMemoryStream stream(bytes);
  TSepDIB dib;
  LoadDIBFromStream(dib, stream, read_bits);
  return dib;
}

// n four-byte entries whose blue, green and red are all i: Grey(2) is {0,0,0,0, 1,1,1,0}.
std::vector<uint8_t> Grey(int n) {
  std::vector<uint8_t> t;
  for (int i = 0; i < n; ++i) t.insert(t.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  return t;
}

TEST(DIBReaderTest, ColorsForBitCount) {
  EXPECT_EQ(ColorsForBitCount(1), 2u);
  EXPECT_EQ(ColorsForBitCount(4), 16u);
  EXPECT_EQ(ColorsForBitCount(8), 256u);
  // Only 1, 4 and 8 bits have colour tables; every other count gives 0.
  for (int bits : {0, 2, 16, 24, 32}) EXPECT_EQ(ColorsForBitCount(bits), 0u);
}

TEST(DIBReaderTest, FailuresCarryTheirFixedMessages) {
  TBmpBuilder bad_type;
  auto bytes = bad_type.Bytes();
  // The signature becomes "BA" instead of "BM".
  bytes[0] = 'B', bytes[1] = 'A';
  TBmpBuilder core16{.header_size = 12, .bit_count = 16};
  TBmpBuilder info2{.bit_count = 2};
  TBmpBuilder small_header{.header_size = 16};
  // One byte more than the header and colour-table area can hold.
  TBmpBuilder huge_header{.header_size = 1077, .header_tail = std::vector<uint8_t>(1037)};
  // Two rows of two 24-bit pixels need 8 bytes each, 16 in all; 15 is one short.
  TBmpBuilder short_rows{.width = 2, .height = 2, .pixels = std::vector<uint8_t>(15)};
  // Each RLE compression is paired with the other one's bit count.
  TBmpBuilder rle8_bits{.bit_count = 4, .compression = BI_RLE8, .table = Grey(16)};
  TBmpBuilder rle4_bits{.bit_count = 8, .compression = BI_RLE4, .table = Grey(256)};
  TBmpBuilder no_mask{.bit_count = 16, .compression = BI_BITFIELDS, .pixels = {0, 0, 0, 0}};
  AppendU32(no_mask.table, 0xF800);
  // The green mask is zero.
  AppendU32(no_mask.table, 0);
  AppendU32(no_mask.table, 0x1F);
  struct Case {
    std::vector<uint8_t> file;
    std::string message;
  };
  const Case cases[] = {
      {bytes, "LoadDIBFromStream: Invalid file-type"},
      {core16.Bytes(), "LoadDIBFromStream: Invalid bit-count"},
      {info2.Bytes(), "LoadDIBFromStream: Invalid bit-count"},
      {small_header.Bytes(), "LoadDIBFromStream: Invalid size of bitmap-header"},
      {huge_header.Bytes(), "LoadDIBFromStream: Invalid size of bitmap-header"},
      {short_rows.Bytes(), "TBitmapEX: short TSepDIB.BIts size"},
      {rle8_bits.Bytes(), "Convert8BitRLETo8BitRGB: Invalid bitcount - compression combination"},
      {rle4_bits.Bytes(), "Convert4BitRLETo4BitRGB: Invalid bitcount - compression combination"},
      {no_mask.Bytes(), "DIB32_16ToDIB24: Invalid masks"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::ThrownMessage([&] { LoadEX(c.file); }), c.message);
  }
}

TEST(DIBReaderTest, PaletteCountsFollowTheHeader) {
  // One 24-bit pixel plus one padding byte; a 24-bit file has no palette.
  TBmpBuilder rgb24{.width = 1, .height = 1, .pixels = {1, 2, 3, 0}};
  const TBitmapEX b24 = LoadEX(rgb24.Bytes());
  EXPECT_EQ(b24.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_TRUE(b24.Palette().empty());

  // clr_used 0 with 8 bits makes biClrUsed 256, the full table, so entry 255 is grey 255.
  TBmpBuilder pal8{.bit_count = 8, .table = Grey(256), .pixels = {7, 0, 0, 0}};
  TSepDIB dib = LoadSep(pal8.Bytes());
  EXPECT_EQ(dib.Header.biClrUsed, 256u);
  EXPECT_EQ(dib.Colors[255].rgbRed, 255);
  // One pixel padded to four bytes; the 1024-byte table was consumed before it.
  EXPECT_EQ(dib.Bits.size(), 4u) << "the whole table was read before the pixels";

  // A count of 300 is clamped to 256 for both the header and MakePalette, and pixel 7 still maps
  // to grey 7.
  pal8.clr_used = 300;
  pal8.file_size_delta = 0;
  dib = LoadSep(pal8.Bytes());
  EXPECT_EQ(dib.Header.biClrUsed, 256u);
  EXPECT_EQ(MakePalette(dib).size(), 256u);
  const TBitmapEX b8 = LoadEX(pal8.Bytes());
  EXPECT_EQ(b8.PixelColor(0, 0), RGBQuad(7, 7, 7));
}

TEST(DIBReaderTest, CoreHeaderBecomesABottomUpInfoHeader) {
  TBmpBuilder core{.header_size = 12, .width = 2, .height = 2, .bit_count = 8};
  // Core table entries are three bytes with no reserved byte; each is widened to a TRGBQuad with
  // reserved 0, its first byte i becoming the first field.
  for (int i = 0; i < 256; ++i) core.table.insert(core.table.end(), {uint8_t(i), 0, 0});
  // Two rows of two 8-bit pixels, each padded to four bytes.
  core.pixels = {1, 2, 0, 0, 3, 4, 0, 0};
  const TSepDIB dib = LoadSep(core.Bytes());
  EXPECT_EQ(dib.Header.biSize, 40u);
  EXPECT_EQ(dib.Header.biHeight, 2);
  // A core header has no resolution, so 3780 per metre is filled in.
  EXPECT_EQ(dib.Header.biXPelsPerMeter, 3780);
  EXPECT_EQ(dib.Header.biYPelsPerMeter, 3780);
  EXPECT_EQ(dib.Header.biClrUsed, 256u);
  EXPECT_EQ(dib.Colors[200], (TRGBQuad{200, 0, 0, 0}));
  EXPECT_EQ(dib.Bits.size(), 8u);
  const TBitmapEX b = LoadEX(core.Bytes());
  EXPECT_EQ(b.PixelValue(0, 0), 3u) << "the first stored row is the bottom one";
  EXPECT_EQ(b.PixelValue(1, 1), 2u);
}

TEST(DIBReaderTest, BitfieldMasksScaleEachChannel) {
  TBmpBuilder v3{.width = 2, .bit_count = 16, .compression = BI_BITFIELDS};
  for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) AppendU32(v3.table, m);
  // 565 masks. Bytes FF FF give white; bytes 00 04 are the word 0x0400, whose green bits (0x0400 &
  // 0x07E0) >> 5 = 32 scale to 32 * 255 / 63 = 129.5, truncated to 129.
  v3.pixels = {0xFF, 0xFF, 0x00, 0x04};  // white; green 32 of 63
  const TBitmapEX b = LoadEX(v3.Bytes());
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(b.PixelColor(0, 0), RGBQuad(255, 255, 255));
  EXPECT_EQ(b.PixelColor(1, 0), RGBQuad(0, 129, 0));

  // A version-5 header carries its masks; a palette follows it directly.
  TBmpBuilder v5{.header_size = 124, .bit_count = 32, .compression = BI_BITFIELDS, .clr_used = 2};
  // The masks sit at bytes 40 onward of the long header, red first: red is the lowest byte and
  // blue the third, so the pixel bytes 10, 20, 30 read as red 10, green 20, blue 30.
  for (uint32_t m : {0x000000FFu, 0x0000FF00u, 0x00FF0000u}) AppendU32(v5.header_tail, m);
  // The tail is padded so the header really holds its stated 124 bytes.
  v5.header_tail.resize(124 - 40);
  v5.table = Grey(2);
  // Byte 4 is the blue byte of stored entry 1; the checks below show the stored entries starting
  // at Colors[3], so entry 1 is Colors[4] and palette entry 1.
  v5.table[4] = 99;
  v5.pixels = {10, 20, 30, 0};
  const TSepDIB dib = LoadSep(v5.Bytes());
  EXPECT_EQ(dib.Colors[4].rgbBlue, 99);
  EXPECT_EQ(MakePalette(dib)[1].rgbBlue, 99);
  EXPECT_EQ(LoadEX(v5.Bytes()).PixelColor(0, 0), RGBQuad(10, 20, 30));
}

TEST(DIBReaderTest, DefaultMasksOf16And32Bits) {
  TBmpBuilder rgb16{.width = 2, .bit_count = 16, .pixels = {0xFF, 0x7F, 0x00, 0x40}};
  // Default 16-bit is 555: 0x7FFF is white, and 0x4000 has red (0x4000 >> 10) & 31 = 16, scaled 16
  // * 255 / 31 = 131.6 and truncated to 131.
  EXPECT_EQ(LoadEX(rgb16.Bytes()).PixelColor(0, 0), RGBQuad(255, 255, 255));
  EXPECT_EQ(LoadEX(rgb16.Bytes()).PixelColor(1, 0), RGBQuad(131, 0, 0));
  // Three bytes remain where a row of two 16-bit pixels needs four.
  rgb16.pixels.pop_back();
  EXPECT_EQ(testing::ThrownMessage([&] { LoadEX(rgb16.Bytes()); }),
            "DIB32_16ToDIB24: Too few source pixel-data");
  TBmpBuilder no_width{.width = 0, .height = 3, .bit_count = 16};
  // Zero width loads as an empty bitmap instead of failing.
  EXPECT_TRUE(LoadEX(no_width.Bytes()).Empty());
  TBmpBuilder rgb32{.bit_count = 32, .pixels = {10, 20, 30, 0xFF}};
  const TBitmapEX b = LoadEX(rgb32.Bytes());
  // 32-bit files are loaded as 24-bit; the fourth byte is dropped and the default order is blue,
  // green, red.
  EXPECT_EQ(b.BitCount(), 24);
  EXPECT_EQ(b.PixelColor(0, 0), RGBQuad(30, 20, 10));
}

TEST(DIBReaderTest, RowOrderFollowsTheSignOfTheHeight) {
  for (const int32_t height : {2, -2}) {
    TBmpBuilder f{.width = 1, .height = height, .pixels = {1, 1, 1, 0, 2, 2, 2, 0}};
    const TBitmapEX b = LoadEX(f.Bytes());
    EXPECT_EQ(b.Height(), 2);
    // A positive height stores the bottom row first, so the top row holds 2; a negative height
    // stores the top row first, so it holds 1.
    EXPECT_EQ(b.PixelColor(0, 0).rgbRed, height > 0 ? 2 : 1);
  }
}

struct RleCase {
  uint16_t bits;
  int32_t width;
  int32_t height;
  std::vector<uint8_t> data;
  std::string message;          // "" when it decodes
  std::vector<uint8_t> pixels;  // decoded bytes, first decoded row first
};

TEST(DIBReaderTest, RunLengthDecodingTable) {
  // Trace of the first case: a run of five 0x22 fills a row 5 wide, then 0,0 ends the line and 0,1
  // ends the bitmap, and the output is padded to a stride of 8. The same run in a row 4 wide
  // overruns it and fails. In 4-bit mode, 5,0x12 gives the nibbles 1,2,1,2,1, stored as 0x12 0x12
  // 0x10 plus one padding byte.
  const RleCase cases[] = {
      {8, 5, 1, {5, 0x22, 0, 0, 0, 1}, "", {0x22, 0x22, 0x22, 0x22, 0x22, 0, 0, 0}},
      {8, 4, 1, {5, 0x22, 0, 0, 0, 1}, "Convert8BitRLETo8BitRGB: Bad RLE Data 4", {}},
      // The last pair needs one more byte after it before it is decoded.
      {8, 4, 1, {2, 7, 2, 9}, "", {7, 7, 0, 0}},
      {8, 4, 1, {0, 0, 9, 9}, "", {0, 0, 0, 0}},
      {8, 4, 1, {0, 0, 0, 0, 0, 1}, "Convert8BitRLETo8BitRGB: Bad RLE data 1", {}},
      {8, 4, 2, {0, 2, 1, 1, 1, 5, 0, 1}, "", {0, 0, 0, 0, 0, 5, 0, 0}},
      {8, 4, 2, {0, 2, 5, 0, 0, 1}, "Convert8BitRLETo8BitRGB: Bad RLE data 2", {}},
      {8, 4, 1, {0, 3, 1, 2, 3, 0, 0, 1}, "", {1, 2, 3, 0}},
      {8, 2, 1, {0, 3, 1, 2, 3, 0, 0, 1}, "Convert8BitRLETo8BitRGB: Bad RLE data 3", {}},
      // Operands that would lie past the end of the data are refused, not read.
      {8, 8, 1, {0, 2, 1}, "Convert8BitRLETo8BitRGB: Bad RLE data 2", {}},
      {8, 8, 1, {0, 6, 1, 2, 3}, "Convert8BitRLETo8BitRGB: Bad RLE data 3", {}},
      {4, 5, 1, {5, 0x12, 0, 1}, "", {0x12, 0x12, 0x10, 0}},
      {4, 5, 1, {7, 0x12, 0, 1}, "Convert4BitRLETo4BitRGB: Bad RLE data 8", {}},
      {4, 4, 1, {0, 3, 0xAB, 0xC0, 0, 1}, "", {0xAB, 0xC0, 0, 0}},
      {4, 2, 1, {0, 3, 0xAB, 0xC0, 0, 1}, "Convert4BitRLETo4BitRGB: Bad RLE data 7", {}},
      {4, 4, 1, {0, 6, 0xAB, 0xC0}, "Convert4BitRLETo4BitRGB: Bad RLE data 7", {}},
      {4, 4, 1, {0, 0, 0, 0, 0, 1}, "Convert4BitRLETo4BitRGB: Bad RLE data 5", {}},
      {4, 4, 1, {0, 2, 5, 0, 0, 1}, "Convert4BitRLETo4BitRGB: Bad RLE data 6", {}},
      {4, 4, 1, {0, 2, 1, 0, 1, 0xF0, 0, 1}, "", {0x0F, 0, 0, 0}},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.data));
    // The source sets only the fields the converters read: width, height, bit count, compression
    // and Bits.
    TSepDIB src;
    src.Header.biWidth = c.width;
    src.Header.biHeight = c.height;
    src.Header.biBitCount = c.bits;
    src.Header.biCompression = c.bits == 8 ? BI_RLE8 : BI_RLE4;
    src.Bits = c.data;
    TSepDIB dst;
    const std::string message = testing::ThrownMessage([&] {
      if (c.bits == 8) {
        Convert8BitRLETo8BitRGB(src, dst);
      } else {
        Convert4BitRLETo4BitRGB(src, dst);
      }
    });
    EXPECT_EQ(message, c.message);
    if (c.message.empty()) {
      EXPECT_EQ(dst.Bits, c.pixels);
      EXPECT_EQ(dst.Header.biCompression, BI_RGB);
      // The converters write only to dst.
      EXPECT_EQ(src.Bits, c.data) << "the source is unchanged";
    }
  }
}

TEST(DIBReaderTest, HostileSizesAreRefusedBeforeAllocation) {
  // 54 bytes that claim 3,000,000 × 2,000,000 pixels.
  TBmpBuilder big{.width = 3000000, .height = 2000000, .file_size_delta = 0};
  EXPECT_THROW(LoadEX(big.Bytes()), EBitmapSizeError);
  // An RLE file is refused from its header size too, before decoding its three data bytes.
  TBmpBuilder rle{.width = 3000000, .height = 2000000, .bit_count = 8, .compression = BI_RLE8};
  rle.table = Grey(256);
  rle.pixels = {0, 1, 0};
  EXPECT_THROW(LoadEX(rle.Bytes()), EBitmapSizeError);
  TBmpBuilder wide16{.width = 0x7FFFFFFF, .height = -0x7FFFFFFF, .bit_count = 32};
  // Here the refusal comes from the 16/32-bit converter's data check, not from EBitmapSizeError.
  EXPECT_EQ(testing::ThrownMessage([&] { LoadEX(wide16.Bytes()); }),
            "DIB32_16ToDIB24: Too few source pixel-data");
  // A file header that promises more pixel bytes than the stream holds.
  TBmpBuilder promise{.pixels = {1, 2, 3, 0}, .file_size_delta = 1 << 30};
  EXPECT_THROW(LoadEX(promise.Bytes()), EStreamError);
  TBmpBuilder colours{.bit_count = 8, .clr_used = 0x80000000u};
  // A colour count of 2^31 is far past the file's bytes and raises EStreamError.
  EXPECT_THROW(LoadEX(colours.Bytes()), EStreamError);
}

TEST(DIBReaderTest, FailedLoadLeavesTheBitmapAsItWas) {
  // Three 24-bit pixels take 9 bytes, padded to 12; two rows make 24 bytes of value 9.
  TBmpBuilder ok{.width = 3, .height = 2, .pixels = std::vector<uint8_t>(24, 9)};
  TMemoryStream stream(ok.Bytes());
  TBitmapEX bitmap;
  bitmap.LoadFromStream(stream);
  TBmpBuilder short_rows{.width = 2, .height = 2, .pixels = std::vector<uint8_t>(15)};
  TMemoryStream bad(short_rows.Bytes());
  // This load fails as the short-rows case above does; the earlier picture must survive whole.
  EXPECT_ANY_THROW(bitmap.LoadFromStream(bad));
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.PixelColor(2, 1), RGBQuad(9, 9, 9));
}

TEST(DIBReaderTest, PlatformLoaderTrustsTheStreamOverTheFileSize) {
  // bfSize is four bytes under the truth, so the own loader refuses the file while
  // LoadBitmapFromStream reads what the stream holds; bytes 1, 2, 3 are blue, green, red, hence
  // RGBQuad(3, 2, 1).
  TBmpBuilder wrong{.width = 1, .height = 1, .pixels = {1, 2, 3, 0}, .file_size_delta = -4};
  EXPECT_ANY_THROW(LoadEX(wrong.Bytes()));
  TMemoryStream stream(wrong.Bytes());
  TBitmap plain;
  LoadBitmapFromStream(plain, stream);
  EXPECT_EQ(plain.PixelColor(0, 0), RGBQuad(3, 2, 1));
}

TEST(DIBReaderTest, HeadersAloneAndUnreadableFiles) {
  TBmpBuilder rle{.width = 7, .height = -3, .bit_count = 8, .compression = BI_RLE8};
  rle.table = Grey(256);
  rle.pixels = {0, 1, 0};
  const TSepDIB dib = LoadSep(rle.Bytes(), false);
  EXPECT_TRUE(dib.Bits.empty());
  // A header-only read keeps a negative height as stored.
  EXPECT_EQ(dib.Header.biHeight, -3);
  TSepDIB missing;
  // A missing file throws nothing and leaves the header all zero.
  LoadDIBFromFile(missing, "/nonexistent/picture.bmp", false);
  EXPECT_EQ(missing.Header.biSize, 0u);
  EXPECT_EQ(missing.Header.biWidth, 0);
  // A file that is there is read as far as its headers, and a failure part-way keeps them.
  const testing::TempDir dir;
  std::vector<uint8_t> bytes = rle.Bytes();
  // Headers, then 100 of the 1024 table bytes.
  bytes.resize(14 + 40 + 100);  // the colour table ends early
  const std::string name = dir.Write("cut.bmp", bytes);
  TSepDIB cut;
  // This call returns normally although reading stops inside the table.
  LoadDIBFromFile(cut, name, true);
  EXPECT_EQ(cut.Header.biWidth, 7);
  EXPECT_EQ(cut.Header.biCompression, BI_RLE8);
  EXPECT_TRUE(cut.Bits.empty());
}

// A file whose pixels index past its colour table loads (those pixels show black), and saving it
// writes a table that covers every index, so other readers accept the file.
TEST(DIBReaderTest, PixelsBeyondThePaletteAreSavedWithATableThatCoversThem) {
  struct Case {
    uint16_t bit_count;
    uint32_t colours;
    std::vector<uint8_t> row;  // one row of 8 pixels, 4-byte padded
    uint32_t written;          // colour-table entries of the saved file
  };
  // 8 bits with 3 colours and index 200 saves 201 entries; 4 bits with 2 colours and nibble 0xF
  // saves 16; 1 bit with 1 colour and a set bit saves 2.
  const Case cases[] = {
      {8, 3, {0, 1, 2, 200, 7, 0, 0, 0}, 201},
      {8, 256, {0, 1, 2, 255, 7, 0, 0, 0}, 256},
      {4, 2, {0x01, 0x9F, 0x00, 0x00}, 16},
      {1, 1, {0x81, 0, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit_count);
    TBmpBuilder file{.width = 8, .bit_count = c.bit_count, .clr_used = c.colours};
    file.table = Grey(static_cast<int>(c.colours));
    file.pixels = c.row;
    const TBitmapEX loaded = LoadEX(file.Bytes());
    TMemoryStream saved;
    loaded.SaveToStream(saved);
    const TSepDIB dib = LoadSep(saved.Bytes());
    EXPECT_EQ(dib.Header.biClrUsed, c.written);
    const TBitmapEX back = LoadEX(saved.Bytes());
    for (int x = 0; x < 8; ++x) {
      // Every saved index lies inside the saved table, and each colour matches the loaded one,
      // black included.
      EXPECT_LT(back.PixelValue(x, 0), c.written) << x;
      EXPECT_EQ(back.PixelColor(x, 0), loaded.PixelColor(x, 0)) << x;
    }
  }
}

TEST(DIBReaderTest, SwapDIBExchangesWholeRecords) {
  TSepDIB a;
  TSepDIB b;
  a.Bits = {1};
  a.Header.biWidth = 5;
  b.Colors[7].rgbRed = 3;
  // Header, Colors and Bits all move between a and b.
  SwapDIB(a, b);
  EXPECT_TRUE(a.Bits.empty());
  EXPECT_EQ(a.Colors[7].rgbRed, 3);
  EXPECT_EQ(b.Header.biWidth, 5);
  EXPECT_EQ(b.Bits, std::vector<uint8_t>{1});
}

}  // namespace
}  // namespace pelora
