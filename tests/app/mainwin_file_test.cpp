// Copy, Print and the Save dialog's filters in the real main window.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "../platform/jpeg_test_util.h"
#include "../support/temp_tree.h"
#include "../support/test_data.h"
#include "app/print_placement.h"
#include "batch/qt/batch_dialog.h"
#include "mainwin_test_util.h"
#include "picture/big_bitmap.h"
#include "picture/qt/system_clipboard.h"
#include "platform/fs/paths.h"
#include "platform/gdi/qimage_bridge.h"
#include "platform/jpeg/jpeg_codec.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/jpeg/jpeg_metadata.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

class MainWinFile : public testing::ShownWindowTest {
 protected:
  void Open(const std::string& posix) {
    testing::Open(*window_, QString::fromStdString(ToWindowsPath(posix)));
  }
  void FitOn() {
    testing::RunMenu(*window_, Item(*window_, "ViewFitImage"));
    ASSERT_TRUE(Item(*window_, "ViewFitImage")->isChecked());
  }
};

// The sizes of the images a PDF file embeds, read from their object dictionaries.
std::vector<QSize> PdfImageSizes(const std::string& path) {
  const std::string bytes = testing::FileText(path);
  const QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  static const QRegularExpression image("<<[^>]*/Subtype\\s*/Image[^>]*>>");
  static const QRegularExpression width("/Width\\s+(\\d+)");
  static const QRegularExpression height("/Height\\s+(\\d+)");
  std::vector<QSize> sizes;
  for (const QRegularExpressionMatch& m : image.globalMatch(text)) {
    const QString dict = m.captured(0);
    sizes.emplace_back(width.match(dict).captured(1).toInt(),
                       height.match(dict).captured(1).toInt());
  }
  return sizes;
}

// The page content of a PDF file: its compressed streams that are no images, inflated.
std::string PdfPageContent(const std::string& path) {
  const std::string bytes = testing::FileText(path);
  std::string content;
  size_t at = 0;
  while ((at = bytes.find("stream", at)) != std::string::npos) {
    const size_t dict = bytes.rfind("<<", at);
    const size_t begin = bytes.find('\n', at) + 1;
    const size_t end = bytes.find("endstream", begin);
    if (dict == std::string::npos || begin == 0 || end == std::string::npos) break;
    const std::string head = bytes.substr(dict, at - dict);
    if (head.find("/FlateDecode") != std::string::npos &&
        head.find("/Image") == std::string::npos) {
      // qUncompress wants the inflated size first; it grows its buffer when that is short.
      QByteArray packed("\0\0\x10\0", 4);
      packed.append(bytes.data() + begin, static_cast<qsizetype>(end - begin));
      content += qUncompress(packed).toStdString();
    }
    at = end + 9;
  }
  return content;
}

TBitmap Gradient(int width, int height) {
  TBitmap picture(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.SetPixelColor(x, y, RGBQuad(x % 256, y % 256, 90));
  }
  return picture;
}

// The printed page carries the picture's own pixels, not the fitted view enlarged again.
TEST_F(MainWinFile, PrintPutsThePicturesOwnPixelsOnThePage) {
  Gradient(613, 401).SaveToFile(dir_.File("wide.bmp"));
  Open(dir_.File("wide.bmp"));
  FitOn();
  ASSERT_LT(Child<TImage>(*window_, "Image2")->width(), 613)
      << "the view shows the picture reduced";
  Access(*window_).Printer().setOutputFormat(QPrinter::PdfFormat);
  Access(*window_).Printer().setOutputFileName(QString::fromStdString(dir_.File("page.pdf")));
  Access(*window_).PrintPicture();
  EXPECT_EQ(PdfImageSizes(dir_.File("page.pdf")), std::vector<QSize>{QSize(613, 401)});
}

// A metafile goes on the page as vector paths, not as a picture of its pixels; one that draws
// with raster operations (XOR and the like, which a PDF cannot mix) goes as one picture. The
// lower view is emptied as a failed run leaves it, so that the source picture is printed.
TEST_F(MainWinFile, PrintOfAMetafileDrawsItsShapesAsVectors) {
  Open(testing::TestData("metafiles/imagemagick/clock.wmf"));
  Access(*window_).Session().SetRendition(nullptr);
  Access(*window_).Printer().setOutputFormat(QPrinter::PdfFormat);
  Access(*window_).Printer().setOutputFileName(QString::fromStdString(dir_.File("clock.pdf")));
  Access(*window_).PrintPicture();
  EXPECT_EQ(PdfImageSizes(dir_.File("clock.pdf")), std::vector<QSize>{});
  const std::string content = PdfPageContent(dir_.File("clock.pdf"));
  static const std::regex line_to("[-0-9.]+ [-0-9.]+ l\\s");
  static const std::regex fill("\\sf\\*?\\s");
  const auto count = [&](const std::regex& op) {
    return std::distance(std::sregex_iterator(content.begin(), content.end(), op),
                         std::sregex_iterator());
  };
  EXPECT_GT(count(line_to), 100) << "the clock's polygons and lines";
  EXPECT_GT(count(fill), 10) << "its filled shapes";

  Open(testing::TestData("metafiles/libuemf/test_libuemf_ref.wmf"));
  Access(*window_).Session().SetRendition(nullptr);
  Access(*window_).Printer().setOutputFileName(QString::fromStdString(dir_.File("rops.pdf")));
  Access(*window_).PrintPicture();
  QPrinter& printer = Access(*window_).Printer();
  const QRect target =
      PrintPlacement(QSize(Access(*window_).Session().Source()->Width(),
                           Access(*window_).Session().Source()->Height()),
                     printer.pageLayout().paintRectPixels(printer.resolution()).size());
  EXPECT_EQ(PdfImageSizes(dir_.File("rops.pdf")), std::vector<QSize>{target.size()})
      << "the metafile rendered at the size it takes on the page";
}

// A metafile goes on the clipboard at its natural size over the metafile background colour,
// whatever size the view shows it at.
TEST_F(MainWinFile, CopyOfAMetafileIsItsNaturalSizeOverTheBackgroundColour) {
  Open(testing::TestData("metafiles/imagemagick/clock.wmf"));
  FitOn();
  ASSERT_NE(Child<TImage>(*window_, "Image0")->width(),
            Access(*window_).Session().Source()->Width());
  testing::ChangeOptions(*window_, [](TSessionOptions& o) { o.jpeg.background = 0x00FF00; });
  testing::RunMenu(*window_, Item(*window_, "EditCopy"));
  const QImage copied = QGuiApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), QSize(490, 495));
  EXPECT_EQ(copied.pixelColor(0, 0), QColor(0, 255, 0));
  EXPECT_EQ(copied.pixelColor(489, 494), QColor(0, 255, 0));
}

// "すべて(*.*)" lists every file, those without an extension too; the other two list by theirs.
TEST_F(MainWinFile, SaveFilterForAllFilesShowsNamesWithoutExtension) {
  for (const char* name : {"README", "photo.jpg", "Shot.JPEG", "pic.bmp"}) {
    std::ofstream(dir_.File(name)) << "x";
  }
  QFileDialog dialog(nullptr, "保存ファイルを指定", QString::fromStdString(dir_.Path()));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const QStringList filters = QString::fromStdString(QtFilterText(SaveFileFilters())).split(";;");
  dialog.setNameFilters(filters);
  const auto listed = [&](int filter) {
    dialog.selectNameFilter(filters.at(filter));
    auto* view = dialog.findChild<QListView*>("listView");
    auto* model = dialog.findChild<QFileSystemModel*>();
    QStringList names;
    if (view == nullptr || model == nullptr) return names;
    const QModelIndex root = view->rootIndex();
    for (int tries = 0; tries < 200 && model->rowCount(root) == 0; ++tries) {
      QTest::qWait(10);
    }
    QTest::qWait(50);
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
      const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
      if (!view->isRowHidden(row)) names << index.data().toString();
    }
    names.sort();
    return names;
  };
  EXPECT_EQ(listed(2), (QStringList{"README", "Shot.JPEG", "photo.jpg", "pic.bmp"}));
  EXPECT_EQ(listed(0), (QStringList{"Shot.JPEG", "photo.jpg"}));
  EXPECT_EQ(dialog.selectedNameFilter(), "JPEG画像(*.JPG *.JPEG)") << "the display text as it was";
}

// A JPEG source is decoded anew with "Read priority [speed]" and "Smoothing" when they change:
// the fast integer transform gives other pixels than the accurate one.
TEST_F(MainWinFile, AJpegSourceIsDecodedAgainWithTheReadOptions) {
  Open(testing::TestData("jpeg/testorig.jpg"));
  const auto* source = dynamic_cast<TJPEGImage*>(Access(*window_).Session().Source());
  ASSERT_NE(source, nullptr);
  const std::shared_ptr<const TBitmap> accurate = source->DecodedBitmap();
  ASSERT_NE(accurate, nullptr);
  testing::RunMenu(*window_, Item(*window_, "ViewBestSpeedJPEG"));
  ASSERT_EQ(source, Access(*window_).Session().Source());
  const std::shared_ptr<const TBitmap> fast = source->DecodedBitmap();
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(source->Performance(), TJPEGPerformance::jpBestSpeed);
  EXPECT_NE(fast, accurate);
  EXPECT_NE(std::vector<uint8_t>(fast->Bits(), fast->Bits() + fast->ImageSize()),
            std::vector<uint8_t>(accurate->Bits(), accurate->Bits() + accurate->ImageSize()));
  testing::RunMenu(*window_, Item(*window_, "ViewSmoothingJPEG"));
  EXPECT_FALSE(source->Smoothing());
  EXPECT_NE(source->DecodedBitmap(), fast);
  // The view shows what libjpeg gives with the options now chosen.
  TJPEGDecodeSettings chosen;
  chosen.fast = true;
  chosen.smoothing = false;
  EXPECT_EQ(source->DecodeSettings().fast, chosen.fast);
  EXPECT_EQ(source->DecodeSettings().smoothing, chosen.smoothing);
  const std::vector<uint8_t>& data = source->Data();
  EXPECT_EQ(Child<TImage>(*window_, "Image0")->PixelImage(),
            ToQImage(DecodeJPEG(data.data(), data.size(), chosen).picture));
}

// Records, at each paint of the watched views, what they show of a picture being decoded.
class PartialPaints : public QObject {
 public:
  explicit PartialPaints(std::initializer_list<TImage*> views) {
    for (TImage* view : views) view->installEventFilter(this);
  }
  // Heights of the partial pictures painted in `view`, one entry per distinct picture.
  std::vector<int> Heights(const TImage* view) const {
    const auto found = heights_.find(view);
    return found == heights_.end() ? std::vector<int>{} : found->second;
  }
  // The view's own size at each of those paints.
  std::vector<QSize> Sizes(const TImage* view) const {
    const auto found = sizes_.find(view);
    return found == sizes_.end() ? std::vector<QSize>{} : found->second;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* view = static_cast<TImage*>(watched);
    if (event->type() == QEvent::Paint && !view->PartialImage().isNull() &&
        view->PartialImage().cacheKey() != last_[view]) {
      last_[view] = view->PartialImage().cacheKey();
      heights_[view].push_back(view->PartialRows());
      sizes_[view].push_back(view->size());
    }
    return false;
  }

 private:
  std::map<const TImage*, std::vector<int>> heights_;
  std::map<const TImage*, std::vector<QSize>> sizes_;
  std::map<const TImage*, qint64> last_;
};

// With progressive display a progressive JPEG shows each pass whole while it decodes, in the
// upper view as it is opened and in the lower view as the rendition comes back; without it
// nothing shows before the picture is done. Incremental display is off here, so no rows show.
TEST_F(MainWinFile, ProgressiveDisplayShowsThePassesOfADecode) {
  const std::vector<uint8_t> bytes = CompressJPEG(Gradient(300, 200), {90, false, true});
  dir_.Write("p.jpg", bytes);
  testing::RunMenu(*window_, Item(*window_, "ViewIncrementalDisplay"));
  testing::RunMenu(*window_, Item(*window_, "ViewProgressiveEncodingJPEG"));
  ASSERT_FALSE(Item(*window_, "ViewIncrementalDisplay")->isChecked());
  for (const bool progressive_display : {false, true}) {
    SCOPED_TRACE(progressive_display);
    if (Item(*window_, "ViewProgressiveJPEG")->isChecked() != progressive_display) {
      testing::RunMenu(*window_, Item(*window_, "ViewProgressiveJPEG"));
    }
    PartialPaints paints{Child<TImage>(*window_, "Image0"), Child<TImage>(*window_, "Image2")};
    Open(dir_.File("p.jpg"));
    for (const TImage* view :
         {Child<TImage>(*window_, "Image0"), Child<TImage>(*window_, "Image2")}) {
      const std::vector<int> heights = paints.Heights(view);
      if (progressive_display) {
        EXPECT_GT(heights.size(), 1u) << "passes shown";
        EXPECT_EQ(heights, std::vector<int>(heights.size(), 200)) << "each pass is whole";
      } else {
        EXPECT_EQ(heights, std::vector<int>{});
      }
      EXPECT_TRUE(view->PartialImage().isNull()) << "the decoded picture is shown at the end";
    }
    EXPECT_EQ(Child<TImage>(*window_, "Image0")->PixelImage(),
              ToQImage(DecodeJPEG(bytes.data(), bytes.size(),
                                  {
                                      .progressive_display = progressive_display,
                                  })
                           .picture));
  }
  // Switched on again, progressive display decodes the open source anew and shows its passes.
  testing::RunMenu(*window_, Item(*window_, "ViewProgressiveJPEG"));
  ASSERT_FALSE(Item(*window_, "ViewProgressiveJPEG")->isChecked());
  PartialPaints paints{Child<TImage>(*window_, "Image0")};
  testing::RunMenu(*window_, Item(*window_, "ViewProgressiveJPEG"));
  EXPECT_GT(paints.Heights(Child<TImage>(*window_, "Image0")).size(), 1u);
}

// The first rendition of a window takes its place while it comes, fitted or at its own size,
// although the lower view had no picture to be laid out for before.
TEST_F(MainWinFile, TheFirstRenditionIsLaidOutAsItComes) {
  dir_.Write("p.jpg", CompressJPEG(Gradient(300, 200), {90, false, true}));
  for (const bool fit : {false, true}) {
    SCOPED_TRACE(fit);
    window_.reset();
    window_ = testing::ShownMainWin();
    ASSERT_EQ(Access(*window_).Session().Rendition(), nullptr);
    testing::RunMenu(*window_, Item(*window_, "ViewIncrementalDisplay"));
    testing::RunMenu(*window_, Item(*window_, "ViewProgressiveEncodingJPEG"));
    testing::RunMenu(*window_, Item(*window_, "ViewProgressiveJPEG"));
    ASSERT_TRUE(Item(*window_, "ViewProgressiveJPEG")->isChecked());
    if (fit) FitOn();
    PartialPaints paints{Child<TImage>(*window_, "Image2")};
    Open(dir_.File("p.jpg"));
    const std::vector<QSize> sizes = paints.Sizes(Child<TImage>(*window_, "Image2"));
    ASSERT_GT(sizes.size(), 1u);
    EXPECT_EQ(sizes, std::vector<QSize>(sizes.size(), Child<TImage>(*window_, "Image2")->size()));
    if (fit) {
      EXPECT_GT(Child<TImage>(*window_, "Image2")->width(), 1);
    } else {
      EXPECT_EQ(Child<TImage>(*window_, "Image2")->size(), QSize(300, 200));
    }
  }
}

// With incremental display the rows decoded so far show, growing down the picture; without it
// nothing shows before the picture is done.
TEST_F(MainWinFile, IncrementalDisplayShowsTheRowsDecodedSoFar) {
  for (const bool incremental : {true, false}) {
    SCOPED_TRACE(incremental);
    if (Item(*window_, "ViewIncrementalDisplay")->isChecked() != incremental) {
      testing::RunMenu(*window_, Item(*window_, "ViewIncrementalDisplay"));
    }
    PartialPaints paints{Child<TImage>(*window_, "Image0")};
    Open(testing::TestData("jpeg/testorig.jpg"));
    const std::vector<int> heights = paints.Heights(Child<TImage>(*window_, "Image0"));
    if (incremental) {
      ASSERT_GT(heights.size(), 2u);
      EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end()));
      EXPECT_LT(heights.back(), 149) << "the finished picture is the view's own";
    } else {
      EXPECT_EQ(heights, std::vector<int>{});
    }
    EXPECT_FALSE(Child<TImage>(*window_, "Image0")->PixelImage().isNull());
  }
}

// The file of a picture being opened is read by a job that holds the window, so the window
// goes on painting while a large picture is read; the picture shows at the job's end, and a
// file that cannot be read leaves the views empty.
TEST_F(MainWinFile, APictureIsReadByAJobThatHoldsTheWindow) {
  Gradient(40, 30).SaveToFile(dir_.File("read.bmp"));
  dir_.Write("broken.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0, 0});
  for (const char* name : {"read.bmp", "broken.png"}) {
    SCOPED_TRACE(name);
    Access(*window_).OpenPicture(QString::fromStdString(ToWindowsPath(dir_.File(name))));
    EXPECT_TRUE(window_->Busy());
    EXPECT_EQ(Access(*window_).Session().Source(), nullptr);
    testing::Settle(*window_);
    const TGraphic* source = Access(*window_).Session().Source();
    if (std::string(name) == "read.bmp") {
      ASSERT_NE(source, nullptr);
      EXPECT_EQ(source->Width(), 40);
      EXPECT_EQ(Child<TImage>(*window_, "Image0")->PixelImage(), ToQImage(Gradient(40, 30)));
    } else {
      EXPECT_EQ(source, nullptr);
    }
  }
}

// A picture coming in batches shows each batch's new rows below the ones shown before, which are
// not converted again; a new pass or picture (rows from 0) replaces them all.
TEST(ImageView, ShowsTheNewRowsOfAPictureBelowTheOnesShownBefore) {
  const auto filled = [](int seed) {
    TBitmap b(9, 6, TPixelFormat::pf24bit);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 9; ++x) {
        b.SetPixelColor(x, y, RGBQuad(static_cast<uint8_t>(seed + x), static_cast<uint8_t>(y), 7));
      }
    }
    return b;
  };
  const TBitmap first = filled(10);
  const TBitmap second = filled(100);
  const TBitmap third = filled(200);
  // The rows the view shows, and those same rows of what each should be.
  const auto shown = [](const TImage& view) {
    return view.PartialImage().copy(0, 0, view.PartialImage().width(), view.PartialRows());
  };
  TImage view(nullptr);
  view.resize(9, 6);
  view.show();
  view.ShowPartial(first, 0, 2);
  EXPECT_EQ(shown(view), ToQImage(first, 2));
  // Rows above 2 are taken as shown: the second picture's rows there do not replace them.
  view.ShowPartial(second, 2, 4);
  QImage expected = ToQImage(second, 4);
  CopyRowsToImage(first, 0, 2, expected);
  EXPECT_EQ(shown(view), expected);
  // A pass shows the whole picture anew.
  view.ShowPartial(third, 0, 6);
  EXPECT_EQ(shown(view), ToQImage(third));
  // A batch said to start below the rows shown starts where they end.
  view.ShowPartial(first, 0, 3);
  view.ShowPartial(second, 5, 6);
  expected = ToQImage(second);
  CopyRowsToImage(first, 0, 3, expected);
  EXPECT_EQ(shown(view), expected);
  view.EndPartial();
  EXPECT_TRUE(view.PartialImage().isNull());
  EXPECT_EQ(view.PartialRows(), 0);
}

// Of a picture coming in, the view converts only what it shows: the part a smaller parent
// lets be seen, and the rest of the rows there are once they come into sight at a later batch.
TEST(ImageView, ConvertsOnlyThePartOfAComingPictureItShows) {
  TBitmap picture(9, 6, TPixelFormat::pf24bit);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 9; ++x) {
      picture.SetPixelColor(x, y,
                            RGBQuad(static_cast<uint8_t>(20 * x), static_cast<uint8_t>(y), 9));
    }
  }
  QWidget box;
  box.resize(5, 4);
  TImage view(&box);
  view.setGeometry(0, 0, 9, 6);
  box.show();
  view.ShowPartial(picture, 0, 6);
  EXPECT_EQ(view.PartialShown(), QRegion(0, 0, 5, 4));
  view.move(-4, -2);  // scrolled to the bottom right
  view.ShowPartial(picture, 6, 6);
  EXPECT_EQ(view.PartialShown(), QRegion(0, 0, 5, 4) + QRegion(4, 2, 5, 4));
  const QImage expected = ToQImage(picture);
  for (const QRect& part : view.PartialShown()) {
    EXPECT_EQ(view.PartialImage().copy(part), expected.copy(part));
  }
}

// The banded bitmap takes the desktop clipboard's picture as a CF_DIB block.
TEST(SystemClipboard, HandsAPictureToTheBandedBitmap) {
  QImage image(5, 3, QImage::Format_RGB32);
  image.fill(QColor(10, 20, 30));
  image.setPixelColor(4, 2, QColor(200, 100, 50));
  QGuiApplication::clipboard()->setImage(image);
  TSystemClipboard clipboard;
  TBigBitmap picture;
  picture.Assign(clipboard);
  ASSERT_EQ(picture.Width(), 5);
  ASSERT_EQ(picture.Height(), 3);
  EXPECT_EQ(picture.Canvas().Pixel(0, 0), RGBQuad(10, 20, 30));
  EXPECT_EQ(picture.Canvas().Pixel(4, 2), RGBQuad(200, 100, 50));
  QGuiApplication::clipboard()->setText("no picture");
  EXPECT_FALSE(clipboard.GetAsHandle(CF_DIB).Valid());
  picture.Assign(clipboard);
  EXPECT_EQ(picture.Width(), 5) << "a clipboard without a picture leaves it";
}

// A run that fails (a picture wider than JPEG allows) deletes the last temporary file, and the
// end of the program deletes the one of the last run: none is left behind.
TEST_F(MainWinFile, NoTemporaryFileOutlivesAFailedRunOrTheWindow) {
  Gradient(5, 4).SaveToFile(dir_.File("small.bmp"));
  TBitmap(65501, 1, TPixelFormat::pf24bit).SaveToFile(dir_.File("wide.bmp"));
  Open(dir_.File("small.bmp"));
  EXPECT_EQ(GomiFiles(), 1);
  Open(dir_.File("wide.bmp"));
  EXPECT_FALSE(Access(*window_).IsPictureEmpty(Child<TImage>(*window_, "Image0")));
  EXPECT_TRUE(Access(*window_).IsPictureEmpty(Child<TImage>(*window_, "Image2")));
  EXPECT_EQ(GomiFiles(), 0);
  EXPECT_TRUE(Access(*window_).Session().TemporaryJpeg().Empty());
  Open(dir_.File("small.bmp"));
  Open(dir_.File("wide.bmp"));
  Open(dir_.File("small.bmp"));
  EXPECT_EQ(GomiFiles(), 1);
  window_.reset();
  EXPECT_EQ(GomiFiles(), 0);
}

// Save As, Print and the File menu asked for while a run is under way wait for it and then act
// on its rendition and file, not on the last one or none.
TEST_F(MainWinFile, CommandsThatNeedTheRenditionWaitForTheRun) {
  Gradient(100, 50).SaveToFile(dir_.File("small.bmp"));
  Open(dir_.File("small.bmp"));
  Access(*window_).Printer().setOutputFormat(QPrinter::PdfFormat);
  Access(*window_).Printer().setOutputFileName(QString::fromStdString(dir_.File("page.pdf")));
  Access(*window_).Session().SetSource(std::make_unique<TBitmap>(Gradient(2400, 1700)));
  bool during_run = false;
  QTimer::singleShot(0, window_.get(), [&] {
    during_run = Child<QLabel>(*window_, "FileSizeL")->text() == "-";
    testing::RunFileMenu(*window_, Item(*window_, "FileMenu"));
    EXPECT_TRUE(Item(*window_, "FileSaveAs")->isEnabled());
    Access(*window_).SaveAs(dir_.File("copy.jpg"));
    Access(*window_).PrintPicture();
  });
  Access(*window_).SetJPEGOptions();
  testing::Settle(*window_);
  ASSERT_TRUE(during_run) << "the commands came before the run's worker was done";
  QTest::qWait(50);
  QApplication::processEvents();
  const std::vector<uint8_t> measured =
      testing::FileBytes(*Access(*window_).Session().TemporaryJpeg().Existing());
  EXPECT_EQ(testing::FileBytes(dir_.File("copy.jpg")), measured);
  EXPECT_EQ(PdfImageSizes(dir_.File("page.pdf")), std::vector<QSize>{QSize(2400, 1700)});
}

// An arrow key that moves the file list's selection opens the file, as a click does; setting
// the selection from the program does not.
TEST(FileListKeys, ArrowKeysOpenTheSelectedFile) {
  testing::TempTree tree;
  Gradient(5, 4).SaveToFile(tree.File("a.bmp").string());
  Gradient(7, 3).SaveToFile(tree.File("b.bmp").string());
  auto w = testing::ShownMainWin();
  Child<TDirectoryListBox>(*w, "DirectoryListBox1")
      ->SetDirectory(QString::fromStdString(tree.Win()));
  ASSERT_EQ(Child<TFileListBox>(*w, "FileListBox1")->count(), 2);
  Child<TFileListBox>(*w, "FileListBox1")->setFocus();
  Child<TFileListBox>(*w, "FileListBox1")->setCurrentRow(0);
  EXPECT_TRUE(Access(*w).IsPictureEmpty(Child<TImage>(*w, "Image0")));
  QTest::keyClick(Child<TFileListBox>(*w, "FileListBox1"), Qt::Key_Down);
  testing::Settle(*w);
  ASSERT_FALSE(Access(*w).IsPictureEmpty(Child<TImage>(*w, "Image0")));
  EXPECT_EQ(Access(*w).Session().Source()->Width(), 7);
  EXPECT_EQ(w->windowTitle(), QString::fromStdString(tree.Win("b.bmp")));
  QTest::keyClick(Child<TFileListBox>(*w, "FileListBox1"), Qt::Key_Up);
  testing::Settle(*w);
  EXPECT_EQ(Access(*w).Session().Source()->Width(), 5);
}

// Pointing at a file in the list puts its kind and size in the title and, for a phone's
// photograph, its orientation in the short form the view's hover text uses.
TEST(FileListHover, NamesTheOrientationOfAPhonePhotograph) {
  testing::TempTree tree;
  const std::vector<uint8_t> plain = testing::FileBytes(testing::TestData("jpeg/testorig.jpg"));
  // A TIFF block whose only entry is Orientation 6, "turned a quarter clockwise".
  const std::vector<uint8_t> exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3,
                                     0,   1,   0,  0, 0, 6, 0, 0, 0, 0, 0,    0,    0};
  const std::vector<uint8_t> phone = InsertJPEGMetadata(plain, exif, {});
  std::ofstream(tree.File("phone.jpg"), std::ios::binary)
      .write(reinterpret_cast<const char*>(phone.data()),
             static_cast<std::streamsize>(phone.size()));
  std::ofstream(tree.File("plain.jpg"), std::ios::binary)
      .write(reinterpret_cast<const char*>(plain.data()),
             static_cast<std::streamsize>(plain.size()));
  auto w = testing::ShownMainWin();
  Child<TDirectoryListBox>(*w, "DirectoryListBox1")
      ->SetDirectory(QString::fromStdString(tree.Win()));
  ASSERT_EQ(Child<TFileListBox>(*w, "FileListBox1")->count(), 2);
  const auto title_over = [&](const QString& name) {
    const QList<QListWidgetItem*> items =
        Child<TFileListBox>(*w, "FileListBox1")->findItems(name, Qt::MatchExactly);
    EXPECT_EQ(items.size(), 1);
    if (items.size() != 1) return std::string();
    QWidget* viewport = Child<TFileListBox>(*w, "FileListBox1")->viewport();
    const QPoint at =
        Child<TFileListBox>(*w, "FileListBox1")->visualItemRect(items.front()).center();
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    return w->windowTitle().toStdString();
  };
  const std::string over_phone = title_over("phone.jpg");
  EXPECT_EQ(over_phone.rfind(" .JPG ", 0), 0u) << over_phone;
  EXPECT_TRUE(over_phone.ends_with("KB  EXIF 6")) << over_phone;
  const std::string over_plain = title_over("plain.jpg");
  EXPECT_TRUE(over_plain.ends_with("KB")) << over_plain;
}

// While the glass is off its paint box does not take the pointer from the lower view.
TEST_F(MainWinFile, TheGlassBoxCatchesThePointerOnlyWhileTheGlassIsOn) {
  Gradient(600, 600).SaveToFile(dir_.File("big.bmp"));
  Open(dir_.File("big.bmp"));
  ASSERT_TRUE(Child<TPaintBox>(*window_, "MagGlassPB")->isVisible());
  const QPoint centre = Child<TPaintBox>(*window_, "MagGlassPB")->geometry().center();
  QWidget* parent = Child<TPaintBox>(*window_, "MagGlassPB")->parentWidget();
  EXPECT_NE(parent->childAt(centre), Child<TPaintBox>(*window_, "MagGlassPB"));
  EXPECT_TRUE(Child<TScrollBox>(*window_, "ScrollBox2")->isAncestorOf(parent->childAt(centre)));
  Child<QToolButton>(*window_, "MagGlassSB")->click();
  ASSERT_TRUE(Child<QToolButton>(*window_, "MagGlassSB")->isChecked());
  EXPECT_FALSE(
      Child<TPaintBox>(*window_, "MagGlassPB")->testAttribute(Qt::WA_TransparentForMouseEvents));
  Child<QToolButton>(*window_, "MagGlassSB")->click();
  EXPECT_TRUE(
      Child<TPaintBox>(*window_, "MagGlassPB")->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The lower view follows at the end of a scroll action (the mouse lets go of the bar), not at
// every change of the upper bar's value.
TEST_F(MainWinFile, TheLowerViewFollowsAtTheEndOfAScrollAction) {
  Gradient(900, 900).SaveToFile(dir_.File("big.bmp"));
  Open(dir_.File("big.bmp"));
  QScrollBar* upper = Child<TScrollBox>(*window_, "ScrollBox1")->verticalScrollBar();
  QScrollBar* lower = Child<TScrollBox>(*window_, "ScrollBox2")->verticalScrollBar();
  ASSERT_GT(upper->maximum(), 0);
  ASSERT_GT(lower->maximum(), 0);
  upper->setValue(upper->maximum() / 2);
  QApplication::processEvents();
  EXPECT_EQ(lower->value(), 0) << "a value change alone is no scroll action";
  QTest::mouseRelease(upper, Qt::LeftButton, Qt::NoModifier, QPoint(2, upper->height() / 2));
  QApplication::processEvents();
  EXPECT_GT(lower->value(), 0);
}

// Open checks the drive of the chosen file and remembers it: a later switch to a drive that is
// not ready puts the check back on that drive.
TEST(OpenCommand, RemembersTheDriveItChecks) {
  testing::TempTree tree(
      "/dev/vda / ext4 rw 0 0\n"
      "/dev/sdb1 /media/pelora-no-such-stick vfat rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n");
  const std::string temp = std::filesystem::temp_directory_path().string();
  if (temp.rfind("/tmp", 0) != 0) GTEST_SKIP() << "the temporary folder is not under /tmp";
  Gradient(5, 4).SaveToFile(tree.File("pics/a.bmp").string());
  std::filesystem::current_path("/");
  auto w = testing::ShownMainWin();
  const QList<QAction*> items = Item(*w, "DriveMenu")->menu()->actions();
  ASSERT_EQ(items.size(), 3);
  ASSERT_EQ(w->CheckedDriveItem(), items[0]);
  Access(*w).OpenChosenFile(QString::fromStdString(tree.Win("pics\\a.bmp")));
  testing::Settle(*w);
  EXPECT_EQ(w->CheckedDriveItem(), items[2]);
  EXPECT_FALSE(Access(*w).IsPictureEmpty(Child<TImage>(*w, "Image0")));
  items[1]->trigger();  // D: is not ready
  EXPECT_EQ(w->CheckedDriveItem(), items[2]);
}

// File "フォルダを一括変換..." shows the batch dialog beside the window, which stays usable; the
// item shows the same dialog again, with its fields as they were.
TEST_F(MainWinFile, BatchItemShowsOneModelessDialog) {
  testing::Trigger(*window_, Item(*window_, "FileBatch"));
  auto* dialog = window_->findChild<TBatchDialog*>("BatchDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->windowTitle(), "フォルダを一括変換");
  dialog->InputEdit()->setText("/pictures");
  dialog->close();
  testing::RunMenu(*window_, Item(*window_, "ViewFitImage"));
  EXPECT_TRUE(Item(*window_, "ViewFitImage")->isChecked());
  testing::Trigger(*window_, Item(*window_, "FileBatch"));
  EXPECT_EQ(window_->findChildren<TBatchDialog*>().size(), 1);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->InputEdit()->text(), "/pictures");
}

}  // namespace
}  // namespace pelora
