#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

#include "mainwin_test_util.h"

namespace pelora {
namespace {

using testing::ResizeClient;
using testing::ShownMainWin;

TEST(MainWinLayout, FirstShowAppliesTheProportions) {
  auto w = ShownMainWin();
  EXPECT_EQ(w->ScrollBox1->height(), 201);         // trunc(441 × 0.458)
  EXPECT_EQ(w->ViewVSplitter->Tag, 460);           // recorded anew: 203 / 441
  EXPECT_EQ(w->DirectoryListBox1->height(), 224);  // trunc(441 × 0.510)
  // f = 150 / 492; a quarter of the way to 0.304: trunc(492 × 0.30466) = 149.
  EXPECT_EQ(w->PanelFileBase->width(), 149);
  EXPECT_EQ(w->HSplitter->Tag, 304);
}

TEST(MainWinLayout, ClientHeightIsKeptAtLeast80) {
  auto w = ShownMainWin();
  ResizeClient(*w, 492, 30);
  EXPECT_EQ(w->ClientPanel->height(), 80);
  ResizeClient(*w, 492, 81);
  EXPECT_EQ(w->ClientPanel->height(), 81);
}

TEST(MainWinLayout, ViewAndFileSplittersKeepTheirProportions) {
  auto w = ShownMainWin();
  ResizeClient(*w, 492, 641);
  // ScrollBox1 = trunc(641 × 0.460) = 294 below the 2-pixel bevel.
  EXPECT_EQ(w->ScrollBox1->height(), 294);
  EXPECT_EQ(w->ViewVSplitter->y(), 296);
  EXPECT_EQ(w->ViewVSplitter->Tag, 461);           // recorded anew: 296 / 641
  EXPECT_EQ(w->DirectoryListBox1->height(), 326);  // trunc(641 × 0.510)
  EXPECT_EQ(w->FileVSplitter->Tag, 510);           // a resize does not record it
  // The strip sits on the view splitter.
  EXPECT_EQ(w->FileSizeL->y(), 296 + 6);
  EXPECT_EQ(w->GrayedCB->y(), 296 + 6);
  for (QWidget* c : std::initializer_list<QWidget*>{w->CompressQuality, w->PixelFmtCombo,
                                                    w->ScaleCombo, w->MagGlassSB}) {
    EXPECT_EQ(c->y(), 296 + 5) << c->objectName().toStdString();
  }
  EXPECT_EQ(w->ScrollBox2->geometry().top(), 296 + 31);
  EXPECT_EQ(w->ScrollBox2->geometry().bottom(), 641 - 3);
}

TEST(MainWinLayout, FilePaneMovesAQuarterOfTheWayAndConverges) {
  auto w = ShownMainWin();
  ASSERT_EQ(w->HSplitter->Tag, 304);
  ResizeClient(*w, 992, 441);
  // f = 149 / 992; r' = f + (0.304 − f) × 0.25 = 0.18865; trunc(992 × r') = 187.
  EXPECT_EQ(w->PanelFileBase->width(), 187);
  EXPECT_EQ(w->HSplitter->Tag, 304);
  for (int i = 0; i < 40; ++i) ResizeClient(*w, i % 2 == 0 ? 991 : 992, 441);
  // Truncation stops it where a quarter of the remaining gap is below one pixel, short of
  // trunc(992 × 0.304) = 301.
  const int settled = w->PanelFileBase->width();
  EXPECT_GE(settled, 297);
  EXPECT_LE(settled, 301);
  ResizeClient(*w, 991, 441);
  EXPECT_EQ(w->PanelFileBase->width(), settled);
  EXPECT_EQ(w->HSplitter->Tag, 304);
}

TEST(MainWinLayout, DraggedSplitterRecordsItsPosition) {
  auto w = ShownMainWin();
  w->ViewVSplitter->DragBy(-101);  // ScrollBox1 201 → 100
  EXPECT_EQ(w->ScrollBox1->height(), 100);
  EXPECT_EQ(w->ViewVSplitter->Tag, 231);  // trunc(102 / 441 × 1000)
  EXPECT_EQ(w->CompressQuality->y(), 102 + 5);
  w->HSplitter->DragBy(51);
  EXPECT_EQ(w->PanelFileBase->width(), 200);
  EXPECT_EQ(w->HSplitter->Tag, 406);  // trunc(200 / 492 × 1000)
}

TEST(MainWinLayout, SplitterBelowItsMinimumSnapsShut) {
  auto w = ShownMainWin();
  w->FileVSplitter->DragBy(-190);  // 34 would be below the minimum of 50
  EXPECT_EQ(w->DirectoryListBox1->height(), 0);
  EXPECT_EQ(w->FileVSplitter->Tag, 0);
  // The rest keeps at least the minimum: 441 − 3 − 50.
  w->FileVSplitter->DragBy(1000);
  EXPECT_EQ(w->DirectoryListBox1->height(), 388);
}

TEST(MainWinLayout, SplitterAtAnEndKeepsItsPlaceAtResizes) {
  auto w = ShownMainWin();
  w->FileVSplitter->DragBy(-1000);
  w->ViewVSplitter->DragBy(-1000);
  ASSERT_EQ(w->FileVSplitter->Tag, 0);
  ASSERT_EQ(w->ViewVSplitter->Tag, 4);  // the splitter sits below the 2-pixel bevel
  ResizeClient(*w, 600, 700);
  EXPECT_EQ(w->DirectoryListBox1->height(), 0);
  EXPECT_EQ(w->ScrollBox1->height(), 0);
  ResizeClient(*w, 500, 300);
  EXPECT_EQ(w->DirectoryListBox1->height(), 0);
  EXPECT_EQ(w->ScrollBox1->height(), 0);
}

TEST(MainWinLayout, OnlySplittersRecordProportions) {
  auto w = ShownMainWin();
  const int tag = w->HSplitter->Tag;
  Access(*w).SplitterMovedEvent(w->PanelFileBase);
  Access(*w).SplitterMovedEvent(nullptr);
  EXPECT_EQ(w->HSplitter->Tag, tag);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(MainWinNotify, AngleBoxLosingFocusCloses) {
  auto w = testing::ShownMainWin();
  w->Image0->hide();
  w->RotateCombo->show();
  Access(*w).AngleBoxLeft();
  EXPECT_FALSE(w->RotateCombo->isVisible());
  EXPECT_TRUE(w->Image0->isVisible());
  EXPECT_EQ(w->RotateCombo->currentText(), "+2 度");  // the box keeps its text
}

TEST(MainWinNotify, GlassSwitchedOffGoesBackToTheViewPane) {
  auto w = testing::ShownMainWin();
  w->MagGlassSB->click();
  ASSERT_TRUE(w->MagGlassSB->isChecked());
  w->MagGlassPB->setParent(w->ScrollBox2->Content());
  w->MagGlassPB->show();
  w->MagGlassSB->click();
  EXPECT_EQ(w->MagGlassPB->parentWidget(), w->PanelViewBase);
  EXPECT_TRUE(w->MagGlassPB->isVisible());
}

TEST(MainWinKeys, EnterInTheQualityBoxIsTakenByTheWindow) {
  auto w = testing::ShownMainWin();
  QApplication::setActiveWindow(w.get());
  w->CompressQuality->setFocus();
  QSignalSpy chosen(w->CompressQuality, &QComboBox::activated);
  QTest::keyClick(w->CompressQuality, Qt::Key_Return);
  EXPECT_EQ(chosen.count(), 0);
}

}  // namespace
}  // namespace pelora
