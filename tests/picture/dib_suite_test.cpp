// Every file of the BMP Suite: the good ones must match their reference pictures, and no file
// of any folder may crash, hang or leak; each loads or fails with a message.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/test_data.h"
#include "picture/bitmap_ex.h"
#include "picture/bitmap_load.h"
#include "picture/dib.h"

namespace pelora {
namespace {

// A file of the BMP Suite copied into tests/data.
std::string Suite(const std::string& file) {
  // The path under the tests' data folder for a suite file.
  return testing::TestData("bmpsuite/" + file);
}

struct TManifestRow {
  std::string file;
  int width;
  int height;
  int bit_count;
  std::vector<std::string> references;
};

std::vector<TManifestRow> ReadManifest() {
  std::ifstream in(Suite("manifest.tsv"));
  std::vector<TManifestRow> rows;
  std::string line;
  // The first line holds column titles.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream split(line);
    for (std::string col; std::getline(split, col, '\t');) cols.push_back(col);
    // Rows with fewer than nine tab-separated columns are skipped. Column 0 is the file, columns 4
    // to 6 are width, height and bit count, and column 8 lists references separated by spaces,
    // where "-" means none.
    if (cols.size() < 9) continue;
    TManifestRow row{cols[0],
                     std::atoi(cols[4].c_str()),
                     std::atoi(cols[5].c_str()),
                     std::atoi(cols[6].c_str()),
                     {}};
    std::stringstream refs(cols[8]);
    for (std::string ref; refs >> ref;) {
      if (ref != "-") row.references.push_back(ref);
    }
    rows.push_back(row);
  }
  EXPECT_EQ(rows.size(), 91u) << "rows of the suite's manifest";
  return rows;
}

struct TReference {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
};

TReference ReadPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  TReference ref;
  // On failure width and height stay 0, so LargestDifference gives -1 unless the bitmap is also
  // empty.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return ref;
  // BGRA puts blue first, the same order as TRGBQuad's fields.
  image.format = PNG_FORMAT_BGRA;
  ref.bgra.resize(PNG_IMAGE_SIZE(image));
  // Row stride 0 means rows packed at width * 4 bytes, top row first.
  if (!png_image_finish_read(&image, nullptr, ref.bgra.data(), 0, nullptr)) return ref;
  ref.width = static_cast<int>(image.width);
  ref.height = static_cast<int>(image.height);
  return ref;
}

// Largest channel difference between the bitmap and the reference; -1 when the sizes differ.
int LargestDifference(const TBitmap& bitmap, const TReference& ref) {
  if (bitmap.Width() != ref.width || bitmap.Height() != ref.height) return -1;
  int largest = 0;
  for (int y = 0; y < ref.height; ++y) {
    for (int x = 0; x < ref.width; ++x) {
      const TRGBQuad c = bitmap.PixelColor(x, y);
      const uint8_t* r = &ref.bgra[(static_cast<size_t>(y) * ref.width + x) * 4];
      // Alpha, r[3], is not compared.
      largest = std::max({largest, std::abs(c.rgbBlue - r[0]), std::abs(c.rgbGreen - r[1]),
                          std::abs(c.rgbRed - r[2])});
    }
  }
  return largest;
}

TEST(DIBSuiteTest, EveryGoodFileMatchesItsReference) {
  int checked = 0;
  for (const TManifestRow& row : ReadManifest()) {
    // Only files under "g/" are checked against references.
    if (row.file.rfind("g/", 0) != 0) continue;
    SCOPED_TRACE(row.file);
    TBitmapEX bitmap;
    ASSERT_NO_THROW(bitmap.LoadFromFile(Suite(row.file)));
    // 5- and 6-bit channels are scaled with truncation, the references with rounding.
    const int tolerance = row.bit_count == 16 ? 1 : 0;
    int best = -1;
    for (const std::string& ref : row.references) {
      const int d = LargestDifference(bitmap, ReadPng(Suite(ref)));
      // The smallest difference among the references of matching size counts.
      if (d >= 0 && (best < 0 || d < best)) best = d;
    }
    EXPECT_GE(best, 0) << "no reference of the loaded size";
    EXPECT_LE(best, tolerance);
    ++checked;
  }
  EXPECT_EQ(checked, 27);
}

TEST(DIBSuiteTest, EveryOtherFileLoadsOrFailsWithAMessage) {
  int loaded = 0;
  int refused = 0;
  for (const TManifestRow& row : ReadManifest()) {
    if (row.file.rfind("g/", 0) == 0) continue;
    SCOPED_TRACE(row.file);
    const std::string file = Suite(row.file);
    // Each file goes through both the own loader and the platform loader; each must either load at
    // the manifest's size or throw with a message.
    for (const bool plain : {false, true}) {
      TBitmapEX own;
      TBitmap platform;
      TBitmap& bitmap = plain ? platform : own;
      try {
        if (plain) {
          LoadBitmapFromFile(platform, file);
        } else {
          own.LoadFromFile(file);
        }
        EXPECT_EQ(bitmap.Width(), row.width);
        // The manifest keeps a negative height for top-down files, while a loaded height is
        // positive.
        EXPECT_EQ(bitmap.Height(), std::abs(row.height));
        ++loaded;
      } catch (const std::exception& e) {
        EXPECT_STRNE(e.what(), "");
        EXPECT_TRUE(bitmap.Empty()) << "a refused file leaves the bitmap as it was";
        ++refused;
      }
    }
  }
  // The suite must exercise both outcomes.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

TEST(DIBSuiteTest, AHugeClaimIsRefusedBeforeAnyAllocation) {
  const std::string file = Suite("b/reallybig.bmp");
  TBitmapEX bitmap;
  EXPECT_THROW(bitmap.LoadFromFile(file), std::exception);
  TSepDIB dib;
  // LoadDIBFromFile reads the header of the huge file without throwing and reads no pixel bits.
  LoadDIBFromFile(dib, file, true);
  EXPECT_EQ(dib.Header.biWidth, 3000000);
  EXPECT_TRUE(dib.Bits.empty());
}

}  // namespace
}  // namespace pelora
