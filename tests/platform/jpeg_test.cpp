/*
 * Checks JPEG compression byte for byte against cjpeg and decoding pixel for pixel against djpeg,
 * each run on files in a TempDir. It also tests the defaults and redecoding rules of TJPEGImage,
 * and the search that halves a quality range to fit a byte budget. Parameterised suites pair each
 * set of options with the tool switches that must give the same result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "../support/test_data.h"
#include "jpeg_test_util.h"
#include "platform/cancel.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/jpeg/target_quality.h"

namespace pelora {
namespace {

using testing::CjpegBytes;
using testing::DjpegPixels;
using testing::FileBytes;
using testing::RunCommand;
using testing::TempDir;
using testing::TestPicture;
using testing::WritePPM;

// every_quality widens the run from the turning points to all of 0..255. Only the colour baseline
// instance sets it.
struct CompressCase {
  bool grayscale;
  bool progressive;
  bool every_quality;
};

// Where libjpeg's scaling of the quality changes: the limits, the knee at 50, and beyond 100.
constexpr int kTurningQualities[] = {0, 1, 2, 10, 49, 50, 51, 64, 99, 100, 101, 128, 255};

class CompressMatchesCjpeg : public ::testing::TestWithParam<CompressCase> {};

TEST_P(CompressMatchesCjpeg, GivesCjpegBaselineBytes) {
  const CompressCase c = GetParam();
  TempDir dir;
  const TBitmap picture = TestPicture(23, 17);
  WritePPM(picture, dir.File("in.ppm"));
  std::vector<int> qualities(std::begin(kTurningQualities), std::end(kTurningQualities));
  if (c.every_quality) {
    qualities.clear();
    for (int q = 0; q <= 255; ++q) qualities.push_back(q);
  }
  for (const int q : qualities) {
    const std::vector<uint8_t> ours =
        CompressJPEG(picture, {static_cast<uint8_t>(q), c.grayscale, c.progressive});
    // With "-baseline", cjpeg keeps quantisation values within 8 bits, which CompressJPEG must
    // match even at the lowest qualities.
    std::string switches = "-quality " + std::to_string(q) + " -baseline";
    if (c.grayscale) switches += " -grayscale";
    if (c.progressive) switches += " -progressive";
    ASSERT_EQ(ours, CjpegBytes(dir, dir.File("in.ppm"), switches)) << switches;
  }
}

INSTANTIATE_TEST_SUITE_P(Options, CompressMatchesCjpeg,
                         ::testing::Values(CompressCase{false, false, true},
                                           CompressCase{true, false, false},
                                           CompressCase{false, true, false},
                                           CompressCase{true, true, false}));

// The compressed bytes grow through memory reserved for half the picture's size: noise at
// quality 50 fills several blocks inside the reservation, at quality 100 it outgrows it.
TEST(CompressJPEG, OutputGrowingWithinAndBeyondItsReservationGivesCjpegBytes) {
  TempDir dir;
  TBitmap noise(800, 600, TPixelFormat::pf24bit);
  // A linear congruential generator fills the picture, and its top byte becomes each sample. The
  // picture holds 800*600*3 = 1,440,000 bytes, so half is 720,000. Only the quality-100 output may
  // exceed that, while both must exceed 128 KiB.
  uint32_t state = 12345;
  for (int y = 0; y < noise.Height(); ++y) {
    for (size_t i = 0; i < 3 * static_cast<size_t>(noise.Width()); ++i) {
      state = state * 1664525u + 1013904223u;
      noise.ScanLine(y)[i] = static_cast<uint8_t>(state >> 24);
    }
  }
  WritePPM(noise, dir.File("noise.ppm"));
  const size_t half = noise.ImageSize() / 2;
  for (const int q : {50, 100}) {
    const std::vector<uint8_t> ours = CompressJPEG(noise, {static_cast<uint8_t>(q), false, false});
    EXPECT_GT(ours.size(), size_t{2} * 64 * 1024);
    EXPECT_EQ(ours.size() > half, q == 100) << ours.size();
    ASSERT_EQ(ours, CjpegBytes(dir, dir.File("noise.ppm"), "-quality " + std::to_string(q)));
  }
}

TEST(CompressJPEG, QualitiesAboveOneHundredAndBelowOneAreLimitedByLibjpeg) {
  const TBitmap picture = TestPicture(31, 9);
  // {100} sets only the quality. 128 and 255 must compress like 100, and 0 like 1.
  EXPECT_EQ(CompressJPEG(picture, {100}), CompressJPEG(picture, {128}));
  EXPECT_EQ(CompressJPEG(picture, {100}), CompressJPEG(picture, {255}));
  EXPECT_EQ(CompressJPEG(picture, {0}), CompressJPEG(picture, {1}));
}

TEST(CompressJPEG, PaletteAndDeviceBitmapsAreCompressedAsTheirColours) {
  TBitmap eight = TestPicture(20, 10);
  // The 8-bit palette picture must compress to the same bytes as its 24-bit conversion.
  eight.SetPixelFormat(TPixelFormat::pf8bit);
  TBitmap as24 = eight;
  as24.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_EQ(CompressJPEG(eight, {75}), CompressJPEG(as24, {75}));
}

TEST(CompressJPEG, EmptyPictureIsRefused) {
  EXPECT_THROW(CompressJPEG(TBitmap(), {64}), EJPEGError);
}

struct DecodeCase {
  const char* name;
  TJPEGDecodeSettings settings;
  const char* djpeg_switches;
};

// The rendition must be what djpeg gives with the matching switches.
class DecodeMatchesDjpeg : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeMatchesDjpeg, PixelsEqualDjpeg) {
  const DecodeCase c = GetParam();
  TempDir dir;
  // A progressive copy is made with cjpeg, so each case decodes both a baseline file and a
  // progressive file.
  ASSERT_EQ(RunCommand("cjpeg -quality 70 -progressive -outfile " + dir.File("p.jpg") + " " +
                       testing::TestData("jpeg/testorig.ppm")),
            0);
  for (const std::string& file : {testing::TestData("jpeg/testorig.jpg"), dir.File("p.jpg")}) {
    const TBitmap ref = DjpegPixels(dir, file, c.djpeg_switches);
    const std::vector<uint8_t> data = FileBytes(file);
    int passes = 0;
    const TJPEGDecodeResult ours =
        DecodeJPEG(data.data(), data.size(), c.settings, {}, [&](const TBitmap&) { ++passes; });
    ASSERT_EQ(ours.picture.Width(), ref.Width()) << file;
    ASSERT_EQ(ours.picture.Height(), ref.Height()) << file;
    // Grayscale also decodes to 8 bits with a palette, matching djpeg's "-colors 236".
    const bool eight = c.settings.eight_bit || c.settings.grayscale;
    EXPECT_EQ(ours.picture.BitCount(), eight ? 8 : 24);
    if (eight) {
      EXPECT_LE(ours.picture.Palette().size(), 236u);
    }
    EXPECT_EQ(testing::DifferingPixels(ours.picture, ref), 0) << file;
    if (c.settings.progressive_display && file == dir.File("p.jpg")) {
      EXPECT_GT(passes, 1);
    }
  }
}

// Parameter order: scale denominator, smoothing, grayscale, 8-bit, fast DCT, progressive display.
TJPEGDecodeSettings Settings(int denom, bool smooth, bool gray, bool eight, bool fast,
                             bool progressive_display = false) {
  return {denom, smooth, gray, eight, fast, progressive_display};
}

INSTANTIATE_TEST_SUITE_P(
    Options, DecodeMatchesDjpeg,
    ::testing::Values(
        DecodeCase{"plain", Settings(1, true, false, false, false), ""},
        // Block smoothing only acts on scans still incomplete, so a whole file decodes alike.
        DecodeCase{"nosmooth", Settings(1, false, false, false, false), ""},
        DecodeCase{"half", Settings(2, true, false, false, false), "-scale 1/2"},
        DecodeCase{"quarter", Settings(4, true, false, false, false), "-scale 1/4"},
        DecodeCase{"eighth", Settings(8, true, false, false, false), "-scale 1/8"},
        DecodeCase{"gray", Settings(1, true, true, false, false), "-grayscale -colors 236"},
        DecodeCase{"eightbit", Settings(1, true, false, true, false), "-colors 236"},
        DecodeCase{"fast24", Settings(1, true, false, false, true), "-dct fast"},
        DecodeCase{"fast8", Settings(1, true, false, true, true),
                   "-colors 236 -dct fast -dither ordered -onepass"},
        DecodeCase{"progressive_display", Settings(1, true, false, false, false, true), ""},
        DecodeCase{"progressive_display8", Settings(2, true, false, true, false, true),
                   "-colors 236 -scale 1/2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeJPEG, TwelveBitFileRaisesLibjpegsMessage) {
  const std::vector<uint8_t> data = FileBytes(testing::TestData("jpeg/monkey12.jpg"));
  try {
    DecodeJPEG(data.data(), data.size(), {});
    FAIL() << "no exception";
  } catch (const EJPEGError& e) {
    // The message text must come through unchanged from libjpeg.
    EXPECT_STREQ(e.what(), "Unsupported JPEG data precision 12");
  }
}

TEST(DecodeJPEG, EmptyAndGarbageInputRaise) {
  // A start-of-image marker followed by bytes that form no valid segment.
  const std::vector<uint8_t> garbage = {0xFF, 0xD8, 0x00, 0x11, 0x22, 0x33};
  EXPECT_THROW(DecodeJPEG(nullptr, 0, {}), EJPEGError);
  EXPECT_THROW(DecodeJPEG(garbage.data(), garbage.size(), {}), EJPEGError);
  EXPECT_THROW(ReadJPEGHeader(nullptr, 0), EJPEGError);
}

// A decode in one pass reports its rows as they come out: a growing count up to the height,
// the rows reported done already holding their final pixels. An 8-bit decode has its colours
// from the first report on.
TEST(DecodeJPEG, ReportsTheRowsDoneAsTheyComeOut) {
  const std::vector<uint8_t> data = FileBytes(testing::TestData("jpeg/testorig.jpg"));
  for (const bool eight : {false, true}) {
    SCOPED_TRACE(eight);
    TJPEGDecodeSettings settings;
    settings.eight_bit = eight;
    std::vector<int> counts;
    std::vector<uint8_t> first_rows;
    bool palette_at_first = false;
    const TJPEGDecodeResult result =
        DecodeJPEG(data.data(), data.size(), settings, {}, {}, [&](const TBitmap& picture, int n) {
          if (counts.empty()) {
            palette_at_first = !picture.Palette().empty();
            first_rows.assign(picture.ScanLine(0), picture.ScanLine(0) + picture.Width());
          }
          counts.push_back(n);
        });
    ASSERT_GT(counts.size(), 2u);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_LT(counts.front(), 149);
    EXPECT_EQ(counts.back(), 149);
    EXPECT_EQ(palette_at_first, eight);
    EXPECT_EQ(first_rows,
              std::vector<uint8_t>(result.picture.ScanLine(0),
                                   result.picture.ScanLine(0) + result.picture.Width()));
  }
}

TEST(DecodeJPEG, TruncatedFileDecodesWhatIsThereWithAWarning) {
  std::vector<uint8_t> data = FileBytes(testing::TestData("jpeg/testorig.jpg"));
  // Half the bytes still give the full 227-pixel width and at least one warning.
  data.resize(data.size() / 2);
  const TJPEGDecodeResult result = DecodeJPEG(data.data(), data.size(), {});
  EXPECT_EQ(result.picture.Width(), 227);
  EXPECT_GT(result.warnings, 0);
}

TEST(DecodeJPEG, HostileFrameSizeIsRefusedBeforeAllocating) {
  std::vector<uint8_t> data = FileBytes(testing::TestData("jpeg/testorig.jpg"));
  // Finds the first SOF0 marker, FF C0. After the marker come two length bytes and one precision
  // byte, so the bytes at i+5..i+8 are the height and the width, both set to 65535.
  for (size_t i = 0; i + 9 < data.size(); ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xC0) {
      data[i + 5] = data[i + 6] = data[i + 7] = data[i + 8] = 0xFF;  // 65535 x 65535
      break;
    }
  }
  EXPECT_THROW(DecodeJPEG(data.data(), data.size(), {}), EInvalidGraphic);
}

TEST(TJPEGImage, StartsWithTheDefaultOptions) {
  const TJPEGImage j;
  EXPECT_EQ(j.CompressionQuality(), 90);
  EXPECT_TRUE(j.Smoothing());
  EXPECT_FALSE(j.Grayscale());
  EXPECT_EQ(j.Performance(), TJPEGPerformance::jpBestQuality);
  EXPECT_FALSE(j.ProgressiveEncoding());
  EXPECT_FALSE(j.ProgressiveDisplay());
  EXPECT_EQ(j.PixelFormat(), TJPEGPixelFormat::jf24Bit);
  EXPECT_EQ(j.Scale(), TJPEGScale::jsFullSize);
  EXPECT_TRUE(j.Empty());
}

// The copy shares the source's data and bitmap. Changing the scale drops the bitmap and halves the
// size, rounding up: 227 to 114 and 149 to 75. Asking for the Bitmap after switching to 8-bit
// decodes again at that format.
TEST(TJPEGImage, ScaleAndPixelFormatRedecodeSharedData) {
  TJPEGImage source;
  TMemoryStream in(FileBytes(testing::TestData("jpeg/testorig.jpg")));
  source.LoadFromStream(in);
  source.DIBNeeded();
  TJPEGImage j;
  j.Assign(source);
  EXPECT_TRUE(j.HasBitmap());
  j.SetScale(TJPEGScale::jsHalf);
  EXPECT_FALSE(j.HasBitmap());
  EXPECT_EQ(j.Width(), 114);
  EXPECT_EQ(j.Height(), 75);
  j.SetPixelFormat(TJPEGPixelFormat::jf8Bit);
  EXPECT_EQ(j.Bitmap().BitCount(), 8);
  EXPECT_EQ(j.Bitmap().Width(), 114);
  j.Compress();
  TMemoryStream out;
  j.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), j.Data());
  EXPECT_EQ(ReadJPEGHeader(out.Bytes().data(), out.Bytes().size()).width, 114);
}

// When the picture came from a bitmap, changing options keeps its pixels. Compress then applies
// grayscale, so the output has one component.
TEST(TJPEGImage, BitmapSourceKeepsItsPixelsWhenOptionsChange) {
  TJPEGImage j;
  j.Assign(TestPicture(10, 8));
  j.SetScale(TJPEGScale::jsQuarter);
  j.SetGrayscale(true);
  EXPECT_TRUE(j.HasBitmap());
  j.Compress();
  EXPECT_EQ(ReadJPEGHeader(j.Data().data(), j.Data().size()).components, 1);
}

TEST(TJPEGImage, LoadingGarbageRaisesAndKeepsNothing) {
  TJPEGImage j;
  TMemoryStream in(std::vector<uint8_t>{1, 2, 3});
  // A failed load leaves the image empty instead of half filled.
  EXPECT_THROW(j.LoadFromStream(in), EJPEGError);
  EXPECT_TRUE(j.Empty());
}

// The halving finds the boundary of a rule at either end in at most seven questions, and asks
// about the quality it gives and its neighbour across the boundary.
TEST(HalveQualityRange, FindsTheBoundaryFromEitherEnd) {
  // With kLow the rule holds for q <= boundary, and with kHigh for q >= boundary. A boundary
  // outside the range, such as 0 with kLow on 1..100, means nothing holds and nothing is found.
  // The 100 qualities need at most seven halvings. trials equals the number of distinct qualities
  // asked, so none is asked twice.
  const struct {
    int lowest;
    int highest;
    TQualityEnd end;
    int boundary;  // the last quality that holds, counted from the rule's end
    std::optional<int> found;
  } cases[] = {
      {1, 100, TQualityEnd::kLow, 0, std::nullopt},
      {1, 100, TQualityEnd::kLow, 1, 1},
      {1, 100, TQualityEnd::kLow, 37, 37},
      {1, 100, TQualityEnd::kLow, 100, 100},
      {1, 100, TQualityEnd::kHigh, 101, std::nullopt},
      {1, 100, TQualityEnd::kHigh, 100, 100},
      {1, 100, TQualityEnd::kHigh, 64, 64},
      {1, 100, TQualityEnd::kHigh, 1, 1},
      {0, 63, TQualityEnd::kLow, 0, 0},
      {0, 63, TQualityEnd::kHigh, 20, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.boundary);
    std::set<int> asked;
    const TQualityBoundary found = HalveQualityRange(c.lowest, c.highest, c.end, [&](int q) {
      EXPECT_GE(q, c.lowest);
      EXPECT_LE(q, c.highest);
      asked.insert(q);
      return c.end == TQualityEnd::kLow ? q <= c.boundary : q >= c.boundary;
    });
    EXPECT_EQ(found.quality, c.found);
    EXPECT_LE(found.trials, 7);
    EXPECT_EQ(found.trials, static_cast<int>(asked.size()));
    const int across = c.end == TQualityEnd::kLow ? c.boundary + 1 : c.boundary - 1;
    if (c.found) {
      EXPECT_TRUE(asked.count(*c.found));
    }
    if (across >= c.lowest && across <= c.highest) {
      EXPECT_TRUE(asked.count(across));
    }
  }
}

// Halving the range 1..100 takes at most seven compressions, whatever the budget.
TEST(FindTargetQuality, HalvesTheRangeAndKeepsTheOtherSettings) {
  const TBitmap picture = TestPicture(83, 61);
  TJPEGCompressSettings mono;
  mono.grayscale = true;
  mono.optimize = true;
  for (const int q : {1, 37, 99, 100}) {
    SCOPED_TRACE(q);
    mono.quality = static_cast<uint8_t>(q);
    // The budget is the exact size at q, so q fits and the quality found is q or higher. A higher
    // quality can fit only if its output is no larger.
    const auto budget = static_cast<int64_t>(CompressJPEG(picture, mono).size());
    const TTargetQuality found = FindTargetQuality(picture, mono, budget);
    ASSERT_TRUE(found.quality.has_value());
    EXPECT_GE(*found.quality, q);
    EXPECT_LE(found.size, budget);
    EXPECT_LE(found.encodes, 7);
  }
  // Ten bytes is below any output. No quality is found, and the size reported is that of quality
  // 1, the smallest setting.
  const TTargetQuality none = FindTargetQuality(picture, mono, 10);
  EXPECT_FALSE(none.quality.has_value());
  mono.quality = 1;
  EXPECT_EQ(none.size, static_cast<int64_t>(CompressJPEG(picture, mono).size()));
}

// A search whose stop is asked for ends before its next compression.
TEST(FindTargetQuality, AStopEndsItBeforeTheNextCompression) {
  std::stop_source stop;
  // The stop is requested before the call, so the search throws ECancelled without compressing.
  stop.request_stop();
  EXPECT_THROW(FindTargetQuality(TestPicture(83, 61), {}, 1000, stop.get_token()), ECancelled);
}

}  // namespace
}  // namespace pelora
