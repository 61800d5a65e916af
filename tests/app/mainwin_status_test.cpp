/*
 * Hints are split at the first '|' into short and long parts, and the caption shows the long part
 * when a control is entered or a menu item hovered. Progress events from the two picture views
 * replace the caption with a loading percentage and restore a saved caption at the end. The drive
 * menu is built from drive types or from a mount table, and the folder and file lists follow
 * clicks read from the pointer position. Destroying the window deletes the temporary JPEG file the
 * session names.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QToolButton>
#include <filesystem>

#include "../support/temp_tree.h"
#include "app/hint.h"
#include "mainwin_test_util.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

using testing::ShownMainWin;
using testing::TempTree;

// Text without a bar gives the whole text for both parts. Only the first bar splits, so "a|b|c"
// gives "a" and "b|c". An empty side stays empty.
TEST(HintText, ShortAndLongParts) {
  struct Case {
    QString hint, short_part, long_part;
  };
  const Case cases[] = {
      {"", "", ""},          {"whole", "whole", "whole"}, {"short|long", "short", "long"},
      {"|long", "", "long"}, {"short|", "short", ""},     {"a|b|c", "a", "b|c"}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetShortHint(c.hint), c.short_part) << c.hint.toStdString();
    EXPECT_EQ(GetLongHint(c.hint), c.long_part) << c.hint.toStdString();
  }
}

// With a bar, the caption shows only the text after it; without one, it shows the whole hint.
TEST(StatusLine, CaptionShowsTheLongPartOfTheHint) {
  auto w = ShownMainWin();
  w->SetApplicationHint("虫メガネで拡大表示|※右クリック");
  EXPECT_EQ(w->windowTitle(), "※右クリック");
  w->SetApplicationHint("JPEG 縮尺");
  EXPECT_EQ(w->windowTitle(), "JPEG 縮尺");
}

TEST(StatusLine, PointerOverAControlShowsItsHint) {
  auto w = ShownMainWin();
  for (QWidget* control : std::initializer_list<QWidget*>{Child<QComboBox>(*w, "CompressQuality"),
                                                          Child<QToolButton>(*w, "MagGlassSB")}) {
    // The pointer is moved onto the control before the Enter event is sent, as it would be when
    // the user moves the mouse there.
    QCursor::setPos(control->mapToGlobal(control->rect().center()));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(control, &enter);
    EXPECT_EQ(w->windowTitle(), GetLongHint(HintOf(control)))
        << control->objectName().toStdString();
  }
  // A menu item under the pointer shows its hint the same way.
  emit Item(*w, "FileMenu")->menu()->hovered(Item(*w, "FileExit"));
  EXPECT_EQ(w->windowTitle(), "作業を終了する");
}

// Trace: Image0 starting saves the file name, and 42 shows " 読込中.. 42%". Image2 then starts while
// that text is the caption, so it saves the progress text. Image2 ending restores the 42% text,
// not the file name. A fresh start and end on Image0 brings the file name back. A label's event
// changes nothing.
TEST(StatusLine, LoadingProgressKeepsAndRestoresTheCaption) {
  auto w = ShownMainWin();
  w->setWindowTitle("C:\\pics\\a.jpg");
  Access(*w).ProgressEvent(Child<TImage>(*w, "Image0"), TProgressStage::psStarting, 0);
  Access(*w).ProgressEvent(Child<TImage>(*w, "Image0"), TProgressStage::psRunning, 42);
  EXPECT_EQ(w->windowTitle(), " 読込中.. 42%");
  // A second load starting meanwhile keeps the progress text; the end shows the last kept.
  Access(*w).ProgressEvent(Child<TImage>(*w, "Image2"), TProgressStage::psStarting, 0);
  Access(*w).ProgressEvent(Child<TImage>(*w, "Image2"), TProgressStage::psRunning, 100);
  EXPECT_EQ(w->windowTitle(), " 読込中.. 100%");
  Access(*w).ProgressEvent(Child<TImage>(*w, "Image2"), TProgressStage::psEnding, 100);
  EXPECT_EQ(w->windowTitle(), " 読込中.. 42%");
  w->setWindowTitle("C:\\pics\\a.jpg");
  Access(*w).ProgressEvent(Child<TImage>(*w, "Image0"), TProgressStage::psStarting, 0);
  Access(*w).ProgressEvent(Child<TImage>(*w, "Image0"), TProgressStage::psEnding, 100);
  EXPECT_EQ(w->windowTitle(), "C:\\pics\\a.jpg");
  // Other senders are not views.
  Access(*w).ProgressEvent(Child<QLabel>(*w, "FileSizeL"), TProgressStage::psRunning, 5);
  EXPECT_EQ(w->windowTitle(), "C:\\pics\\a.jpg");
}

TEST(DriveMenu, EntriesFromDriveTypes) {
  // The drive type comes from the root's first letter. Letters other than A, C, D, E, F and R
  // report no root directory.
  const auto type = [](const std::string& root) -> uint32_t {
    switch (root[0]) {
      case 'A':
        return DRIVE_REMOVABLE;
      case 'C':
        return DRIVE_FIXED;
      case 'D':
        return DRIVE_CDROM;
      case 'E':
        return DRIVE_UNKNOWN;
      case 'F':
        return DRIVE_REMOTE;
      case 'R':
        return DRIVE_RAMDISK;
      default:
        return DRIVE_NO_ROOT_DIR;
    }
  };
  const std::vector<TDriveMenuEntry> entries = DriveMenuEntries("C:\\home\\user", type);
  const std::vector<std::pair<QString, QString>> expected = {
      {"A: [removable-disk]", "removable-disk"},
      {"C: [fixed-disk]", "fixed-disk"},
      {"D: [cd-rom]", "cd-rom"},
      {"F: [remote-disk]", "remote-disk"},
      {"R: [ram-disk]", "ram-disk"}};
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].caption, expected[i].first);
    EXPECT_EQ(entries[i].hint, expected[i].second);
    EXPECT_EQ(entries[i].checked, entries[i].letter == 'C');
  }
  // Without a readable current directory ("C:") no drive is checked; the compare is exact.
  for (const char* current : {"", "C", "c:\\home"}) {
    for (const TDriveMenuEntry& e : DriveMenuEntries(current, type)) EXPECT_FALSE(e.checked);
  }
}

TEST(DriveMenu, BuiltFromTheMountTable) {
  TempTree tree(
      "/dev/vda / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /media/pelora-no-such-stick vfat rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "srv:/x /net/x nfs rw 0 0\n");
  const std::filesystem::path folder = tree.Folder("pics");
  // The current folder is set before the window is made; right after construction, the directory
  // list already shows this folder.
  std::filesystem::current_path(folder);
  auto w = ShownMainWin();
  const QList<QAction*> items = Item(*w, "DriveMenu")->menu()->actions();
  // Five mount lines give four items, because the proc line gets no entry. / becomes C fixed, the
  // vfat mount D removable, tmpfs E RAM and nfs F remote.
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0], Item(*w, "Drive1"));
  EXPECT_EQ(items[0]->text(), "C: [fixed-disk]");
  EXPECT_EQ(items[1]->text(), "D: [removable-disk]");
  EXPECT_EQ(items[2]->text(), "E: [ram-disk]");
  EXPECT_EQ(items[3]->text(), "F: [remote-disk]");
  EXPECT_EQ(HintOf(items[2]), "ram-disk");
  for (QAction* item : items) EXPECT_TRUE(item->isCheckable() && item->isEnabled());
  // The current folder's drive is checked: E: when it lies under /tmp, else C:.
  QAction* current = folder.string().rfind("/tmp/", 0) == 0 ? items[2] : items[0];
  EXPECT_EQ(w->CheckedDriveItem(), current);
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->Directory(),
            QString::fromStdString(ToWindowsPath(folder.string())));

  // A drive that is not ready keeps the old check and folder.
  items[1]->trigger();
  EXPECT_EQ(w->CheckedDriveItem(), current);
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->Directory(),
            QString::fromStdString(ToWindowsPath(folder.string())));
  QAction* other = current == items[0] ? items[2] : items[0];
  // A drive that is present moves the check and opens its root, "C:\" or "E:\".
  other->trigger();
  EXPECT_EQ(w->CheckedDriveItem(), other);
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->Directory(),
            other == items[0] ? "C:\\" : "E:\\");
}

// Only picture extensions are listed, matched regardless of case, as B.JPG shows. c.dib, e.txt,
// .hidden.bmp and sub/inner.bmp are left out, and the order is that of the names.
TEST(FilePane, PictureFilesOfTheFolderAndSingleClickOpening) {
  TempTree tree;
  for (const char* name : {"a.bmp", "B.JPG", "c.dib", "d.gif", "e.txt", "f.jpeg", "g.wmf", "h.emf",
                           "i.ico", ".hidden.bmp", "sub/inner.bmp"}) {
    tree.File(name, 10);
  }
  tree.Folder("sub2");
  auto w = ShownMainWin();
  Child<TDirectoryListBox>(*w, "DirectoryListBox1")
      ->SetDirectory(QString::fromStdString(tree.Win()));
  QStringList files;
  for (int i = 0; i < Child<TFileListBox>(*w, "FileListBox1")->count(); ++i)
    files << Child<TFileListBox>(*w, "FileListBox1")->item(i)->text();
  EXPECT_EQ(files, QStringList({"a.bmp", "B.JPG", "d.gif", "f.jpeg", "g.wmf", "h.emf", "i.ico"}));

  // The tree lists the path down to the open folder, then its subfolders.
  const int rows = Child<TDirectoryListBox>(*w, "DirectoryListBox1")->count();
  // At least the root row and the two subfolder rows must be present.
  ASSERT_GE(rows, 3);
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->item(0)->text(), "C:\\");
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->ItemPath(rows - 2),
            QString::fromStdString(tree.Win("sub")));
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->ItemPath(rows - 1),
            QString::fromStdString(tree.Win("sub2")));

  // A click on a folder row opens it, and the file list follows.
  QListWidget* dirs = Child<TDirectoryListBox>(*w, "DirectoryListBox1");
  // FolderClicked is given no row, so the test puts the pointer over the row it wants.
  const QRect row = dirs->visualItemRect(dirs->item(rows - 2));
  QCursor::setPos(dirs->viewport()->mapToGlobal(row.center()));
  Access(*w).FolderClicked();
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->Directory(),
            QString::fromStdString(tree.Win("sub")));
  // sub holds only inner.bmp, so its file list has one entry.
  ASSERT_EQ(Child<TFileListBox>(*w, "FileListBox1")->count(), 1);
  EXPECT_EQ(Child<TFileListBox>(*w, "FileListBox1")->Directory(),
            Child<TDirectoryListBox>(*w, "DirectoryListBox1")->Directory());

  // A click below the last row finds nothing.
  QCursor::setPos(dirs->viewport()->mapToGlobal(QPoint(5, dirs->viewport()->height() - 2)));
  Access(*w).FolderClicked();
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->Directory(),
            QString::fromStdString(tree.Win("sub")));

  // A click on a file opens it with its full name (the caption names it). The pointer moves
  // above have been handled before the click, as they would be.
  QApplication::processEvents();
  // Row 0 is inner.bmp, and the caption must show its full path in Windows form.
  Child<TFileListBox>(*w, "FileListBox1")->setCurrentRow(0);
  Access(*w).FileClicked();
  EXPECT_EQ(w->windowTitle(), QString::fromStdString(tree.Win("sub\\inner.bmp")));
}

TEST(MainWinEnd, TheTemporaryJpegFileIsDeleted) {
  TempTree tree;
  // The file is created first, so the check below proves the window removed it.
  const std::filesystem::path file = tree.File("GOMI~123.jpg", 100);
  {
    auto w = ShownMainWin();
    // The block ends here, so the window is destroyed, and the temporary file removed, before the
    // existence check runs.
    Access(*w).Session().TemporaryJpeg() = TTemporaryJpeg(tree.Win("GOMI~123.jpg"));
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace pelora
