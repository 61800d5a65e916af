// Files from the desktop: the files the program starts with and files and folders dropped on
// the window open as a click in the file pane opens them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "../support/temp_tree.h"
#include "mainwin_test_util.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

// What the window shows after an open: folder pane, selected file, picture, texts, history.
struct TShown {
  QString directory;
  QString selected_file;
  QSize picture;
  QString caption;
  QString picture_label;
  QString history;
  QString size_text;
  bool operator==(const TShown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TShown& s) {
  return out << s.directory.toStdString() << " | " << s.selected_file.toStdString() << " | "
             << s.picture.width() << "x" << s.picture.height() << " | " << s.caption.toStdString()
             << " | " << s.picture_label.toStdString() << " | " << s.history.toStdString() << " | "
             << s.size_text.toStdString();
}

TShown Shown(TMainWin& w) {
  const TGraphic* g = Access(w).Session().Source();
  return {Child<TDirectoryListBox>(w, "DirectoryListBox1")->Directory(),
          Child<TFileListBox>(w, "FileListBox1")->FileName(),
          g != nullptr ? QSize(g->Width(), g->Height()) : QSize(), w.windowTitle(),
          Item(w, "PictureMenu")->text(),
          // The history's first item, until a full history drops it.
          w.findChild<QAction*>("FileReopen1") != nullptr
              ? w.findChild<QAction*>("FileReopen1")->text()
              : QString(),
          Child<QLabel>(w, "FileSizeL")->text()};
}

std::unique_ptr<QMimeData> UrlsOf(const QList<QUrl>& urls) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

// Drops the data on a widget of the window, as the desktop's drag ends there.
bool Drop(QWidget* target, const QMimeData& data) {
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  QApplication::processEvents();
  return drop.isAccepted();
}

// Lets the start-up open run, as the event loop would, to its end.
void RunEventLoopOnce(TMainWin& w) {
  QTest::qWait(20);
  testing::Settle(w);
}

class DesktopFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    TBitmap picture(5, 4, TPixelFormat::pf24bit);
    picture.SaveToFile(tree_.File("pics/a.bmp").string());
    TBitmap(7, 3, TPixelFormat::pf24bit).SaveToFile(tree_.File("pics/b.bmp").string());
    TBitmap(2, 2, TPixelFormat::pf24bit).SaveToFile(tree_.File("other/c.bmp").string());
    tree_.Folder("pics/sub");
  }
  // The window after a click on `name` in the file list of `folder`.
  TShown AfterClickInFileList(const std::string& folder, const QString& name) {
    auto w = testing::ShownMainWin();
    Child<TDirectoryListBox>(*w, "DirectoryListBox1")
        ->SetDirectory(QString::fromStdString(tree_.Win(folder)));
    const QList<QListWidgetItem*> items =
        Child<TFileListBox>(*w, "FileListBox1")->findItems(name, Qt::MatchExactly);
    EXPECT_EQ(items.size(), 1);
    const QRect row = Child<TFileListBox>(*w, "FileListBox1")->visualItemRect(items.value(0));
    QTest::mouseClick(Child<TFileListBox>(*w, "FileListBox1")->viewport(), Qt::LeftButton, {},
                      row.center());
    testing::Settle(*w);
    return Shown(*w);
  }
  QUrl Url(const std::string& relative) const {
    return QUrl::fromLocalFile(QString::fromStdString((tree_.Root() / relative).string()));
  }
  testing::TempTree tree_;
};

TEST_F(DesktopFiles, AFileGivenAtStartOpensAsAClickInTheFileListOpensIt) {
  const TShown clicked = AfterClickInFileList("pics", "b.bmp");
  ASSERT_EQ(clicked.picture, QSize(7, 3));
  ASSERT_EQ(clicked.selected_file, QString::fromStdString(tree_.Win("pics\\b.bmp")));
  // Given with its full path, and relative to the current directory.
  for (const std::string& given : {(tree_.Root() / "pics/b.bmp").string(), std::string("b.bmp")}) {
    std::filesystem::current_path(tree_.Root() / "pics");
    auto w = testing::ShownMainWin();
    w->OpenAtStart({QString::fromStdString(given), "ignored.bmp"});
    RunEventLoopOnce(*w);
    EXPECT_EQ(Shown(*w), clicked) << given;
  }
}

TEST_F(DesktopFiles, WithoutArgumentsTheWindowStartsAsBefore) {
  auto plain = testing::ShownMainWin();
  auto w = testing::ShownMainWin();
  w->OpenAtStart({});
  RunEventLoopOnce(*w);
  EXPECT_EQ(Shown(*w), Shown(*plain));
  EXPECT_EQ(w->windowTitle(), " HAROU WORKS - Pelora -");
  EXPECT_TRUE(Access(*w).IsPictureEmpty(Child<TImage>(*w, "Image0")));
}

TEST_F(DesktopFiles, AFolderGivenAtStartIsShownInTheFilePane) {
  auto w = testing::ShownMainWin();
  w->OpenAtStart({QString::fromStdString((tree_.Root() / "other").string())});
  RunEventLoopOnce(*w);
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->Directory(),
            QString::fromStdString(tree_.Win("other")));
  ASSERT_EQ(Child<TFileListBox>(*w, "FileListBox1")->count(), 1);
  EXPECT_EQ(Child<TFileListBox>(*w, "FileListBox1")->item(0)->text(), "c.bmp");
  EXPECT_TRUE(Access(*w).IsPictureEmpty(Child<TImage>(*w, "Image0")));
}

// A file that cannot be shown starts the window as an open that fails leaves it: the name in
// the caption, both views empty, "-" for the size, no message box.
TEST_F(DesktopFiles, AFileThatCannotBeOpenedAtStartLeavesTheWindowAsAFailedOpen) {
  tree_.File("pics/broken.bmp", 30);
  const struct {
    const char* given;
    const char* folder_shown;  // empty: the file pane stays at the current directory
  } cases[] = {{"pics/missing.jpg", "pics"}, {"pics/broken.bmp", "pics"}, {"gone/x.jpg", ""}};
  for (const auto& c : cases) {
    std::filesystem::current_path(tree_.Root());
    auto w = testing::ShownMainWin();
    const QString start_folder = Child<TDirectoryListBox>(*w, "DirectoryListBox1")->Directory();
    w->OpenAtStart({QString::fromStdString((tree_.Root() / c.given).string())});
    RunEventLoopOnce(*w);
    std::string windows_name = c.given;
    std::replace(windows_name.begin(), windows_name.end(), '/', '\\');
    EXPECT_EQ(w->windowTitle(), QString::fromStdString(tree_.Win(windows_name))) << c.given;
    EXPECT_TRUE(Access(*w).IsPictureEmpty(Child<TImage>(*w, "Image0"))) << c.given;
    EXPECT_TRUE(Access(*w).IsPictureEmpty(Child<TImage>(*w, "Image2"))) << c.given;
    EXPECT_EQ(Child<QLabel>(*w, "FileSizeL")->text(), "-") << c.given;
    EXPECT_EQ(Item(*w, "PictureMenu")->text(), "") << c.given;
    EXPECT_EQ(
        Child<TDirectoryListBox>(*w, "DirectoryListBox1")->Directory(),
        *c.folder_shown != 0 ? QString::fromStdString(tree_.Win(c.folder_shown)) : start_folder)
        << c.given;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.given;
  }
}

TEST_F(DesktopFiles, AFileDroppedOnTheWindowOpensAsAClickInTheFileListOpensIt) {
  const TShown clicked = AfterClickInFileList("pics", "a.bmp");
  ASSERT_EQ(clicked.picture, QSize(5, 4));
  // Dropped on the picture or on the file pane; the first local file of the drag counts.
  auto w = testing::ShownMainWin();
  for (QWidget* target :
       {static_cast<QWidget*>(Child<TScrollBox>(*w, "ScrollBox1")->viewport()),
        static_cast<QWidget*>(Child<TFileListBox>(*w, "FileListBox1")->viewport()),
        static_cast<QWidget*>(w.get())}) {
    testing::Open(*w, QString());
    const auto data =
        UrlsOf({QUrl("https://example.org/x.jpg"), Url("pics/a.bmp"), Url("other/c.bmp")});
    ASSERT_TRUE(Drop(target, *data)) << target->metaObject()->className();
    testing::Settle(*w);
    EXPECT_EQ(Shown(*w), clicked) << target->metaObject()->className();
  }
}

TEST_F(DesktopFiles, AFolderDroppedOnTheWindowIsShownInTheFilePane) {
  auto w = testing::ShownMainWin();
  w->OpenAtStart({QString::fromStdString((tree_.Root() / "pics/a.bmp").string())});
  RunEventLoopOnce(*w);
  ASSERT_FALSE(Access(*w).IsPictureEmpty(Child<TImage>(*w, "Image0")));
  ASSERT_TRUE(Drop(Child<TScrollBox>(*w, "ScrollBox2")->viewport(), *UrlsOf({Url("pics/sub")})));
  testing::Settle(*w);
  EXPECT_EQ(Child<TDirectoryListBox>(*w, "DirectoryListBox1")->Directory(),
            QString::fromStdString(tree_.Win("pics\\sub")));
  EXPECT_EQ(Child<TFileListBox>(*w, "FileListBox1")->count(), 0);
  EXPECT_EQ(Access(*w).Session().Source()->Width(), 5) << "the picture stays";
}

TEST_F(DesktopFiles, ADragWithoutLocalFilesIsRefused) {
  auto w = testing::ShownMainWin();
  QMimeData text;
  text.setText("a.bmp");
  EXPECT_FALSE(Drop(w.get(), text));
  EXPECT_FALSE(Drop(w.get(), *UrlsOf({QUrl("https://example.org/a.bmp")})));
  EXPECT_TRUE(Access(*w).IsPictureEmpty(Child<TImage>(*w, "Image0")));
  EXPECT_EQ(w->windowTitle(), " HAROU WORKS - Pelora -");
}

}  // namespace
}  // namespace pelora
