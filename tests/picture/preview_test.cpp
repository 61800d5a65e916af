#include "picture/preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/scoped_env.h"
#include "jpeg_test_util.h"
#include "platform/fs/paths.h"

namespace pelora {
namespace {

class PreviewTest : public ::testing::Test {
 protected:
  std::vector<std::string> FilesInTemp() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
  TPreviewFigures Run(TGraphic& source, const TPreviewOptions& o, TSourceHandover how) {
    TakePreviewSource(j_, source, o, how);
    return RunPreviewRoundTrip(j_, temporary_);
  }

  testing::TempDir dir_;
  testing::ScopedEnv tmpdir_{"TMPDIR", dir_.Path()};
  TJPEGImage j_;
  TTemporaryJpeg temporary_;
};

TEST_F(PreviewTest, ReportsTheSizeOfTheOneTemporaryFileAndTheRendition) {
  TBitmap source = testing::TestPicture(37, 21);
  const TPreviewFigures f = Run(source, TPreviewOptions{}, TSourceHandover::kCopy);
  const std::optional<std::string> file = temporary_.Existing();
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(temporary_.Name(), ToWindowsPath(*file));
  EXPECT_EQ(f.size, static_cast<int64_t>(std::filesystem::file_size(*file)));
  EXPECT_EQ(f.width, 37);
  EXPECT_EQ(f.height, 21);
  EXPECT_EQ(j_.CompressionQuality(), 64);
  ASSERT_EQ(FilesInTemp().size(), 1u);
  EXPECT_EQ(FilesInTemp()[0].rfind("GOMI~", 0), 0u);
}

TEST_F(PreviewTest, EachRunReplacesTheFileAndTheObjectDeletesTheLast) {
  TBitmap source = testing::TestPicture(16, 16);
  Run(source, TPreviewOptions{}, TSourceHandover::kCopy);
  const std::vector<uint8_t> first = testing::FileBytes(*temporary_.Existing());
  TPreviewOptions o;
  o.quality = 10;
  const TPreviewFigures f = Run(source, o, TSourceHandover::kCopy);
  EXPECT_EQ(FilesInTemp().size(), 1u);
  const std::vector<uint8_t> second = testing::FileBytes(*temporary_.Existing());
  EXPECT_NE(second, first);
  EXPECT_EQ(f.size, static_cast<int64_t>(second.size()));
  temporary_ = TTemporaryJpeg();
  EXPECT_TRUE(FilesInTemp().empty());
}

TEST_F(PreviewTest, MovingTheSourceGivesTheSameBytesAsCopyingIt) {
  TBitmap kept = testing::TestPicture(40, 30);
  TBitmap moved = kept;
  Run(kept, TPreviewOptions{}, TSourceHandover::kCopy);
  const std::vector<uint8_t> copied = testing::FileBytes(*temporary_.Existing());
  EXPECT_FALSE(kept.Empty());
  Run(moved, TPreviewOptions{}, TSourceHandover::kMove);
  EXPECT_EQ(testing::FileBytes(*temporary_.Existing()), copied);
}

TEST_F(PreviewTest, OnlyAJpegSourceTakesTheDecodingOptions) {
  TPreviewOptions o;
  o.eight_bit = true;
  o.best_speed = true;
  TBitmap bitmap = testing::TestPicture(24, 24);
  EXPECT_FALSE(TakePreviewSource(j_, bitmap, o, TSourceHandover::kCopy));
  EXPECT_EQ(j_.PixelFormat(), TJPEGPixelFormat::jf24Bit);
  TJPEGImage jpeg;
  jpeg.Assign(bitmap);
  jpeg.Compress();
  EXPECT_TRUE(TakePreviewSource(j_, jpeg, o, TSourceHandover::kCopy));
  EXPECT_EQ(j_.PixelFormat(), TJPEGPixelFormat::jf8Bit);
  EXPECT_EQ(jpeg.Performance(), TJPEGPerformance::jpBestSpeed);
}

TEST_F(PreviewTest, AFailedRunLeavesNoNewFileAndPassesTheErrorOn) {
  TBitmap source = testing::TestPicture(8, 8);
  TakePreviewSource(j_, source, TPreviewOptions{}, TSourceHandover::kCopy);
  const TPreviewRunner failing = [](const std::function<void()>&) {
    throw std::runtime_error("stopped");
  };
  EXPECT_THROW(RunPreviewRoundTrip(j_, temporary_, failing), std::runtime_error);
  EXPECT_TRUE(temporary_.Empty());
  EXPECT_TRUE(FilesInTemp().empty());
}

}  // namespace
}  // namespace pelora
