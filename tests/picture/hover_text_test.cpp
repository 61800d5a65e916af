/*
 * Checks the hover label a file list shows for a path and a byte count. The label gives the
 * upper-cased extension and the count in whole kilobytes of 1000, rounded down. For .bmp and .dib
 * names in any case it also gives the bit count, the size and an RLE mark, all read from the file
 * itself.
 */
#include "picture/hover_text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../support/temp_dir.h"
#include "bmp_builder.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

TEST(HoverTextTest, SizeInWholeKilobytesAndBitmapFacts) {
  const testing::TempDir dir;
  // An 8-bit bitmap stored top-down, with a negative height and compression 1; the label keeps the
  // height's sign and marks the compression as RLE.
  test::TBmpBuilder rle{.width = 7, .height = -3, .bit_count = 8, .compression = 1};
  rle.table.resize(1024);
  rle.pixels = {0, 1, 0};
  const fs::path bmp = dir.Write("hover.bmp", rle.Bytes());
  const uint64_t size = fs::file_size(bmp);
  struct Case {
    fs::path path;
    uint64_t size;
    std::string text;
  };
  // Kilobytes come from the count passed in, not from the file: 999 gives 0KB and 123456789 gives
  // 123456KB, while the bitmap facts are still read from disk.
  const Case cases[] = {
      {bmp, size, " .BMP   1KB 8bpp-bitmap 7×-3 RLE"},
      {bmp, 999, " .BMP   0KB 8bpp-bitmap 7×-3 RLE"},
      {"/x/photo.jpeg", 1999, " .JPEG   1KB"},
      {"/x/picture.Dib", 123456789, " .DIB 123456KB"},
      // A file that cannot be read as a bitmap still gets a label.
      {"/nonexistent/a.bmp", 5000, " .BMP   5KB 0bpp-bitmap 0×0  "},
  };
  for (const Case& c : cases) EXPECT_EQ(FileListHoverText(c.path.string(), c.size), c.text);
  test::TBmpBuilder plain{.width = 2, .height = 2, .pixels = std::vector<uint8_t>(16)};
  const std::string p = dir.Write("plain.BMP", plain.Bytes());
  EXPECT_EQ(FileListHoverText(p, 70), " .BMP   0KB 24bpp-bitmap 2×2  ");
}

}  // namespace
}  // namespace pelora
