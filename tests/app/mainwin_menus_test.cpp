/*
 * Checks the main window's menus against a table of captions, hints and shortcuts, along with the
 * bar's top-level order, the separators and the File menu's exact contents. It also checks the
 * start states and icons of the View toggles and how toggling behaves when an item is triggered or
 * run. One test grabs the menu bar and, for every item, compares the ink width of its caption with
 * the same text painted freely in the bar's font. The two pixel scanners above that test serve
 * this comparison. The last test inspects the pixels of MakeCheckMarkBitmap directly.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QFontInfo>
#include <QImage>
#include <QMenuBar>
#include <QPainter>

#include "app/hint.h"
#include "mainwin_test_util.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

using testing::ShownMainWin;

// A row holds the QAction object name, its text with & mnemonics, the text HintOf returns, and the
// shortcut in QKeySequence's portable text form, such as "Ctrl+Shift+G".
struct MenuRow {
  const char* name;
  const char* caption;
  const char* hint;
  const char* shortcut;  // empty for none
};

// The main menu, item by item.
const MenuRow kMenu[] = {
    {"DriveMenu", "&Drive", "ドライブを選択", ""},
    {"FileMenu", "&File", "ファイル", ""},
    {"FileSearch", "検索(&F)...", "ファイルまたはフォルダを検索する", "Ctrl+F"},
    {"FileBatch", "フォルダを一括変換...", "フォルダの画像をまとめて変換し、別のフォルダに保存する",
     ""},
    {"FileOpen", "開く(&O)...", "画像ファイルを開く (BMP JPG EMF WMF) GIFその他", "Ctrl+O"},
    {"FileReopen", "開き直す", "履歴画像を開く", ""},
    {"FileReopen1", "なし", "", ""},
    {"FileSaveAs", "名前を付けて保存(&A)...", "現在の画像に名前を付けて保存する", "Ctrl+A"},
    {"FileClose", "閉じる(&C)", "現在の画像を閉じる", ""},
    {"FilePrint", "印刷(&P)", "画像をプリンタで印刷する", "Ctrl+P"},
    {"FilePrinterSetup", "プリンタ設定(&S)...", "プリンタの設定を行う", ""},
    {"FileExit", "終了(&X)", "作業を終了する", "Alt+F4"},
    {"EditMenu", "&Edit", "編集", ""},
    {"EditCut", "切り取り(&T)", "画像をクリップボードにコピーして、画像を閉じる", "Ctrl+X"},
    {"EditCopy", "コピー(&C)", "画像をクリップボードへコピーする", "Ctrl+C"},
    {"EditPaste", "貼り付け(&P)", "クリップボードの画像を表示する", "Ctrl+V"},
    {"EditModifyM", "変形(&M)", "画像を変形する", ""},
    {"EditRotateL90M", "左90度回転", "画像を、反時計廻りに90度回転する", "Ctrl+7"},
    {"EditRotate180M", " 180度回転", "画像を、180度回転する", "Ctrl+8"},
    {"EditRotateR90M", "右90度回転", "画像を、時計廻りに90度回転する", "Ctrl+9"},
    {"EditRotateVM", "角度指定回転 ..", "画像を、指定角度だけ回転する", "Ctrl+0"},
    {"EditVertMirrorM", "上下反転", "画像を、上下にミラー反転する", "Ctrl+Y"},
    {"EditHorzMirrorM", "左右反転", "画像を、左右にミラー反転する", "Ctrl+H"},
    {"EditFisheyeCtM", "魚眼(中心)", "魚眼レンズ変形 ※元画像中心にレンズ中心を置く", "Ctrl+G"},
    {"EditFisheyeEM", "魚眼(偏心) 。", "魚眼レンズ変形 ※元画像上でレンズ中心をクリック指示する",
     "Ctrl+Shift+G"},
    {"EditFilterM", "フィルタ(&F)", "画像にフィルタ処理を施す", ""},
    {"FilterSoftenM", "ソフトフォーカス", "ソフトフォーカス フィルタ", "Ctrl+6"},
    {"FilterSharpM", "シャープ", "シャープ フィルタ", "Ctrl+Shift+6"},
    {"FilterOutlinedM", "黒縁取り", "黒色の縁取りフィルタ", "Ctrl+5"},
    {"FilterLaplacianM", "輪郭(無色)", "輪郭フィルタ ※無色", "Ctrl+Shift+5"},
    {"FilterEmbossM", "エンボス ..", "エンボス(浮出効果)フィルタ", "Ctrl+E"},
    {"EditTrimM", "トリム(&T) 。",
     "画像の一部を矩形トリムする ※元画像の残す矩形領域を対角２点でクリック指示する", "Ctrl+T"},
    {"EditResizeM", "サイズ変更,減色 ..", "画像を{拡大/縮小}または減色する", "Ctrl+B"},
    {"EditOption", "オプション(&O)", "オプション", ""},
    {"EditMetafileBkColorDlg", "メタファイル背景色(&M)...",
     "クリップアート等のメタファイル画像の背景色を必要に応じて指定する", ""},
    {"ViewMenu", "&View", "表示", ""},
    {"ViewFitImage", "画像をウィンドウ枠にフィット",
     "ウィンドウ枠に合わせて画像を{縮小/拡大}表示するか否か", "F9"},
    {"ViewIncrementalDisplay", "画像を逐次表示", "画像を逐次表示するか否か", ""},
    {"ViewSyncScroll", "画像を同期スクロール", "２つの画像を同期スクロールするか否か", "F11"},
    {"ViewCentaxScrollM", "Centax scroll", "カーソル位置に応じて元画像を自動スクロールするか否か",
     "F12"},
    {"ViewBestSpeedJPEG", "JPEG Read priority [speed]",
     "JPEGファイル読込時に品質よりも速度を優先するか否か", ""},
    {"ViewSmoothingJPEG", "JPEG Smoothing", "Smoothing JPEG", ""},
    {"ViewProgressiveEncodingJPEG", "JPEG Progressive encoding", "Progressive encoding JPEG", ""},
    {"ViewProgressiveJPEG", "JPEG Progressive display", "Progressive display JPEG", ""},
    {"ViewFollowOrientation", "EXIF の向きに従う", "EXIFの向きに従って画像を正立させるか否か", ""},
    {"ViewCodec", "比較形式", "比較形式|下の画像をどの形式で変換して比べるか", ""},
    {"ViewCodecJPEG", "JPEG", "JPEG で変換して比べる", ""},
    {"ViewCodecWebP", "WebP", "WebP で変換して比べる", ""},
    {"ViewCodecAvif", "AVIF", "AVIF で変換して比べる", ""},
    {"ViewCodecJxl", "JPEG XL", "JPEG XL で変換して比べる", ""},
    {"ViewSameSize", "同じサイズで比較",
     "同じサイズで比較するか否か|"
     "品質ボックスはJPEGの品質、他の形式はJPEGのファイルサイズ以下で最高の品質",
     ""},
    {"FileKeepMetadata", "メタデータを保持", "JPEGで保存するとき元画像のEXIFとXMPを残すか否か", ""},
    {"HelpMenu", "&Help", "ヘルプ", ""},
    {"HelpVersionInfo", "バージョン情報 ..", "バージョン情報を表示する", ""},
    {"PictureMenu", " ", "原画", ""},
};

TEST(MainWinMenus, EveryItemCaptionHintAndShortcut) {
  auto w = ShownMainWin();
  for (const MenuRow& row : kMenu) {
    // findChild searches by object name anywhere under the window. A missing name fails through
    // ASSERT, which ends the whole test rather than just that row.
    auto* item = w->findChild<QAction*>(row.name);
    ASSERT_NE(item, nullptr) << row.name;
    // The table is UTF-8, so each string is converted before it is compared with the QString the
    // action holds.
    EXPECT_EQ(item->text(), QString::fromUtf8(row.caption)) << row.name;
    EXPECT_EQ(HintOf(item), QString::fromUtf8(row.hint)) << row.name;
    EXPECT_EQ(item->shortcut(), QKeySequence(row.shortcut)) << row.name;
  }
}

TEST(MainWinMenus, TopLevelOrderAndSeparators) {
  auto w = ShownMainWin();
  const QList<QAction*> top = w->menuBar()->actions();
  ASSERT_EQ(top.size(), 6);
  EXPECT_EQ(top[0], Item(*w, "DriveMenu"));
  EXPECT_EQ(top[1], Item(*w, "FileMenu"));
  EXPECT_EQ(top[2], Item(*w, "EditMenu"));
  EXPECT_EQ(top[3], Item(*w, "ViewMenu"));
  EXPECT_EQ(top[4], Item(*w, "HelpMenu"));
  EXPECT_EQ(top[5], Item(*w, "PictureMenu"));
  // PictureMenu is the sixth top-level entry, and unlike the others it opens no submenu.
  EXPECT_EQ(Item(*w, "PictureMenu")->menu(), nullptr);
  for (QAction* bar :
       {Item(*w, "FileBar1"), Item(*w, "FileBar2"), Item(*w, "EditBar1"), Item(*w, "EditBar2"),
        Item(*w, "EditModifyBar1"), Item(*w, "EditModifyBar2"), Item(*w, "ViewBar1")}) {
    EXPECT_TRUE(bar->isSeparator()) << bar->objectName().toStdString();
  }
  // The File menu is compared as a whole list, so adding, removing or moving any item, separators
  // included, fails the test.
  const QList<QAction*> file = Item(*w, "FileMenu")->menu()->actions();
  const QList<QAction*> expected = {
      Item(*w, "FileSearch"),       Item(*w, "FileBatch"),  Item(*w, "FileOpen"),
      Item(*w, "FileReopen"),       Item(*w, "FileSaveAs"), Item(*w, "FileKeepMetadata"),
      Item(*w, "FileClose"),        Item(*w, "FileBar1"),   Item(*w, "FilePrint"),
      Item(*w, "FilePrinterSetup"), Item(*w, "FileBar2"),   Item(*w, "FileExit")};
  EXPECT_EQ(file, expected);
  EXPECT_TRUE(Item(*w, "FileKeepMetadata")->isCheckable());
  EXPECT_FALSE(Item(*w, "FileKeepMetadata")->isChecked());
  EXPECT_FALSE(Item(*w, "FileKeepMetadata")->icon().isNull());
  EXPECT_FALSE(Item(*w, "FileReopen1")->isEnabled());
  // The disabled FileReopen1 placeholder belongs to the Reopen submenu, not to the File menu
  // itself.
  EXPECT_EQ(Item(*w, "FileReopen1")->parent(), Item(*w, "FileReopen")->menu());
}

// The columns of `area` in `image` that hold ink of a caption (darker than mid-grey), first to
// last; 0 when there is none.
int InkWidth(const QImage& image, const QRect& area) {
  // first stays −1 until a column with ink is met, which is how an area without ink is told apart
  // and given 0.
  int first = -1;
  int last = -1;
  for (int x = area.left(); x <= area.right(); ++x) {
    // Each column stops at its first dark pixel, since only whether the column holds ink matters.
    // Ink in columns 10 and 14 gives 14 − 10 + 1 = 5.
    for (int y = area.top(); y <= area.bottom(); ++y) {
      if (qGray(image.pixel(x, y)) < 128) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

// The white face inside an owner-drawn item's frame: where the window colour is.
QRect Face(const QImage& image, const QRect& item) {
  // Uniting 1×1 rects yields the bounding box of every pure white pixel in the item. An item with
  // no white gives an empty rect.
  QRect face;
  for (int y = item.top(); y <= item.bottom(); ++y) {
    for (int x = item.left(); x <= item.right(); ++x) {
      if (image.pixel(x, y) == qRgb(255, 255, 255)) face |= QRect(x, y, 1, 1);
    }
  }
  return face;
}

// Every caption on the menu bar is drawn whole: the ink it leaves in its item is as wide as the
// caption drawn freely in the same font. The owner-drawn file-name item once lost a letter at
// each end.
TEST(MainWinMenus, EveryBarCaptionIsDrawnWhole) {
  auto w = ShownMainWin();
  // Away from the bar: an item under the pointer is drawn raised.
  QCursor::setPos(w->mapToGlobal(QPoint(w->width() - 5, w->height() - 5)));
  QFont font = w->menuBar()->font();
  // Fixing the pixel size to the one the font resolves to makes the free drawing match the bar,
  // whatever unit the bar font was given in.
  font.setPixelSize(QFontInfo(font).pixelSize());
  // A common name, a long one and a single wide letter exercise both ends of short and long
  // captions.
  for (const char* name : {"picture.jpg", "a much longer picture name.jpeg", "W"}) {
    SCOPED_TRACE(name);
    Item(*w, "PictureMenu")->setText(name);
    Access(*w).OwnerDrawMenuBarItems();
    // The first draw takes the menu font and has the items measured again.
    for (int i = 0; i < 3; ++i) {
      w->menuBar()->grab();
      QApplication::processEvents();
    }
    // FontCaptured confirms that the drawer took the bar font during those draws, so both drawings
    // are compared in one font.
    ASSERT_TRUE(Access(*w).MenuDrawer().FontCaptured());
    const QImage bar = w->menuBar()->grab().toImage();
    // A pixel ratio of 1 keeps the grabbed pixels one-to-one with actionGeometry's coordinates.
    ASSERT_EQ(bar.devicePixelRatio(), 1.0);
    for (QAction* item : w->menuBar()->actions()) {
      SCOPED_TRACE(item->text().toStdString());
      QRect area = w->menuBar()->actionGeometry(item);
      ASSERT_FALSE(area.isEmpty());
      // The drive and picture items are owner-drawn inside a frame. Narrowing them to their white
      // face keeps the dark frame out of the ink count.
      if (item == Item(*w, "DriveMenu") || item == Item(*w, "PictureMenu")) area = Face(bar, area);
      // The canvas is wide enough for the longest name. The caption is drawn centred with the
      // mnemonic shown, so it is measured as the bar renders it.
      QImage alone(800, 60, QImage::Format_RGB32);
      alone.fill(Qt::white);
      QPainter painter(&alone);
      painter.setFont(font);
      painter.setPen(Qt::black);
      painter.drawText(alone.rect(), Qt::AlignCenter | Qt::TextShowMnemonic, item->text());
      painter.end();
      // Placed at another fraction of a pixel, the outer columns may shade differently.
      EXPECT_NEAR(InkWidth(bar, area), InkWidth(alone, alone.rect()), 1);
    }
  }
}

TEST(MainWinMenus, ViewTogglesStartStatesAndOrder) {
  auto w = ShownMainWin();
  const std::array<QAction*, 9> order = {
      Item(*w, "ViewFitImage"),         Item(*w, "ViewIncrementalDisplay"),
      Item(*w, "ViewSyncScroll"),       Item(*w, "ViewCentaxScrollM"),
      Item(*w, "ViewBestSpeedJPEG"),    Item(*w, "ViewProgressiveJPEG"),
      Item(*w, "ViewSmoothingJPEG"),    Item(*w, "ViewProgressiveEncodingJPEG"),
      Item(*w, "ViewFollowOrientation")};
  // ViewToggleItems must return exactly these nine in this order, and the expected states below
  // follow the same order.
  EXPECT_EQ(Access(*w).ViewToggleItems(), order);
  // Fit, Centax and the three JPEG speed and progressive toggles start off. Incremental display,
  // sync scroll, smoothing and orientation start on.
  const std::array<bool, 9> checked = {false, true, true, false, false, false, true, false, true};
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(order[i]->isChecked(), checked[i]) << order[i]->objectName().toStdString();
    EXPECT_FALSE(order[i]->icon().isNull());
  }
  // The Centax item is hidden from the menu, yet its F12 shortcut still works, as a later test
  // shows.
  EXPECT_FALSE(Item(*w, "ViewCentaxScrollM")->isVisible());
}

// Every checkable item of the View menu shows the window's own box, ticked or not, so none
// looks unlike the others when it is off.
TEST(MainWinMenus, EveryViewToggleWearsTheCheckMarks) {
  auto w = ShownMainWin();
  const QImage off = MakeCheckMarkBitmap(false).toImage();
  const QImage on = MakeCheckMarkBitmap(true).toImage();
  int toggles = 0;
  for (QAction* item : Item(*w, "ViewMenu")->menu()->actions()) {
    if (!item->isCheckable()) continue;
    SCOPED_TRACE(item->objectName().toStdString());
    ++toggles;
    // Each state is rendered at the bitmap's own size, so the images can be compared pixel for
    // pixel: Off against the plain box, On against the ticked one.
    EXPECT_EQ(item->icon().pixmap(off.size(), QIcon::Normal, QIcon::Off).toImage(), off);
    EXPECT_EQ(item->icon().pixmap(on.size(), QIcon::Normal, QIcon::On).toImage(), on);
  }
  // The View menu's own list holds 13 checkable items, four beyond the nine toggles above, so
  // adding a toggle means raising this count.
  EXPECT_EQ(toggles, 13);
}

TEST(MainWinMenus, ToggleInvertsOnceWhetherTriggeredOrCalled) {
  auto w = ShownMainWin();
  // Trigger and RunMenu must each flip the check exactly once. Smoothing starts on, turns off,
  // then turns on again, and Fit goes from off to on.
  testing::Trigger(*w, Item(*w, "ViewSmoothingJPEG"));
  EXPECT_FALSE(Item(*w, "ViewSmoothingJPEG")->isChecked());
  testing::RunMenu(*w, Item(*w, "ViewSmoothingJPEG"));
  EXPECT_TRUE(Item(*w, "ViewSmoothingJPEG")->isChecked());
  testing::Trigger(*w, Item(*w, "ViewFitImage"));
  EXPECT_TRUE(Item(*w, "ViewFitImage")->isChecked());
  // Other commands leave the toggles alone.
  testing::RunMenu(*w, Item(*w, "EditCopy"));
  EXPECT_TRUE(Item(*w, "ViewFitImage")->isChecked());
}

TEST(MainWinMenus, HiddenCentaxItemKeepsItsKey) {
  auto w = ShownMainWin();
  QApplication::setActiveWindow(w.get());
  // Both items start unchecked, so a checked item shows its key toggled it exactly once, even
  // while the Centax item is hidden.
  QTest::keyClick(w.get(), Qt::Key_F12);
  EXPECT_TRUE(Item(*w, "ViewCentaxScrollM")->isChecked());
  QTest::keyClick(w.get(), Qt::Key_F9);
  EXPECT_TRUE(Item(*w, "ViewFitImage")->isChecked());
}

TEST(MainWinMenus, ExitClosesTheWindow) {
  auto w = ShownMainWin();
  Item(*w, "FileExit")->trigger();
  // Only visibility is checked, since triggering Exit is expected to hide the window.
  EXPECT_FALSE(w->isVisible());
}

TEST(CheckMarkBitmap, FramesAndTick) {
  const QImage plain = MakeCheckMarkBitmap(false).toImage();
  const QImage ticked = MakeCheckMarkBitmap(true).toImage();
  ASSERT_EQ(plain.size(), MenuCheckMarkDimensions());
  const int w = plain.width();
  const int h = plain.height();
  for (const QImage* image : {&plain, &ticked}) {
    // In both states the corners are black and the ring one pixel in is green, checked at its
    // top-left and at the middle of its right side.
    EXPECT_EQ(image->pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image->pixelColor(w - 1, h - 1), QColor(Qt::black));
    EXPECT_EQ(image->pixelColor(1, 1), QColor(0, 255, 0));
    EXPECT_EQ(image->pixelColor(w - 2, h / 2), QColor(0, 255, 0));
  }
  int black_inside = 0;
  // From the third pixel in, the plain box is all white, while the ticked box must have more than
  // 8 black pixels in the same area.
  for (int y = 2; y < h - 2; ++y) {
    for (int x = 2; x < w - 2; ++x) {
      EXPECT_EQ(plain.pixelColor(x, y), QColor(Qt::white));
      if (ticked.pixelColor(x, y) == QColor(Qt::black)) ++black_inside;
    }
  }
  EXPECT_GT(black_inside, 8);
  // The tick runs from the left middle down to the bottom centre.
  EXPECT_EQ(ticked.pixelColor(w / 2, h - 3), QColor(Qt::black));
}

}  // namespace
}  // namespace pelora
