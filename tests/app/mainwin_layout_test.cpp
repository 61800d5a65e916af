/*
 * Checks the main window's splitter layout by showing a window, resizing its client or dragging
 * splitters, then reading child geometry and each splitter's Tag. Tag holds a splitter's position
 * in thousandths of the client height or width. For example, a view splitter at y 203 in a
 * 441-pixel client records 460. At a resize, the view splitter is laid out from its Tag and
 * records it anew, the file splitter keeps its Tag, and the file pane moves only a quarter of the
 * way toward its Tag. A second group covers the angle box losing focus, the magnifier being
 * switched off, and Return in the quality box.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

#include "mainwin_test_util.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

using testing::ResizeClient;
using testing::ShownMainWin;

// The default client is 492 × 441. Pane sizes are truncated and the splitter sits below a 2-pixel
// bevel, so the Tag recorded afterwards can differ from the fraction applied: 0.458 gives 201,
// while 203 records 460.
TEST(MainWinLayout, FirstShowAppliesTheProportions) {
  auto w = ShownMainWin();
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox1")->height(), 201);  // trunc(441 × 0.458)
  EXPECT_EQ(Child<TSplitter>(*w, "ViewVSplitter")->Tag, 460);     // recorded anew: 203 / 441
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->height(),
            224);  // trunc(441 × 0.510)
  // f = 150 / 492; a quarter of the way to 0.304: trunc(492 × 0.30466) = 149.
  EXPECT_EQ(Child<TAlignPanel>(*w, "PanelFileBase")->width(), 149);
  EXPECT_EQ(Child<TSplitter>(*w, "HSplitter")->Tag, 304);
}

TEST(MainWinLayout, ClientHeightIsKeptAtLeast80) {
  auto w = ShownMainWin();
  // Asking for a client 30 pixels high still yields 80. A height one above the floor passes
  // unchanged, so 80 is a minimum and not a fixed size.
  ResizeClient(*w, 492, 30);
  EXPECT_EQ(Child<TAlignPanel>(*w, "ClientPanel")->height(), 80);
  ResizeClient(*w, 492, 81);
  EXPECT_EQ(Child<TAlignPanel>(*w, "ClientPanel")->height(), 81);
}

TEST(MainWinLayout, ViewAndFileSplittersKeepTheirProportions) {
  auto w = ShownMainWin();
  ResizeClient(*w, 492, 641);
  // ScrollBox1 = trunc(641 × 0.460) = 294 below the 2-pixel bevel.
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox1")->height(), 294);
  // The splitter's y is ScrollBox1's height plus the bevel, so the strip widgets and ScrollBox2
  // below are all placed relative to 296.
  EXPECT_EQ(Child<TSplitter>(*w, "ViewVSplitter")->y(), 296);
  EXPECT_EQ(Child<TSplitter>(*w, "ViewVSplitter")->Tag, 461);  // recorded anew: 296 / 641
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->height(),
            326);                                              // trunc(641 × 0.510)
  EXPECT_EQ(Child<TSplitter>(*w, "FileVSplitter")->Tag, 510);  // a resize does not record it
  // The strip sits on the view splitter.
  EXPECT_EQ(Child<QLabel>(*w, "FileSizeL")->y(), 296 + 6);
  EXPECT_EQ(Child<QCheckBox>(*w, "GrayedCB")->y(), 296 + 6);
  // The combo boxes and the magnifier button sit one pixel higher than the label and check box.
  for (QWidget* c : std::initializer_list<QWidget*>{
           Child<QComboBox>(*w, "CompressQuality"), Child<QComboBox>(*w, "PixelFmtCombo"),
           Child<QComboBox>(*w, "ScaleCombo"), Child<QToolButton>(*w, "MagGlassSB")}) {
    EXPECT_EQ(c->y(), 296 + 5) << c->objectName().toStdString();
  }
  // ScrollBox2 fills the rest of the height, from 31 pixels below the splitter to 3 pixels above
  // the client bottom.
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox2")->geometry().top(), 296 + 31);
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox2")->geometry().bottom(), 641 - 3);
}

TEST(MainWinLayout, FilePaneMovesAQuarterOfTheWayAndConverges) {
  auto w = ShownMainWin();
  ASSERT_EQ(Child<TSplitter>(*w, "HSplitter")->Tag, 304);
  ResizeClient(*w, 992, 441);
  // f = 149 / 992; r' = f + (0.304 − f) × 0.25 = 0.18865; trunc(992 × r') = 187.
  EXPECT_EQ(Child<TAlignPanel>(*w, "PanelFileBase")->width(), 187);
  EXPECT_EQ(Child<TSplitter>(*w, "HSplitter")->Tag, 304);
  // Alternating between 991 and 992 makes every call a real size change, so the layout runs again
  // each time.
  for (int i = 0; i < 40; ++i) ResizeClient(*w, i % 2 == 0 ? 991 : 992, 441);
  // Truncation stops it where a quarter of the remaining gap is below one pixel, short of
  // trunc(992 × 0.304) = 301.
  const int settled = Child<TAlignPanel>(*w, "PanelFileBase")->width();
  EXPECT_GE(settled, 297);
  EXPECT_LE(settled, 301);
  // Once the width has settled, the quarter step truncates to nothing, so a further resize leaves
  // the width where it is.
  ResizeClient(*w, 991, 441);
  EXPECT_EQ(Child<TAlignPanel>(*w, "PanelFileBase")->width(), settled);
  EXPECT_EQ(Child<TSplitter>(*w, "HSplitter")->Tag, 304);
}

TEST(MainWinLayout, DraggedSplitterRecordsItsPosition) {
  auto w = ShownMainWin();
  Child<TSplitter>(*w, "ViewVSplitter")->DragBy(-101);  // ScrollBox1 201 → 100
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox1")->height(), 100);
  EXPECT_EQ(Child<TSplitter>(*w, "ViewVSplitter")->Tag, 231);  // trunc(102 / 441 × 1000)
  EXPECT_EQ(Child<QComboBox>(*w, "CompressQuality")->y(), 102 + 5);
  // HSplitter's Tag is taken from the pane width alone, with no bevel added as for the view
  // splitter.
  Child<TSplitter>(*w, "HSplitter")->DragBy(51);
  EXPECT_EQ(Child<TAlignPanel>(*w, "PanelFileBase")->width(), 200);
  EXPECT_EQ(Child<TSplitter>(*w, "HSplitter")->Tag, 406);  // trunc(200 / 492 × 1000)
}

TEST(MainWinLayout, SplitterBelowItsMinimumSnapsShut) {
  auto w = ShownMainWin();
  Child<TSplitter>(*w, "FileVSplitter")->DragBy(-190);  // 34 would be below the minimum of 50
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->height(), 0);
  // A collapsed pane records a Tag of 0, not the fraction it was dragged to.
  EXPECT_EQ(Child<TSplitter>(*w, "FileVSplitter")->Tag, 0);
  // The rest keeps at least the minimum: 441 − 3 − 50.
  Child<TSplitter>(*w, "FileVSplitter")->DragBy(1000);
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->height(), 388);
}

TEST(MainWinLayout, SplitterAtAnEndKeepsItsPlaceAtResizes) {
  auto w = ShownMainWin();
  Child<TSplitter>(*w, "FileVSplitter")->DragBy(-1000);
  Child<TSplitter>(*w, "ViewVSplitter")->DragBy(-1000);
  ASSERT_EQ(Child<TSplitter>(*w, "FileVSplitter")->Tag, 0);
  ASSERT_EQ(Child<TSplitter>(*w, "ViewVSplitter")->Tag,
            4);  // the splitter sits below the 2-pixel bevel
  // A Tag of 0 or 4 keeps each pane at zero height through both a larger and a smaller client,
  // rather than opening it to a small fraction.
  ResizeClient(*w, 600, 700);
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->height(), 0);
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox1")->height(), 0);
  ResizeClient(*w, 500, 300);
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->height(), 0);
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox1")->height(), 0);
}

TEST(MainWinLayout, OnlySplittersRecordProportions) {
  auto w = ShownMainWin();
  const int tag = Child<TSplitter>(*w, "HSplitter")->Tag;
  // SplitterMovedEvent records nothing for a sender that is not a splitter, nor for a null sender.
  Access(*w).SplitterMovedEvent(Child<TAlignPanel>(*w, "PanelFileBase"));
  Access(*w).SplitterMovedEvent(nullptr);
  EXPECT_EQ(Child<TSplitter>(*w, "HSplitter")->Tag, tag);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(MainWinNotify, AngleBoxLosingFocusCloses) {
  auto w = testing::ShownMainWin();
  // The test puts the window into the editing state by hand, with the image hidden and the angle
  // box shown, before the box loses focus.
  Child<TImage>(*w, "Image0")->hide();
  Child<QComboBox>(*w, "RotateCombo")->show();
  Access(*w).AngleBoxLeft();
  EXPECT_FALSE(Child<QComboBox>(*w, "RotateCombo")->isVisible());
  EXPECT_TRUE(Child<TImage>(*w, "Image0")->isVisible());
  EXPECT_EQ(Child<QComboBox>(*w, "RotateCombo")->currentText(), "+2 度");  // the box keeps its text
}

TEST(MainWinNotify, GlassSwitchedOffGoesBackToTheViewPane) {
  auto w = testing::ShownMainWin();
  Child<QToolButton>(*w, "MagGlassSB")->click();
  ASSERT_TRUE(Child<QToolButton>(*w, "MagGlassSB")->isChecked());
  // The magnifier is reparented into ScrollBox2's content by hand. Switching the button off must
  // move it back to PanelViewBase and leave it shown.
  Child<TPaintBox>(*w, "MagGlassPB")->setParent(Child<TScrollBox>(*w, "ScrollBox2")->Content());
  Child<TPaintBox>(*w, "MagGlassPB")->show();
  Child<QToolButton>(*w, "MagGlassSB")->click();
  EXPECT_EQ(Child<TPaintBox>(*w, "MagGlassPB")->parentWidget(),
            Child<TAlignPanel>(*w, "PanelViewBase"));
  EXPECT_TRUE(Child<TPaintBox>(*w, "MagGlassPB")->isVisible());
}

TEST(MainWinKeys, EnterInTheQualityBoxIsTakenByTheWindow) {
  auto w = testing::ShownMainWin();
  // The window has to be active for the key click to reach the focused box. No activated signal
  // means Return never reached the combo box's own handling.
  QApplication::setActiveWindow(w.get());
  Child<QComboBox>(*w, "CompressQuality")->setFocus();
  QSignalSpy chosen(Child<QComboBox>(*w, "CompressQuality"), &QComboBox::activated);
  QTest::keyClick(Child<QComboBox>(*w, "CompressQuality"), Qt::Key_Return);
  EXPECT_EQ(chosen.count(), 0);
}

}  // namespace
}  // namespace pelora
