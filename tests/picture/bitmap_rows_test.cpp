/*
 * Tests TBitmapFileRows, which takes a 24-bit uncompressed bitmap from a stream or a path and
 * reads bands of rows into a caller's buffer. It also tests WriteBitmapRows, which builds a bitmap
 * file from bands that a callback hands to a taker. The reader tests check each band byte for byte
 * against the scan lines that TBitmapEX::LoadFromStream produces from the same bytes, so both
 * agree on which files they accept and on row order. Refused files give an empty optional, while
 * bad ranges and cut files throw EStreamError. The writer tests compare the output with
 * TBitmap::SaveToStream of the same picture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "bmp_builder.h"
#include "picture/bitmap_ex.h"
#include "picture/bitmap_load.h"
#include "platform/stream/stream.h"

namespace pelora {
namespace {

using test::TBmpBuilder;

// A 24-bit file of `width` × `height` (negative: top-down) whose pixel bytes all differ a little.
TBmpBuilder Rows24(int width, int height) {
  TBmpBuilder b;
  b.width = width;
  b.height = height;
  // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, and (15 + 3) / 4 * 4 =
  // 16.
  const size_t stride = static_cast<size_t>((width * 3 + 3) / 4 * 4);
  b.pixels.resize(stride * static_cast<size_t>(std::abs(height)));
  // i * 7 + 3, truncated to a byte, gives neighbouring bytes different values, padding included,
  // so a shifted or swapped row cannot compare equal.
  for (size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

std::optional<TBitmapFileRows> RowsOf(const std::vector<uint8_t>& bytes) {
  // The memory stream is passed by unique_ptr, so the returned rows object owns the stream that
  // later Read calls use.
  return TBitmapFileRows::FromStream(std::make_unique<TMemoryStream>(bytes));
}

// A picture with every pixel its own, for files written from rows.
TBitmap Picture(int width, int height) {
  TBitmap picture(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 3; ++x)
      picture.ScanLine(y)[x] = static_cast<uint8_t>(x * 5 + y * 11);
  }
  return picture;
}

std::vector<uint8_t> SavedBytes(const TBitmap& picture) {
  TMemoryStream out;
  picture.SaveToStream(out);
  return out.Bytes();
}

TEST(BitmapFileRows, ReadGivesTheRowsTheReaderLoads) {
  TBmpBuilder with_table = Rows24(5, 7);
  with_table.clr_used = 3;
  // Three 4-byte entries that a 24-bit file does not use; the builder moves the pixel offset past
  // them, and Read must follow that offset.
  with_table.table.assign(12, 0x55);
  TBmpBuilder with_tail = Rows24(6, 4);
  // Nine bytes past the last row (4 rows of 20 bytes), which neither reader should take as pixels.
  with_tail.pixels.resize(with_tail.pixels.size() + 9, 0xEE);
  const struct {
    const char* what;
    TBmpBuilder file;
  } cases[] = {
      {"bottom-up, padded rows", Rows24(5, 7)},
      {"top-down", Rows24(5, -7)},
      {"an unused colour table before the rows", with_table},
      {"bytes after the rows", with_tail},
      {"one pixel", Rows24(1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = c.file.Bytes();
    TBitmapEX loaded;
    TMemoryStream stream(bytes);
    loaded.LoadFromStream(stream);
    std::optional<TBitmapFileRows> rows = RowsOf(bytes);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->Width(), loaded.Width());
    ASSERT_EQ(rows->Height(), loaded.Height());
    ASSERT_EQ(rows->Stride(), loaded.Stride());
    // Bands of three rows, the last one shorter.
    constexpr int kBand = 3;
    // Read fills count * Stride bytes, padding included, so the buffer holds three whole strides.
    std::vector<uint8_t> band(kBand * rows->Stride());
    for (int first = 0; first < rows->Height(); first += kBand) {
      // With height 7 the bands start at 0, 3 and 6 with counts 3, 3 and 1.
      const int count = std::min(kBand, rows->Height() - first);
      rows->Read(first, count, band.data());
      for (int i = 0; i < count; ++i) {
        // Row numbers are the loader's, top row first, for both bottom-up and top-down files.
        EXPECT_EQ(std::memcmp(band.data() + i * rows->Stride(), loaded.ScanLine(first + i),
                              rows->Stride()),
                  0)
            << "row " << first + i;
      }
    }
  }
}

TEST(BitmapFileRows, TakesOnlyFilesTheReaderLoadsRowForRow) {
  TBmpBuilder eight = Rows24(4, 4);
  // 8 bits, 32 bits and bit fields are formats whose stored rows are not the loader's 24-bit scan
  // lines, so the row reader must refuse them.
  eight.bit_count = 8;
  eight.table.assign(1024, 0);
  TBmpBuilder thirty_two = Rows24(4, 4);
  thirty_two.bit_count = 32;
  TBmpBuilder bitfields = Rows24(4, 4);
  bitfields.compression = 3;
  TBmpBuilder short_rows = Rows24(4, 4);
  // The last row loses one byte.
  short_rows.pixels.pop_back();
  // Every row is there, but the file header says there are fewer bytes: the own reader refuses.
  TBmpBuilder short_header = Rows24(4, 4);
  short_header.file_size_delta = -1;
  TBmpBuilder no_width = Rows24(4, 4);
  no_width.width = 0;
  TBmpBuilder no_height = Rows24(4, 4);
  no_height.height = 0;
  TBmpBuilder huge = Rows24(4, 4);
  // Only the header's width changes; the pixel bytes stay those of a 4 × 4 picture.
  huge.width = 1 << 30;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"8 bits", eight.Bytes()},
      {"32 bits", thirty_two.Bytes()},
      {"bit fields", bitfields.Bytes()},
      {"a row short", short_rows.Bytes()},
      {"a file header that counts short", short_header.Bytes()},
      {"no width", no_width.Bytes()},
      {"no height", no_height.Bytes()},
      {"beyond the pixel limit", huge.Bytes()},
      {"not a bitmap", {'G', 'I', 'F', '8', '9', 'a'}},
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(RowsOf(c.bytes).has_value());
  }
  // A missing path gives an empty optional rather than an exception.
  EXPECT_FALSE(TBitmapFileRows::Open("/nonexistent/picture.bmp").has_value());
}

TEST(BitmapFileRows, RowsOutsideThePictureOrPastACutFileRaise) {
  testing::TempDir dir;
  const std::string path = dir.Write("rows.bmp", Rows24(5, 8).Bytes());
  std::optional<TBitmapFileRows> rows = TBitmapFileRows::Open(path);
  ASSERT_TRUE(rows.has_value());
  // Eight strides, enough for every Read below, so each throw comes from the range check.
  std::vector<uint8_t> band(8 * rows->Stride());
  // Rows 6 to 8 of a picture 8 rows high run one row past the end.
  EXPECT_THROW(rows->Read(6, 3, band.data()), EStreamError);
  EXPECT_THROW(rows->Read(-1, 2, band.data()), EStreamError);
  // A zero count raises too; it is not treated as an empty read.
  EXPECT_THROW(rows->Read(0, 0, band.data()), EStreamError);
  // Another program cuts the file short while its rows are being read.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
  EXPECT_THROW(rows->Read(0, 8, band.data()), EStreamError);
}

TEST(WriteBitmapRows, WritesWhatSaveToStreamWrites) {
  for (const int width : {1, 5, 8}) {
    SCOPED_TRACE(width);
    const TBitmap picture = Picture(width, 7);
    // The rows packed, as a decoder hands them out, in bands of three; the bands in any order.
    const size_t packed = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> rows;
    for (int y = 0; y < picture.Height(); ++y) {
      rows.insert(rows.end(), picture.ScanLine(y), picture.ScanLine(y) + packed);
    }
    // Bands in file order and out of order must both give the same file.
    for (const std::vector<int>& order : {std::vector<int>{0, 3, 6}, std::vector<int>{6, 0, 3}}) {
      TMemoryStream out;
      WriteBitmapRows(out, width, 7, [&](const TBitmapRowsTaker& take) {
        for (const int first : order) {
          // Arguments: first row, row count, data and bytes per row; the band at 6 holds only one
          // row.
          take(first, std::min(3, 7 - first), rows.data() + first * packed, packed);
        }
      });
      // Whole-file equality, headers included.
      EXPECT_EQ(out.Bytes(), SavedBytes(picture));
    }
  }
}

TEST(WriteBitmapRows, RowsMissingOrOutsideThePictureRaise) {
  // Twelve bytes, one packed row of a picture 4 wide.
  const std::vector<uint8_t> row(12, 0x80);
  const struct {
    int first;
    int count;
  } bands[] = {{0, 1}, {2, 2}, {-1, 1}, {0, 0}};
  for (const auto& band : bands) {
    SCOPED_TRACE(band.first);
    TMemoryStream out;
    EXPECT_THROW(WriteBitmapRows(out, 4, 3,
                                 [&](const TBitmapRowsTaker& take) {
                                   take(band.first, band.count, row.data(), row.size());
                                 }),
                 EStreamError);
  }
}

}  // namespace
}  // namespace pelora
