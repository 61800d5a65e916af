// The comparison in WebP, AVIF and JPEG XL in the main window: View "比較形式" and
// "同じサイズで比較". The lower view holds the reference decoder's rendition of the very file
// Save As writes, the size box its size and the codec's name.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>

#include "../platform/codec_test_util.h"
#include "imaging/difference_map.h"
#include "imaging/metrics.h"
#include "mainwin_test_util.h"
#include "platform/codec/codec.h"
#include "platform/fs/paths.h"
#include "platform/gdi/qimage_bridge.h"
#include "platform/jpeg/jpeg_codec.h"
#include "platform/jpeg/jpeg_image.h"
#include "search/text_helpers.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

// Runs once for each codec of the instantiation below; window_, dir_ and source_ are members of
// the base fixture.
class MainWinCodecs : public testing::OpenedPictureTest<::testing::TestWithParam<TCodec>> {
 protected:
  // Maps a codec to its View menu item; kJpeg, and any value outside the enum, falls through to
  // the JPEG item.
  QAction* CodecItem(TCodec codec) const {
    switch (codec) {
      case TCodec::kWebP:
        return Item(*window_, "ViewCodecWebP");
      case TCodec::kAvif:
        return Item(*window_, "ViewCodecAvif");
      case TCodec::kJxl:
        return Item(*window_, "ViewCodecJxl");
      case TCodec::kJpeg:
        break;
    }
    return Item(*window_, "ViewCodecJPEG");
  }
  // Where Save As writes the shown codec's file, named `stem` and `n`.
  std::string SavePath(const char* stem, int n) const {
    // Example: stem "q" and n 30 give "q30" followed by the codec's extension, joined onto the
    // test's folder by dir_.File.
    std::string name(stem);
    name.append(QString::number(n).toStdString());
    name.append(CodecInfo(GetParam()).extension);
    return dir_.File(name);
  }
  // Saves through the window's own Save As, then reads the written file back byte for byte.
  std::vector<uint8_t> Saved(const std::string& path) {
    Access(*window_).SaveAs(path);
    return testing::FileBytes(path);
  }
  // Valid only while JPEG is the selected codec: the session's rendition is cast to TJPEGImage and
  // dereferenced.
  const TBitmap& JpegRendition() const {
    return *dynamic_cast<TJPEGImage*>(Access(*window_).Session().Rendition())->DecodedBitmap();
  }
};

// The menu itself, whatever the codec.
class MainWinCodecMenu : public MainWinCodecs {};

// Uses the fixture through TEST_F, so GetParam must not be called here; JpegRendition is called
// only after JPEG is selected again.
TEST_F(MainWinCodecMenu, JpegIsCheckedAtStartAndTheCodecsAreOneGroup) {
  EXPECT_TRUE(Item(*window_, "ViewCodecJPEG")->isChecked());
  for (QAction* item : {Item(*window_, "ViewCodecWebP"), Item(*window_, "ViewCodecAvif"),
                        Item(*window_, "ViewCodecJxl"), Item(*window_, "ViewSameSize")}) {
    EXPECT_TRUE(item->isCheckable()) << item->objectName().toStdString();
    EXPECT_FALSE(item->isChecked()) << item->objectName().toStdString();
  }
  // Menu order: the four codecs, a separator, then the same-size switch.
  const QList<QAction*> expected = {
      Item(*window_, "ViewCodecJPEG"), Item(*window_, "ViewCodecWebP"),
      Item(*window_, "ViewCodecAvif"), Item(*window_, "ViewCodecJxl"),
      Item(*window_, "ViewCodecBar"),  Item(*window_, "ViewSameSize")};
  EXPECT_EQ(Item(*window_, "ViewCodec")->menu()->actions(), expected);
  EXPECT_TRUE(Item(*window_, "ViewCodecBar")->isSeparator());
  // Triggering one codec unchecks the other, as an exclusive group does.
  testing::Trigger(*window_, Item(*window_, "ViewCodecJxl"));
  EXPECT_FALSE(Item(*window_, "ViewCodecJPEG")->isChecked());
  EXPECT_TRUE(Item(*window_, "ViewCodecJxl")->isChecked());
  testing::Trigger(*window_, Item(*window_, "ViewCodecJPEG"));
  EXPECT_TRUE(Item(*window_, "ViewCodecJPEG")->isChecked());
  EXPECT_FALSE(Item(*window_, "ViewCodecJxl")->isChecked());
  // Back at JPEG the window is as it was: the JPEG's rendition and its bare size.
  EXPECT_EQ(Child<TImage>(*window_, "Image2")->PixelImage(), ToQImage(JpegRendition()));
  // In JPEG mode the label holds only the grouped number; with the commas removed it must equal
  // the temporary JPEG's byte count.
  EXPECT_EQ(Child<QLabel>(*window_, "FileSizeL")->text().remove(',').toLongLong(),
            static_cast<int64_t>(
                testing::FileBytes(*Access(*window_).Session().TemporaryJpeg().Existing()).size()));
}

TEST_P(MainWinCodecs, LowerViewSizeBoxAndSaveAsShowTheCodecsFile) {
  const TCodec codec = GetParam();
  const QString title = QString::fromUtf8(CodecInfo(codec).title);
  testing::Trigger(*window_, CodecItem(codec));
  // 64 is the box's starting quality, so only the second pass recompresses.
  for (const int quality : {64, 30}) {
    SCOPED_TRACE(quality);
    if (quality != 64) Recompress(quality);
    const std::string path = SavePath("q", quality);
    const std::vector<uint8_t> file = Saved(path);
    // Save As must write exactly what encoding the source at the box's quality gives.
    EXPECT_EQ(file, EncodePicture(codec, source_, quality));
    // The expected pixels come from the reference decoder reading the saved file, so the lower
    // view must show that very file.
    const TBitmap reference = testing::ReferenceRendition(dir_, codec, path);
    EXPECT_EQ(Child<TImage>(*window_, "Image2")->PixelImage(), ToQImage(reference));
    // Also compares what the widget paints, both sides turned to RGB32 so a differing pixel format
    // alone cannot fail the check.
    EXPECT_EQ(
        Child<TImage>(*window_, "Image2")->grab().toImage().convertToFormat(QImage::Format_RGB32),
        ToQImage(reference).convertToFormat(QImage::Format_RGB32));
    // For example "12,345", a space, then the codec's title.
    EXPECT_EQ(
        Child<QLabel>(*window_, "FileSizeL")->text(),
        QString::fromStdString(GroupedNumberText(static_cast<int64_t>(file.size()))) + " " + title);
    // The JPEG round trip still runs at the box's quality.
    EXPECT_EQ(testing::FileBytes(*Access(*window_).Session().TemporaryJpeg().Existing()),
              CompressJPEG(source_, {static_cast<uint8_t>(quality)}));
  }
}

// The quality figures and the difference heat map must both be computed against the codec's
// decoded file.
TEST_P(MainWinCodecs, FiguresAndHeatMapMeasureTheCodecsRendition) {
  const TCodec codec = GetParam();
  testing::Trigger(*window_, CodecItem(codec));
  testing::Trigger(*window_, Item(*window_, "ViewQualityMetrics"));
  testing::Trigger(*window_, Item(*window_, "ViewDifference"));
  const std::vector<uint8_t> file = Saved(SavePath("shown", 0));
  const TBitmap rendition = DecodePicture(codec, file.data(), file.size());
  // Matches, e.g., "PSNR 38.41 dB  SSIM 0.9712": two spaces between the parts, two decimals for
  // PSNR and four for SSIM.
  const QRegularExpression line("^PSNR (\\d+\\.\\d\\d) dB  SSIM (\\d\\.\\d{4})$");
  const QRegularExpressionMatch m = line.match(Child<QLabel>(*window_, "QualityL")->text());
  ASSERT_TRUE(m.hasMatch()) << Child<QLabel>(*window_, "QualityL")->text().toStdString();
  // Compared as text, so the label must round as QString::number with 'f' does.
  EXPECT_EQ(m.captured(1), QString::number(PeakSignalToNoiseRatio(source_, rendition), 'f', 2));
  EXPECT_EQ(m.captured(2),
            QString::number(StructuralSimilarity(source_, rendition).value(), 'f', 4));
  EXPECT_EQ(Child<TImage>(*window_, "Image2")->PixelImage(),
            ToQImage(DifferenceHeatMap(source_, rendition)));
  // A second trigger turns the heat map off, and the plain rendition returns.
  testing::Trigger(*window_, Item(*window_, "ViewDifference"));
  EXPECT_EQ(Child<TImage>(*window_, "Image2")->PixelImage(), ToQImage(rendition));
}

// With ViewSameSize checked, the codec's quality is chosen so its file fits within the JPEG's size
// at each box quality.
TEST_P(MainWinCodecs, SameSizeFollowsTheJpegsFileSize) {
  const TCodec codec = GetParam();
  testing::Trigger(*window_, CodecItem(codec));
  testing::Trigger(*window_, Item(*window_, "ViewSameSize"));
  for (const int quality : {70, 20}) {
    SCOPED_TRACE(quality);
    Recompress(quality);
    EXPECT_EQ(Child<QComboBox>(*window_, "CompressQuality")->currentText(),
              QString::number(quality));
    const std::vector<uint8_t> jpeg =
        testing::FileBytes(*Access(*window_).Session().TemporaryJpeg().Existing());
    EXPECT_EQ(jpeg, CompressJPEG(source_, {static_cast<uint8_t>(quality)}));
    const std::vector<uint8_t> file = Saved(SavePath("same", quality));
    EXPECT_LE(file.size(), jpeg.size());
    // The saved file must equal the encoding at the searched quality, and one step higher must
    // overflow, so the highest fitting quality is used: if 57 is found, quality 58 must give a
    // file larger than the JPEG.
    const TTargetQuality found =
        FindCodecQuality(codec, source_, static_cast<int64_t>(jpeg.size()));
    ASSERT_TRUE(found.quality.has_value());
    EXPECT_EQ(file, EncodePicture(codec, source_, *found.quality));
    // 100 has no step above it to check.
    if (*found.quality < 100) {
      EXPECT_GT(EncodePicture(codec, source_, *found.quality + 1).size(), jpeg.size());
    }
  }
}

// Runs each parameterized test for WebP, AVIF and JPEG XL only; JPEG's own view is covered by the
// menu test.
INSTANTIATE_TEST_SUITE_P(Codecs, MainWinCodecs,
                         ::testing::Values(TCodec::kWebP, TCodec::kAvif, TCodec::kJxl),
                         [](const ::testing::TestParamInfo<TCodec>& info) {
                           return std::string(CodecInfo(info.param).name);
                         });

}  // namespace
}  // namespace pelora
