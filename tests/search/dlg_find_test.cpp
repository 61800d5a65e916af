/*
 * Drives the find dialog through its widgets as a user would, with clicks, keys, wheel events and
 * menu actions, then reads its labels, rows, caption and results. The fixture shows the dialog
 * before each test. Searches and previews run as jobs, so Settle and SettlePreview wait on
 * IsSearching and PreviewReading before anything is checked. A timer answers the modal question of
 * step-by-folder mode, and the folder browser is tested on its own.
 */
#include "search/qt/dlg_find.h"

#include <QTreeWidget>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/temp_tree.h"
#include "platform/bitmap/bitmap.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "search/qt/folder_browser.h"
#include "toolkit/qt/speed_button.h"

namespace pelora {
namespace {

std::string Text(const QLabel* label) {
  return label->text().toStdString();
}

// Clicks at x (5 by default, the left part) halfway down, since the spinner labels act on the part
// under the pointer.
void Click(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers keys, int x = 5) {
  QTest::mouseClick(widget, button, keys, QPoint(x, widget->height() / 2));
}

// Only a press is sent, synchronously through sendEvent, so its handler has run when this returns.
void Key(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// A shown, non-modal dialog.
class DlgFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    // Dereferences RowPath for each row, so every listed row is expected to have a path.
    for (int i = 0; i < dialog.ResultList.ItemCount(); ++i) rows.push_back(*dialog.RowPath(i));
    return rows;
  }
  void Search(const std::string& text) {
    dialog.FindPathCombo->setEditText(QString::fromStdString(text));
    Key(dialog.FindPathCombo, Qt::Key_Return);
    Settle();
  }
  // Waits until the search job has ended and its results are shown.
  void Settle() {
    // Fails after 30 seconds instead of hanging if the job never ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.IsSearching(); }, 30000));
  }
  // Lists a folder holding a.bmp (8 × 8) and b.bmp (4 × 6, the smaller file), in that order.
  void ListTwoBitmaps(testing::TempTree& tree) {
    TBitmap(8, 8, TPixelFormat::pf24bit).SaveToFile(tree.File("a.bmp").string());
    TBitmap(4, 6, TPixelFormat::pf24bit).SaveToFile(tree.File("b.bmp").string());
    dialog.ListFolder(tree.Win(), kKindFile);
    Settle();
    // An ASSERT in a void helper returns only from the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(Rows(), (std::vector<std::string>{tree.Win("a.bmp"), tree.Win("b.bmp")}));
  }
  void SettlePreview() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.PreviewReading(); }, 30000));
    // Lets the result delivered at the job's end be applied before the picture is checked.
    QApplication::processEvents();
  }

  TDlgFind dialog;
};

TEST_F(DlgFindTest, StartsWithTheDesignDefaults) {
  EXPECT_EQ(dialog.windowTitle().toStdString(), " ファイル検索");
  for (TSpeedButton* on : {dialog.SearchSubfolderSB, dialog.FileSB, dialog.FolderSB}) {
    EXPECT_TRUE(dialog.CheckButtons.IsChecked(on)) << on->objectName().toStdString();
  }
  for (TSpeedButton* off : {dialog.ReadOnlySB, dialog.HiddenFileSB, dialog.SystemFileSB,
                            dialog.ArchiveFileSB, dialog.Date1SB, dialog.Date2SB}) {
    EXPECT_FALSE(dialog.CheckButtons.IsChecked(off)) << off->objectName().toStdString();
  }
  // The three checked and six unchecked buttons above make up all nine.
  EXPECT_EQ(dialog.CheckButtons.Count(), 9);
  EXPECT_EQ(Text(dialog.FileSize1L), "--");
  EXPECT_EQ(Text(dialog.DateTypeL), "更新日");
  EXPECT_EQ(dialog.DateTag(), 2);
  EXPECT_FALSE(dialog.SelectFileM->isEnabled());
  EXPECT_TRUE(dialog.ViewOrderNameM->isChecked());
  EXPECT_TRUE(dialog.ViewAloneDirM->isChecked());
  EXPECT_FALSE(dialog.OpStepByFolderM->isChecked());
  EXPECT_EQ(dialog.EditCopyM->shortcut(), QKeySequence("Ctrl+C"));
  EXPECT_EQ(dialog.HelpShowExampleM->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(DlgFindTest, SizeSpinnersStepWithButtonsAndShift) {
  dialog.FileSize2L->setText("4GB");
  // From "4GB" a plain left click gives "--", and shift with left brings "4GB" back. The right
  // button then gives "--" again. From "--" the left button steps to "1KB", and the middle button
  // changes nothing.
  Click(dialog.FileSize2L, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(Text(dialog.FileSize2L), "--");
  Click(dialog.FileSize2L, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(Text(dialog.FileSize2L), "4GB");
  Click(dialog.FileSize2L, Qt::RightButton, Qt::NoModifier);
  EXPECT_EQ(Text(dialog.FileSize2L), "--");
  Click(dialog.FileSize1L, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(Text(dialog.FileSize1L), "1KB");
  Click(dialog.FileSize1L, Qt::MiddleButton, Qt::NoModifier);
  EXPECT_EQ(Text(dialog.FileSize1L), "1KB");
}

TEST_F(DlgFindTest, DateSpinnersStepThePartUnderThePointer) {
  dialog.FileDate1L->setText("2049年01月01日");
  // x = 10 lies over the year, where one step up from 2049 wraps to 1950. x = 50 lies over the
  // month, where a step down from 01 wraps to 12.
  Click(dialog.FileDate1L, Qt::LeftButton, Qt::NoModifier, 10);
  EXPECT_EQ(Text(dialog.FileDate1L), "1950年01月01日");
  Click(dialog.FileDate1L, Qt::RightButton, Qt::NoModifier, 50);
  EXPECT_EQ(Text(dialog.FileDate1L), "1950年12月01日");
  // Two wheel notches toward the user over the day raise it by 2; the path box stays.
  dialog.FindPathCombo->setEditText("keep");
  const QPoint day = dialog.FileDate1L->mapToGlobal(QPoint(80, 5));
  // A delta of -240 is two notches of 120. The event goes to the path box, yet the label under the
  // global position is the one stepped.
  QWheelEvent wheel(QPointF(80, 5), day, QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(dialog.FindPathCombo, &wheel);
  EXPECT_EQ(Text(dialog.FileDate1L), "1950年12月03日");
  EXPECT_EQ(dialog.FindPathCombo->currentText().toStdString(), "keep");
  dialog.FileDate1L->setText("not a date");
  Click(dialog.FileDate1L, Qt::LeftButton, Qt::NoModifier, 80);
  EXPECT_EQ(Text(dialog.FileDate1L), "not a date");
}

TEST_F(DlgFindTest, DateTypeCyclesWithItsTag) {
  // Each click moves on to the next text and its tag: from 2 through 3 and 1 back to 2, where it
  // started.
  const std::vector<std::pair<std::string, int>> cycle = {
      {"最終アクセス日", 3}, {"作成日", 1}, {"更新日", 2}};
  for (const auto& [text, tag] : cycle) {
    Click(dialog.DateTypeL, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(Text(dialog.DateTypeL), text);
    EXPECT_EQ(dialog.DateTag(), tag);
  }
}

TEST_F(DlgFindTest, FiveRowsAlwaysFit) {
  // 40 pixels is too little for five rows, so the dialog must keep a minimum height that holds
  // them with the margins below.
  dialog.resize(dialog.width(), 40);
  QApplication::processEvents();
  const int rows = dialog.ResultList.RowHeight();
  EXPECT_GE(dialog.Client->height(), dialog.TablePB->y() + 5 * rows + 10);
  EXPECT_GE(dialog.TablePB->height() - 2, 5 * rows);
  dialog.resize(700, 500);
  QApplication::processEvents();
  // Once enlarged, the path box and table follow the client area with fixed margins.
  EXPECT_EQ(dialog.FindPathCombo->width(), dialog.Client->width() - 20);
  EXPECT_EQ(dialog.TablePB->width(), dialog.Client->width() - 10);
  EXPECT_EQ(dialog.TablePB->height(), dialog.Client->height() - dialog.TablePB->y() - 8);
}

TEST_F(DlgFindTest, SearchListsTheEngineRowsAndKeysMoveTheSelection) {
  testing::TempTree tree;
  tree.File("a.txt", 3);
  tree.File("photos/b.txt", 1);
  tree.File("z.txt", 2);
  tree.Folder("photos");
  ASSERT_TRUE(SetCurrentDir(tree.Win()));
  dialog.ListFolder(tree.Win(), kKindBits);
  Settle();
  Search("*");
  const std::vector<std::string> rows = Rows();
  // The files of the searched folder come before the folder photos, which is followed by its own
  // file.
  const std::vector<std::string> expected = {tree.Win("a.txt"), tree.Win("z.txt"),
                                             tree.Win("photos"), tree.Win("photos\\b.txt")};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(dialog.PathL->statusTip().toStdString(), "検索結果: 4個");
  EXPECT_TRUE(dialog.SelectFileM->isEnabled());
  // A search that found something is kept in the history.
  EXPECT_EQ(dialog.History().Entries(), std::vector<std::string>{"*"});

  QWidget* edit = dialog.FindPathCombo;
  // Up on the first row keeps the selection at 0; the path label follows the selected row.
  Key(edit, Qt::Key_Up);
  EXPECT_EQ(dialog.ResultList.SelectedIndex(), 0);
  Key(edit, Qt::Key_Down);
  Key(edit, Qt::Key_Down);
  EXPECT_EQ(dialog.ResultList.SelectedIndex(), 2);
  EXPECT_EQ(Text(dialog.PathL), tree.Win("photos"));
  Key(edit, Qt::Key_Down);
  Key(edit, Qt::Key_Down);
  EXPECT_EQ(dialog.ResultList.SelectedIndex(), 3);  // the last row stays

  dialog.EditCopyM->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), tree.Win("photos\\b.txt"));

  dialog.ViewOrderSizeM->trigger();
  // The folder's size is that of the files in it; equal sizes keep the name order.
  const std::vector<std::string> by_size = {tree.Win("photos"), tree.Win("photos\\b.txt"),
                                            tree.Win("z.txt"), tree.Win("a.txt")};
  EXPECT_EQ(Rows(), by_size);
  // Re-sorting moves the selection back to the first row.
  EXPECT_EQ(dialog.ResultList.SelectedIndex(), 0);

  dialog.SelectFileM->trigger();
  EXPECT_EQ(dialog.SelectedPath, tree.Win("photos"));
}

TEST_F(DlgFindTest, CaptionShowsThePathBoxHintAndABlankForNone) {
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(dialog.FindPathCombo->lineEdit(), &enter);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "検索パスを指定する");
  // A cleared caption is one blank: an empty title would show the application's name.
  emit dialog.EditMenu->menu()->aboutToShow();
  EXPECT_EQ(dialog.windowTitle().toStdString(), " ");
  QWidget no_hint(dialog.Client);
  dialog.ShowHintOf(&no_hint);
  EXPECT_EQ(dialog.windowTitle().toStdString(), " ");
}

// Page Up/Down move by the rows the table shows, Home and End to its ends; the selected row is
// always scrolled into view.
TEST_F(DlgFindTest, PageAndEndKeysMoveThroughTheTable) {
  testing::TempTree tree;
  for (int i = 0; i < 40; ++i) tree.File(std::to_string(100 + i) + ".txt");
  dialog.ListFolder(tree.Win(), kKindBits);
  Settle();
  ASSERT_EQ(dialog.ResultList.ItemCount(), 40);
  // page must be above 1 and below 20 so each step lands on a distinct row of the 40.
  const int page = dialog.ResultList.VisibleRows();
  ASSERT_GT(page, 1);
  ASSERT_LT(page, 20);
  struct Step {
    int key;
    int selected;
  };
  // PageDown on the last row and PageUp on the first stay put instead of leaving the table.
  for (const Step step :
       {Step{Qt::Key_PageDown, page}, Step{Qt::Key_PageDown, 2 * page}, Step{Qt::Key_End, 39},
        Step{Qt::Key_PageDown, 39}, Step{Qt::Key_PageUp, 39 - page}, Step{Qt::Key_Home, 0},
        Step{Qt::Key_PageUp, 0}}) {
    Key(dialog.FindPathCombo, step.key);
    const int selected = dialog.ResultList.SelectedIndex();
    EXPECT_EQ(selected, step.selected) << step.key;
    // TopIndex to LastVisibleIndex is the visible range, which must hold the selection after each
    // key.
    EXPECT_LE(dialog.ResultList.TopIndex(), selected) << step.key;
    EXPECT_GE(dialog.ResultList.LastVisibleIndex(), selected) << step.key;
    EXPECT_EQ(Text(dialog.PathL), *dialog.RowPath(selected)) << step.key;
  }
}

TEST_F(DlgFindTest, DoubleClickOnARowChoosesIt) {
  testing::TempTree tree;
  tree.File("a.txt");
  tree.File("b.txt");
  dialog.ListFolder(tree.Win(), kKindBits);
  Settle();
  ASSERT_EQ(dialog.ResultList.ItemCount(), 2);
  TRect row;
  ASSERT_TRUE(dialog.ResultList.ItemRect(1, row));
  // The first click selects the row; the second comes as a double click.
  QWidget* surface = dialog.ResultList.Surface();
  const QPoint at(row.Left + 5, row.Top + 2);
  QTest::mouseClick(surface, Qt::LeftButton, {}, at);
  ASSERT_EQ(dialog.ResultList.SelectedIndex(), 1);
  // The double-click event is built by hand and sent straight to the list surface at the same
  // point.
  QMouseEvent twice(QEvent::MouseButtonDblClick, at, surface->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(surface, &twice);
  // Choosing a row stores its path, hides the dialog and records Accepted as CloseResult.
  EXPECT_EQ(dialog.SelectedPath, tree.Win("b.txt"));
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.CloseResult, QDialog::Accepted);
}

// After the table is rebuilt the preview shows the selected row's picture, or nothing; never
// the picture of a row that is no longer selected.
TEST_F(DlgFindTest, PreviewAfterARebuildBelongsToTheSelectedRow) {
  testing::TempTree tree;
  ASSERT_NO_FATAL_FAILURE(ListTwoBitmaps(tree));
  dialog.ShowPreview(0, false);
  SettlePreview();
  ASSERT_EQ(dialog.PreviewImage().size(), QSize(8, 8));
  dialog.ViewAloneDirM->trigger();  // the same rows again: the preview stays
  EXPECT_EQ(dialog.PreviewImage().size(), QSize(8, 8));
  dialog.ViewOrderSizeM->trigger();  // b.bmp, the smaller file, is now the selected first row
  ASSERT_EQ(*dialog.RowPath(dialog.ResultList.SelectedIndex()), tree.Win("b.bmp"));
  // A null image also passes, since the preview may be cleared rather than reread for the new
  // selection.
  EXPECT_TRUE(dialog.PreviewImage().isNull() || dialog.PreviewImage().size() == QSize(4, 6));
}

// The preview's picture is read by a job while the dialog goes on: it shows at the job's end.
// Of rows chosen while one is read only the last shows, and a preview cleared meanwhile (the
// button pressed on a row) shows nothing.
TEST_F(DlgFindTest, PreviewIsReadByAJobAndShowsTheLastRowChosen) {
  testing::TempTree tree;
  ASSERT_NO_FATAL_FAILURE(ListTwoBitmaps(tree));
  dialog.ShowPreview(0, false);
  // Right after the request the job is reading and no picture is shown yet.
  EXPECT_TRUE(dialog.PreviewReading());
  EXPECT_TRUE(dialog.PreviewImage().isNull());
  // Asked while row 0 is still being read; only this later row's 4 × 6 picture appears.
  dialog.ShowPreview(1, false);
  SettlePreview();
  EXPECT_EQ(dialog.PreviewImage().size(), QSize(4, 6));
  // The caption reports the shown picture's width and height.
  EXPECT_EQ(dialog.windowTitle(), "画像 X=4 Y=6");
  dialog.ShowPreview(0, false);
  // The call with true clears the preview while row 0's read is under way, so its picture never
  // appears.
  dialog.ShowPreview(0, true);
  SettlePreview();
  EXPECT_TRUE(dialog.PreviewImage().isNull());
}

TEST_F(DlgFindTest, SearchThatFindsNothingKeepsTheHistory) {
  testing::TempTree tree;
  tree.File("a.txt");
  dialog.ListFolder(tree.Win(), kKindBits);
  Settle();
  Search("*.none");
  // A search with no matches reports -1 items rather than 0, and the empty search is not added to
  // the history.
  EXPECT_EQ(dialog.ResultList.ItemCount(), -1);
  EXPECT_EQ(dialog.PathL->statusTip().toStdString(), "検索結果: 0個");
  EXPECT_TRUE(dialog.History().Entries().empty());
  EXPECT_EQ(dialog.windowTitle().toStdString(), " 検索終了");
}

TEST_F(DlgFindTest, StepByFolderAsksWithTheFolderAndItsNames) {
  testing::TempTree tree;
  tree.File("c.txt");
  tree.File("a.txt");
  tree.File("b.txt");
  dialog.ListFolder(tree.Win(), kKindBits);
  Settle();
  dialog.OpStepByFolderM->setChecked(true);
  std::vector<std::string> asked;
  QTimer answer;
  // Polls every 20 ms because the question box runs its own event loop inside Search. Each time a
  // message box is modal, the handler records its text and presses Cancel.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    asked.push_back(box->text().toStdString());
    EXPECT_EQ(box->windowTitle().toStdString(), " [検索処理] 中間経過");
    box->button(QMessageBox::Cancel)->click();
  });
  answer.start(20);
  Search("*.txt");
  answer.stop();
  // Cancel on the first question stops the search, so only one box was shown.
  ASSERT_EQ(asked.size(), 1u);
  // The question names the folder with a trailing backslash and its first name in order (a.txt,
  // though c.txt was made first). It then gives the count of the other two.
  EXPECT_EQ(asked[0],
            AppendBackslash(tree.Win()) + "\n  a.txt , 他2個\n [ OK ]=検索継続\n[キャンセル]=停止");
  EXPECT_TRUE(dialog.OpStepByFolderM->isChecked());
}

TEST(FolderBrowser, RootedAtAFolderShowsItAndItsSubfoldersAndReportsEverySelection) {
  testing::TempTree tree;
  tree.Folder("a/a1");
  tree.Folder("b");
  tree.Folder(".hidden");
  tree.File("file.txt");
  std::vector<std::string> seen;
  // The callback collects every path the browser reports as selected.
  TFolderBrowser browser(nullptr, tree.Win(), "", [&](const std::string& f) { seen.push_back(f); });
  QTreeWidget* view = browser.Tree();
  ASSERT_EQ(view->topLevelItemCount(), 1);
  QTreeWidgetItem* root = view->topLevelItem(0);
  // The hidden ".hidden" folder and the file are left out; a and b come in order.
  ASSERT_EQ(root->childCount(), 2);  // folders only, hidden ones left out
  EXPECT_EQ(root->child(0)->text(0).toStdString(), "a");
  EXPECT_EQ(root->child(1)->text(0).toStdString(), "b");
  EXPECT_TRUE(seen.empty());
  ASSERT_TRUE(browser.SelectPath(tree.Win("a\\a1")));
  ASSERT_TRUE(browser.SelectPath(tree.Win("b")));
  // A missing folder gives false and is not reported to the callback.
  EXPECT_FALSE(browser.SelectPath(tree.Win("missing")));
  EXPECT_EQ(seen, (std::vector<std::string>{tree.Win("a\\a1"), tree.Win("b")}));
  EXPECT_EQ(browser.SelectedPath(), tree.Win("b"));
}

TEST(FolderBrowser, DesktopHoldsTheDrives) {
  testing::TempTree tree;
  // An empty root and start path open at the desktop, which holds one computer item whose first
  // child is drive C:.
  TFolderBrowser browser(nullptr, "", "", nullptr);
  EXPECT_EQ(browser.windowTitle().toStdString(), kBrowseFolderCaption);
  QTreeWidgetItem* desktop = browser.Tree()->topLevelItem(0);
  ASSERT_NE(desktop, nullptr);
  ASSERT_EQ(desktop->childCount(), 1);
  QTreeWidgetItem* computer = desktop->child(0);
  ASSERT_GE(computer->childCount(), 1);
  EXPECT_EQ(computer->child(0)->text(0).toStdString(), "C:");
  EXPECT_TRUE(browser.SelectedPath().empty());  // the desktop has no folder
  EXPECT_TRUE(browser.SelectPath(tree.Win()));
  EXPECT_EQ(browser.SelectedPath(), tree.Win());
}

}  // namespace
}  // namespace pelora
