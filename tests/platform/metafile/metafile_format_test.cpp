/*
 * Unit tests for the metafile format layer: EMF and WMF record framing, DIB pixel decoding and the
 * bounds-checked TMetaReader. Inputs are built byte by byte with Bytes and small helpers for
 * headers and end records, then passed to ParseEmf, ParseWmf, DecodeDib or DecodePackedDib. Each
 * test checks the parsed fields, the decoded pixels, or that broken input throws EMetafileError or
 * EInvalidGraphic.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/metafile/format/dib.h"
#include "platform/metafile/format/emf_file.h"
#include "platform/metafile/format/wmf_file.h"

namespace pelora {
namespace {

// Appends values little-endian; each call returns the builder so that writes chain.
class Bytes {
 public:
  Bytes& U8(uint8_t v) {
    data.push_back(v);
    return *this;
  }
  Bytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Bytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  Bytes& Append(const std::vector<uint8_t>& more) {
    data.insert(data.end(), more.begin(), more.end());
    return *this;
  }
  std::vector<uint8_t> data;
};

// An EMF header record of 88 bytes: bounds, frame (0.01 mm), 96-dpi reference device.
std::vector<uint8_t> EmfHeader(uint16_t handles, uint32_t palette_entries) {
  Bytes b;
  b.U32(EMR_HEADER).U32(88);
  b.I32(0).I32(0).I32(99).I32(49);      // bounds
  b.I32(0).I32(0).I32(2540).I32(1270);  // frame: 1 x 0.5 inch
  b.U32(0x464D4520).U32(0x10000).U32(0).U32(0);
  b.U16(handles).U16(0).U32(0).U32(0).U32(palette_entries);
  b.I32(1024).I32(768).I32(271).I32(203);  // device pixels, millimetres
  return b.data;
}

std::vector<uint8_t> EofRecord(const std::vector<uint32_t>& palette) {
  Bytes b;
  // Record size is type, size, entry count, palette offset and trailing size (5 x 4 bytes) plus 4
  // per entry, e.g. 28 bytes for two colours.
  uint32_t size = 20 + 4 * static_cast<uint32_t>(palette.size());
  // The palette starts 16 bytes into the record, right after the four leading fields; with no
  // palette the offset is written as 0.
  b.U32(EMR_EOF).U32(size).U32(static_cast<uint32_t>(palette.size())).U32(palette.empty() ? 0 : 16);
  for (uint32_t c : palette) b.U32(c);
  b.U32(size);
  return b.data;
}

TEST(EmfFile, FramesRecordsAndReadsHeaderFacts) {
  Bytes b;
  b.Append(EmfHeader(3, 2));
  b.U32(EMR_SAVEDC).U32(8);
  b.Append(EofRecord({0x0000FF, 0x00FF00}));
  TEmfFile file = ParseEmf(b.data);
  ASSERT_EQ(file.records.size(), 3u);
  EXPECT_EQ(file.records[1].type, uint32_t{EMR_SAVEDC});
  EXPECT_EQ(file.header.frame.right, 2540);
  EXPECT_EQ(file.header.handles, 3u);
  EXPECT_EQ(file.header.device.cx, 1024);
  EXPECT_EQ(file.header.palette_entries, 2u);
  EXPECT_EQ(file.palette, (std::vector<uint32_t>{0x0000FF, 0x00FF00}));
  EXPECT_FALSE(file.truncated);
}

TEST(EmfFile, HeaderPaletteClaimIsBoundedByTheEndRecord) {
  Bytes b;
  b.Append(EmfHeader(1, 200));
  b.Append(EofRecord({0x123456}));
  // The header claims 200 entries but the end record carries only 1, and the parsed count follows
  // the end record.
  EXPECT_EQ(ParseEmf(b.data).header.palette_entries, 1u);
}

TEST(EmfFile, RecordLongerThanTheFileEndsTheList) {
  // Each size is refused: one runs far past the end, 4 is smaller than the 8-byte type-and-size
  // prefix, and 10 fits the 12 remaining bytes yet is still rejected; only the header and SAVEDC
  // survive.
  for (uint32_t bad_size : {0xFFFF0027u, 4u, 10u}) {
    Bytes b;
    b.Append(EmfHeader(1, 0));
    b.U32(EMR_SAVEDC).U32(8);
    b.U32(EMR_POLYLINE).U32(bad_size).U32(0);
    TEmfFile file = ParseEmf(b.data);
    EXPECT_EQ(file.records.size(), 2u) << bad_size;
    EXPECT_TRUE(file.truncated);
  }
}

TEST(EmfFile, RejectsWhatIsNotAnEmf) {
  std::vector<uint8_t> header = EmfHeader(1, 0);
  std::vector<uint8_t> no_signature = header;
  // The signature sits at byte 40: 8 bytes of type and size, then 16 each of bounds and frame.
  no_signature[40] = 'X';
  std::vector<uint8_t> bad_size = header;
  // Sets the low byte of the header's record size, so it claims 200 bytes of an 88-byte file.
  bad_size[4] = 200;  // header claims more than the file
  for (const auto& bytes : {std::vector<uint8_t>{1, 0, 0, 0}, no_signature, bad_size})
    EXPECT_THROW(ParseEmf(bytes), EMetafileError);
}

std::vector<uint8_t> WmfHeader(uint16_t objects) {
  Bytes b;
  // Type, header size in 16-bit words (9, so 18 bytes), version, file size, object count, largest
  // record and parameter count.
  b.U16(1).U16(9).U16(0x300).U32(0).U16(objects).U32(0).U16(0);
  return b.data;
}

TEST(WmfFile, ReadsPlaceableHeaderAndRecords) {
  Bytes b;
  // Placeable key, handle, then the box left -10, top 0, right 1369, bottom 1369 and 1200 units
  // per inch; the reserved word and checksum follow.
  b.U32(0x9AC6CDD7).U16(0).U16(static_cast<uint16_t>(-10)).U16(0).U16(1369).U16(1369).U16(1200);
  b.U32(0).U16(0);
  b.Append(WmfHeader(4));
  b.U32(5).U16(META_SETWINDOWEXT).U16(1369).U16(1369);
  // WMF record sizes count 16-bit words, so 3 covers size and type; the EOF record ends the list
  // and is not kept, leaving one record.
  b.U32(3).U16(META_EOF);
  TWmfFile file = ParseWmf(b.data);
  EXPECT_TRUE(file.placeable);
  EXPECT_EQ(file.bounds.left, -10);
  EXPECT_EQ(file.bounds.right, 1369);
  EXPECT_EQ(file.bounds.inch, 1200);
  EXPECT_EQ(file.objects, 4);
  ASSERT_EQ(file.records.size(), 1u);
  EXPECT_EQ(file.records[0].type, uint32_t{META_SETWINDOWEXT});
}

TEST(WmfFile, PlainHeaderAndTruncatedRecord) {
  Bytes b;
  b.Append(WmfHeader(0));
  b.U32(4).U16(META_SAVEDC).U16(0);
  // Claims 1000 words where only 3 remain, so parsing stops with SAVEDC alone and truncated set.
  b.U32(1000).U16(META_POLYGON).U16(3);
  TWmfFile file = ParseWmf(b.data);
  EXPECT_FALSE(file.placeable);
  EXPECT_EQ(file.records.size(), 1u);
  EXPECT_TRUE(file.truncated);
}

TEST(WmfFile, RejectsWhatIsNotAWmf) {
  Bytes placeable_only;
  placeable_only.U32(0x9AC6CDD7).U16(0);
  // No bytes, an 18-byte header of zeros, and a placeable key with nothing after it.
  for (const auto& bytes :
       {std::vector<uint8_t>{}, std::vector<uint8_t>(18, 0), placeable_only.data})
    EXPECT_THROW(ParseWmf(bytes), EMetafileError);
}

// A BITMAPINFOHEADER with an optional colour table.
std::vector<uint8_t> InfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                                const std::vector<uint32_t>& table = {}) {
  Bytes b;
  // The colours-used field is the table size, so each case declares exactly the entries it passes.
  b.U32(40).I32(width).I32(height).U16(1).U16(bits).U32(compression).U32(0).U32(0).U32(0);
  b.U32(static_cast<uint32_t>(table.size())).U32(0);
  for (uint32_t c : table) b.U32(c);
  return b.data;
}

struct TDibCase {
  const char* name;
  std::vector<uint8_t> info;
  std::vector<uint8_t> bits;
  std::vector<uint32_t> expected;  // 0xAARRGGBB, top row first
};

TEST(Dib, DecodesEveryDepth) {
  const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF, white = 0xFFFFFFFF, black = 0xFF000000;
  // Rows are padded to 4 bytes, and bottom-up data stores the bottom row first: 0x40 gives index 0
  // then 1 (black, white) at the bottom, and 0x80 gives white, black on top.
  std::vector<TDibCase> cases = {
      {"1-bit bottom-up",
       InfoHeader(2, 2, 1, BI_RGB, {0x000000, 0xFFFFFF}),
       {0x40, 0, 0, 0, 0x80, 0, 0, 0},
       {white, black, black, white}},
      {"4-bit top-down",
       InfoHeader(2, -1, 4, BI_RGB, {0xFF0000, 0x0000FF}),
       {0x10, 0, 0, 0},
       {blue, red}},
      {"8-bit", InfoHeader(1, 1, 8, BI_RGB, {0, 0xFF0000}), {1, 0, 0, 0}, {red}},
      {"16-bit 555", InfoHeader(1, 1, 16, BI_RGB), {0x00, 0x7C, 0, 0}, {red}},
      {"24-bit", InfoHeader(2, 1, 24, BI_RGB), {0xFF, 0, 0, 0, 0, 0xFF, 0, 0}, {blue, red}},
      {"32-bit without alpha", InfoHeader(1, 1, 32, BI_RGB), {0, 0, 0xFF, 0}, {red}},
      {"32-bit with alpha", InfoHeader(1, 1, 32, BI_RGB), {0, 0, 0x80, 0x80}, {0x80800000}},
      {"RLE8 run and end",
       InfoHeader(3, 1, 8, BI_RLE8, {0, 0xFF0000}),
       {2, 1, 0, 0, 0, 1},
       {red, red, black}},
      {"RLE4 literal",
       InfoHeader(3, 1, 4, BI_RLE4, {0, 0xFF0000}),
       {0, 3, 0x10, 0x10, 0, 1},
       {red, black, red}},
  };
  for (const TDibCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDibImage dib = DecodeDib(c.info, c.bits);
    EXPECT_EQ(dib.pixels, c.expected);
  }
}

TEST(Dib, BitfieldsMasks) {
  Bytes info;
  // 5-6-5 masks follow the header; the sample 0x07E0 fills only the green field and decodes to
  // opaque green.
  info.Append(InfoHeader(1, 1, 16, BI_BITFIELDS)).U32(0xF800).U32(0x07E0).U32(0x001F);
  TDibImage dib = DecodeDib(info.data, std::vector<uint8_t>{0xE0, 0x07, 0, 0});
  EXPECT_EQ(dib.pixels, std::vector<uint32_t>{0xFF00FF00});
}

TEST(Dib, PackedDibFindsItsBits) {
  Bytes packed;
  // The bits follow the two-entry table directly; the first bit 1 selects table entry 1, which is
  // blue.
  packed.Append(InfoHeader(1, 1, 1, BI_RGB, {0x000000, 0x0000FF})).U32(0x80);
  EXPECT_EQ(DecodePackedDib(packed.data).pixels, std::vector<uint32_t>{0xFF0000FF});
}

TEST(Dib, RejectsBrokenDibs) {
  // Too few row bytes (48 needed, 12 given), zero width, a size past the pixel limit, an
  // unsupported depth, RLE8 at 24 bits, and a 20-byte header.
  std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> cases = {
      {InfoHeader(4, 4, 24, BI_RGB), std::vector<uint8_t>(12)},  // rows missing
      {InfoHeader(0, 4, 24, BI_RGB), {}},
      {InfoHeader(65536, 65536, 24, BI_RGB), {}},  // beyond the pixel limit
      {InfoHeader(1, 1, 7, BI_RGB), std::vector<uint8_t>(4)},
      {InfoHeader(1, 1, 24, BI_RLE8), std::vector<uint8_t>(4)},
      {std::vector<uint8_t>(20), {}},
  };
  for (const auto& [info, bits] : cases) EXPECT_THROW(DecodeDib(info, bits), EInvalidGraphic);
}

TEST(Dib, EncodedDibsKeepTheirBytes) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G'};
  TDibImage dib = DecodeDib(InfoHeader(1, 1, 0, BI_PNG), png);
  EXPECT_TRUE(dib.pixels.empty());
  EXPECT_EQ(dib.encoded.size(), 4u);
}

TEST(MetaReader, RefusesToReadPastTheEnd) {
  std::vector<uint8_t> bytes{1, 2, 3};
  // Over three bytes the first U16 reads 0x0201 little-endian and the second has one byte left;
  // CheckCount refuses a count whose total size is far past the data, and Range refuses both an
  // end past the data and an offset whose sum wraps.
  TMetaReader r(bytes);
  EXPECT_EQ(r.U16(), 0x0201);
  EXPECT_THROW(r.U16(), EMetafileError);
  EXPECT_THROW(r.CheckCount(0xFFFFFFFFFFull, 8), EMetafileError);
  EXPECT_THROW(r.Range(2, 5), EMetafileError);
  EXPECT_THROW(r.Range(~0ull, 2), EMetafileError);
}

}  // namespace
}  // namespace pelora
