/*
 * Compares the JPEG round trip built from a bitmap file's rows with the whole-picture
 * recompression of a held TJPEGImage. Each case turns preview options into encoder settings, asks
 * BitmapRowsForRoundTrip whether the file qualifies, and runs RecompressBitmapRows. It then checks
 * the file, the figures and the rendition against the result of Recompress. TMPDIR points at a
 * folder of the fixture's own, so any temporary file left behind is seen. The second test lists
 * settings and files for which the row path must give no value.
 */
#include "batch/recompress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../platform/jpeg_test_util.h"
#include "../support/scoped_env.h"
#include "picture/picture_load.h"
#include "picture/preview.h"
#include "platform/stream/stream.h"

namespace pelora {
namespace {

class RecompressBitmapRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = dir_.File("src.bmp");
    testing::TestPicture(151, 97).SaveToFile(src_);
  }
  // No temporary JPEG file of a round trip is left.
  bool TemporaryFolderEmpty() const {
    return std::filesystem::is_empty(std::filesystem::path(tmp_.Path()));
  }

  testing::TempDir dir_;
  testing::TempDir tmp_;
  // Declared after tmp_, so tmp_.Path() is ready when this member is built.
  testing::ScopedEnv tmpdir_{"TMPDIR", tmp_.Path()};
  std::string src_;
};

struct RowsCase {
  const char* what;
  TPreviewOptions options;
  bool optimize = false;
};

// Only these four preview options are set; the rest keep the TPreviewOptions defaults.
TPreviewOptions Options(uint8_t quality, bool progressive, bool fast, bool smoothing) {
  TPreviewOptions o;
  o.quality = quality;
  o.progressive_encoding = progressive;
  o.best_speed = fast;
  o.smoothing = smoothing;
  return o;
}

TEST_F(RecompressBitmapRowsTest, GivesTheFilesAndFiguresOfTheHeldRoundTrip) {
  const RowsCase cases[] = {
      {"the usual quality", Options(64, false, false, true)},
      {"quality 1", Options(1, false, false, true)},
      {"quality 100, optimised", Options(100, false, false, true), true},
      {"progressive, smoothing off", Options(40, true, false, false)},
      {"fast decoding", Options(75, false, true, true)},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.what);
    TJPEGImage settings;
    SetPreviewOptions(settings, c.options);
    // The held image below gets the same flag, so both paths code alike.
    settings.SetOptimizeCoding(c.optimize);
    std::optional<TBitmapFileRows> source = BitmapRowsForRoundTrip(settings, src_);
    ASSERT_TRUE(source.has_value());
    TMemoryStream rendition;
    const TRecompressed rows = RecompressBitmapRows(settings, *source, &rendition);
    // Checked right after the row round trip, so any temporary JPEG it wrote must already be gone.
    EXPECT_TRUE(TemporaryFolderEmpty());

    TJPEGImage held;
    TakePreviewSource(held, std::shared_ptr<TGraphic>(LoadPicture(src_)), c.options);
    held.SetOptimizeCoding(c.optimize);
    // The reference result: the held image recompressed as JPEG with default extra arguments.
    const TRecompressed whole = Recompress(held, TCodec::kJpeg, {}, false, false);
    held.Bitmap().SaveToFile(dir_.File("held.bmp"));

    EXPECT_EQ(rows.file, whole.file);
    EXPECT_EQ(rows.figures.size, whole.figures.size);
    EXPECT_EQ(rows.figures.size, static_cast<int64_t>(rows.file.size()));
    EXPECT_EQ(rows.figures.width, 151);
    EXPECT_EQ(rows.figures.height, 97);
    EXPECT_EQ(rows.quality, whole.quality);
    // The rendition written to the stream must match, byte for byte, the BMP that the held image
    // saves, so both paths give the same pixels in the same file format.
    EXPECT_EQ(rendition.Bytes(), ReadWholeFile(dir_.File("held.bmp")));

    // Without a file for the rendition, the same round trip and figures.
    const TRecompressed bare = RecompressBitmapRows(settings, *source, nullptr);
    EXPECT_EQ(bare.file, whole.file);
    EXPECT_EQ(bare.figures.width, 151);
    EXPECT_EQ(bare.figures.height, 97);
  }
}

TEST_F(RecompressBitmapRowsTest, TakesNoOtherFilesOrSettings) {
  TBitmap eight = testing::TestPicture(20, 10);
  // An 8-bit bitmap, one of the files the row path declines.
  eight.SetPixelFormat(TPixelFormat::pf8bit);
  eight.SaveToFile(dir_.File("eight.bmp"));
  std::filesystem::copy_file(src_, dir_.File("named.png"));
  std::vector<uint8_t> cut = ReadWholeFile(src_);
  // Dropping the last byte leaves a bitmap whose pixel data falls short of what its header
  // promises.
  cut.resize(cut.size() - 1);
  dir_.Write("cut.bmp", cut);
  TPreviewOptions grey;
  grey.grayscale = true;
  TPreviewOptions progressive_display;
  progressive_display.progressive_display = true;
  const struct {
    const char* what;
    std::string file;
    TPreviewOptions options;
  } cases[] = {
      {"a grey rendition", src_, grey},
      {"a progressive display", src_, progressive_display},
      {"an 8-bit file", dir_.File("eight.bmp"), {}},
      {"a bitmap under another extension", dir_.File("named.png"), {}},
      {"a file a byte short", dir_.File("cut.bmp"), {}},
      {"no file", dir_.File("missing.bmp"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TJPEGImage settings;
    SetPreviewOptions(settings, c.options);
    // Giving no value is the row path's way to decline, and each of these settings or files must
    // produce it.
    EXPECT_FALSE(BitmapRowsForRoundTrip(settings, c.file).has_value());
  }
}

}  // namespace
}  // namespace pelora
