// The conversion of an embedded profile to sRGB: the matrix-shaper path against Little CMS, and
// the same result whether the rows are converted in one band or several.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "platform/colour/icc.h"
#include "wide_profile.h"

namespace pelora {
namespace {

using testing::WideProfile;

std::vector<uint8_t> RandomPixels(size_t pixels) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(pixels * 3);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

TEST(SRGBConversion, MatrixShaperPathAgreesWithLittleCmsWithinOneLevel) {
  for (const bool parametric : {false, true}) {
    SCOPED_TRACE(parametric ? "parametric curve" : "gamma");
    const std::vector<uint8_t> profile = WideProfile(parametric);
    const std::unique_ptr<TSRGBConversion> ours =
        TSRGBConversion::Make(profile.data(), profile.size(), TColourData::kBGR);
    ASSERT_TRUE(ours);
    EXPECT_TRUE(ours->UsesMatrixShaper());
    cmsHPROFILE in =
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM theirs =
        cmsCreateTransform(in, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(theirs, nullptr);
    const std::vector<uint8_t> pixels = RandomPixels(100000);
    std::vector<uint8_t> a(pixels.size()), b(pixels.size());
    ours->Convert(pixels.data(), a.data(), pixels.size() / 3);
    cmsDoTransform(theirs, pixels.data(), b.data(),
                   static_cast<cmsUInt32Number>(pixels.size() / 3));
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    EXPECT_LE(worst, 1);
    // Converting in place gives the same.
    std::vector<uint8_t> in_place = pixels;
    ours->Convert(in_place.data(), in_place.data(), in_place.size() / 3);
    EXPECT_EQ(in_place, a);
    cmsDeleteTransform(theirs);
    cmsCloseProfile(srgb);
    cmsCloseProfile(in);
  }
}

TEST(SRGBConversion, RowsInBandsAreTheRowsOneByOne) {
  const std::vector<uint8_t> profile = WideProfile(false);
  const std::unique_ptr<TSRGBConversion> conversion =
      TSRGBConversion::Make(profile.data(), profile.size(), TColourData::kBGR);
  ASSERT_TRUE(conversion);
  // 700 rows of 300 pixels with 4 bytes of padding: several bands on any machine with more
  // than one core.
  constexpr size_t kWidth = 300, kRows = 700, kStride = kWidth * 3 + 4;
  const std::vector<uint8_t> source = RandomPixels(kStride * kRows / 3 + 1);
  std::vector<uint8_t> banded = source;
  conversion->ConvertRows(banded.data(), kStride, banded.data(), kStride, kWidth, kRows);
  std::vector<uint8_t> one_by_one = source;
  for (size_t y = 0; y < kRows; ++y) {
    conversion->Convert(one_by_one.data() + y * kStride, one_by_one.data() + y * kStride, kWidth);
  }
  EXPECT_EQ(banded, one_by_one);
  EXPECT_NE(banded, source);
}

}  // namespace
}  // namespace pelora
