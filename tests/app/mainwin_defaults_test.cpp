/*
 * Pins down the main window as it stands before any user action. Most tests take a window from
 * ShownMainWin, but the design-placement and proportion tests build a TMainWin and never show it,
 * because showing applies the pane proportions and would move controls off their design
 * rectangles. Controls are found by object name through Child, so a renamed control breaks every
 * check that looks it up. Items gathers a combo box's texts so a whole list compares in one
 * expectation.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QToolButton>

#include "app/hint.h"
#include "mainwin_test_util.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

using testing::ShownMainWin;

// Reads the texts in index order; an empty combo gives an empty list.
QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

TEST(MainWinDefaults, CaptionClientSizeAndFont) {
  auto w = ShownMainWin();
  EXPECT_EQ(w->windowTitle(), " HAROU WORKS - Pelora -");
  EXPECT_EQ(QApplication::applicationName(), "KW-Pelora");
  // This 492 × 441 client area is what the placement and proportion tests below divide up.
  EXPECT_EQ(Child<TAlignPanel>(*w, "ClientPanel")->size(), QSize(492, 441));
  // Compared in pixels, so a font given in points would fail this check.
  EXPECT_EQ(w->font().pixelSize(), 13);
  // IPA Gothic stands for the design font and carries the Japanese glyphs.
  EXPECT_TRUE(QFontInfo(Child<QLabel>(*w, "FileSizeL")->font()).family().contains("IPA"))
      << QFontInfo(Child<QLabel>(*w, "FileSizeL")->font()).family().toStdString();
}

// Each control is fetched by name, then must exist, carry that exact objectName, and be the same
// object a plain findChild returns, so no other widget of that name is found first.
TEST(MainWinDefaults, EveryControlHasItsName) {
  auto w = ShownMainWin();
  const std::vector<std::pair<const char*, QObject*>> controls = {
      {"PanelFileBase", Child<TAlignPanel>(*w, "PanelFileBase")},
      {"DirectoryListBox1", Child<TDirectoryListBox>(*w, "DirectoryListBox1")},
      {"FileVSplitter", Child<TSplitter>(*w, "FileVSplitter")},
      {"FileListBox1", Child<TFileListBox>(*w, "FileListBox1")},
      {"HSplitter", Child<TSplitter>(*w, "HSplitter")},
      {"PanelViewBase", Child<TAlignPanel>(*w, "PanelViewBase")},
      {"ScrollBox1", Child<TScrollBox>(*w, "ScrollBox1")},
      {"Image0", Child<TImage>(*w, "Image0")},
      {"TrimPB", Child<TPaintBox>(*w, "TrimPB")},
      {"RotateCombo", Child<QComboBox>(*w, "RotateCombo")},
      {"ViewVSplitter", Child<TSplitter>(*w, "ViewVSplitter")},
      {"FileSizeL", Child<QLabel>(*w, "FileSizeL")},
      {"CompressQuality", Child<QComboBox>(*w, "CompressQuality")},
      {"PixelFmtCombo", Child<QComboBox>(*w, "PixelFmtCombo")},
      {"GrayedCB", Child<QCheckBox>(*w, "GrayedCB")},
      {"ScaleCombo", Child<QComboBox>(*w, "ScaleCombo")},
      {"MagGlassSB", Child<QToolButton>(*w, "MagGlassSB")},
      {"ScrollBox2", Child<TScrollBox>(*w, "ScrollBox2")},
      {"Image2", Child<TImage>(*w, "Image2")},
      {"MagGlassPB", Child<TPaintBox>(*w, "MagGlassPB")},
      {"WorkOleContainer", Child<QWidget>(*w, "WorkOleContainer")}};
  // ASSERT ends the test at the first missing control, since the lines after it would dereference
  // null.
  for (const auto& [name, control] : controls) {
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->objectName(), name);
    EXPECT_EQ(w->findChild<QWidget*>(name), control) << name;
  }
}

// Before it is shown the window has its design placement; showing it applies the pane
// proportions once (see the layout tests).
TEST(MainWinDefaults, DesignPlacement) {
  // Built but never shown, so the rectangles below are the design values before any proportions
  // apply.
  auto w = std::make_unique<TMainWin>();
  EXPECT_EQ(Child<TAlignPanel>(*w, "PanelFileBase")->geometry(), QRect(0, 0, 150, 441));
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->geometry(), QRect(0, 0, 150, 225));
  EXPECT_EQ(Child<TSplitter>(*w, "FileVSplitter")->geometry(), QRect(0, 225, 150, 3));
  EXPECT_EQ(Child<TFileListBox>(*w, "FileListBox1")->geometry(), QRect(0, 228, 150, 213));
  // File pane, 4-pixel splitter and view pane tile the width: 150 + 4 + 338 = 492.
  EXPECT_EQ(Child<TSplitter>(*w, "HSplitter")->geometry(), QRect(150, 0, 4, 441));
  EXPECT_EQ(Child<TAlignPanel>(*w, "PanelViewBase")->geometry(), QRect(154, 0, 338, 441));
  // The view pane's two bevels take two pixels on each side.
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox1")->geometry(), QRect(2, 2, 334, 200));
  // Vertically the view pane stacks 2 + 200 + 31 + 206 + 2 = 441; the control row's y values below
  // fall within this splitter's 31 pixels.
  EXPECT_EQ(Child<TSplitter>(*w, "ViewVSplitter")->geometry(), QRect(2, 202, 334, 31));
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox2")->geometry(), QRect(2, 233, 334, 206));
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox2")->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox1")->frameShape(), QFrame::NoFrame);
  // t is the splitter's top; each control's y is written as an offset from it.
  const int t = 202;
  EXPECT_EQ(Child<QLabel>(*w, "FileSizeL")->geometry(), QRect(3, t + 6, 80, 18));
  EXPECT_EQ(Child<QComboBox>(*w, "CompressQuality")->geometry(), QRect(85, t + 5, 45, 21));
  EXPECT_EQ(Child<QComboBox>(*w, "PixelFmtCombo")->geometry(), QRect(135, t + 5, 55, 21));
  EXPECT_EQ(Child<QCheckBox>(*w, "GrayedCB")->geometry(), QRect(195, t + 6, 45, 17));
  EXPECT_EQ(Child<QComboBox>(*w, "ScaleCombo")->geometry(), QRect(245, t + 5, 45, 21));
  EXPECT_EQ(Child<QToolButton>(*w, "MagGlassSB")->geometry(), QRect(292, t + 5, 25, 21));
  EXPECT_EQ(Child<TPaintBox>(*w, "TrimPB")->geometry(), QRect(200, 20, 105, 105));
  EXPECT_EQ(Child<QComboBox>(*w, "RotateCombo")->geometry(), QRect(5, 5, 65, 21));
  EXPECT_EQ(Child<TPaintBox>(*w, "MagGlassPB")->geometry(), QRect(200, 240, 90, 90));
  EXPECT_EQ(Child<TPaintBox>(*w, "MagGlassPB")->Tag, 2);
  EXPECT_EQ(Child<TImage>(*w, "Image0")->pos(), QPoint(0, 0));
  EXPECT_EQ(Child<TImage>(*w, "Image2")->pos(), QPoint(0, 0));
  EXPECT_EQ(Child<TSplitter>(*w, "FileVSplitter")->MinSize(), 50);
  EXPECT_EQ(Child<TSplitter>(*w, "HSplitter")->MinSize(), 100);
  EXPECT_EQ(Child<TSplitter>(*w, "ViewVSplitter")->MinSize(), 80);
  EXPECT_EQ(Child<TSplitter>(*w, "FileVSplitter")->cursor().shape(), Qt::SplitVCursor);
  EXPECT_EQ(Child<TSplitter>(*w, "HSplitter")->cursor().shape(), Qt::SplitHCursor);
  EXPECT_EQ(Child<TPaintBox>(*w, "TrimPB")->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(Child<TPaintBox>(*w, "MagGlassPB")->cursor().shape(), Qt::CrossCursor);
}

TEST(MainWinDefaults, SplitterProportionsAtStart) {
  auto w = std::make_unique<TMainWin>();
  // Tag holds each proportion in thousandths, truncated: 202 × 1000 / 441 = 458.05 gives 458, and
  // 150 × 1000 / 492 = 304.9 gives 304, not 305.
  EXPECT_EQ(Child<TSplitter>(*w, "ViewVSplitter")->Tag, 458);  // 202 / 441
  EXPECT_EQ(Child<TSplitter>(*w, "FileVSplitter")->Tag, 510);  // 225 / 441
  EXPECT_EQ(Child<TSplitter>(*w, "HSplitter")->Tag, 304);      // 150 / 492
}

TEST(MainWinDefaults, ControlStripAndComboLists) {
  auto w = ShownMainWin();
  // Eighteen qualities, dense at the low end and spaced ever wider up to 255.
  EXPECT_EQ(Items(Child<QComboBox>(*w, "CompressQuality")),
            QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "13", "16", "22",
                         "32", "64", "128", "255"}));
  // Index 15 is "64", the starting quality; 18 visible items let the whole list drop down without
  // scrolling.
  EXPECT_EQ(Child<QComboBox>(*w, "CompressQuality")->currentIndex(), 15);
  EXPECT_EQ(Child<QComboBox>(*w, "CompressQuality")->currentText(), "64");
  EXPECT_EQ(Child<QComboBox>(*w, "CompressQuality")->maxVisibleItems(), 18);
  EXPECT_TRUE(Child<QComboBox>(*w, "CompressQuality")->isEditable());
  // The second item keeps a leading space, and the texts compare exactly.
  EXPECT_EQ(Items(Child<QComboBox>(*w, "PixelFmtCombo")), QStringList({"24bit", " 8bit"}));
  EXPECT_EQ(Child<QComboBox>(*w, "PixelFmtCombo")->currentIndex(), 0);
  EXPECT_FALSE(Child<QComboBox>(*w, "PixelFmtCombo")->isEditable());
  EXPECT_EQ(Items(Child<QComboBox>(*w, "ScaleCombo")), QStringList({"1/1", "1/2", "1/4", "1/8"}));
  EXPECT_EQ(Child<QComboBox>(*w, "ScaleCombo")->currentIndex(), 0);
  EXPECT_FALSE(Child<QComboBox>(*w, "ScaleCombo")->isEditable());
  EXPECT_EQ(Child<QCheckBox>(*w, "GrayedCB")->text(), "Mono");
  EXPECT_FALSE(Child<QCheckBox>(*w, "GrayedCB")->isChecked());
  EXPECT_EQ(Child<QLabel>(*w, "FileSizeL")->text(), "-");
  EXPECT_EQ(Child<QLabel>(*w, "FileSizeL")->alignment(), Qt::AlignCenter);
  EXPECT_TRUE(Child<QToolButton>(*w, "MagGlassSB")->isCheckable());
  EXPECT_FALSE(Child<QToolButton>(*w, "MagGlassSB")->isChecked());
  EXPECT_FALSE(Child<QToolButton>(*w, "MagGlassSB")->icon().isNull());

  // The checked entries pair a bare plus angle at an even index with its minus form and 度 at the
  // next odd index, ending at -75 度.
  const QStringList angles = Items(Child<QComboBox>(*w, "RotateCombo"));
  ASSERT_EQ(angles.size(), 28);
  EXPECT_EQ(angles.first(), "+1");
  EXPECT_EQ(angles[1], "-1 度");
  EXPECT_EQ(angles[18], "+15");
  EXPECT_EQ(angles[19], "-15 度");
  EXPECT_EQ(angles.last(), "-75 度");
  // The shown text "+2 度" need not be an item, since the box is editable.
  EXPECT_EQ(Child<QComboBox>(*w, "RotateCombo")->currentText(), "+2 度");
  EXPECT_TRUE(Child<QComboBox>(*w, "RotateCombo")->isEditable());
  // False here even in a shown window, so these controls, or an ancestor of theirs, start hidden.
  EXPECT_FALSE(Child<QComboBox>(*w, "RotateCombo")->isVisible());
  EXPECT_FALSE(Child<TPaintBox>(*w, "TrimPB")->isVisible());
  EXPECT_FALSE(Child<QWidget>(*w, "WorkOleContainer")->isVisible());
  // The four combos refuse input-method composition, and each drop-down row is 13 pixels high,
  // matching the window font's 13-pixel size.
  for (QComboBox* combo :
       {Child<QComboBox>(*w, "CompressQuality"), Child<QComboBox>(*w, "PixelFmtCombo"),
        Child<QComboBox>(*w, "ScaleCombo"), Child<QComboBox>(*w, "RotateCombo")}) {
    EXPECT_FALSE(combo->testAttribute(Qt::WA_InputMethodEnabled)) << combo->objectName().data();
    EXPECT_EQ(combo->view()->sizeHintForRow(0), 13) << combo->objectName().data();
  }
}

// A hint may hold a short and a long part split by '|'; the tooltip shows only the short part, the
// whole text when there is no '|', and nothing for the two list boxes.
TEST(MainWinDefaults, HintsWithShortAndLongParts) {
  auto w = ShownMainWin();
  struct Case {
    QWidget* control;
    QString hint;
    QString popup;
  };
  const Case cases[] = {
      {Child<TDirectoryListBox>(*w, "DirectoryListBox1"), "フォルダ", ""},
      {Child<TFileListBox>(*w, "FileListBox1"), "画像ファイル", ""},
      {Child<QLabel>(*w, "FileSizeL"), "変換JPEG サイズ", "変換JPEG サイズ"},
      {Child<QComboBox>(*w, "CompressQuality"), "JPEG 圧縮品質(0～255)", "JPEG 圧縮品質(0～255)"},
      {Child<QComboBox>(*w, "PixelFmtCombo"), "JPEG pixel format", "JPEG pixel format"},
      {Child<QCheckBox>(*w, "GrayedCB"), "JPEG color / monochrome", "JPEG color / monochrome"},
      {Child<QComboBox>(*w, "ScaleCombo"), "JPEG 縮尺", "JPEG 縮尺"},
      {Child<TPaintBox>(*w, "TrimPB"),
       "矩形トリム|矩形領域をトリム ※対角２頂点をクリック指示する  [BS]は領域クリア、[Esc]はトリム"
       "解除",
       "矩形トリム"},
      {Child<QComboBox>(*w, "RotateCombo"),
       "回転角度(degree単位)|画像の回転角度(degree単位)を入力して[Enter]キーを押す ※[Esc]はキャン"
       "セル",
       "回転角度(degree単位)"},
      {Child<QToolButton>(*w, "MagGlassSB"),
       "虫メガネで拡大表示|※虫メガネ拡大中の右クリックで 拡大率(２種),メガネ枠サイズ(２種) が順次"
       "切替わる",
       "虫メガネで拡大表示"},
  };
  // HintOf returns the full hint with both parts, while toolTip holds only what pops up.
  for (const Case& c : cases) {
    EXPECT_EQ(HintOf(c.control), c.hint) << c.control->objectName().toStdString();
    EXPECT_EQ(c.control->toolTip(), c.popup) << c.control->objectName().toStdString();
  }
}

// Checks state kept by the window itself, read through Access rather than from its controls.
TEST(MainWinDefaults, OwnMembers) {
  auto w = ShownMainWin();
  EXPECT_EQ(Access(*w).Session().Options().jpeg.background, 0xFFFFFFu);
  // The temporary JPEG starts empty, and all three stored points start at the origin.
  EXPECT_TRUE(Access(*w).Session().TemporaryJpeg().Empty());
  EXPECT_EQ(Access(*w).DragLastPos(), QPoint(0, 0));
  EXPECT_EQ(Access(*w).TrimPoint1(), QPoint(0, 0));
  EXPECT_EQ(Access(*w).TrimPoint2(), QPoint(0, 0));
  // The file list offers only these seven patterns, separated by ';'.
  EXPECT_EQ(Child<TFileListBox>(*w, "FileListBox1")->Mask(),
            "*.bmp;*.ico;*.emf;*.wmf;*.jpg;*.jpeg;*.gif");
  EXPECT_FALSE(Child<TImage>(*w, "Image0")->Stretch());
  // The layout at start-up finds both views empty: auto-size off, one pixel square.
  EXPECT_FALSE(Child<TImage>(*w, "Image0")->AutoSize());
  EXPECT_FALSE(Child<TImage>(*w, "Image2")->AutoSize());
  EXPECT_EQ(Child<TImage>(*w, "Image0")->size(), QSize(1, 1));
  EXPECT_FALSE(Access(*w).UncheckedMark().isNull());
  EXPECT_FALSE(Access(*w).CheckedMark().isNull());
}

}  // namespace
}  // namespace pelora
