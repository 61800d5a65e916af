// The Edit commands of the window: each runs the edit table's operation with the parameters of
// its menu item or of the dialog, installs the result, recomputes the rendition and reports in
// the caption and the upper view's hint.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <set>

#include "../imaging/pictures.h"
#include "app/hint.h"
#include "imaging/edit_table.h"
#include "imaging/qt/size_dialog.h"
#include "mainwin_test_util.h"
#include "platform/input_limits.h"
#include "platform/jpeg/jpeg_image.h"
#include "toolkit/qt/radio_ring.h"
#include "toolkit/qt/slide_knob.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

using testing::Gradient;
using testing::SamePixels;
using testing::ShownMainWin;
using testing::Source;

// The picture and its rendition.
void ShowPicture(TMainWin& w, TBitmap picture) {
  // Every test in this file shows its picture through this wrapper, with the flag set, so the edit
  // tests always have a rendition to compare before and after a command.
  testing::ShowPicture(w, std::move(picture), true);
}

// What `pelora-cli edit` makes of the picture with these words.
TBitmap Edited(TBitmap picture, const std::vector<std::string>& words) {
  // The picture is taken by value, so the edit runs in place on this copy and the caller's bitmap
  // stays as the reference the window's result is checked against.
  ApplyEditWords(picture, words, 0);
  return picture;
}

// Answers the next modal page of the edit dialog once it shows.
void WhenDialogShows(TMainWin& w, std::function<void(TSizeF&)> answer) {
  // Parented to the window, the timer goes with it even when no dialog ever shows.
  auto* timer = new QTimer(&w);
  QObject::connect(timer, &QTimer::timeout, [timer, &w, answer] {
    // Until the first command the dialog does not exist, and between commands it is hidden, so a
    // tick before the page shows does nothing.
    if (Access(w).SizeF() == nullptr || !Access(w).SizeF()->isVisible()) return;
    // The timer stops before answering, so a later tick cannot answer a second page; deleteLater
    // is used because this runs inside the timer's own timeout.
    timer->stop();
    timer->deleteLater();
    answer(*Access(w).SizeF());
  });
  // Polling every 10 ms lets the answer be queued before the command starts and given once the
  // command's modal page is visible.
  timer->start(10);
}

// Resize page: the size boxes and the colour box as typed, then OK.
void AnswerResize(TMainWin& w, int width, int height, const QString& colors,
                  const std::function<void(TSizeF&)>& options = {}) {
  // The lambda runs after AnswerResize has returned, so width, height, colours and options are
  // captured by value.
  WhenDialogShows(w, [=](TSizeF& d) {
    // The aspect box is unchecked first, then each size box is committed right after its text is
    // set, width before height.
    d.KeepAspectCB->setChecked(false);
    d.WidthCombo->setEditText(QString::number(width));
    d.CommitSizeBox(d.WidthCombo);
    d.HeightCombo->setEditText(QString::number(height));
    d.CommitSizeBox(d.HeightCombo);
    d.NumColorCombo->setEditText(colors);
    // Extra settings go in after the standard fields and before OK, so they are in place when the
    // dialog closes.
    if (options) options(d);
    d.CloseDialog(kCloseOk);
  });
}

TEST(EditCommands, EachRunsItsTableOperationAndTheRenditionFollows) {
  struct Case {
    const char* item;
    const char* operation;
  };
  // Each menu item is paired with the operation word that ApplyEditWords takes for the same edit.
  const Case cases[] = {{"EditRotateL90M", "rotate-left"},  {"EditRotate180M", "rotate-180"},
                        {"EditRotateR90M", "rotate-right"}, {"EditHorzMirrorM", "mirror-h"},
                        {"EditVertMirrorM", "mirror-v"},    {"EditFisheyeCtM", "fisheye"},
                        {"FilterSoftenM", "soften"},        {"FilterSharpM", "sharpen"},
                        {"FilterOutlinedM", "outline"},     {"FilterLaplacianM", "laplacian"}};
  auto w = ShownMainWin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // A fresh 36 × 20 picture for each case, because the previous case's edit changed the source.
    const TBitmap picture = Gradient(36, 20);
    ShowPicture(*w, picture);
    // Kept only to compare identity: the command must install a new rendition object.
    const TGraphic* rendition = Access(*w).Session().Rendition();
    testing::RunMenu(*w, Item(*w, c.item));
    EXPECT_TRUE(SamePixels(Source(*w), Edited(picture, {c.operation})));
    ASSERT_NE(Access(*w).Session().Rendition(), rendition);
    EXPECT_EQ(Access(*w).Session().Rendition()->Width(), Source(*w).Width());
    // The view is at natural size, so a rotation to the left turns the view from 36 × 20 to 20 ×
    // 36.
    EXPECT_EQ(Child<TImage>(*w, "Image0")->size(), QSize(Source(*w).Width(), Source(*w).Height()));
    // The size label reads "-" while a run is under way, so any other text means the run has
    // finished.
    EXPECT_NE(Child<QLabel>(*w, "FileSizeL")->text(), "-");
  }
}

// The views show the source and the rendition from the pictures' own pixels, and an edit puts
// a new source in place of the one the views, the preview and the edit shared, which stays as
// it was.
TEST(EditCommands, TheViewsShowThePicturesOwnPixelsAndAnEditLeavesTheOldSourceAsItWas) {
  auto w = ShownMainWin();
  const TBitmap picture = Gradient(36, 20);
  ShowPicture(*w, picture);
  // Holding the old source keeps it alive after the edit replaces it, so its pixels can be checked
  // afterwards.
  const std::shared_ptr<TGraphic> before = Access(*w).Session().SharedSource();
  const auto shown_from_own_pixels = [&] {
    // Equal bit pointers mean the view's image uses the bitmap's own memory rather than a copy.
    EXPECT_EQ(Child<TImage>(*w, "Image0")->PixelImage().constBits(), Source(*w).Bits());
    const auto* rendition = dynamic_cast<const TJPEGImage*>(Access(*w).Session().Rendition());
    ASSERT_NE(rendition, nullptr);
    ASSERT_NE(rendition->DecodedBitmap(), nullptr);
    EXPECT_EQ(Child<TImage>(*w, "Image2")->PixelImage().constBits(),
              rendition->DecodedBitmap()->Bits());
  };
  shown_from_own_pixels();
  testing::RunMenu(*w, Item(*w, "EditRotateL90M"));
  ASSERT_NE(Access(*w).Session().SharedSource(), before);
  EXPECT_TRUE(SamePixels(Source(*w), Edited(picture, {"rotate-left"})));
  EXPECT_TRUE(SamePixels(static_cast<const TBitmap&>(*before), picture));
  shown_from_own_pixels();
}

TEST(EditCommands, OnAnEmptyViewNothingHappens) {
  auto w = ShownMainWin();
  for (QAction* item :
       {Item(*w, "EditRotateL90M"), Item(*w, "EditRotate180M"), Item(*w, "EditRotateR90M"),
        Item(*w, "EditHorzMirrorM"), Item(*w, "EditVertMirrorM"), Item(*w, "EditFisheyeCtM"),
        Item(*w, "FilterSoftenM"), Item(*w, "FilterSharpM"), Item(*w, "FilterOutlinedM"),
        Item(*w, "FilterLaplacianM"), Item(*w, "FilterEmbossM"), Item(*w, "EditResizeM")}) {
    testing::RunMenu(*w, item);
    EXPECT_EQ(Access(*w).Session().Source(), nullptr);
    EXPECT_EQ(Access(*w).Session().Rendition(), nullptr);
  }
  ASSERT_NE(Access(*w).SizeF(), nullptr);  // made at the first command, whatever it was
  // A null animation means no busy page was started for any of the commands.
  EXPECT_EQ(Access(*w).SizeF()->Animation(), nullptr);
}

TEST(EmbossCommand, CancelChangesNothingAndShowsNoBusyPage) {
  auto w = ShownMainWin();
  const TBitmap picture = Gradient(30, 20);
  ShowPicture(*w, picture);
  // Cancel is the only answer, so the filter must neither run nor start its busy page.
  WhenDialogShows(*w, [](TSizeF& d) { d.CloseDialog(kCloseCancel); });
  testing::RunMenu(*w, Item(*w, "FilterEmbossM"));
  EXPECT_TRUE(SamePixels(Source(*w), picture));
  EXPECT_EQ(Access(*w).SizeF()->Animation(), nullptr);
}

TEST(EmbossCommand, RingAndKnobGiveDirectionAndDepth) {
  auto w = ShownMainWin();
  const TBitmap picture = Gradient(30, 20);
  ShowPicture(*w, picture);
  WhenDialogShows(*w, [](TSizeF& d) {
    // Ring position 3 and knob value 4 become the emboss words "3" and "4".
    d.LightRing().SetPosition(3);
    d.DepthKnob().SetValue(4);
    d.CloseDialog(kCloseOk);
  });
  testing::RunMenu(*w, Item(*w, "FilterEmbossM"));
  EXPECT_TRUE(SamePixels(Source(*w), Edited(picture, {"emboss", "3", "4"})));
  EXPECT_FALSE(Access(*w).SizeF()->isVisible());  // the common end closed the busy page
}

TEST(ResizeCommand, ReductionAppendsThePictureInformationAndASecondReplacesIt) {
  auto w = ShownMainWin();
  ShowPicture(*w, Gradient(640, 480));
  Access(*w).Session().SetInformation("photo.bmp \n 640×480 \n 921,654 bytes");
  // Same size, 256 colours. The hint gets "≫" and the new information; with no size part there are
  // two spaces, and 640 × 480 bytes plus 1024 plus 4 × 256 for the palette comes to 309248, or 302
  // KB.
  AnswerResize(*w, 640, 480, "256");
  testing::RunMenu(*w, Item(*w, "EditResizeM"));
  EXPECT_EQ(HintOf(Child<TImage>(*w, "Image0")),
            "photo.bmp \n 640×480 \n 921,654 bytes\n≫8bpp-bitmap 256色  302KB");
  EXPECT_EQ(w->windowTitle(), "処理完了");
  // The second resize replaces the text after "≫" instead of appending again.
  AnswerResize(*w, 320, 240, "変更なし");
  testing::RunMenu(*w, Item(*w, "EditResizeM"));
  EXPECT_EQ(HintOf(Child<TImage>(*w, "Image0")),
            "photo.bmp \n 640×480 \n 921,654 bytes\n≫24bpp-bitmap 0色 320×240 38KB");
  EXPECT_EQ(Child<TImage>(*w, "Image0")->size(), QSize(320, 240));
}

TEST(ResizeCommand, SameSizeAndNoColourChangeIsReportedAndChangesNothing) {
  auto w = ShownMainWin();
  const TBitmap picture = Gradient(64, 48);
  ShowPicture(*w, picture);
  AnswerResize(*w, 64, 48, "変更なし");
  testing::RunMenu(*w, Item(*w, "EditResizeM"));
  // A resize that changes neither size nor colours reports this in the caption and leaves the
  // source untouched.
  EXPECT_EQ(w->windowTitle(), " ? ? ? ? ?");
  EXPECT_TRUE(SamePixels(Source(*w), picture));
}

TEST(ResizeCommand, SmoothOrNearestByTheAnalogBox) {
  for (const bool smooth : {true, false}) {
    SCOPED_TRACE(smooth);
    auto w = ShownMainWin();
    const TBitmap picture = Gradient(64, 48);
    ShowPicture(*w, picture);
    // A checked AnalogCB corresponds to the "--smooth" word, an unchecked one to nearest-pixel
    // resizing.
    AnswerResize(*w, 40, 30, "変更なし", [smooth](TSizeF& d) { d.AnalogCB->setChecked(smooth); });
    testing::RunMenu(*w, Item(*w, "EditResizeM"));
    std::vector<std::string> words = {"resize", "40", "30"};
    if (smooth) words.push_back("--smooth");
    EXPECT_TRUE(SamePixels(Source(*w), Edited(picture, words)));
    EXPECT_TRUE(HintOf(Child<TImage>(*w, "Image0")).endsWith("\n≫24bpp-bitmap 0色 40×30 1KB"));
  }
}

TEST(ResizeCommand, ColourCountsAndMethods) {
  struct Case {
    const char* colors;
    int method;  // 1 octree, 2 median cut by variance, 3 by range
    bool diffusion;
    std::vector<std::string> words;
  };
  // Method 2 with diffusion needs no extra words. Method 3 adds "--method range"; an unchecked
  // NoMachbandCB, as in the 255 case, adds "--no-diffusion".
  const Case cases[] = {
      {"16", 2, true, {"reduce", "16"}},
      {"255", 3, false, {"reduce", "255", "--method", "range", "--no-diffusion"}},
      {"2", 1, true, {"reduce", "2", "--method", "octree"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colors);
    auto w = ShownMainWin();
    const TBitmap picture = Gradient(48, 40);
    ShowPicture(*w, picture);
    AnswerResize(*w, 48, 40, c.colors, [&c](TSizeF& d) {
      d.ReduceColorRB1->setChecked(c.method == 1);
      d.ReduceColorRB2->setChecked(c.method == 2);
      d.ReduceColorRB3->setChecked(c.method == 3);
      d.NoMachbandCB->setChecked(c.diffusion);
    });
    testing::RunMenu(*w, Item(*w, "EditResizeM"));
    EXPECT_TRUE(SamePixels(Source(*w), Edited(picture, c.words)));
  }
}

TEST(PictureInformation, TextAndReplacement) {
  TBitmap eight(640, 480, TPixelFormat::pf8bit);
  eight.SetPalette(std::vector<TRGBQuad>(256));
  // With an empty size part the text keeps two spaces before the kilobytes.
  EXPECT_EQ(PictureInformationText(eight, ""), "8bpp-bitmap 256色  302KB");
  const TBitmap four(100, 50, TPixelFormat::pf4bit);
  // 100 × 50 pixels at 4 bits each is 2500 bytes; 1024 and 4 bytes per palette entry are added,
  // and the sum is divided by 1024 in integers.
  EXPECT_EQ(PictureInformationText(four, "100×50"),
            QString("4bpp-bitmap %1色 100×50 %2KB")
                .arg(four.Palette().size())
                .arg((100 * 50 / 2 + 1024 + 4 * four.Palette().size()) / 1024));
  EXPECT_EQ(HintWithPictureInformation("a \n b", "x"), "a \n b\n≫x");
  EXPECT_EQ(HintWithPictureInformation("a \n b\n≫x", "y"), "a \n b\n≫y");
}

// ---- edits as jobs ----

// A long edit: soften on a picture large enough that the worker is still at it.
TBitmap LargePicture() {
  return Gradient(1600, 1200);
}

// The message box the exception box shows: its text, and it is closed.
class TMessageBoxCatcher {
 public:
  explicit TMessageBoxCatcher(TMainWin& w) : timer_(new QTimer(&w)) {
    QObject::connect(timer_, &QTimer::timeout, [this] {
      // Polling the active modal widget catches the box whichever code opens it; the box is closed
      // with Ok so the test can go on.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      text_ = box->text();
      box->done(QMessageBox::Ok);
    });
    timer_->start(10);
  }
  // Deleting the timer stops the polling; its lambda captures this, so the timer must not outlive
  // the catcher.
  ~TMessageBoxCatcher() { delete timer_; }
  const QString& Text() const { return text_; }

 private:
  QTimer* timer_;
  QString text_;
};

TEST(EditJobs, ADropAKeyAndACommandDuringALongEditAreRefused) {
  auto w = ShownMainWin();
  testing::TempDir dir;
  Gradient(30, 20).SaveToFile(dir.File("dropped.bmp"));
  const TBitmap picture = LargePicture();
  ShowPicture(*w, picture);
  // The menu text is saved so the test can show that the refused drop did not change it.
  const QString shown = Item(*w, "PictureMenu")->text();
  // Unlike RunMenu in the other tests, RunCommand returns while the worker is still softening, so
  // the window is busy.
  Access(*w).RunCommand(Item(*w, "FilterSoftenM"));
  ASSERT_TRUE(w->Busy());
  EXPECT_TRUE(Access(*w).SizeF()->isVisible());  // the busy page

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.File("dropped.bmp")))});
  const QPointF at(Child<TImage>(*w, "Image0")->width() / 2.0,
                   Child<TImage>(*w, "Image0")->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &drop);
  EXPECT_FALSE(drop.isAccepted());
  // This command and the F9 key arrive during the job; both must be dropped, not queued.
  Access(*w).RunCommand(Item(*w, "EditRotateL90M"));
  QTest::keyClick(w.get(), Qt::Key_F9);  // the fit toggle's key

  testing::Settle(*w);
  // Only the soften took effect, so the rotate was not run after the job ended.
  EXPECT_TRUE(SamePixels(Source(*w), Edited(picture, {"soften"})));
  EXPECT_FALSE(Item(*w, "ViewFitImage")->isChecked());
  EXPECT_EQ(Item(*w, "PictureMenu")->text(), shown);
  EXPECT_FALSE(Access(*w).SizeF()->isVisible());
}

// A resize too large for the pixel limit fails on the worker: the busy page goes, the error is
// shown, the picture stays and the window takes commands again.
TEST(EditJobs, AnEditThatThrowsLeavesNoBusyPageAndShowsTheError) {
  auto w = ShownMainWin();
  const TBitmap picture = Gradient(64, 48);
  ShowPicture(*w, picture);
  // 20000 × 20000 is past kPicturePixelLimit, so the resize's new bitmap is refused.
  static_assert(int64_t{20000} * 20000 > kPicturePixelLimit);
  TMessageBoxCatcher box(*w);
  AnswerResize(*w, 20000, 20000, "変更なし");
  Item(*w, "EditResizeM")->trigger();
  testing::Settle(*w);
  EXPECT_FALSE(Access(*w).SizeF()->isVisible());
  EXPECT_TRUE(box.Text().contains("Cannot create a bitmap")) << box.Text().toStdString();
  EXPECT_TRUE(SamePixels(Source(*w), picture));
  EXPECT_FALSE(w->Busy());
  // A 64 × 48 picture rotated left is 48 wide, which shows the window ran the command after the
  // error.
  testing::RunMenu(*w, Item(*w, "EditRotateL90M"));
  EXPECT_EQ(Source(*w).Width(), 48);
}

// Esc, or a click on the busy page, cancels a long edit: the picture stays exactly as it was.
TEST(EditJobs, EscOrAClickOnTheBusyPageCancelsALongEdit) {
  const TBitmap picture = LargePicture();
  for (const bool esc : {true, false}) {
    SCOPED_TRACE(esc ? "Esc" : "click");
    auto w = ShownMainWin();
    ShowPicture(*w, picture);
    Access(*w).RunCommand(Item(*w, "FilterSoftenM"));
    ASSERT_TRUE(w->Busy());
    ASSERT_TRUE(Access(*w).SizeF()->isVisible());
    if (esc) {
      QTest::keyClick(w.get(), Qt::Key_Escape);
    } else {
      // Any point on the busy page will do; (5, 5) lies inside it.
      QTest::mouseClick(Access(*w).SizeF(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    testing::Settle(*w);
    EXPECT_FALSE(Access(*w).SizeF()->isVisible());
    // The picture must match the original exactly, so a cancelled soften leaves no partly filtered
    // rows.
    EXPECT_TRUE(SamePixels(Source(*w), picture));
    // The window takes commands again.
    testing::RunMenu(*w, Item(*w, "EditHorzMirrorM"));
    EXPECT_TRUE(SamePixels(Source(*w), Edited(picture, {"mirror-h"})));
  }
}

TEST(EditJobs, ACancelledResizeLeavesThePictureAndSaysNothingWasMade) {
  auto w = ShownMainWin();
  const TBitmap picture = LargePicture();
  ShowPicture(*w, picture);
  AnswerResize(*w, 800, 600, "16");
  Access(*w).RunCommand(Item(*w, "EditResizeM"));
  ASSERT_TRUE(w->Busy());
  // The cancel comes straight from the window while the worker runs, without a key or click.
  w->CancelJob();
  testing::Settle(*w);
  EXPECT_TRUE(SamePixels(Source(*w), picture));
  // The caption is the same one an unchanged resize gives, since the cancel made no picture.
  EXPECT_EQ(w->windowTitle(), " ? ? ? ? ?");
  EXPECT_FALSE(Access(*w).SizeF()->isVisible());
}
}  // namespace
}  // namespace pelora
