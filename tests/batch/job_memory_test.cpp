// The memory a batch job is reckoned to take, by codec and rule.
#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/jpeg_test_util.h"
#include "batch/batch_run.h"

namespace pelora {
namespace {

TEST(JobMemory, ThreePicturesAndTheFileAndWhatTheCoderAndTheRuleAdd) {
  const testing::TempDir dir;
  const std::string path = dir.File("p.bmp");
  testing::TestPicture(100, 50).SaveToFile(path);
  const auto file = static_cast<int64_t>(std::filesystem::file_size(path));
  const uint64_t pixels = 100 * 50;
  const struct {
    TCodec codec;
    TQualityRule::Kind rule;
    uint64_t per_pixel;
  } cases[] = {{TCodec::kJpeg, TQualityRule::Kind::kQuality, 9},
               {TCodec::kJpeg, TQualityRule::Kind::kTargetSsim, 9},
               {TCodec::kWebP, TQualityRule::Kind::kTargetSize, 9 + 6},
               {TCodec::kAvif, TQualityRule::Kind::kQuality, 9 + 24},
               {TCodec::kJxl, TQualityRule::Kind::kQuality, 9 + 64},
               {TCodec::kJxl, TQualityRule::Kind::kTargetButteraugli, 9 + 64 + 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.codec));
    EXPECT_EQ(EstimateJobMemory(path, file, c.codec, c.rule),
              c.per_pixel * pixels + static_cast<uint64_t>(file));
  }
  // A file whose header tells no size is reckoned by its bytes.
  const std::string unknown = dir.Write("x.emf", std::vector<uint8_t>(1000, 0));
  EXPECT_EQ(EstimateJobMemory(unknown, 1000, TCodec::kJxl, TQualityRule::Kind::kQuality), 16000u);
}

}  // namespace
}  // namespace pelora
