/*
 * Checks the four picture codecs: JPEG, WebP, AVIF and JPEG XL. It covers decoding source files to
 * upright sRGB, the encode–decode round trip through a temporary file, and the search for the
 * highest quality within a byte budget. It also covers the tools' quality scales, refusal of
 * damaged or oversized input, and loading codec libraries on first use. Encoder output is compared
 * byte for byte with cwebp's, and renditions pixel for pixel with reference renditions from
 * helpers. Round-trip cases point TMPDIR at their own folder to check that nothing is left there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "../support/scoped_env.h"
#include "../support/test_data.h"
#include "codec_test_util.h"
#include "jpeg_test_util.h"
#include "platform/bitmap/orientation.h"
#include "platform/cancel.h"
#include "platform/codec/codec.h"
#include "platform/codec/lazy_library.h"
#include "platform/jpeg/jpeg_codec.h"
#include "platform/stream/stream.h"

namespace pelora {
namespace {

// Small enough that AVIF, the slowest of the codecs, codes it in milliseconds.
TBitmap Picture() {
  return testing::TestPicture(37, 29);
}

// Mean absolute difference per channel byte over the first 3×width bytes of each row, so row
// padding is skipped. Two 1×1 pictures differing by 3 in one channel give 3/(3·1·1) = 1.0. A size
// mismatch fails the case and returns 255, the worst possible mean.
double MeanDifference(const TBitmap& a, const TBitmap& b) {
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_EQ(a.Height(), b.Height());
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 255;
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width() * 3; ++x) sum += std::abs(a.ScanLine(y)[x] - b.ScanLine(y)[x]);
  }
  return sum / (3.0 * a.Width() * a.Height());
}

// Exact comparison of each row's 3×width pixel bytes, ignoring padding; pictures of different
// sizes never match.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + 3 * a.Width(), b.ScanLine(y))) return false;
  }
  return true;
}

// small.png's picture in an Adobe RGB-like profile's numbers, coded losslessly, tagged with
// the profile and turned (see tests/data/picture/README.md).
struct SourceCase {
  TCodec codec;
  const char* file;
  // The EXIF orientation the file carries, which SourceFacts must report.
  int orientation;
  bool raw_decode_is_stored;  // DecodePicture gives the stored, unconverted pixels
};
const SourceCase kSources[] = {
    {TCodec::kWebP, "picture/turned-adobe.webp", 6, true},
    {TCodec::kAvif, "picture/turned-adobe.avif", 7, true},
    // djxl's rendering, which DecodePicture follows, is already upright.
    {TCodec::kJxl, "picture/turned-adobe.jxl", 6, false},
};

TEST(SourcePicture, WebPAvifAndJxlOpenUprightAndInSrgb) {
  const std::vector<uint8_t> plain = testing::FileBytes(testing::TestData("picture/small.webp"));
  // The plain WebP, which has no metadata, is the sRGB reference every source is measured against.
  const TBitmap srgb = DecodePicture(TCodec::kWebP, plain.data(), plain.size());
  ASSERT_EQ(srgb.Width(), 40);
  for (const SourceCase& c : kSources) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = testing::FileBytes(testing::TestData(c.file));
    const TSourceFacts facts = SourceFacts(c.codec, bytes.data(), bytes.size());
    EXPECT_EQ(facts.orientation, c.orientation);
    // Each source's ICC profile block is 568 bytes long.
    EXPECT_EQ(facts.blocks.icc.size(), 568u);
    // The EXIF block is read from WebP's chunk; AVIF's file has none, JPEG XL's box is not read.
    EXPECT_EQ(facts.blocks.exif.empty(), c.codec != TCodec::kWebP);
    // As stored, but in sRGB: the numbers come back to the picture's.
    const TBitmap stored = DecodeSourcePicture(c.codec, bytes.data(), bytes.size(), false);
    EXPECT_LE(MeanDifference(stored, srgb), 1.5);
    if (c.raw_decode_is_stored) {
      // For WebP and AVIF the plain decode skips the conversion, so it strays by more than 5 on
      // average, showing the conversion does real work.
      EXPECT_GT(MeanDifference(DecodePicture(c.codec, bytes.data(), bytes.size()), srgb), 5.0);
    }
    // Upright: the same pixels, turned as the orientation says.
    const TBitmap upright = DecodeSourcePicture(c.codec, bytes.data(), bytes.size(), true);
    // Orientations 6 and 7 swap the axes, so the 40-wide stored picture stands 26 wide once
    // upright.
    EXPECT_EQ(upright.Width(), 26);
    // Turning the stored decode with OrientBitmap must give exactly the upright decode.
    EXPECT_TRUE(SamePixels(upright, OrientBitmap(stored, c.orientation)));
  }
  // A file without metadata opens as it is.
  EXPECT_TRUE(
      SamePixels(DecodeSourcePicture(TCodec::kWebP, plain.data(), plain.size(), true), srgb));
  // Without metadata the orientation is 1.
  EXPECT_EQ(SourceFacts(TCodec::kWebP, plain.data(), plain.size()).orientation, 1);
}

class CodecRoundTripTest : public ::testing::TestWithParam<TCodec> {
 protected:
  // tmp_ is the folder TMPDIR names, so an empty tmp_ means the round trip cleaned up after
  // itself.
  bool TemporaryFolderEmpty() const { return std::filesystem::is_empty(tmp_.Path()); }
  testing::TempDir dir_;
  testing::TempDir tmp_;
  testing::ScopedEnv tmpdir_{"TMPDIR", tmp_.Path()};
};

// At each quality, the round trip must leave the folder empty and return the same bytes as a
// direct encode. Its rendition must match, pixel for pixel, the reference decoding of those bytes
// once written to dir_.
TEST_P(CodecRoundTripTest, RenditionIsTheReferenceDecodingOfTheFileItMeasured) {
  const TBitmap picture = Picture();
  for (const int quality : {20, 75}) {
    const TCodecRoundTrip trip = CodecRoundTrip(GetParam(), picture, quality);
    EXPECT_TRUE(TemporaryFolderEmpty());
    EXPECT_EQ(trip.file_size, static_cast<int64_t>(trip.file.size()));
    EXPECT_EQ(trip.file, EncodePicture(GetParam(), picture, quality));
    const std::string kept = dir_.Write("kept", trip.file);
    const TBitmap reference = testing::ReferenceRendition(dir_, GetParam(), kept);
    ASSERT_EQ(trip.rendition.PixelFormat(), TPixelFormat::pf24bit);
    ASSERT_EQ(trip.rendition.Width(), 37);
    ASSERT_EQ(trip.rendition.Height(), 29);
    EXPECT_EQ(testing::DifferingPixels(trip.rendition, reference), 0) << quality;
  }
}

TEST_P(CodecRoundTripTest, SizeSearchFindsTheHighestQualityWithinTheBudget) {
  const TBitmap picture = Picture();
  const TCodec codec = GetParam();
  // The budget is the size of the quality-50 file, so the search must land at 50 or above.
  const int64_t budget = static_cast<int64_t>(EncodePicture(codec, picture, 50).size());
  const TTargetQuality found = FindCodecQuality(codec, picture, budget);
  ASSERT_TRUE(found.quality.has_value());
  EXPECT_GE(*found.quality, 50);
  // Seven encodes are enough to halve 101 candidates down to one, since 2^7 = 128.
  EXPECT_LE(found.encodes, 7);
  EXPECT_EQ(found.size, static_cast<int64_t>(EncodePicture(codec, picture, *found.quality).size()));
  EXPECT_LE(found.size, budget);
  // Unless the search reached 100, one step higher must overshoot the budget, so the quality found
  // is the highest that fits.
  if (*found.quality < 100) {
    EXPECT_GT(EncodePicture(codec, picture, *found.quality + 1).size(), budget);
  }
  // A 10-byte budget fits no quality, so no value comes back.
  EXPECT_FALSE(FindCodecQuality(codec, picture, 10).quality.has_value());
}

TEST_P(CodecRoundTripTest, SizeSearchStopsWhenAStopIsAskedFor) {
  std::stop_source stop;
  stop.request_stop();
  // A stop requested before the call makes the search throw ECancelled.
  EXPECT_THROW(FindCodecQuality(GetParam(), Picture(), 1000, stop.get_token()), ECancelled);
}

TEST_P(CodecRoundTripTest, RoundTripWithoutATemporaryFolderFailsLeavingNothing) {
  // Pointing TMPDIR at a folder that does not exist makes the round trip throw EStreamError, and
  // tmp_ stays empty.
  const testing::ScopedEnv missing("TMPDIR", tmp_.File("missing"));
  EXPECT_THROW(CodecRoundTrip(GetParam(), Picture(), 50), EStreamError);
  EXPECT_TRUE(TemporaryFolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryCodec, CodecRoundTripTest,
                         ::testing::Values(TCodec::kJpeg, TCodec::kWebP, TCodec::kAvif,
                                           TCodec::kJxl),
                         [](const auto& info) { return std::string(CodecInfo(info.param).name); });

TEST(WebP, CodesTheBytesCwebpWrites) {
  const testing::TempDir dir;
  const TBitmap picture = Picture();
  // At qualities 0 through 100, ends included, the WebP encoder must write exactly the bytes cwebp
  // writes.
  for (const int quality : {0, 37, 75, 100}) {
    EXPECT_EQ(EncodePicture(TCodec::kWebP, picture, quality),
              testing::CwebpBytes(dir, picture, quality))
        << quality;
  }
}

TEST(WebP, TransparencyIsComposedOverWhite) {
  const testing::TempDir dir;
  // Three pixels, lossless so that the colours come back exactly: red fully transparent, blue half
  // covering, green opaque.
  const std::string header =
      "P7\nWIDTH 3\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<uint8_t> pam(header.begin(), header.end());
  for (const uint8_t byte : {255, 0, 0, 0, 0, 0, 255, 128, 0, 255, 0, 255}) pam.push_back(byte);
  const std::string source = dir.Write("alpha.pam", pam);
  testing::RunTool("cwebp -quiet -lossless -exact " + testing::ShellQuoted(source) + " -o " +
                   testing::ShellQuoted(dir.File("alpha.webp")));
  const std::vector<uint8_t> file = testing::FileBytes(dir.File("alpha.webp"));
  const TBitmap decoded = DecodePicture(TCodec::kWebP, file.data(), file.size());
  ASSERT_EQ(decoded.Width(), 3);
  EXPECT_EQ(decoded.PixelColor(0, 0), RGBQuad(255, 255, 255));
  // Over white, blue at alpha 128 keeps blue at 255 and gives 255·(1 − 128/255) = 127 for red and
  // green; the fully transparent red becomes pure white.
  EXPECT_EQ(decoded.PixelColor(1, 0), RGBQuad(127, 127, 255));
  EXPECT_EQ(decoded.PixelColor(2, 0), RGBQuad(0, 255, 0));
}

// Quality maps down to AVIF quantizers 0 through 63 and to JPEG XL distances 0 through 25. The
// quantizer already stops at 60 for quality 5 and 4, and the distance caps at 25.0 from quality 4
// down.
TEST(CodecQuality, AvifAndJxlFollowTheirToolsScales) {
  const struct {
    int quality;
    int quantizer;
    double distance;
  } cases[] = {
      {100, 0, 0.0}, {99, 1, 0.19},   {90, 6, 1.0},    {75, 16, 2.35}, {50, 32, 4.6},
      {30, 44, 6.4}, {10, 57, 12.65}, {5, 60, 22.025}, {4, 60, 25.0},  {0, 63, 25.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AvifQuantizer(c.quality), c.quantizer) << c.quality;
    EXPECT_NEAR(JxlDistance(c.quality), c.distance, 1e-9) << c.quality;
  }
}

TEST(CodecNames, NameEveryCodecOnce) {
  // Four codecs; each name maps back to its codec, and CodecInfo returns the table's own entry, as
  // the address comparison shows.
  ASSERT_EQ(Codecs().size(), 4u);
  for (const TCodecInfo& info : Codecs()) {
    EXPECT_EQ(CodecByName(info.name), info.codec);
    EXPECT_EQ(&CodecInfo(info.codec), &info);
  }
  // Lookup is by exact name, so "JPEG" and the empty string match nothing.
  EXPECT_FALSE(CodecByName("JPEG").has_value());
  EXPECT_FALSE(CodecByName("").has_value());
}

TEST(FindHighestQualityWithin, HalvesTheRangeOfAnyCodec) {
  // Size grows by 10 per quality step from 100, so results can be worked by hand: budget 655
  // allows quality 55 at 650, since 56 would need 660.
  const auto size_at = [](int quality) { return int64_t{100} + 10 * quality; };
  // When nothing fits, the size reported is that of the lowest quality tried: 110 from lowest 1,
  // and 100 from lowest 0 with budget 99.
  const struct {
    int lowest;
    int64_t budget;
    std::optional<int> quality;
    int64_t size;
  } cases[] = {
      {0, 655, 55, 650}, {0, 100, 0, 100},     {1, 100, {}, 110},
      {0, 99, {}, 100},  {1, 5000, 100, 1100},
  };
  for (const auto& c : cases) {
    const TTargetQuality found = FindHighestQualityWithin(c.lowest, 100, c.budget, size_at);
    EXPECT_EQ(found.quality, c.quality) << c.budget;
    EXPECT_EQ(found.size, c.size) << c.budget;
    EXPECT_LE(found.encodes, 7);
  }
}

// A hostile file: what every decoder must refuse with its own clear error.
class HostileFiles : public ::testing::TestWithParam<TCodec> {};

TEST_P(HostileFiles, AreRefusedWithAClearError) {
  const TCodec codec = GetParam();
  const std::string name(CodecInfo(codec).title);
  const std::vector<uint8_t> good = EncodePicture(codec, Picture(), 60);
  // Returns an ECodecError's message, or "decoded" when the bytes were accepted; any other
  // exception escapes and fails the case.
  const auto message_of = [&](const std::vector<uint8_t>& bytes) -> std::string {
    try {
      DecodePicture(codec, bytes.data(), bytes.size());
    } catch (const ECodecError& e) {
      return e.what();
    }
    return "decoded";
  };
  // Three inputs: empty, the first half of a valid file, and the valid file's first 16 bytes
  // followed by 0x5A filler. Each must raise a message that starts with the codec's title and a
  // colon.
  const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> noise(good.size(), 0x5A);
  std::copy_n(good.begin(), std::min<size_t>(16, good.size()), noise.begin());
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, cut, noise}) {
    EXPECT_EQ(message_of(bytes).rfind(name + ": ", 0), 0u) << message_of(bytes);
  }
}

TEST_P(HostileFiles, SizeBeyondThePixelGuardIsRefusedBeforeDecoding) {
  const std::vector<uint8_t> good = EncodePicture(GetParam(), Picture(), 60);
  // The fourth argument caps the pixel count: one below 37×29 = 1073 refuses the picture with
  // EBitmapSizeError, while the default cap decodes it.
  EXPECT_THROW(DecodePicture(GetParam(), good.data(), good.size(), 37 * 29 - 1), EBitmapSizeError);
  EXPECT_EQ(DecodePicture(GetParam(), good.data(), good.size()).Width(), 37);
}

INSTANTIATE_TEST_SUITE_P(NewCodecs, HostileFiles,
                         ::testing::Values(TCodec::kWebP, TCodec::kAvif, TCodec::kJxl),
                         [](const auto& info) { return std::string(CodecInfo(info.param).name); });

// A codec library is opened at the first picture of its codec; one that is missing, or lacks a
// function, fails that picture with the codec's name instead of the program's start.
TEST(LazyLibrary, AMissingLibraryOrFunctionIsACodecErrorNamingTheCodec) {
  try {
    const TLazyLibrary missing("WebP", {"libpelora-missing.so.0"});
    ADD_FAILURE() << "a missing library was opened";
  } catch (const ECodecError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("WebP: the library cannot be loaded"))
        << e.what();
  }
  // A library that opens yields a non-null pointer for a function it has, and throws for one it
  // lacks, naming both the library and the function.
  const TLazyLibrary zlib("zlib", {"libz.so.1"});
  EXPECT_NE(zlib.Symbol("zlibVersion"), nullptr);
  try {
    zlib.Symbol("pelora_missing");
    ADD_FAILURE() << "a missing function was found";
  } catch (const ECodecError& e) {
    EXPECT_STREQ(e.what(), "zlib: the library has no function pelora_missing");
  }
}

}  // namespace
}  // namespace pelora
