// The options of the comparison live in the picture session: each control writes its own
// option there as it changes (and its choice reruns the preview), a run takes the session's
// options, and the controls show the session's options whoever changed them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <functional>

#include "../support/test_data.h"
#include "mainwin_test_util.h"
#include "platform/fs/paths.h"
#include "platform/jpeg/jpeg_image.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

// A control worked as the user works it, what that does to the session's options, and what
// the rendition of the run it led to shows of it.
struct ControlCase {
  // work operates the control, written makes the expected change to a copy of the options, and
  // made checks the rendition that the rerun produced.
  const char* name;
  std::function<void(TMainWin&)> work;
  std::function<void(TSessionOptions&)> written;
  std::function<bool(const TPictureSession&)> made;
};

// A reference dynamic_cast throws std::bad_cast when the rendition is not a TJPEGImage.
const TJPEGImage& RenditionOf(const TPictureSession& session) {
  return dynamic_cast<const TJPEGImage&>(*session.Rendition());
}

// Keys typed into a control that has the focus, as the keyboard gives them.
void Type(TMainWin& w, QWidget* control, const std::function<void()>& keys) {
  // The window must be active for setFocus to take effect. Settle lets any run that the keys
  // started finish before the checks.
  QApplication::setActiveWindow(&w);
  control->setFocus();
  keys();
  testing::Settle(w);
}

const ControlCase kControls[] = {
    {"QualityTypedAndEnter",
     [](TMainWin& w) {
       auto* box = Child<QComboBox>(w, "CompressQuality");
       Type(w, box, [box] {
         // Selecting all makes "13" replace the old value instead of being added after it.
         box->lineEdit()->selectAll();
         QTest::keyClicks(box, "13");
         QTest::keyClick(box, Qt::Key_Return);
       });
     },
     [](TSessionOptions& o) { o.jpeg.quality = 13; },
     [](const TPictureSession& s) { return RenditionOf(s).CompressionQuality() == 13; }},
    {"QualityChosenFromTheList",
     [](TMainWin& w) {
       auto* box = Child<QComboBox>(w, "CompressQuality");
       // The opened file starts at quality 64, as the last test shows, and Down moves to the next
       // list item, 128.
       Type(w, box, [box] { QTest::keyClick(box, Qt::Key_Down); });
     },
     [](TSessionOptions& o) { o.jpeg.quality = 128; },
     [](const TPictureSession& s) { return RenditionOf(s).CompressionQuality() == 128; }},
    {"GreyClicked",
     [](TMainWin& w) {
       // The click toggles grey on, so the decoded rendition has 8 bits a pixel.
       QTest::mouseClick(Child<QCheckBox>(w, "GrayedCB"), Qt::LeftButton);
       testing::Settle(w);
     },
     [](TSessionOptions& o) { o.jpeg.grayscale = true; },
     [](const TPictureSession& s) { return RenditionOf(s).DecodedBitmap()->BitCount() == 8; }},
    {"PixelFormatByKey",
     [](TMainWin& w) {
       auto* box = Child<QComboBox>(w, "PixelFmtCombo");
       // Down from the first item picks the eight-bit format.
       Type(w, box, [box] { QTest::keyClick(box, Qt::Key_Down); });
     },
     [](TSessionOptions& o) { o.jpeg.eight_bit = true; },
     [](const TPictureSession& s) {
       return RenditionOf(s).PixelFormat() == TJPEGPixelFormat::jf8Bit;
     }},
    {"ScaleByKey",
     [](TMainWin& w) {
       auto* box = Child<QComboBox>(w, "ScaleCombo");
       // Half scale of the 227-wide test picture gives 113.5, which rounds up to 114.
       Type(w, box, [box] { QTest::keyClick(box, Qt::Key_Down); });
     },
     [](TSessionOptions& o) { o.jpeg.scale = TJPEGScale::jsHalf; },
     [](const TPictureSession& s) { return s.Rendition()->Width() == 114; }},
    {"SmoothingItem", [](TMainWin& w) { testing::RunMenu(w, Item(w, "ViewSmoothingJPEG")); },
     [](TSessionOptions& o) { o.jpeg.smoothing = false; },
     [](const TPictureSession& s) { return !RenditionOf(s).Smoothing(); }},
    {"ReadSpeedItem", [](TMainWin& w) { testing::RunMenu(w, Item(w, "ViewBestSpeedJPEG")); },
     [](TSessionOptions& o) { o.jpeg.best_speed = true; },
     [](const TPictureSession& s) {
       return RenditionOf(s).Performance() == TJPEGPerformance::jpBestSpeed;
     }},
    {"ProgressiveEncodingItem",
     [](TMainWin& w) { testing::RunMenu(w, Item(w, "ViewProgressiveEncodingJPEG")); },
     [](TSessionOptions& o) { o.jpeg.progressive_encoding = true; },
     [](const TPictureSession& s) { return RenditionOf(s).ProgressiveEncoding(); }},
    {"OptimizeCodingItem",
     [](TMainWin& w) { testing::Trigger(w, Item(w, "ViewOptimizeCodingJPEG")); },
     [](TSessionOptions& o) { o.optimize_coding = true; },
     [](const TPictureSession& s) { return RenditionOf(s).OptimizeCoding(); }},
    {"CodecItem", [](TMainWin& w) { testing::Trigger(w, Item(w, "ViewCodecWebP")); },
     [](TSessionOptions& o) { o.codec = TCodec::kWebP; },
     [](const TPictureSession& s) {
       // The codec rendition may be absent, so it is checked before it is read.
       return s.CodecRendition() && s.CodecRendition()->codec == TCodec::kWebP;
     }},
    {"SameSizeItem", [](TMainWin& w) { testing::Trigger(w, Item(w, "ViewSameSize")); },
     [](TSessionOptions& o) { o.same_size = true; },
     [](const TPictureSession& s) { return !s.RenditionEmpty(); }},
};

class MainWinOptions : public testing::ShownWindowTest {
 protected:
  void SetUp() override {
    ShownWindowTest::SetUp();
    // Every test starts with the same JPEG open, so all cases start from its options.
    testing::Open(*window_,
                  QString::fromStdString(ToWindowsPath(testing::TestData("jpeg/testorig.jpg"))));
  }
  TPictureSession& Session() { return Access(*window_).Session(); }
};

class MainWinOptionControls : public MainWinOptions,
                              public ::testing::WithParamInterface<ControlCase> {};

TEST_P(MainWinOptionControls, WriteTheirOptionIntoTheSessionAndRerunThePreview) {
  const ControlCase& c = GetParam();
  // expected is the current options with only this control's change, so the equality below also
  // shows that no other option moved.
  TSessionOptions expected = Session().Options();
  c.written(expected);
  // The spy is attached before the work, so reruns started during it are counted.
  QSignalSpy reran(&Session(), &TPictureSession::RenditionChanged);
  c.work(*window_);
  EXPECT_EQ(Session().Options(), expected);
  EXPECT_GE(reran.count(), 1);
  EXPECT_TRUE(c.made(Session()));
}

INSTANTIATE_TEST_SUITE_P(Controls, MainWinOptionControls, ::testing::ValuesIn(kControls),
                         [](const ::testing::TestParamInfo<ControlCase>& info) {
                           // The case's name becomes the test's name, so each name must be a valid
                           // gtest name, with no spaces.
                           return std::string(info.param.name);
                         });

TEST_F(MainWinOptions, SessionOptionsShowInTheControlsAndTheNextRunTakesThem) {
  QSignalSpy reran(&Session(), &TPictureSession::RenditionChanged);
  // The options are changed in the session directly, not through the controls; the controls must
  // still follow.
  testing::ChangeOptions(*window_, [](TSessionOptions& o) {
    o.jpeg.quality = 22;
    o.jpeg.grayscale = true;
    o.jpeg.best_speed = true;
    o.jpeg.smoothing = false;
    o.jpeg.progressive_encoding = true;
    o.jpeg.progressive_display = true;
    o.jpeg.eight_bit = true;
    o.jpeg.scale = TJPEGScale::jsEighth;
    o.optimize_coding = true;
    o.codec = TCodec::kJxl;
    o.same_size = true;
  });
  const TMainWin& w = *window_;
  EXPECT_EQ(Child<QComboBox>(w, "CompressQuality")->currentText(), "22");
  EXPECT_TRUE(Child<QCheckBox>(w, "GrayedCB")->isChecked());
  // Index 1 of the pixel format box is eight bits, and index 3 of the scale box is 1/8.
  EXPECT_EQ(Child<QComboBox>(w, "PixelFmtCombo")->currentIndex(), 1);
  EXPECT_EQ(Child<QComboBox>(w, "ScaleCombo")->currentIndex(), 3);
  for (const char* checked :
       {"ViewBestSpeedJPEG", "ViewProgressiveEncodingJPEG", "ViewProgressiveJPEG",
        "ViewOptimizeCodingJPEG", "ViewCodecJxl", "ViewSameSize"}) {
    EXPECT_TRUE(Item(w, checked)->isChecked()) << checked;
  }
  for (const char* unchecked : {"ViewSmoothingJPEG", "ViewCodecJPEG", "ViewCodecWebP"}) {
    EXPECT_FALSE(Item(w, unchecked)->isChecked()) << unchecked;
  }
  // Showing them is no command: nothing ran.
  EXPECT_FALSE(window_->PreviewRunning());
  EXPECT_EQ(reran.count(), 0);

  // Only this explicit run may take the new options.
  Access(*window_).SetJPEGOptions();
  testing::Settle(*window_);
  const TJPEGImage& made = RenditionOf(Session());
  EXPECT_EQ(made.CompressionQuality(), 22);
  EXPECT_TRUE(made.Grayscale());
  EXPECT_EQ(made.Width(), 29);  // 227 × 149 at 1/8
  EXPECT_TRUE(made.OptimizeCoding());
  ASSERT_TRUE(Session().CodecRendition());
  EXPECT_EQ(Session().CodecRendition()->codec, TCodec::kJxl);
}

// Text that is not a number leaves the option as it was until Return, and the run then shows the
// number it used.
TEST_F(MainWinOptions, TypedTextStaysUntilTheRunShowsTheNumber) {
  auto* box = Child<QComboBox>(*window_, "CompressQuality");
  Type(*window_, box, [box] {
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, "5x");
  });
  // Text that is no number stands for the rendition's quality.
  EXPECT_EQ(box->currentText(), "5x");
  EXPECT_EQ(Session().Options().jpeg.quality, 64);
  Type(*window_, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
  // After the run the box shows the quality the rendition used, in place of the typed text.
  EXPECT_EQ(box->currentText(), "64");
  EXPECT_EQ(RenditionOf(Session()).CompressionQuality(), 64);
}

}  // namespace
}  // namespace pelora
