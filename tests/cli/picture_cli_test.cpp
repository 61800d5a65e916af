// Pictures as cameras and phones make them, through pelora-cli: turned upright as their EXIF
// says, their profile converted to sRGB, CMYK opened, 16-bit and large PNGs read, metadata kept
// only when asked for. The references are djpeg, ImageMagick and exiftool.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../platform/jpeg_test_util.h"
#include "../support/run_command.h"
#include "../support/temp_dir.h"
#include "picture/bitmap_load.h"
#include "platform/bitmap/bitmap.h"

namespace pelora {
namespace {

using testing::CommandOutput;
using testing::ReadPNM;
using testing::RunCommand;
using testing::ShellQuoted;
using testing::TempDir;

class PictureCli : public ::testing::Test {
 protected:
  testing::CommandRun Cli(const std::string& args) {
    return testing::RunProgram(PELORA_CLI, args, dir_.Path());
  }
  static std::map<std::string, std::string> Facts(const testing::CommandRun& run) {
    return run.Facts();
  }
  std::string F(const std::string& name) const { return dir_.File(name); }
  // Runs a reference tool; the test cannot go on without its output.
  void Tool(const std::string& command) {
    ASSERT_EQ(RunCommand(command + " >/dev/null 2>&1"), 0) << command;
  }
  // The picture `pelora-cli edit` makes of `file` (no operation: the picture as loaded).
  TBitmap Loaded(const std::string& file) {
    const testing::CommandRun edit = Cli("edit " + ShellQuoted(file) + " -o " + F("loaded.bmp"));
    EXPECT_EQ(edit.code, 0) << edit.err;
    EXPECT_EQ(edit.err, "");
    TBitmap loaded;
    LoadBitmapFromFile(loaded, F("loaded.bmp"));
    return loaded;
  }
  // The mean absolute difference over every channel of two pictures of one size.
  static double MeanDifference(const TBitmap& a, const TBitmap& b) {
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.Height(), b.Height());
    if (a.Width() != b.Width() || a.Height() != b.Height()) return 1e9;
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y) {
      for (int x = 0; x < a.Width(); ++x) {
        const TRGBQuad p = a.PixelColor(x, y), q = b.PixelColor(x, y);
        sum += std::abs(p.rgbRed - q.rgbRed) + std::abs(p.rgbGreen - q.rgbGreen) +
               std::abs(p.rgbBlue - q.rgbBlue);
      }
    }
    return sum / (3.0 * a.Width() * a.Height());
  }
  // A smooth, saturated picture (colours Adobe RGB and sRGB both hold) written as PPM.
  std::string Original(int width, int height) {
    TBitmap picture(width, height, TPixelFormat::pf24bit);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        picture.SetPixelColor(x, y,
                              RGBQuad(static_cast<uint8_t>(40 + 170 * x / width),
                                      static_cast<uint8_t>(200 - 150 * y / height),
                                      static_cast<uint8_t>(60 + 80 * (x + y) / (width + height))));
      }
    }
    testing::WritePPM(picture, F("original.ppm"));
    return F("original.ppm");
  }

  TempDir dir_;
};

// ImageMagick's names of the eight orientations.
constexpr const char* kOrientNames[] = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                        "LeftTop", "RightTop", "RightBottom", "LeftBottom"};

TEST_F(PictureCli, EveryOrientationGivesDjpegsPixelsTurnedAsImageMagickTurnsThem) {
  // Odd sizes, so that a turn that mixes up width and height cannot pass.
  testing::WritePPM(testing::TestPicture(37, 22), F("in.ppm"));
  Tool("cjpeg -quality 90 -outfile " + F("plain.jpg") + " " + F("in.ppm"));
  Tool("djpeg -pnm -outfile " + F("stored.ppm") + " " + F("plain.jpg"));
  // One run of each tool for all eight: exiftool tags eight copies, ImageMagick turns eight.
  std::string tag = "exiftool -q -n";
  std::string turn = "convert " + F("stored.ppm");
  for (int o = 1; o <= 8; ++o) {
    const std::string n = std::to_string(o);
    tag += (o > 1 ? " -execute" : "") + std::string(" -Orientation#=") + n + " -o " +
           F("o" + n + ".jpg") + " " + F("plain.jpg");
    turn += std::string(" '(' +clone -orient ") + kOrientNames[o - 1] +
            " -auto-orient -depth 8 -write " + F("turned" + n + ".ppm") + " +delete ')'";
  }
  Tool(tag);
  Tool(turn + " null:");
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    const std::string n = std::to_string(o);
    const TBitmap expected = ReadPNM(F("turned" + n + ".ppm"));
    const TBitmap ours = Loaded(F("o" + n + ".jpg"));
    ASSERT_EQ(ours.Width(), expected.Width());
    EXPECT_EQ(testing::DifferingPixels(ours, expected), 0);
  }
  const std::map<std::string, std::string> info = Facts(Cli("info " + F("o6.jpg")));
  EXPECT_EQ(info.at("orientation"), "6");
  EXPECT_EQ(info.at("width"), "22");
  EXPECT_EQ(info.at("height"), "37");
}

// Little CMS's sRGB profile, written to `path`.
void WriteSRGBProfile(const std::string& path) {
  cmsHPROFILE s = cmsCreate_sRGBProfile();
  ASSERT_TRUE(cmsSaveProfileToFile(s, path.c_str()));
  cmsCloseProfile(s);
}

// Profiles written by Little CMS: sRGB and one with Adobe RGB (1998)'s primaries and curve.
void WriteProfiles(const std::string& srgb, const std::string& adobe) {
  WriteSRGBProfile(srgb);
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE a = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(description, "en", "US", "Adobe RGB (1998)");
  cmsWriteTag(a, cmsSigProfileDescriptionTag, description);
  ASSERT_TRUE(cmsSaveProfileToFile(a, adobe.c_str()));
  cmsMLUfree(description);
  cmsFreeToneCurve(gamma);
  cmsCloseProfile(a);
}

TEST_F(PictureCli, AdobeRgbPictureComesBackInItsSrgbColours) {
  const std::string original = Original(64, 48);
  WriteProfiles(F("srgb.icc"), F("adobe.icc"));
  // Tagged sRGB, then converted to Adobe RGB: the file's numbers are Adobe RGB's.
  Tool("convert " + original + " -profile " + F("srgb.icc") + " -profile " + F("adobe.icc") +
       " -quality 100 -sampling-factor 1x1 " + F("adobe.jpg"));
  Tool("djpeg -pnm -outfile " + F("numbers.ppm") + " " + F("adobe.jpg"));
  const TBitmap expected = ReadPNM(original);
  // The numbers as they stand are far from the picture; converted they come back.
  EXPECT_GT(MeanDifference(ReadPNM(F("numbers.ppm")), expected), 5.0);
  EXPECT_LE(MeanDifference(Loaded(F("adobe.jpg")), expected), 1.5);
  const std::map<std::string, std::string> info = Facts(Cli("info " + F("adobe.jpg")));
  EXPECT_EQ(info.at("icc"), "Adobe RGB (1998)");
  // The same profile in a PNG's iCCP chunk.
  Tool("convert " + original + " -profile " + F("srgb.icc") + " -profile " + F("adobe.icc") + " " +
       F("adobe.png"));
  EXPECT_LE(MeanDifference(Loaded(F("adobe.png")), expected), 1.0);
  EXPECT_EQ(Facts(Cli("info " + F("adobe.png"))).at("icc"), "Adobe RGB (1998)");
  EXPECT_EQ(Facts(Cli("info " + original)).at("icc"), "none");
}

// An AVIF that gives its colours as code points (nclx: Display P3's primaries with sRGB's
// curve) and no ICC profile comes back in its sRGB colours; sRGB's own code points are left as
// they are.
TEST_F(PictureCli, AvifColoursGivenAsCodePointsComeBackInSrgb) {
  const std::string original = Original(64, 48);
  WriteSRGBProfile(F("srgb.icc"));
  const cmsCIExyY white = {0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  const cmsFloat64Number srgb_curve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb_curve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE p3 = cmsCreateRGBProfile(&white, &primaries, curves);
  ASSERT_TRUE(cmsSaveProfileToFile(p3, F("p3.icc").c_str()));
  cmsCloseProfile(p3);
  cmsFreeToneCurve(curve);
  // Display P3's numbers for the picture, without a profile; lossless, so that only the colour
  // conversion stands between the file and the picture.
  Tool("convert " + original + " -profile " + F("srgb.icc") + " -profile " + F("p3.icc") +
       " -strip " + F("p3.png"));
  Tool("convert " + F("p3.png") + " " + F("p3.ppm"));
  Tool("avifenc -l --cicp 12/13/0 " + F("p3.png") + " " + F("p3.avif"));
  Tool("convert " + original + " " + F("srgb.png"));
  Tool("avifenc -l --cicp 1/13/0 " + F("srgb.png") + " " + F("srgb.avif"));
  const TBitmap expected = ReadPNM(original);
  EXPECT_GT(MeanDifference(ReadPNM(F("p3.ppm")), expected), 4.0);
  EXPECT_LE(MeanDifference(Loaded(F("p3.avif")), expected), 1.5);
  EXPECT_EQ(testing::DifferingPixels(Loaded(F("srgb.avif")), expected), 0);
  EXPECT_EQ(Facts(Cli("info " + F("p3.avif"))).at("icc"), "none");
}

TEST_F(PictureCli, CmykJpegOpensInImageMagicksColours) {
  const std::string original = Original(48, 32);
  Tool("convert " + original + " -colorspace CMYK -quality 95 " + F("cmyk.jpg"));
  ASSERT_NE(CommandOutput("identify -format %[colorspace] " + F("cmyk.jpg")).find("CMYK"),
            std::string::npos);
  Tool("convert " + F("cmyk.jpg") + " -colorspace sRGB " + F("reference.ppm"));
  EXPECT_LE(MeanDifference(Loaded(F("cmyk.jpg")), ReadPNM(F("reference.ppm"))), 3.0);
  const testing::CommandRun round = Cli("jpeg " + F("cmyk.jpg") + " -o " + F("out.jpg"));
  EXPECT_EQ(round.code, 0) << round.err;
}

// A PNG of 16 bits a channel, red rising along the row and green down the rows.
void WritePNG16(const std::string& path, int width, int height,
                const std::function<uint16_t(int, int, int)>& value) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(width) * 6);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const uint16_t v = value(x, y, c);
        row[static_cast<size_t>(6 * x + 2 * c)] = static_cast<png_byte>(v >> 8);
        row[static_cast<size_t>(6 * x + 2 * c + 1)] = static_cast<png_byte>(v & 0xFF);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// ImageMagick writes gAMA 1/2.2 and sRGB's cHRM into every sRGB PNG: that is sRGB, as libpng
// and browsers take it, and the stored values are shown as they are. Another gamma is a colour
// space of its own and is converted.
TEST_F(PictureCli, PngGammaChunksConvertOnlyWhatIsNotSrgb) {
  const TBitmap picture = testing::TestPicture(40, 30);
  testing::WritePPM(picture, F("in.ppm"));
  const struct {
    const char* name;
    const char* options;
    bool stored_values;
  } cases[] = {
      {"magick.png", "", true},
      {"bare.png", "-define png:exclude-chunks=gAMA,cHRM,bKGD", true},
      {"linear.png", "-set gamma 1.0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tool(std::string("convert ") + F("in.ppm") + " " + c.options + " " + F(c.name));
    const double difference = MeanDifference(Loaded(F(c.name)), picture);
    if (c.stored_values) {
      EXPECT_EQ(difference, 0.0);
    } else {
      EXPECT_GT(difference, 10.0);
    }
  }
}

TEST_F(PictureCli, SixteenBitPngIsRoundedToTheNearestLevel) {
  // Values just below and just above each half level.
  const auto value = [](int x, int y, int c) {
    return static_cast<uint16_t>(std::min(65535, 257 * x + (y == 0 ? 128 : 129) + 40 * c));
  };
  WritePNG16(F("deep.png"), 255, 2, value);
  const TBitmap ours = Loaded(F("deep.png"));
  ASSERT_EQ(ours.Width(), 255);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 255; ++x) {
      const TRGBQuad p = ours.PixelColor(x, y);
      const uint8_t got[3] = {p.rgbRed, p.rgbGreen, p.rgbBlue};
      for (int c = 0; c < 3; ++c) {
        const long v = value(x, y, c);
        ASSERT_EQ(got[c], std::lround(v * 255.0 / 65535.0)) << x << "," << y << "," << c;
      }
    }
  }
}

TEST_F(PictureCli, LargeSixteenBitPngOpensQuietlyAndTooLargeOneNamesItsSize) {
  WritePNG16(F("large.png"), 6000, 4000, [](int x, int y, int c) {
    return static_cast<uint16_t>(c == 0 ? x * 10 : c == 1 ? y * 16 : 30000);
  });
  const testing::CommandRun info = Cli("info " + F("large.png"));
  EXPECT_EQ(info.code, 0) << info.err;
  EXPECT_EQ(info.err, "");
  EXPECT_EQ(Facts(info).at("width"), "6000");
  EXPECT_EQ(Facts(info).at("height"), "4000");
  const testing::CommandRun jpeg = Cli("jpeg " + F("large.png") + " -o " + F("large.jpg"));
  EXPECT_EQ(jpeg.code, 0) << jpeg.err;
  EXPECT_EQ(jpeg.err, "");
  EXPECT_EQ(Facts(jpeg).at("width"), "6000");
  // A header that claims 20000 × 20000 pixels, over the limit of 2^28.
  WritePNG16(F("header.png"), 1, 1, [](int, int, int) { return uint16_t{0}; });
  std::vector<uint8_t> bytes = testing::FileBytes(F("header.png"));
  for (const int at : {16, 20}) {
    bytes[static_cast<size_t>(at + 2)] = 0x4E;
    bytes[static_cast<size_t>(at + 3)] = 0x20;
  }
  // The IHDR chunk's CRC over its type and data.
  const uLong crc = crc32(crc32(0L, nullptr, 0), bytes.data() + 12, 17);
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<size_t>(29 + i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  dir_.Write("huge.png", bytes);
  const testing::CommandRun huge = Cli("info " + F("huge.png"));
  EXPECT_EQ(huge.code, 1);
  EXPECT_NE(huge.err.find("20000 x 20000"), std::string::npos) << huge.err;
}

TEST_F(PictureCli, KeepMetadataCopiesTheCamerasExifUprightWithoutThumbnail) {
  testing::WritePPM(testing::TestPicture(40, 30), F("in.ppm"));
  Tool("cjpeg -outfile " + F("thumb.jpg") + " " + F("in.ppm"));
  Tool("cjpeg -outfile " + F("plain.jpg") + " " + F("in.ppm"));
  Tool(
      "exiftool -q -n -Make=Pelora -Model=TestCam '-DateTimeOriginal=2024:05:06 07:08:09' "
      "-Orientation=6 -GPSLatitude=35.5 -GPSLatitudeRef=N '-ThumbnailImage<=" +
      F("thumb.jpg") + "' -XMP-dc:Title=Kept -o " + F("camera.jpg") + " " + F("plain.jpg"));
  ASSERT_NE(CommandOutput("exiftool -s -ThumbnailLength " + F("camera.jpg")).find("Thumbnail"),
            std::string::npos);
  const std::map<std::string, std::string> source = Facts(Cli("info " + F("camera.jpg")));
  EXPECT_EQ(source.at("orientation"), "6");
  EXPECT_EQ(source.at("icc"), "none");
  EXPECT_NE(source.at("metadata").find("exif "), std::string::npos);

  const testing::CommandRun kept =
      Cli("jpeg " + F("camera.jpg") + " -o " + F("kept.jpg") + " --keep-metadata");
  ASSERT_EQ(kept.code, 0) << kept.err;
  const std::string tags = CommandOutput(
      "exiftool -S -n -Make -Model -DateTimeOriginal -Orientation -GPSLatitude "
      "-ThumbnailLength -ThumbnailImage -XMP:Title " +
      F("kept.jpg"));
  EXPECT_NE(tags.find("Make: Pelora"), std::string::npos) << tags;
  EXPECT_NE(tags.find("Model: TestCam"), std::string::npos) << tags;
  EXPECT_NE(tags.find("DateTimeOriginal: 2024:05:06 07:08:09"), std::string::npos);
  EXPECT_NE(tags.find("Orientation: 1"), std::string::npos) << tags;
  EXPECT_NE(tags.find("GPSLatitude: 35.5"), std::string::npos) << tags;
  EXPECT_NE(tags.find("Title: Kept"), std::string::npos) << tags;
  EXPECT_EQ(tags.find("Thumbnail"), std::string::npos) << tags;
  // The written file's metadata is reported; the size is the bare rendition's.
  const std::map<std::string, std::string> facts = Facts(kept);
  const long long metadata = std::stoll(facts.at("metadata"));
  EXPECT_GT(metadata, 0);
  EXPECT_EQ(static_cast<long long>(testing::FileBytes(F("kept.jpg")).size()),
            std::stoll(facts.at("size")) + metadata);
  // Upright pixels: 30 wide.
  EXPECT_EQ(facts.at("width"), "30");

  const testing::CommandRun bare = Cli("jpeg " + F("camera.jpg") + " -o " + F("bare.jpg"));
  ASSERT_EQ(bare.code, 0) << bare.err;
  EXPECT_EQ(Facts(bare).count("metadata"), 0u);
  EXPECT_EQ(CommandOutput("exiftool -s -EXIF:all -XMP:all -GPS:all " + F("bare.jpg")), "");

  // The same camera file recompressed by cjxl carries its EXIF and XMP in boxes of the JPEG XL
  // container: they are counted and kept just the same.
  Tool("cjxl " + F("camera.jpg") + " " + F("camera.jxl"));
  const std::string jxl_metadata = Facts(Cli("info " + F("camera.jxl"))).at("metadata");
  EXPECT_EQ(jxl_metadata.find("exif 0"), std::string::npos) << jxl_metadata;
  EXPECT_EQ(jxl_metadata.find("xmp 0"), std::string::npos) << jxl_metadata;
  const testing::CommandRun from_jxl =
      Cli("jpeg " + F("camera.jxl") + " -o " + F("from-jxl.jpg") + " --keep-metadata");
  ASSERT_EQ(from_jxl.code, 0) << from_jxl.err;
  const std::string jxl_tags =
      CommandOutput("exiftool -S -n -Make -Orientation -XMP:Title " + F("from-jxl.jpg"));
  EXPECT_NE(jxl_tags.find("Make: Pelora"), std::string::npos) << jxl_tags;
  EXPECT_NE(jxl_tags.find("Orientation: 1"), std::string::npos) << jxl_tags;
  EXPECT_NE(jxl_tags.find("Title: Kept"), std::string::npos) << jxl_tags;
}

}  // namespace
}  // namespace pelora
