#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ios>
#include <limits>
#include <stop_token>
#include <string>
#include <utility>

#include "../platform/jpeg_test_util.h"
#include "imaging/butteraugli.h"
#include "imaging/difference_map.h"
#include "imaging/metrics.h"
#include "platform/jpeg/jpeg_codec.h"

namespace pelora {
namespace {

using testing::CommandOutput;
using testing::TempDir;

// Gradients and stripes with a little deterministic noise, so that every distortion below has
// texture to work on.
TBitmap Textured(int width, int height) {
  TBitmap picture = testing::TestPicture(width, height);
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.ScanLine(y);
    for (int i = 0; i < width * 3; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const int v = row[i] + static_cast<int>(seed >> 29) - 4;
      row[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
  return picture;
}

TBitmap RoundTrip(const TBitmap& picture, uint8_t quality, bool grayscale, bool eight_bit) {
  TJPEGCompressSettings compress;
  compress.quality = quality;
  compress.grayscale = grayscale;
  const std::vector<uint8_t> bytes = CompressJPEG(picture, compress);
  TJPEGDecodeSettings decode;
  decode.grayscale = grayscale;
  decode.eight_bit = eight_bit;
  return DecodeJPEG(bytes.data(), bytes.size(), decode).picture;
}

TBitmap Noisy(const TBitmap& picture) {
  TBitmap out = picture;
  uint32_t seed = 99;
  for (int y = 0; y < out.Height(); ++y) {
    uint8_t* row = out.ScanLine(y);
    for (int i = 0; i < out.Width() * 3; ++i) {
      seed = seed * 22695477u + 1u;
      const int v = row[i] + static_cast<int>((seed >> 16) % 41) - 20;
      row[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
  return out;
}

struct DistortionCase {
  const char* name;
  std::function<TBitmap(const TBitmap&)> distort;
};

class MetricsAgainstPeers : public ::testing::TestWithParam<DistortionCase> {};

// ImageMagick's PSNR and a plain two-dimensional SSIM written apart from ours must agree with
// the program's figures for 24-bit, palette and grey renditions alike.
TEST_P(MetricsAgainstPeers, AgreeWithImageMagickAndTheReferenceSsim) {
  const TBitmap reference = Textured(37, 29);
  const TBitmap distorted = GetParam().distort(reference);
  TempDir dir;
  reference.SaveToFile(dir.File("a.bmp"));
  distorted.SaveToFile(dir.File("b.bmp"));
  testing::WritePPM(reference, dir.File("a.ppm"));
  testing::WritePPM(distorted, dir.File("b.ppm"));

  const std::string magick = CommandOutput("compare -metric PSNR " + dir.File("a.bmp") + " " +
                                           dir.File("b.bmp") + " null: 2>&1");
  ASSERT_FALSE(magick.empty()) << "ImageMagick's compare gave nothing (scripts/setup installs it)";
  EXPECT_NEAR(PeakSignalToNoiseRatio(reference, distorted), std::stod(magick), 0.05) << magick;

  const std::string python = CommandOutput("python3 " + std::string(PELORA_SSIM_REFERENCE) + " " +
                                           dir.File("a.ppm") + " " + dir.File("b.ppm"));
  ASSERT_FALSE(python.empty()) << "the reference SSIM script gave nothing";
  const std::optional<double> ssim = StructuralSimilarity(reference, distorted);
  ASSERT_TRUE(ssim.has_value());
  EXPECT_NEAR(*ssim, std::stod(python), 0.0001) << python;
  EXPECT_LT(*ssim, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Distortions, MetricsAgainstPeers,
    ::testing::Values(
        DistortionCase{"Quality90",
                       [](const TBitmap& p) { return RoundTrip(p, 90, false, false); }},
        DistortionCase{"Quality20",
                       [](const TBitmap& p) { return RoundTrip(p, 20, false, false); }},
        DistortionCase{"EightBit", [](const TBitmap& p) { return RoundTrip(p, 60, false, true); }},
        DistortionCase{"Mono", [](const TBitmap& p) { return RoundTrip(p, 60, true, false); }},
        DistortionCase{"Noise", Noisy}),
    [](const ::testing::TestParamInfo<DistortionCase>& info) { return info.param.name; });

TEST(PeakSignalToNoiseRatio, AveragesTheSquaredErrorOverAllThreeChannels) {
  TBitmap a(2, 1, TPixelFormat::pf24bit);
  TBitmap b = a;
  b.SetPixelColor(1, 0, RGBQuad(0, 10, 0));
  // One sample of six is off by 10: MSE = 100 / 6.
  EXPECT_NEAR(PeakSignalToNoiseRatio(a, b), 10.0 * std::log10(255.0 * 255.0 * 6.0 / 100.0), 1e-9);
}

TEST(Metrics, IdenticalPicturesGiveInfinityAndOne) {
  const TBitmap a = Textured(40, 30);
  TBitmap palette = a;
  palette.SetPixelFormat(TPixelFormat::pf8bit);
  TBitmap same_colours = palette;
  same_colours.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_EQ(PeakSignalToNoiseRatio(a, a), std::numeric_limits<double>::infinity());
  EXPECT_EQ(PeakSignalToNoiseRatio(palette, same_colours), std::numeric_limits<double>::infinity());
  EXPECT_NEAR(StructuralSimilarity(palette, same_colours).value(), 1.0, 1e-6);
}

TEST(Metrics, RefusePicturesOfDifferentSizes) {
  EXPECT_THROW(PeakSignalToNoiseRatio(Textured(20, 20), Textured(20, 21)), EPictureSizeMismatch);
  EXPECT_THROW(StructuralSimilarity(Textured(20, 20), Textured(21, 20)), EPictureSizeMismatch);
}

TEST(StructuralSimilarity, NeedsRoomForTheWholeWindow) {
  EXPECT_FALSE(StructuralSimilarity(Textured(10, 40), Textured(10, 40)).has_value());
  EXPECT_FALSE(StructuralSimilarity(Textured(40, 10), Textured(40, 10)).has_value());
  EXPECT_TRUE(StructuralSimilarity(Textured(11, 11), Textured(11, 11)).has_value());
}

// Below the window's size the pair still gives the PSNR; pictures of different sizes give
// neither.
TEST(PsnrAndSsim, GivesThePsnrAloneWhereTheWindowDoesNotFit) {
  for (const auto& [width, height] : {std::pair{10, 40}, std::pair{40, 10}, std::pair{2, 3}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const TBitmap a = Textured(width, height);
    const TBitmap b = Noisy(a);
    const TQualityFigures both = PsnrAndSsim(a, b);
    EXPECT_EQ(both.psnr, PeakSignalToNoiseRatio(a, b));
    EXPECT_FALSE(both.ssim.has_value());
  }
  EXPECT_THROW(PsnrAndSsim(Textured(20, 20), Textured(20, 21)), EPictureSizeMismatch);
}

// A stop asked for ends every figure with ECancelled, on one thread or several.
TEST(Metrics, EndWhenAStopIsAskedFor) {
  const TBitmap a = Textured(300, 40);
  const TBitmap b = Noisy(a);
  std::stop_source stop;
  stop.request_stop();
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    EXPECT_THROW(PeakSignalToNoiseRatio(a, b, stop.get_token(), threads), ECancelled);
    EXPECT_THROW(StructuralSimilarity(a, b, stop.get_token(), threads), ECancelled);
    EXPECT_THROW(PsnrAndSsim(a, b, stop.get_token(), threads), ECancelled);
  }
}

// A large picture is measured by several threads, each over its own rows; the figures must
// not move by a bit for any number of them, rows that do not split evenly included.
TEST(Metrics, AreTheSameToTheLastBitOnAnyNumberOfThreads) {
  const TBitmap a = Textured(97, 83);
  const TBitmap noisy = Noisy(a);
  const TBitmap palette = RoundTrip(a, 30, false, true);
  ASSERT_EQ(palette.BitCount(), 8);
  for (const TBitmap* distorted : {&noisy, &palette}) {
    const double psnr = PeakSignalToNoiseRatio(a, *distorted, {}, 1);
    const double ssim = StructuralSimilarity(a, *distorted, {}, 1).value();
    for (const int threads : {2, 3, 7, 0}) {
      SCOPED_TRACE(threads);
      EXPECT_EQ(PeakSignalToNoiseRatio(a, *distorted, {}, threads), psnr);
      EXPECT_EQ(StructuralSimilarity(a, *distorted, {}, threads).value(), ssim);
      // Both at once, where the parts' rows overlap by the window's height less one: each
      // row's error counts once.
      const TQualityFigures both = PsnrAndSsim(a, *distorted, {}, threads);
      EXPECT_EQ(both.psnr, psnr);
      EXPECT_EQ(both.ssim.value(), ssim);
    }
  }
  // More threads than rows of window positions: one row each, the rest idle.
  const TBitmap flat = Textured(40, 12);
  EXPECT_EQ(StructuralSimilarity(flat, Noisy(flat), {}, 5).value(),
            StructuralSimilarity(flat, Noisy(flat), {}, 1).value());
}

// The figures of a few pictures to the last bit, so that a faster way of working them out (other
// cuts of the work into threads, columns or passes) is seen to give exactly the same numbers.
// The widths are no multiples of any vector or tile width; the smallest leave room for one
// window position and a few, and 139 for one tile and one position more. The similarity window's
// filter uses fused multiply-adds on processors that have them (x86-64-v3 on), which round
// differently, so there are two sets. Which multiply-adds are fused is the compiler's choice too:
// the similarity is pinned as the optimised GCC build, the one users run, works it out (clang's
// sanitizer tree differs in the last bits); the PSNR, a plain sum, is the same from either.
TEST(Metrics, KeepEveryBitOfTheirFigures) {
#if defined(__x86_64__) && defined(__GNUC__)
#if defined(__clang__) || !defined(__OPTIMIZE__)
  constexpr bool kSimilarityPinned = false;
#else
  constexpr bool kSimilarityPinned = true;
#endif
  // x86-64-v3's features by name: older compilers do not know the level's own name.
  const bool fused = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                     __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  struct Pinned {
    int width;
    int height;
    bool palette;
    double psnr;
    double ssim_fused;
    double ssim_plain;
  };
  const Pinned pinned[] = {
      {1237, 61, false, 0x1.acbfc82a7f4b4p+4, 0x1.b35f85b9ad287p-1, 0x1.b35f85a759516p-1},
      {1237, 61, true, 0x1.5bcd22735f63bp+4, 0x1.64c8f0d20bd6ep-1, 0x1.64c8f13a404d4p-1},
      {11, 11, false, 0x1.b7395a54aa4c8p+4, 0x1.eab488p-1, 0x1.eab48cp-1},
      {13, 12, false, 0x1.b2cefc8b7e2bp+4, 0x1.f079515555555p-1, 0x1.f07952aaaaaabp-1},
      {27, 14, true, 0x1.5e2052c160412p+4, 0x1.b0ff73c3c3c3cp-1, 0x1.b0ff74b4b4b4bp-1},
      {139, 12, false, 0x1.ae7c8f7758bbap+4, 0x1.e6b2cd711dc47p-1, 0x1.e6b2cd8ee23b9p-1},
  };
  for (const Pinned& p : pinned) {
    SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height) +
                 (p.palette ? " palette" : ""));
    const TBitmap a = Textured(p.width, p.height);
    TBitmap distorted = Noisy(a);
    if (p.palette) distorted.SetPixelFormat(TPixelFormat::pf8bit);
    for (const int threads : {1, 2}) {
      SCOPED_TRACE(threads);
      const double psnr = PeakSignalToNoiseRatio(a, distorted, {}, threads);
      const double ssim = StructuralSimilarity(a, distorted, {}, threads).value();
      const TQualityFigures both = PsnrAndSsim(a, distorted, {}, threads);
      EXPECT_EQ(psnr, p.psnr) << std::hexfloat << psnr;
      EXPECT_EQ(both.psnr, p.psnr) << std::hexfloat << both.psnr;
      EXPECT_EQ(both.ssim.value(), ssim) << std::hexfloat << both.ssim.value();
      if (kSimilarityPinned) {
        EXPECT_EQ(ssim, fused ? p.ssim_fused : p.ssim_plain) << std::hexfloat << ssim;
      }
    }
  }
#else
  GTEST_SKIP() << "the figures are pinned for x86-64 processors only";
#endif
}

TEST(Metrics, FallAsTheQualityFalls) {
  const TBitmap a = Textured(64, 48);
  const TBitmap fine = RoundTrip(a, 95, false, false);
  const TBitmap coarse = RoundTrip(a, 10, false, false);
  EXPECT_GT(PeakSignalToNoiseRatio(a, fine), PeakSignalToNoiseRatio(a, coarse));
  EXPECT_GT(StructuralSimilarity(a, fine).value(), StructuralSimilarity(a, coarse).value());
}

// The distance of libjxl's butteraugli: none between identical pictures, and growing as the
// quality falls; a palette rendition is read by its colours.
TEST(ButteraugliDistance, IsZeroForTheSamePictureAndGrowsWithTheDamage) {
  ASSERT_TRUE(ButteraugliAvailable()) << "this build has no libjxl butteraugli (libjxl-dev 0.7)";
  const TBitmap a = Textured(64, 48);
  EXPECT_EQ(ButteraugliDistance(a, a), 0.0);
  const double fine = ButteraugliDistance(a, RoundTrip(a, 95, false, false));
  const double coarse = ButteraugliDistance(a, RoundTrip(a, 10, false, false));
  EXPECT_GT(fine, 0.0);
  EXPECT_GT(coarse, fine);
  EXPECT_GT(ButteraugliDistance(a, RoundTrip(a, 60, false, true)), 0.0);
  EXPECT_THROW(ButteraugliDistance(a, Textured(64, 47)), EPictureSizeMismatch);
}

// Black where nothing changed, red for the small errors of a good rendition, white for
// large ones.
TEST(DifferenceHeatMap, ColoursTheLargestChannelError) {
  TBitmap a(4, 1, TPixelFormat::pf24bit);
  TBitmap b = a;
  b.SetPixelColor(1, 0, RGBQuad(0, 2, 0));    // 2 × gain 10 = 20: a dark red
  b.SetPixelColor(2, 0, RGBQuad(1, 0, 9));    // the larger error counts: 90
  b.SetPixelColor(3, 0, RGBQuad(0, 0, 200));  // far beyond: white
  const TBitmap map = DifferenceHeatMap(a, b);
  ASSERT_EQ(map.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(map.PixelColor(0, 0), RGBQuad(0, 0, 0));
  EXPECT_EQ(map.PixelColor(1, 0), RGBQuad(60, 0, 0));
  EXPECT_EQ(map.PixelColor(2, 0), RGBQuad(255, 15, 0));
  EXPECT_EQ(map.PixelColor(3, 0), RGBQuad(255, 255, 255));
  EXPECT_THROW(DifferenceHeatMap(a, Textured(4, 2)), EPictureSizeMismatch);
}

}  // namespace
}  // namespace pelora
