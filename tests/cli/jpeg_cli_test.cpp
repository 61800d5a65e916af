/*
 * Tests the pelora-cli commands jpeg, info and edit by running the program in a fresh folder, then
 * comparing what it writes with cjpeg byte for byte and with djpeg pixel by pixel. The fixture
 * points TMPDIR at a second folder for each run and keeps that run's result, so Facts and the
 * error text always describe the latest call. After a run it checks that no "GOMI~" file is left
 * in that folder. Exit code 0 means success, 1 means an input that could not be read or a size
 * budget that could not be met, and 2 means a usage error. In cases 1 and 2 no output file may
 * exist.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../platform/jpeg_test_util.h"
#include "../support/scoped_env.h"
#include "../support/test_data.h"
#include "picture/qt/picture_route.h"
#include "platform/jpeg/jpeg_codec.h"
#include "platform/stream/stream.h"

namespace pelora {
namespace {

using testing::FileBytes;
using testing::TempDir;

class JpegCommand : public ::testing::Test {
 protected:
  // Runs pelora-cli jpeg with its temporary folder in the test's own folder.
  int Jpeg(const std::string& args) { return Cli("jpeg " + args); }
  int Cli(const std::string& args) {
    // TMPDIR is set only while this object lives, so the variable returns to its earlier value
    // once the run ends.
    const testing::ScopedEnv tmpdir("TMPDIR", tmp_.Path());
    // Each call overwrites last_, so facts must be copied before the next run if they are still
    // needed.
    last_ = testing::RunProgram(PELORA_CLI, args, dir_.Path());
    return last_.code;
  }
  // The "name: value" lines of the last run's output.
  std::map<std::string, std::string> Facts() const { return last_.Facts(); }
  // No temporary JPEG file of the command is left (Qt may keep its own runtime folder there).
  bool TemporaryFolderEmpty() const {
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.Path())) {
      // rfind with position 0 is a starts-with test; entries with other names, such as Qt's
      // runtime folder, are ignored.
      if (entry.path().filename().string().rfind("GOMI~", 0) == 0) return false;
    }
    return true;
  }
  // What cjpeg writes for the same pixels with the given switches.
  std::vector<uint8_t> Cjpeg(const TBitmap& pixels, const std::string& switches) {
    // src.ppm is rewritten on every call, so each reference is built from exactly the pixels
    // passed in.
    testing::WritePPM(pixels, dir_.File("src.ppm"));
    return testing::CjpegBytes(dir_, dir_.File("src.ppm"), switches);
  }
  TBitmap Djpeg(const std::string& file, const std::string& switches) {
    return testing::DjpegPixels(dir_, file, switches);
  }
  // Serialises a bitmap the way the command saves one, so the --decoded file can be compared byte
  // for byte.
  static std::vector<uint8_t> BitmapFileBytes(const TBitmap& picture) {
    TMemoryStream out;
    picture.SaveToStream(out);
    return out.Bytes();
  }
  static void ExpectSameColours(const TBitmap& a, const TBitmap& b) {
    // Sizes are asserted first so that DifferingPixels only ever compares pictures of equal size;
    // an assertion here returns only from this helper.
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    EXPECT_EQ(testing::DifferingPixels(a, b), 0);
  }

  // The folder the program runs in, where every input and output file is kept.
  TempDir dir_;
  // The folder given to the program as TMPDIR.
  TempDir tmp_;
  testing::CommandRun last_;
};

// A test data file and the width and height the command must report for it.
struct SourceCase {
  const char* file;
  int width;
  int height;
};

class JpegCommandSources : public JpegCommand, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(JpegCommandSources, GiveCjpegBytesAndDjpegRendition) {
  const std::string png = testing::TestData(GetParam().file);
  // The pixels as loaded in-process; they feed cjpeg so its bytes can be compared with the
  // command's.
  const TBitmap pixels = *dynamic_cast<TBitmap*>(LoadPicture(png).get());
  // Each row gives the command's options, the cjpeg switches that must yield the same bytes, the
  // djpeg switches whose output must match the --decoded rendition, and that rendition's bit
  // count. With no options the command matches -quality 64; --quality 300 matches cjpeg -quality
  // 255; --mono gives an 8-bit grey rendition.
  const struct {
    const char* options;
    const char* cjpeg;
    const char* djpeg;
    int bits;
  } cases[] = {
      {"", "-quality 64 -baseline", "", 24},
      {"--quality 0", "-quality 0 -baseline", "", 24},
      {"--quality 300", "-quality 255 -baseline", "", 24},
      {"--quality 100 --mono", "-quality 100 -baseline -grayscale", "-grayscale -colors 236", 8},
      {"--quality 40 --progressive --fast", "-quality 40 -baseline -progressive",
       "-dct fast -dither ordered -onepass", 24},
      // Pixel format and scale act only on JPEG sources.
      {"--quality 75 --scale 2 --pixel-format 8", "-quality 75 -baseline", "", 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // One run writes both the JPEG and its decoded rendition; the run must succeed before either
    // file is read.
    ASSERT_EQ(Jpeg(png + " -o " + dir_.File("out.jpg") + " --decoded " + dir_.File("back.bmp") +
                   " " + c.options),
              0);
    const std::vector<uint8_t> out = FileBytes(dir_.File("out.jpg"));
    EXPECT_EQ(out, Cjpeg(pixels, c.cjpeg));
    const auto facts = Facts();
    // The reported size is the length of the file actually written.
    EXPECT_EQ(facts.at("size"), std::to_string(out.size()));
    EXPECT_EQ(facts.at("width"), std::to_string(GetParam().width));
    EXPECT_EQ(facts.at("height"), std::to_string(GetParam().height));
    const std::unique_ptr<TGraphic> back = LoadPicture(dir_.File("back.bmp"));
    const auto* bitmap = dynamic_cast<const TBitmap*>(back.get());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->BitCount(), c.bits);
    const TBitmap djpeg = Djpeg(dir_.File("out.jpg"), c.djpeg);
    // For the 8-bit case only the colours are compared, since its file layout may differ from
    // djpeg's.
    ExpectSameColours(*bitmap, djpeg);
    // A 24-bit rendition is written byte for byte as the bitmap djpeg gives.
    if (c.bits == 24) {
      EXPECT_EQ(FileBytes(dir_.File("back.bmp")), BitmapFileBytes(djpeg));
    }
    // Checked after every row, so a leftover from any option set is caught.
    EXPECT_TRUE(TemporaryFolderEmpty());
  }
}

// Bitmap files through the own reader (24-bit ones a band of rows at a time, without and with
// an unused colour table before the rows), a PNG through the image plug-ins.
INSTANTIATE_TEST_SUITE_P(Files, JpegCommandSources,
                         ::testing::Values(SourceCase{"jpeg/shira_bird8.bmp", 192, 144},
                                           SourceCase{"bmpsuite/g/rgb24.bmp", 127, 64},
                                           SourceCase{"bmpsuite/g/rgb24pal.bmp", 127, 64},
                                           SourceCase{"jpeg/testorig.png", 227, 149}));

// The rows of a 24-bit bitmap stored top row first give the files of the same picture stored
// bottom row first; the rendition's file is the same whichever way the source was stored.
TEST_F(JpegCommand, RowOrderOfABitmapSourceChangesNothing) {
  const std::string bottom_up = testing::TestData("bmpsuite/g/rgb24.bmp");
  std::vector<uint8_t> bytes = FileBytes(bottom_up);
  // Reads a little-endian 32-bit field of the bitmap header.
  const auto u32 = [&](size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
  };
  // In a BMP header, byte 10 holds the offset of the pixel rows, 18 the width and 22 the signed
  // height.
  const size_t offset = u32(10);
  const auto width = static_cast<size_t>(u32(18));
  const auto height = static_cast<int32_t>(u32(22));
  // Rows are padded to 4 bytes: for width 127, 381 bytes become (381 + 3) / 4 * 4 = 384.
  const size_t stride = (width * 3 + 3) / 4 * 4;
  // Everything before the rows is copied unchanged, including any colour table.
  std::vector<uint8_t> top_down(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  const uint32_t negative = static_cast<uint32_t>(-height);
  // A negative height marks top-down storage; it is written back little-endian at offset 22.
  for (int i = 0; i < 4; ++i) top_down[22 + i] = static_cast<uint8_t>(negative >> (8 * i));
  // The source stores the bottom row first, so copying its rows from last to first puts the top
  // row first.
  for (int32_t row = height - 1; row >= 0; --row) {
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(offset + row * stride);
    top_down.insert(top_down.end(), start, start + static_cast<std::ptrdiff_t>(stride));
  }
  const std::string flipped = dir_.Write("top-down.bmp", top_down);
  // Runs once with default options and once with quality 90 progressive, so both encoder paths see
  // both sources.
  for (const std::string& options : {std::string(), std::string(" --quality 90 --progressive")}) {
    SCOPED_TRACE(options);
    ASSERT_EQ(Jpeg(bottom_up + " -o " + dir_.File("a.jpg") + " --decoded " + dir_.File("a.bmp") +
                   options),
              0);
    ASSERT_EQ(
        Jpeg(flipped + " -o " + dir_.File("b.jpg") + " --decoded " + dir_.File("b.bmp") + options),
        0);
    EXPECT_EQ(FileBytes(dir_.File("a.jpg")), FileBytes(dir_.File("b.jpg")));
    EXPECT_EQ(FileBytes(dir_.File("a.bmp")), FileBytes(dir_.File("b.bmp")));
    EXPECT_TRUE(TemporaryFolderEmpty());
  }
}

TEST_F(JpegCommand, JpegSourceHonoursScaleAndEightBitDecoding) {
  const std::string src = testing::TestData("jpeg/testorig.jpg");
  // Scale 2 halves each side and rounds up: 227 × 149 gives 114 × 75, as djpeg -scale 1/2 does.
  ASSERT_EQ(Jpeg(src + " -o " + dir_.File("out.jpg") + " --scale 2"), 0);
  EXPECT_EQ(Facts().at("width"), "114");
  EXPECT_EQ(Facts().at("height"), "75");
  EXPECT_EQ(FileBytes(dir_.File("out.jpg")),
            Cjpeg(Djpeg(src, "-scale 1/2"), "-quality 64 -baseline"));

  // --pixel-format 8 must match djpeg's 236-colour quantisation, re-encoded at the default quality
  // 64.
  ASSERT_EQ(Jpeg(src + " -o " + dir_.File("out8.jpg") + " --pixel-format 8 --decoded " +
                 dir_.File("back.bmp")),
            0);
  EXPECT_EQ(FileBytes(dir_.File("out8.jpg")),
            Cjpeg(Djpeg(src, "-colors 236"), "-quality 64 -baseline"));
  const std::unique_ptr<TGraphic> back = LoadPicture(dir_.File("back.bmp"));
  const auto* bitmap = dynamic_cast<const TBitmap*>(back.get());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->BitCount(), 8);
  // The palette must not exceed the 236 colours djpeg was asked for.
  EXPECT_LE(bitmap->Palette().size(), 236u);
  ExpectSameColours(*bitmap, Djpeg(dir_.File("out8.jpg"), "-colors 236"));
}

TEST_F(JpegCommand, BadInputFailsCleanly) {
  std::ofstream(dir_.File("empty.jpg")).close();
  std::vector<uint8_t> hostile = FileBytes(testing::TestData("jpeg/testorig.jpg"));
  // Finds the first FF C0 frame marker; the bound keeps i + 8 inside the data.
  for (size_t i = 0; i + 9 < hostile.size(); ++i) {
    if (hostile[i] == 0xFF && hostile[i + 1] == 0xC0) {
      // Bytes 5 to 8 after the marker are the frame's height and width; setting them to FF makes
      // both 65535.
      hostile[i + 5] = hostile[i + 6] = hostile[i + 7] = hostile[i + 8] = 0xFF;
      break;
    }
  }
  dir_.Write("hostile.jpg", hostile);
  // A text file whose name ends in .gif.
  std::ofstream(dir_.File("text.gif")) << "no picture here";
  // missing.jpg is never created, so it tests a source that does not exist.
  for (const std::string& file :
       {testing::TestData("jpeg/monkey12.jpg"), dir_.File("empty.jpg"), dir_.File("hostile.jpg"),
        dir_.File("text.gif"), dir_.File("missing.jpg")}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Jpeg(file + " -o " + dir_.File("out.jpg")), 1);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.jpg")));
    EXPECT_TRUE(TemporaryFolderEmpty());
  }
}

TEST_F(JpegCommand, TruncatedJpegStillRoundTrips) {
  std::vector<uint8_t> data = FileBytes(testing::TestData("jpeg/testorig.jpg"));
  // Keeps the first two thirds of the file; the command still succeeds and reports the full width.
  data.resize(data.size() * 2 / 3);
  EXPECT_EQ(Jpeg(dir_.Write("cut.jpg", data) + " -o " + dir_.File("out.jpg")), 0);
  EXPECT_EQ(Facts().at("width"), "227");
}

TEST_F(JpegCommand, UsageErrors) {
  const std::string src = testing::TestData("jpeg/testorig.jpg") + " -o " + dir_.File("out.jpg");
  // Each argument list breaks one rule: a quality that is not a number, scale 3, pixel format 16,
  // a five-digit background, no source, no -o, or an unknown option.
  for (const std::string& args :
       {src + " --quality abc", src + " --scale 3", src + " --pixel-format 16",
        src + " --background 12345", std::string("-o ") + dir_.File("out.jpg"),
        testing::TestData("jpeg/testorig.jpg"), src + " --what"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Jpeg(args), 2);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.jpg")));
  }
}

// info must report the kind, the size, the bits and a byte count equal to the file's size; edit
// must then write a 24-bit picture of the same size.
TEST_F(JpegCommand, InfoAndEditReadEveryKindByTheRoutes) {
  const struct {
    std::string file;
    const char* kind;
    const char* size;
    const char* bits;
  } cases[] = {
      {testing::TestData("jpeg/testorig.jpg"), "jpeg", "227 149", "24"},
      {testing::TestData("jpeg/testorig.png"), "other", "227 149", "24"},
      {testing::TestData("picture/small.gif"), "other", "40 26", "24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(Cli("info " + c.file), 0);
    auto facts = Facts();
    EXPECT_EQ(facts.at("kind"), c.kind);
    EXPECT_EQ(facts.at("width") + " " + facts.at("height"), c.size);
    EXPECT_EQ(facts.at("bits"), c.bits);
    EXPECT_EQ(facts.at("bytes"), std::to_string(std::filesystem::file_size(c.file)));
    ASSERT_EQ(Cli("edit " + c.file + " -o " + dir_.File("out.bmp")), 0);
    facts = Facts();
    EXPECT_EQ(facts.at("width") + " " + facts.at("height"), c.size);
    EXPECT_EQ(facts.at("bits"), "24");
  }
  // monkey12.jpg, which jpeg also fails on, makes info fail with exit code 1 as well.
  EXPECT_EQ(Cli("info " + testing::TestData("jpeg/monkey12.jpg")), 1);

  // A metafile resized first is rendered anew at the new size.
  const std::string wmf = testing::TestData("metafiles/imagemagick/clock.wmf");
  ASSERT_EQ(Cli("info " + wmf), 0);
  EXPECT_EQ(Facts().at("kind"), "wmf");
  // The metafile reports 0 bits.
  EXPECT_EQ(Facts().at("bits"), "0");
  ASSERT_EQ(Cli("edit " + wmf + " -o " + dir_.File("m.bmp") + " resize 60 50 mirror-h"), 0);
  EXPECT_EQ(Facts().at("width") + " " + Facts().at("height"), "60 50");
}

TEST_F(JpegCommand, MetafileBackgroundChangesTheResult) {
  const std::string wmf = testing::TestData("metafiles/imagemagick/clock.wmf");
  // Without --background the result must differ from the one with FF0000.
  ASSERT_EQ(Jpeg(wmf + " -o " + dir_.File("white.jpg")), 0);
  ASSERT_EQ(Jpeg(wmf + " -o " + dir_.File("red.jpg") + " --background FF0000"), 0);
  EXPECT_NE(FileBytes(dir_.File("white.jpg")), FileBytes(dir_.File("red.jpg")));
  EXPECT_TRUE(TemporaryFolderEmpty());
}

// A generated picture with texture, written as a bitmap file in the test's folder.
class JpegQualityCommand : public JpegCommand {
 protected:
  // A 151 × 97 test picture is saved as src.bmp before each test, so all tests start from the same
  // source.
  void SetUp() override {
    pixels_ = testing::TestPicture(151, 97);
    src_ = dir_.File("src.bmp");
    pixels_.SaveToFile(src_);
  }
  // Uses EXPECT instead of ASSERT so the caller keeps going; it overwrites q.jpg and last_.
  int64_t SizeAt(int quality) {
    EXPECT_EQ(Jpeg(src_ + " -o " + dir_.File("q.jpg") + " --quality " + std::to_string(quality)),
              0);
    return std::stoll(Facts().at("size"));
  }
  TBitmap pixels_;
  std::string src_;
};

TEST_F(JpegQualityCommand, OptimizeGivesCjpegOptimizedBytes) {
  for (const int q : {10, 64, 100}) {
    SCOPED_TRACE(q);
    ASSERT_EQ(
        Jpeg(src_ + " -o " + dir_.File("out.jpg") + " --optimize --quality " + std::to_string(q)),
        0);
    const std::vector<uint8_t> out = FileBytes(dir_.File("out.jpg"));
    EXPECT_EQ(out, Cjpeg(pixels_, "-quality " + std::to_string(q) + " -baseline -optimize"));
    // The optimised file must also be strictly smaller than cjpeg's plain output at the same
    // quality.
    EXPECT_LT(out.size(), Cjpeg(pixels_, "-quality " + std::to_string(q) + " -baseline").size());
  }
}

// The quality found fits the budget and the next one up does not, for budgets met exactly,
// missed by one byte, and larger than any file.
TEST_F(JpegQualityCommand, TargetSizeChoosesTheHighestQualityThatFits) {
  const int64_t at50 = SizeAt(50);
  // Budgets: exactly the size at quality 50, one byte less, one byte more than the size at 90, and
  // one larger than any file.
  for (const int64_t budget : {at50, at50 - 1, SizeAt(90) + 1, int64_t{10000000}}) {
    SCOPED_TRACE(budget);
    ASSERT_EQ(
        Jpeg(src_ + " -o " + dir_.File("out.jpg") + " --target-size " + std::to_string(budget)), 0);
    // Copied here because SizeAt below replaces last_.
    const auto facts = Facts();
    const int q = std::stoi(facts.at("quality"));
    EXPECT_LE(std::stoll(facts.at("size")), budget);
    EXPECT_EQ(std::stoll(facts.at("size")),
              static_cast<int64_t>(FileBytes(dir_.File("out.jpg")).size()));
    // Below 100, quality q + 1 must overshoot the budget; quality 100 is accepted only for the
    // 10,000,000-byte budget.
    if (q < 100) {
      EXPECT_GT(SizeAt(q + 1), budget);
    } else {
      EXPECT_EQ(budget, 10000000);
    }
  }
}

TEST_F(JpegQualityCommand, TargetSizeBelowEveryQualityFailsWithoutOutput) {
  // 100 bytes is smaller than the file at quality 1, so the run fails with exit code 1 and writes
  // nothing.
  EXPECT_EQ(Jpeg(src_ + " -o " + dir_.File("out.jpg") + " --target-size 100"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.jpg")));
  EXPECT_TRUE(TemporaryFolderEmpty());
  EXPECT_NE(last_.err.find("quality 1 gives"), std::string::npos) << last_.err;
}

// The figures printed are those of the written rendition against the source, as ImageMagick
// measures the PSNR of the two files.
TEST_F(JpegQualityCommand, MetricsDescribeTheRendition) {
  double previous_ba = 0.0;
  // Quality 95 comes before 30, so the butteraugli distance must rise from one run to the next; it
  // starts from 0.
  for (const int q : {95, 30}) {
    SCOPED_TRACE(q);
    ASSERT_EQ(Jpeg(src_ + " -o " + dir_.File("out.jpg") + " --metrics --butteraugli --quality " +
                   std::to_string(q) + " --decoded " + dir_.File("back.bmp")),
              0);
    const auto facts = Facts();
    // compare prints PSNR on stderr, hence the 2>&1; the two values must agree within 0.05.
    const std::string magick = testing::CommandOutput("compare -metric PSNR " + src_ + " " +
                                                      dir_.File("back.bmp") + " null: 2>&1");
    ASSERT_FALSE(magick.empty());
    EXPECT_NEAR(std::stod(facts.at("psnr")), std::stod(magick), 0.05);
    const double ssim = std::stod(facts.at("ssim"));
    EXPECT_GT(ssim, 0.0);
    EXPECT_LT(ssim, 1.0);
    const double ba = std::stod(facts.at("butteraugli"));
    EXPECT_GT(ba, previous_ba);
    previous_ba = ba;
  }
}

TEST_F(JpegQualityCommand, MetricsNeedTheRenditionAtTheSourceScale) {
  // A JPEG source lets --scale take effect, so the rendition no longer matches the source's size.
  ASSERT_EQ(testing::RunCommand("cjpeg -quality 90 -outfile " + dir_.File("src.jpg") + " " + src_),
            0);
  ASSERT_EQ(Jpeg(dir_.File("src.jpg") + " -o " + dir_.File("out.jpg") + " --metrics --scale 2"), 0);
  // Metrics that cannot be measured are printed as "-".
  EXPECT_EQ(Facts().at("psnr"), "-");
  EXPECT_EQ(Facts().at("ssim"), "-");
  ASSERT_EQ(Jpeg(dir_.File("src.jpg") + " -o " + dir_.File("out.jpg") + " --metrics"), 0);
  EXPECT_NE(Facts().at("psnr"), "-");
  // Without --butteraugli no butteraugli line is printed at all.
  EXPECT_EQ(Facts().count("butteraugli"), 0u);
}

TEST_F(JpegQualityCommand, QualityOptionUsageErrors) {
  const std::string base = src_ + " -o " + dir_.File("out.jpg");
  for (const std::string& args :
       {base + " --target-size 12k", base + " --target-size", base + " --butteraugli",
        base + " --target-size 5000 --quality 50"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Jpeg(args), 2);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.jpg")));
  }
}

}  // namespace
}  // namespace pelora
