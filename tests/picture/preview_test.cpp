/*
 * Checks the preview round trip. TakePreviewSource hands a picture and its options to a
 * TJPEGImage. RunPreviewRoundTrip then compresses it into a single temporary JPEG and reports that
 * file's size and the rendition's dimensions. TMPDIR points at a private folder for each case, so
 * the files left behind can be counted. The TTemporaryJpeg holds that one file and replaces it on
 * each run; overwriting the object with an empty one removes it, and a failed run leaves none.
 */
#include "picture/preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/scoped_env.h"
#include "jpeg_test_util.h"
#include "platform/fs/paths.h"

namespace pelora {
namespace {

class PreviewTest : public ::testing::Test {
 protected:
  // Names of everything in the temporary folder, used to prove that a run leaves exactly one file
  // or none.
  std::vector<std::string> FilesInTemp() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
  // Takes the source, then runs the round trip, in that order; j_ and temporary_ persist across
  // calls, so a later run replaces an earlier one's file.
  TPreviewFigures Run(const std::shared_ptr<TGraphic>& source, const TPreviewOptions& o) {
    TakePreviewSource(j_, source, o);
    return RunPreviewRoundTrip(j_, temporary_);
  }
  static std::shared_ptr<TGraphic> Picture(int width, int height) {
    return std::make_shared<TBitmap>(testing::TestPicture(width, height));
  }

  testing::TempDir dir_;
  // Constructed after dir_, so the folder exists when TMPDIR is set to its path.
  testing::ScopedEnv tmpdir_{"TMPDIR", dir_.Path()};
  TJPEGImage j_;
  TTemporaryJpeg temporary_;
};

TEST_F(PreviewTest, ReportsTheSizeOfTheOneTemporaryFileAndTheRendition) {
  const TPreviewFigures f = Run(Picture(37, 21), TPreviewOptions{});
  const std::optional<std::string> file = temporary_.Existing();
  ASSERT_TRUE(file.has_value());
  // Name gives the same file's path in the Windows form that ToWindowsPath produces.
  EXPECT_EQ(temporary_.Name(), ToWindowsPath(*file));
  EXPECT_EQ(f.size, static_cast<int64_t>(std::filesystem::file_size(*file)));
  EXPECT_EQ(f.width, 37);
  EXPECT_EQ(f.height, 21);
  // Default options give compression quality 64.
  EXPECT_EQ(j_.CompressionQuality(), 64);
  ASSERT_EQ(FilesInTemp().size(), 1u);
  EXPECT_EQ(FilesInTemp()[0].rfind("GOMI~", 0), 0u);
}

TEST_F(PreviewTest, EachRunReplacesTheFileAndTheObjectDeletesTheLast) {
  const std::shared_ptr<TGraphic> source = Picture(16, 16);
  Run(source, TPreviewOptions{});
  const std::vector<uint8_t> first = testing::FileBytes(*temporary_.Existing());
  TPreviewOptions o;
  // Quality 10 instead of the default must change the bytes, which proves the second run wrote a
  // new file rather than keeping the first.
  o.quality = 10;
  const TPreviewFigures f = Run(source, o);
  EXPECT_EQ(FilesInTemp().size(), 1u);
  const std::vector<uint8_t> second = testing::FileBytes(*temporary_.Existing());
  EXPECT_NE(second, first);
  EXPECT_EQ(f.size, static_cast<int64_t>(second.size()));
  // Overwriting the object with an empty one removes the last file.
  temporary_ = TTemporaryJpeg();
  EXPECT_TRUE(FilesInTemp().empty());
}

// The rendition shares a bitmap source's pixels, and the round trip puts the rendition in their
// place without writing into them: the source stays as it was, and its only share (a command
// without a view) gives the same file as a share the view goes on showing.
TEST_F(PreviewTest, SharesABitmapSourceAndLeavesItAsItWas) {
  const TBitmap original = testing::TestPicture(40, 30);
  const std::shared_ptr<TGraphic> shown = std::make_shared<TBitmap>(original);
  const auto& pixels = static_cast<const TBitmap&>(*shown);
  TakePreviewSource(j_, shown, TPreviewOptions{});
  ASSERT_NE(j_.DecodedBitmap(), nullptr);
  // Before the round trip, the JPEG's decoded bitmap uses the very same pixel buffer as the
  // source.
  EXPECT_EQ(j_.DecodedBitmap()->Bits(), pixels.Bits());
  RunPreviewRoundTrip(j_, temporary_);
  const std::vector<uint8_t> file = testing::FileBytes(*temporary_.Existing());
  // Afterwards the decoded bitmap is the rendition in its own buffer, and the source's pixels
  // still match the original.
  EXPECT_NE(j_.DecodedBitmap()->Bits(), pixels.Bits());
  EXPECT_EQ(testing::DifferingPixels(pixels, original), 0);
  // A fresh copy with no other share must give byte-identical output.
  Run(std::make_shared<TBitmap>(original), TPreviewOptions{});
  EXPECT_EQ(testing::FileBytes(*temporary_.Existing()), file);
}

TEST_F(PreviewTest, OnlyAJpegSourceTakesTheDecodingOptions) {
  TPreviewOptions o;
  o.eight_bit = true;
  o.best_speed = true;
  const std::shared_ptr<TGraphic> bitmap = Picture(24, 24);
  // A bitmap source ignores eight_bit and best_speed: it returns false, and the format stays
  // 24-bit.
  EXPECT_FALSE(TakePreviewSource(j_, bitmap, o));
  EXPECT_EQ(j_.PixelFormat(), TJPEGPixelFormat::jf24Bit);
  auto jpeg = std::make_shared<TJPEGImage>();
  jpeg->Assign(static_cast<const TBitmap&>(*bitmap));
  jpeg->Compress();
  // A JPEG source takes the options: 8-bit decoding is set on j_ and best-speed performance on the
  // source itself.
  EXPECT_TRUE(TakePreviewSource(j_, jpeg, o));
  EXPECT_EQ(j_.PixelFormat(), TJPEGPixelFormat::jf8Bit);
  EXPECT_EQ(jpeg->Performance(), TJPEGPerformance::jpBestSpeed);
}

TEST_F(PreviewTest, AFailedRunLeavesNoNewFileAndPassesTheErrorOn) {
  TakePreviewSource(j_, Picture(8, 8), TPreviewOptions{});
  // A runner that throws instead of running the step it is given; the error must reach the caller,
  // with no temporary file left behind.
  const TPreviewRunner failing = [](const std::function<void()>&) {
    throw std::runtime_error("stopped");
  };
  EXPECT_THROW(RunPreviewRoundTrip(j_, temporary_, failing), std::runtime_error);
  EXPECT_TRUE(temporary_.Empty());
  EXPECT_TRUE(FilesInTemp().empty());
}

}  // namespace
}  // namespace pelora
