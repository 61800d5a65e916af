// The quality figures, the difference view, the target size and optimised coding in the main
// window: all off at start, each following every recompression once turned on.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

#include "../platform/jpeg_test_util.h"
#include "imaging/difference_map.h"
#include "imaging/metrics.h"
#include "mainwin_test_util.h"
#include "platform/fs/paths.h"
#include "platform/gdi/qimage_bridge.h"
#include "platform/jpeg/jpeg_codec.h"
#include "platform/jpeg/jpeg_image.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

// The fixture comes with a picture already open. Rendition() reads the pixels of the JPEG
// rendition through its decoded bitmap, for comparison with source_.
class MainWinQuality : public testing::OpenedPictureTest<::testing::Test> {
 protected:
  const TBitmap& Rendition() const {
    return *dynamic_cast<TJPEGImage*>(Access(*window_).Session().Rendition())->DecodedBitmap();
  }
  // The commas are removed before parsing; a label of "-" parses as 0.
  int64_t ShownSize() const {
    return Child<QLabel>(*window_, "FileSizeL")->text().remove(',').toLongLong();
  }
};

// At start all four toggles are checkable and off, and the figures label is hidden. The view shows
// the plain rendition, and the temporary file equals CompressJPEG(source_, {64}), which is quality
// 64 without optimised coding.
TEST_F(MainWinQuality, EverythingStartsOffAndTheWindowIsAsDesigned) {
  for (QAction* item :
       {Item(*window_, "ViewOptimizeCodingJPEG"), Item(*window_, "ViewQualityMetrics"),
        Item(*window_, "ViewButteraugli"), Item(*window_, "ViewDifference")}) {
    EXPECT_TRUE(item->isCheckable()) << item->objectName().toStdString();
    EXPECT_FALSE(item->isChecked()) << item->objectName().toStdString();
  }
  EXPECT_FALSE(Child<QLabel>(*window_, "QualityL")->isVisible());
  EXPECT_EQ(Child<TImage>(*window_, "Image2")->PixelImage(), ToQImage(Rendition()));
  EXPECT_EQ(testing::FileBytes(*Access(*window_).Session().TemporaryJpeg().Existing()),
            CompressJPEG(source_, {64}));
}

TEST_F(MainWinQuality, FiguresFollowEveryRecompression) {
  testing::Trigger(*window_, Item(*window_, "ViewQualityMetrics"));
  ASSERT_TRUE(Child<QLabel>(*window_, "QualityL")->isVisible());
  // The pattern is anchored and takes PSNR to two decimals and SSIM to four, with two spaces
  // between them. While Butteraugli is off, nothing may follow the SSIM figure.
  const QRegularExpression line("^PSNR (\\d+\\.\\d\\d) dB  SSIM (\\d\\.\\d{4})$");
  QRegularExpressionMatch m = line.match(Child<QLabel>(*window_, "QualityL")->text());
  ASSERT_TRUE(m.hasMatch()) << Child<QLabel>(*window_, "QualityL")->text().toStdString();
  EXPECT_EQ(m.captured(1), QString::number(PeakSignalToNoiseRatio(source_, Rendition()), 'f', 2));
  EXPECT_EQ(m.captured(2),
            QString::number(StructuralSimilarity(source_, Rendition()).value(), 'f', 4));
  // The PSNR at quality 64 is kept so that quality 10 can be checked to give a lower one.
  const double psnr64 = m.captured(1).toDouble();

  Recompress(10);
  m = line.match(Child<QLabel>(*window_, "QualityL")->text());
  ASSERT_TRUE(m.hasMatch());
  EXPECT_LT(m.captured(1).toDouble(), psnr64);

  // Turning Butteraugli on appends "  BA" and a two-decimal figure to the end of the same line.
  testing::Trigger(*window_, Item(*window_, "ViewButteraugli"));
  EXPECT_TRUE(Child<QLabel>(*window_, "QualityL")
                  ->text()
                  .contains(QRegularExpression("  BA \\d+\\.\\d\\d$")))
      << Child<QLabel>(*window_, "QualityL")->text().toStdString();

  testing::Trigger(*window_, Item(*window_, "ViewQualityMetrics"));
  EXPECT_FALSE(Child<QLabel>(*window_, "QualityL")->isVisible());
}

// The glass enlarges what the view's pixels are, so it shows the heat map as well.
TEST_F(MainWinQuality, DifferenceViewShowsTheHeatMapInPlaceOfTheRendition) {
  testing::Trigger(*window_, Item(*window_, "ViewDifference"));
  const QImage heat = ToQImage(DifferenceHeatMap(source_, Rendition()));
  EXPECT_EQ(Child<TImage>(*window_, "Image2")->PixelImage(), heat);
  // Without this check, the comparison above would also pass if the view had not changed at all.
  EXPECT_NE(heat, ToQImage(Rendition()));
  // grab() reads what is actually painted, so this proves the widget draws the map and does not
  // only hold it.
  EXPECT_EQ(Child<TImage>(*window_, "Image2")->grab().toImage().convertToFormat(heat.format()),
            heat);
  Recompress(95);
  EXPECT_EQ(Child<TImage>(*window_, "Image2")->PixelImage(),
            ToQImage(DifferenceHeatMap(source_, Rendition())));
  testing::Trigger(*window_, Item(*window_, "ViewDifference"));
  EXPECT_EQ(Child<TImage>(*window_, "Image2")->PixelImage(), ToQImage(Rendition()));
}

// At the same quality 64, optimised coding must shrink the shown size, and the file must match
// CompressJPEG run with optimize set.
TEST_F(MainWinQuality, OptimizedCodingMakesTheSameQualitySmaller) {
  const int64_t plain = ShownSize();
  testing::Trigger(*window_, Item(*window_, "ViewOptimizeCodingJPEG"));
  EXPECT_LT(ShownSize(), plain);
  TJPEGCompressSettings optimized;
  optimized.quality = 64;
  optimized.optimize = true;
  EXPECT_EQ(testing::FileBytes(*Access(*window_).Session().TemporaryJpeg().Existing()),
            CompressJPEG(source_, optimized));
}

// The budget is the size at quality 70 plus 10 bytes. The dialog is modal, so the filling-in is
// queued with singleShot(0) and runs once the dialog's own loop starts. The chosen quality must
// fit the budget, and q+1 must overflow it, so q is the highest quality that fits; at 100 there is
// no higher one to try.
TEST_F(MainWinQuality, TargetSizeSetsTheHighestQualityThatFits) {
  Recompress(70);
  const int64_t budget = ShownSize() + 10;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("TargetSizeEdit")->setText(QString::number(budget));
    dialog->findChild<QComboBox*>("TargetSizeUnit")->setCurrentIndex(1);  // bytes
    dialog->accept();
  });
  testing::Trigger(*window_, Item(*window_, "ViewTargetSize"));
  const int q = Access(*window_).Session().Options().jpeg.quality;
  EXPECT_GE(q, 70);
  EXPECT_LE(ShownSize(), budget);
  if (q < 100) {
    Recompress(q + 1);
    EXPECT_GT(ShownSize(), budget);
  }
}

}  // namespace
}  // namespace pelora
