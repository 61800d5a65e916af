// Opening pictures into the real main window, the JPEG comparison, Save As and printing rules.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <filesystem>
#include <fstream>

#include "../platform/jpeg_test_util.h"
#include "../support/test_data.h"
#include "app/hint.h"
#include "app/print_placement.h"
#include "mainwin_test_util.h"
#include "platform/fs/paths.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/jpeg/jpeg_metadata.h"
#include "platform/metadata/exif.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

// Turns a POSIX path into the Windows form as a QString. Tests open files in this form and compare
// captions and history entries against it, so every path goes through ToWindowsPath before it
// reaches the window.
QString WindowsName(const std::string& posix) {
  return QString::fromStdString(ToWindowsPath(posix));
}

using MainWinPicture = testing::ShownWindowTest;

// Six kinds are checked: BMP, JPEG, PNG, GIF, WMF and EMF. Each must fill both the source view
// Image0 and the rendition view Image2. The size label must equal the byte count of the session's
// temporary JPEG file. GomiFiles() must still be 1 after every one of the six opens, so opening
// again adds nothing to its count. The picture menu shows the bare file name, without its folder.
TEST_F(MainWinPicture, EveryKindShowsSourceRenditionAndSize) {
  for (const std::string& file :
       {testing::TestData("jpeg/shira_bird8.bmp"), testing::TestData("jpeg/testorig.jpg"),
        testing::TestData("jpeg/testorig.png"), testing::TestData("picture/small.gif"),
        testing::TestData("metafiles/imagemagick/clock.wmf"),
        testing::TestData("metafiles/libemf2svg/test-000.emf")}) {
    // One loop covers all six files, so this makes a failure name the file that caused it.
    SCOPED_TRACE(file);
    testing::Open(*window_, WindowsName(file));
    // ASSERT stops this run at once, so the size and hint checks below never run against a picture
    // that did not open.
    ASSERT_FALSE(Access(*window_).IsPictureEmpty(Child<TImage>(*window_, "Image0")));
    ASSERT_FALSE(Access(*window_).IsPictureEmpty(Child<TImage>(*window_, "Image2")));
    const std::vector<uint8_t> measured =
        testing::FileBytes(*Access(*window_).Session().TemporaryJpeg().Existing());
    // The label groups digits with commas; removing them lets "1,234" compare equal to
    // QString::number(1234).
    EXPECT_EQ(Child<QLabel>(*window_, "FileSizeL")->text().remove(','),
              QString::number(measured.size()));
    EXPECT_EQ(GomiFiles(), 1);
    // Only the fixed label and the line break after it are checked; the details that follow vary
    // with the picture.
    EXPECT_TRUE(HintOf(Child<TImage>(*window_, "Image2")).startsWith("変換JPEG \n "));
    EXPECT_EQ(Item(*window_, "PictureMenu")->text(),
              QString::fromStdString(std::filesystem::path(file).filename().string()));
  }
}

// A .gif name holding text gives no picture. Both views empty, the size shows "-", the caption
// still names the file, the picture menu goes blank, and no dialog stops the test.
TEST_F(MainWinPicture, FileNoRouteCanShowEmptiesBothViewsSilently) {
  // A good picture is opened first, so the checks prove the failed open empties views that held
  // something.
  testing::Open(*window_, WindowsName(testing::TestData("jpeg/testorig.jpg")));
  // The text content gives a file whose extension claims GIF but whose bytes are not a picture.
  std::ofstream(dir_.File("text.gif")) << "no picture";
  const QString name = WindowsName(dir_.File("text.gif"));
  testing::Open(*window_, name);
  EXPECT_TRUE(Access(*window_).IsPictureEmpty(Child<TImage>(*window_, "Image0")));
  EXPECT_TRUE(Access(*window_).IsPictureEmpty(Child<TImage>(*window_, "Image2")));
  EXPECT_EQ(Child<QLabel>(*window_, "FileSizeL")->text(), "-");
  EXPECT_EQ(window_->windowTitle(), name);
  EXPECT_TRUE(Item(*window_, "PictureMenu")->text().isEmpty());
  // The history keeps only the picture that did open.
  EXPECT_EQ(window_->SubMenu(Item(*window_, "FileReopen"))->actions().size(), 1);
  // The test expects monkey12.jpg to leave the source view empty as well.
  testing::Open(*window_, WindowsName(testing::TestData("jpeg/monkey12.jpg")));
  EXPECT_TRUE(Access(*window_).IsPictureEmpty(Child<TImage>(*window_, "Image0")));
}

// The case order matters. 300 shows as 255 and -7 as 0. "abc" shows 0, which was already the value
// before it. 75 is kept as typed. "x" then shows 75, so a non-number leaves the previous value in
// place.
TEST_F(MainWinPicture, QualityTextFollowsTheBoxRules) {
  testing::Open(*window_, WindowsName(testing::TestData("jpeg/vgl_6434_0018a.bmp")));
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"300", "255"}, {"-7", "0"}, {"abc", "0"}, {"75", "75"}, {"x", "75"}};
  for (const auto& c : cases) {
    Child<QComboBox>(*window_, "CompressQuality")->setEditText(c.typed);
    // SetJPEGOptions is the preview run that reads the box; Settle lets the queued updates finish
    // before the text is read back.
    Access(*window_).SetJPEGOptions();
    testing::Settle(*window_);
    EXPECT_EQ(Child<QComboBox>(*window_, "CompressQuality")->currentText(), c.shown) << c.typed;
  }
}

// With a BMP source, quarter scale and eight-bit are not applied: both combos show index 0 and the
// rendition keeps width 119. With the JPEG testorig.jpg, half scale and grayscale are applied.
TEST_F(MainWinPicture, PixelFormatAndScaleActOnlyOnJpegSources) {
  testing::Open(*window_, WindowsName(testing::TestData("jpeg/vgl_6434_0018a.bmp")));
  testing::ChangeOptions(*window_, [](TSessionOptions& o) {
    o.jpeg.scale = TJPEGScale::jsQuarter;
    o.jpeg.eight_bit = true;
  });
  Access(*window_).SetJPEGOptions();
  testing::Settle(*window_);
  EXPECT_EQ(Child<QComboBox>(*window_, "ScaleCombo")->currentIndex(), 0);
  EXPECT_EQ(Child<QComboBox>(*window_, "PixelFmtCombo")->currentIndex(), 0);
  EXPECT_EQ(Access(*window_).Session().Rendition()->Width(), 119);

  testing::Open(*window_, WindowsName(testing::TestData("jpeg/testorig.jpg")));
  testing::ChangeOptions(*window_, [](TSessionOptions& o) { o.jpeg.scale = TJPEGScale::jsHalf; });
  Access(*window_).SetJPEGOptions();
  testing::Settle(*window_);
  // Half scale of testorig.jpg gives 114×75, and the rendition hint must carry the same size with
  // the × sign.
  EXPECT_EQ(Access(*window_).Session().Rendition()->Width(), 114);
  EXPECT_EQ(Access(*window_).Session().Rendition()->Height(), 75);
  EXPECT_TRUE(HintOf(Child<TImage>(*window_, "Image2")).contains("114×75"));

  testing::ChangeOptions(*window_, [](TSessionOptions& o) { o.jpeg.grayscale = true; });
  Access(*window_).SetJPEGOptions();
  testing::Settle(*window_);
  // The cast checks that the rendition is a TJPEGImage; the ASSERT stops the test before
  // DecodedBitmap is reached through a null pointer.
  const auto* rendition = dynamic_cast<TJPEGImage*>(Access(*window_).Session().Rendition());
  ASSERT_NE(rendition, nullptr);
  EXPECT_EQ(rendition->DecodedBitmap()->BitCount(), 8);
}

// Saving to .jpg must give a byte-for-byte copy of the temporary JPEG file measured at open.
// Saving to an upper-case .BMP name must still create the file. Afterwards the session's source is
// expected to be a TBitmap.
TEST_F(MainWinPicture, SaveAsCopiesTheMeasuredFileOrWritesABitmap) {
  testing::Open(*window_, WindowsName(testing::TestData("jpeg/testorig.jpg")));
  const std::vector<uint8_t> measured =
      testing::FileBytes(*Access(*window_).Session().TemporaryJpeg().Existing());
  Access(*window_).SaveAs(dir_.File("copy.jpg"));
  EXPECT_EQ(testing::FileBytes(dir_.File("copy.jpg")), measured);
  Access(*window_).SaveAs(dir_.File("source.BMP"));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("source.BMP")));
  EXPECT_NE(dynamic_cast<TBitmap*>(Access(*window_).Session().Source()), nullptr);
}

TEST_F(MainWinPicture, PhoneJpegOpensUprightUnlessTheViewItemIsOffAndSavesItsExif) {
  // A picture tagged "turned a quarter clockwise", as every portrait photograph of a phone.
  const std::vector<uint8_t> plain = testing::FileBytes(testing::TestData("jpeg/testorig.jpg"));
  // The unmodified file's header gives the stored width and height, which the swapped sizes below
  // are compared against.
  const TJPEGHeader stored = ReadJPEGHeader(plain.data(), plain.size());
  const std::vector<uint8_t> exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3,
                                     0,   1,   0,  0, 0, 6, 0, 0, 0, 0, 0,    0,    0};
  // InsertJPEGMetadata adds the EXIF bytes to the plain JPEG; the braces leave its other metadata
  // argument empty.
  const std::string phone = dir_.Write("phone.jpg", InsertJPEGMetadata(plain, exif, {}));
  // The first half relies on this item being on by default, so the test stops if it is not.
  ASSERT_TRUE(Item(*window_, "ViewFollowOrientation")->isChecked());
  testing::Open(*window_, WindowsName(phone));
  // With the item on, the source is turned, so its width equals the stored height and its height
  // equals the stored width.
  EXPECT_EQ(Access(*window_).Session().Source()->Width(), stored.height);
  EXPECT_EQ(Access(*window_).Session().Source()->Height(), stored.width);
  EXPECT_EQ(Access(*window_).Session().Rendition()->Width(), stored.height);
  EXPECT_TRUE(HintOf(Child<TImage>(*window_, "Image0")).endsWith(" \n EXIF 6"))
      << HintOf(Child<TImage>(*window_, "Image0")).toStdString();
  Item(*window_, "FileKeepMetadata")->setChecked(true);
  Access(*window_).SaveAs(dir_.File("upright.jpg"));
  const std::vector<uint8_t> upright = testing::FileBytes(dir_.File("upright.jpg"));
  const TEmbeddedMetadata kept = ReadJPEGMetadata(upright.data(), upright.size());
  // The saved pixels are already upright, so the kept EXIF must carry orientation 1; a reader that
  // follows the tag then turns nothing again.
  EXPECT_EQ(ExifOrientation(kept.exif.data(), kept.exif.size()), 1);
  EXPECT_EQ(ReadJPEGHeader(upright.data(), upright.size()).width, stored.height);

  // Off: the stored pixels, in the view and the rendition, and the tag saved as it was.
  testing::RunMenu(*window_, Item(*window_, "ViewFollowOrientation"));
  // The picture is not opened again: the menu command alone must switch the open source and
  // rendition back to the stored size.
  ASSERT_FALSE(Item(*window_, "ViewFollowOrientation")->isChecked());
  EXPECT_EQ(Access(*window_).Session().Source()->Width(), stored.width);
  EXPECT_EQ(Access(*window_).Session().Rendition()->Width(), stored.width);
  Access(*window_).SaveAs(dir_.File("stored.jpg"));
  const std::vector<uint8_t> raw = testing::FileBytes(dir_.File("stored.jpg"));
  const TEmbeddedMetadata tagged = ReadJPEGMetadata(raw.data(), raw.size());
  EXPECT_EQ(ExifOrientation(tagged.exif.data(), tagged.exif.size()), 6);
  // Without the File item the saved file is the bare rendition.
  Item(*window_, "FileKeepMetadata")->setChecked(false);
  Access(*window_).SaveAs(dir_.File("bare.jpg"));
  const std::vector<uint8_t> bare = testing::FileBytes(dir_.File("bare.jpg"));
  // Total() of 0 means the bare file carries no metadata bytes of any kind.
  EXPECT_EQ(ReadJPEGMetadata(bare.data(), bare.size()).bytes.Total(), 0u);
}

// Closing empties both views and sets the size to "-". The temporary file keeps its name,
// GomiFiles() stays 1, and the first history entry stays enabled, so the closed picture can be
// opened again.
TEST_F(MainWinPicture, CloseEmptiesTheViewsAndKeepsHistoryAndTemporaryFile) {
  testing::Open(*window_, WindowsName(testing::TestData("jpeg/testorig.jpg")));
  const std::string temporary = Access(*window_).Session().TemporaryJpeg().Name();
  testing::RunFileMenu(*window_, Item(*window_, "FileClose"));
  EXPECT_TRUE(Access(*window_).IsPictureEmpty(Child<TImage>(*window_, "Image0")));
  EXPECT_TRUE(Access(*window_).IsPictureEmpty(Child<TImage>(*window_, "Image2")));
  EXPECT_EQ(Child<QLabel>(*window_, "FileSizeL")->text(), "-");
  EXPECT_EQ(Access(*window_).Session().TemporaryJpeg().Name(), temporary);
  EXPECT_EQ(GomiFiles(), 1);
  EXPECT_TRUE(window_->SubMenu(Item(*window_, "FileReopen"))->actions().first()->isEnabled());
}

TEST_F(MainWinPicture, ReopenHistoryKeepsSixteenDistinctNamesNewestFirst) {
  const std::vector<uint8_t> bytes = testing::FileBytes(testing::TestData("jpeg/testorig.jpg"));
  // Seventeen opens is one more than the sixteen the history holds, so p0, the oldest, must drop
  // off, leaving p16 first down to p1 last.
  for (int i = 0; i < 17; ++i) {
    // Appended rather than "p" + ..., which GCC 12 at -O3 wrongly reports as an overlapping copy.
    std::string name = "p";
    name += std::to_string(i) + ".jpg";
    const std::string file = dir_.Write(name, bytes);
    testing::Open(*window_, WindowsName(file));
  }
  QList<QAction*> items = window_->SubMenu(Item(*window_, "FileReopen"))->actions();
  ASSERT_EQ(items.size(), 16);
  EXPECT_EQ(items.first()->text(), WindowsName(dir_.File("p16.jpg")));
  EXPECT_EQ(items.last()->text(), WindowsName(dir_.File("p1.jpg")));
  // The same file under other letter case moves to the top instead of adding an entry.
  testing::Open(*window_, WindowsName(dir_.File("p5.jpg")).toUpper());
  items = window_->SubMenu(Item(*window_, "FileReopen"))->actions();
  EXPECT_EQ(items.size(), 16);
  EXPECT_EQ(items.first()->text(), WindowsName(dir_.File("p5.jpg")).toUpper());
}

// 200×300 in 4800×6600 grows 22 times to 4400×6600, with the height filling. 300×200 stays at
// 300×200. 9600×6600 halves to 4800×3300, with the width filling. Every result sits at the origin.
TEST(PrintPlacement, FollowsThePlacementRules) {
  EXPECT_EQ(PrintPlacement({200, 300}, {4800, 6600}), QRect(0, 0, 4400, 6600));
  EXPECT_EQ(PrintPlacement({300, 200}, {4800, 6600}), QRect(0, 0, 300, 200));
  EXPECT_EQ(PrintPlacement({9600, 6600}, {4800, 6600}), QRect(0, 0, 4800, 3300));
}

}  // namespace
}  // namespace pelora
