// Orientation, EXIF, PNG metadata chunks and what the JPEG decoder makes of them.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jpeg_test_util.h"
#include "platform/bitmap/orientation.h"
#include "platform/jpeg/jpeg_codec.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/jpeg/jpeg_metadata.h"
#include "platform/metadata/exif.h"
#include "platform/metadata/png_chunks.h"
#include "platform/stream/stream.h"
#include "wide_profile.h"

namespace pelora {
namespace {

using testing::TestPicture;

// ---- turning upright -------------------------------------------------------------------------

// A 3 × 2 picture whose pixels are the letters a..f, row by row, and how each orientation shows
// it (rows of the upright picture).
struct OrientationCase {
  int orientation;
  std::vector<std::string> rows;
};

const OrientationCase kOrientations[] = {
    {1, {"abc", "def"}},     {2, {"cba", "fed"}},     {3, {"fed", "cba"}},
    {4, {"def", "abc"}},     {5, {"ad", "be", "cf"}}, {6, {"da", "eb", "fc"}},
    {7, {"fc", "eb", "da"}}, {8, {"cf", "be", "ad"}}, {0, {"abc", "def"}},
    {9, {"abc", "def"}},
};

TBitmap Letters(TPixelFormat format) {
  TBitmap picture(3, 2, format);
  for (int i = 0; i < 6; ++i) {
    const auto v = static_cast<uint8_t>('a' + i);
    if (format == TPixelFormat::pf8bit) {
      picture.ScanLine(i / 3)[i % 3] = v;
    } else {
      picture.SetPixelColor(i % 3, i / 3, RGBQuad(v, static_cast<uint8_t>(v + 1), 7));
    }
  }
  return picture;
}

std::vector<std::string> LetterRows(const TBitmap& picture) {
  std::vector<std::string> rows;
  for (int y = 0; y < picture.Height(); ++y) {
    std::string row;
    for (int x = 0; x < picture.Width(); ++x) {
      row += static_cast<char>(picture.PixelFormat() == TPixelFormat::pf8bit
                                   ? picture.ScanLine(y)[x]
                                   : picture.PixelColor(x, y).rgbRed);
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(OrientBitmap, TurnsEveryOrientationOfEveryWholeByteFormat) {
  for (const TPixelFormat format : {TPixelFormat::pf8bit, TPixelFormat::pf16bit,
                                    TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    for (const OrientationCase& c : kOrientations) {
      SCOPED_TRACE(std::to_string(c.orientation) + " at " +
                   std::to_string(TBitmap::BitsOf(format)) + " bits");
      TBitmap letters = Letters(format);
      if (format == TPixelFormat::pf16bit) {
        // 5 bits a channel: compare the turned picture with the stored one's own colours.
        const TBitmap turned = OrientBitmap(letters, c.orientation);
        ASSERT_EQ(turned.Height(), static_cast<int>(c.rows.size()));
        for (int y = 0; y < turned.Height(); ++y) {
          for (int x = 0; x < turned.Width(); ++x) {
            const int i = c.rows[static_cast<size_t>(y)][static_cast<size_t>(x)] - 'a';
            EXPECT_EQ(turned.PixelColor(x, y), letters.PixelColor(i % 3, i / 3));
          }
        }
        continue;
      }
      const TBitmap turned = OrientBitmap(letters, c.orientation);
      EXPECT_EQ(LetterRows(turned), c.rows);
      EXPECT_EQ(turned.PixelFormat(), format);
    }
  }
}

TEST(OrientBitmap, ALargePictureTurnedInBandsHasEveryPixelInItsPlace) {
  // 500 × 300: several bands of tile rows on any machine with more than one core; each pixel
  // holds its own stored position.
  TBitmap picture(500, 300, TPixelFormat::pf32bit);
  for (int y = 0; y < picture.Height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(picture.ScanLine(y));
    for (int x = 0; x < picture.Width(); ++x) row[x] = static_cast<uint32_t>(y * 1000 + x);
  }
  for (const int orientation : {3, 6, 7}) {
    SCOPED_TRACE(orientation);
    const TBitmap turned = OrientBitmap(picture, orientation);
    const int w = turned.Width(), h = turned.Height();
    ASSERT_EQ(w, orientation == 3 ? 500 : 300);
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(turned.ScanLine(y));
      for (int x = 0; x < w; ++x) {
        // Where upright (x, y) was stored.
        const int sx = orientation == 3 ? w - 1 - x : y;
        const int sy = orientation == 3 ? h - 1 - y : orientation == 6 ? w - 1 - x : x;
        const int stored_x = orientation == 7 ? h - 1 - y : sx;
        const int stored_y = orientation == 7 ? w - 1 - x : sy;
        ASSERT_EQ(row[x], static_cast<uint32_t>(stored_y * 1000 + stored_x)) << x << "," << y;
      }
    }
  }
}

TEST(OrientBitmap, KeepsThePaletteOfAPaletteFormat) {
  TBitmap picture(5, 3, TPixelFormat::pf4bit);
  std::vector<TRGBQuad> palette(16);
  palette[3] = RGBQuad(10, 20, 30);
  picture.SetPalette(palette);
  picture.SetPixelColor(4, 0, RGBQuad(10, 20, 30));
  const TBitmap turned = OrientBitmap(picture, 6);
  ASSERT_EQ(turned.PixelFormat(), TPixelFormat::pf4bit);
  ASSERT_EQ(turned.Width(), 3);
  EXPECT_EQ(turned.Palette(), picture.Palette());
  EXPECT_EQ(turned.PixelColor(2, 4), RGBQuad(10, 20, 30));
}

// ---- EXIF ------------------------------------------------------------------------------------

// A TIFF block written field by field in either byte order.
class Tiff {
 public:
  explicit Tiff(bool big_endian) : big_(big_endian) {
    bytes_ = big_ ? std::vector<uint8_t>{'M', 'M'} : std::vector<uint8_t>{'I', 'I'};
    U16(42);
    U32(8);
  }
  Tiff& U16(uint32_t v) {
    const uint8_t hi = static_cast<uint8_t>(v >> 8), lo = static_cast<uint8_t>(v);
    bytes_.push_back(big_ ? hi : lo);
    bytes_.push_back(big_ ? lo : hi);
    return *this;
  }
  Tiff& U32(uint32_t v) {
    return big_ ? U16(v >> 16).U16(v & 0xFFFF) : U16(v & 0xFFFF).U16(v >> 16);
  }
  // One IFD entry; a SHORT value sits in the first two bytes of the value field.
  Tiff& Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    U16(tag).U16(type).U32(count);
    return type == 3 && count == 1 ? U16(value).U16(0) : U32(value);
  }
  Tiff& Bytes(size_t n, uint8_t v) {
    bytes_.insert(bytes_.end(), n, v);
    return *this;
  }
  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t>& Data() { return bytes_; }

 private:
  bool big_;
  std::vector<uint8_t> bytes_;
};

// A camera's block: IFD0 (Make, Orientation, the EXIF IFD), the EXIF IFD, then IFD1 with a
// thumbnail of 40 bytes at the end. Offsets: IFD0 8..50, Make 50..56, EXIF IFD 56..74, IFD1
// 74..104, thumbnail 104..144.
std::vector<uint8_t> CameraBlock(bool big_endian, uint16_t orientation) {
  Tiff t(big_endian);
  t.U16(3).Entry(0x010F, 2, 6, 50).Entry(0x0112, 3, 1, orientation).Entry(0x8769, 4, 1, 56);
  t.U32(74);
  t.Bytes(5, 'C').Bytes(1, 0);
  t.U16(1).Entry(0x9003, 2, 4, 0x31303032).U32(0);
  t.U16(2).Entry(0x0201, 4, 1, 104).Entry(0x0202, 4, 1, 40).U32(0);
  t.Bytes(40, 0xD8);
  return t.Data();
}

TEST(Exif, ReadsTheOrientationInBothByteOrders) {
  for (const bool big : {false, true}) {
    for (uint16_t o = 1; o <= 8; ++o) {
      const std::vector<uint8_t> block = CameraBlock(big, o);
      EXPECT_EQ(ExifOrientation(block.data(), block.size()), o);
    }
    const std::vector<uint8_t> odd = CameraBlock(big, 9);
    EXPECT_EQ(ExifOrientation(odd.data(), odd.size()), 1);
  }
}

TEST(Exif, MalformedBlocksCountAsNone) {
  std::vector<uint8_t> block = CameraBlock(false, 6);
  // Truncated inside the first IFD.
  EXPECT_EQ(ExifOrientation(block.data(), 20), 1);
  EXPECT_TRUE(ExifForCopy(block.data(), 20, true).empty());
  // The first IFD's offset past the end.
  std::vector<uint8_t> far = block;
  far[4] = 0xF0;
  EXPECT_EQ(ExifOrientation(far.data(), far.size()), 1);
  EXPECT_TRUE(ExifForCopy(far.data(), far.size(), true).empty());
  // Not a TIFF header, or none at all.
  std::vector<uint8_t> bad = block;
  bad[2] = 41;
  EXPECT_EQ(ExifOrientation(bad.data(), bad.size()), 1);
  EXPECT_EQ(ExifOrientation(nullptr, 0), 1);
  // The orientation as a LONG, or twice over.
  Tiff as_long(false);
  as_long.U16(1).Entry(0x0112, 4, 1, 6).U32(0);
  EXPECT_EQ(ExifOrientation(as_long.Data().data(), as_long.Size()), 1);
  // A value beyond the block, and a loop of the EXIF IFD back to the first IFD.
  Tiff beyond(true);
  beyond.U16(1).Entry(0x010F, 2, 100, 20).U32(0);
  EXPECT_TRUE(ExifForCopy(beyond.Data().data(), beyond.Size(), true).empty());
  Tiff loop(false);
  loop.U16(2).Entry(0x0112, 3, 1, 3).Entry(0x8769, 4, 1, 8).U32(0);
  EXPECT_EQ(ExifOrientation(loop.Data().data(), loop.Size()), 3);
  EXPECT_TRUE(ExifForCopy(loop.Data().data(), loop.Size(), true).empty());
}

TEST(Exif, CopyDropsTheThumbnailAndSetsTheOrientationUpright) {
  for (const bool big : {false, true}) {
    const std::vector<uint8_t> block = CameraBlock(big, 6);
    const std::vector<uint8_t> copy = ExifForCopy(block.data(), block.size(), true);
    // Everything up to the EXIF IFD's end stays; IFD1 and its thumbnail are cut off.
    ASSERT_EQ(copy.size(), 74u);
    EXPECT_TRUE(std::equal(copy.begin() + 50, copy.end(), block.begin() + 50));
    EXPECT_EQ(ExifOrientation(copy.data(), copy.size()), 1);
    // The link to IFD1 is gone.
    EXPECT_EQ(copy[46] | copy[47] | copy[48] | copy[49], 0);
    const std::vector<uint8_t> raw = ExifForCopy(block.data(), block.size(), false);
    EXPECT_EQ(ExifOrientation(raw.data(), raw.size()), 6);
  }
}

// ---- PNG chunks ------------------------------------------------------------------------------

void Chunk(std::vector<uint8_t>& png, const std::string& type, const std::vector<uint8_t>& data) {
  const auto n = static_cast<uint32_t>(data.size());
  png.insert(png.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                         static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  png.insert(png.end(), type.begin(), type.end());
  png.insert(png.end(), data.begin(), data.end());
  png.insert(png.end(), 4, 0);  // the CRC is not checked for metadata
}

TEST(PNGMetadata, FindsExifXmpAndCommentsAndStopsAtTheEnd) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(png, "IHDR", std::vector<uint8_t>(13));
  const std::vector<uint8_t> exif = CameraBlock(true, 8);
  Chunk(png, "eXIf", exif);
  const std::string xmp_head("XML:com.adobe.xmp\0\0\0\0\0", 22);
  std::vector<uint8_t> xmp(xmp_head.begin(), xmp_head.end());
  xmp.insert(xmp.end(), {'<', 'x', '/', '>'});
  Chunk(png, "iTXt", xmp);
  Chunk(png, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'});
  Chunk(png, "IEND", {});
  Chunk(png, "eXIf", exif);  // after the end: not read
  const TEmbeddedMetadata m = ReadPNGMetadata(png.data(), png.size());
  EXPECT_EQ(m.exif, exif);
  EXPECT_EQ(ExifOrientation(m.exif.data(), m.exif.size()), 8);
  EXPECT_EQ(m.bytes.exif, exif.size() + 12);
  EXPECT_EQ(std::string(m.xmp.begin(), m.xmp.end()), "<x/>");
  EXPECT_EQ(m.bytes.xmp, xmp.size() + 12);
  EXPECT_EQ(m.bytes.comment, 22u);
  EXPECT_EQ(m.bytes.icc, 0u);
  // A chunk whose length runs past the data ends the walk; a file that is no PNG has nothing.
  std::vector<uint8_t> cut(png.begin(), png.begin() + 40);
  EXPECT_TRUE(ReadPNGMetadata(cut.data(), cut.size()).exif.empty());
  EXPECT_EQ(ReadPNGMetadata(exif.data(), exif.size()).bytes.Total(), 0u);
}

// ---- the JPEG decoder ------------------------------------------------------------------------

TEST(DecodeJPEG, TurnsThePictureUprightAsItsExifSays) {
  const TBitmap picture = TestPicture(21, 13);
  const std::vector<uint8_t> plain = CompressJPEG(picture, {});
  const TBitmap stored = DecodeJPEG(plain.data(), plain.size(), {}).picture;
  for (uint16_t o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    const std::vector<uint8_t> block = CameraBlock(o % 2 == 0, o);
    const std::vector<uint8_t> file = InsertJPEGMetadata(plain, block, {});
    const TBitmap upright = DecodeJPEG(file.data(), file.size(), {}).picture;
    EXPECT_EQ(testing::DifferingPixels(upright, OrientBitmap(stored, o)), 0);
    // Rows as they come out belong to the stored picture: none are reported for a turned one.
    int reported = 0;
    DecodeJPEG(file.data(), file.size(), {}, {}, {},
               [&](const TBitmap&, int rows) { reported = rows; });
    EXPECT_EQ(reported, o == 1 ? 13 : 0);
    // The size is the upright one before decoding, and the stored one when the turn is off.
    TJPEGImage jpeg;
    TMemoryStream stream(file);
    jpeg.LoadFromStream(stream);
    EXPECT_EQ(jpeg.Orientation(), o);
    EXPECT_EQ(jpeg.Width(), OrientationSwapsAxes(o) ? 13 : 21);
    jpeg.SetFollowOrientation(false);
    EXPECT_EQ(jpeg.Width(), 21);
    EXPECT_EQ(testing::DifferingPixels(jpeg.Bitmap(), stored), 0);
  }
}

// A JPEG written straight through libjpeg: the RGB rows of `picture`, or (with `inks`) CMYK rows
// made from them as print work stores them, with `profile` embedded when there is one.
std::vector<uint8_t> WrittenJPEG(const TBitmap& picture, bool inks,
                                 const std::vector<uint8_t>& profile) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &bytes, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
  cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
  cinfo.input_components = inks ? 4 : 3;
  cinfo.in_color_space = inks ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  if (!profile.empty()) {
    jpeg_write_icc_profile(&cinfo, profile.data(), static_cast<unsigned int>(profile.size()));
  }
  std::vector<uint8_t> row(static_cast<size_t>(picture.Width()) * 4);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const TRGBQuad c = picture.PixelColor(x, y);
      const uint8_t rgb[3] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
      uint8_t* out = row.data() + static_cast<size_t>(x) * cinfo.input_components;
      for (int i = 0; i < 3; ++i) out[i] = inks ? static_cast<uint8_t>(255 - rgb[i]) : rgb[i];
      if (inks) out[3] = static_cast<uint8_t>(x * 3 + y);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> file(bytes, bytes + size);
  std::free(bytes);
  return file;
}

// Rows turned upright as they come out of the decoder land where turning the whole stored
// picture puts them: in every kind of output, for a picture within one band of rows and for one
// of several bands and tile columns, each with a short last one.
TEST(DecodeJPEG, RowsTurnedAsTheyComeOutEqualTheWholeStoredPictureTurned) {
  TJPEGDecodeSettings eight_bit;
  eight_bit.eight_bit = true;
  TJPEGDecodeSettings grey;
  grey.grayscale = true;
  TJPEGDecodeSettings fast_eight_bit = eight_bit;
  fast_eight_bit.fast = true;
  struct Case {
    const char* name;
    bool inks;
    bool profile;
    TJPEGDecodeSettings settings;
  };
  const Case cases[] = {
      {"full colour", false, false, {}},   {"with a profile", false, true, {}},
      {"inks", true, false, {}},           {"inks to 8 bits", true, false, eight_bit},
      {"8 bits", false, false, eight_bit}, {"8 bits, one pass", false, false, fast_eight_bit},
      {"grey", false, false, grey},
  };
  for (const Case& c : cases) {
    for (const auto& [w, h] : {std::pair{21, 13}, std::pair{150, 141}}) {
      const std::vector<uint8_t> plain =
          WrittenJPEG(TestPicture(w, h), c.inks,
                      c.profile ? testing::WideProfile(false) : std::vector<uint8_t>{});
      TJPEGDecodeSettings stored_settings = c.settings;
      stored_settings.follow_orientation = false;
      for (uint16_t o = 2; o <= 8; ++o) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(w) + " x " + std::to_string(h) +
                     ", orientation " + std::to_string(o));
        const std::vector<uint8_t> file = InsertJPEGMetadata(plain, CameraBlock(false, o), {});
        const TBitmap stored = DecodeJPEG(file.data(), file.size(), stored_settings).picture;
        const TBitmap upright = DecodeJPEG(file.data(), file.size(), c.settings).picture;
        ASSERT_EQ(upright.PixelFormat(), stored.PixelFormat());
        ASSERT_EQ(upright.Width(), OrientationSwapsAxes(o) ? h : w);
        EXPECT_EQ(testing::DifferingPixels(upright, OrientBitmap(stored, o)), 0);
      }
    }
  }
}

TEST(DecodeJPEG, MalformedExifOpensAsIfThereWereNone) {
  const std::vector<uint8_t> plain = CompressJPEG(TestPicture(9, 5), {});
  const TBitmap stored = DecodeJPEG(plain.data(), plain.size(), {}).picture;
  std::vector<uint8_t> block = CameraBlock(false, 6);
  block[4] = 0xFF;  // the first IFD far past the end
  const std::vector<uint8_t> whole = CameraBlock(true, 6);
  const std::vector<uint8_t> truncated(whole.begin(), whole.begin() + 30);
  for (const std::vector<uint8_t>& exif : {block, truncated, std::vector<uint8_t>{'I', 'I'}}) {
    const std::vector<uint8_t> file = InsertJPEGMetadata(plain, exif, {});
    EXPECT_EQ(ReadJPEGHeader(file.data(), file.size()).orientation, 1);
    EXPECT_EQ(testing::DifferingPixels(DecodeJPEG(file.data(), file.size(), {}).picture, stored),
              0);
  }
}

TEST(JPEGMetadata, InsertedSegmentsAreReadBackAndCounted) {
  const std::vector<uint8_t> plain = CompressJPEG(TestPicture(9, 5), {});
  EXPECT_EQ(ReadJPEGMetadata(plain.data(), plain.size()).bytes.Total(), 0u);
  const std::vector<uint8_t> exif = CameraBlock(false, 3);
  const std::vector<uint8_t> xmp = {'<', 'x', '/', '>'};
  const std::vector<uint8_t> file = InsertJPEGMetadata(plain, exif, xmp);
  // The JFIF segment stays first.
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 20, file.begin()));
  const TEmbeddedMetadata m = ReadJPEGMetadata(file.data(), file.size());
  EXPECT_EQ(m.exif, exif);
  EXPECT_EQ(m.xmp, xmp);
  EXPECT_EQ(m.bytes.exif, 4 + 6 + exif.size());
  EXPECT_EQ(m.bytes.xmp, 4 + 29 + xmp.size());
  EXPECT_EQ(file.size(), plain.size() + m.bytes.Total());
  // A block too long for a segment is left out.
  const std::vector<uint8_t> huge(70000, 1);
  EXPECT_EQ(InsertJPEGMetadata(plain, huge, {}), plain);
}

}  // namespace
}  // namespace pelora
