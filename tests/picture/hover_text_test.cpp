#include "picture/hover_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bmp_builder.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

fs::path WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path path = fs::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(HoverTextTest, SizeInWholeKilobytesAndBitmapFacts) {
  test::TBmpBuilder rle{.width = 7, .height = -3, .bit_count = 8, .compression = 1};
  rle.table.resize(1024);
  rle.pixels = {0, 1, 0};
  const fs::path bmp = WriteFile("pelora-hover.bmp", rle.Bytes());
  const uint64_t size = fs::file_size(bmp);
  struct Case {
    fs::path path;
    uint64_t size;
    std::string text;
  };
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
  const fs::path p = WriteFile("pelora-hover-plain.BMP", plain.Bytes());
  EXPECT_EQ(FileListHoverText(p.string(), 70), " .BMP   0KB 24bpp-bitmap 2×2  ");
  fs::remove(bmp);
  fs::remove(p);
}

}  // namespace
}  // namespace pelora
