/*
 * Provides a folder list and a file list that work on Windows-style paths and read the matching
 * POSIX folders. The folder list shows the root, then each folder of the open path indented two
 * spaces per level, then the open folder's subfolders one level deeper; it pushes each new folder
 * to its file list. The file list shows the files that match any pattern of its mask and reports a
 * choice made with the mouse or the keyboard as Click.
 */
#include "app/filepane.h"

#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QRegularExpression>
#include <stdexcept>

#include "platform/fs/paths.h"
#include "platform/fs/wildcard.h"

namespace pelora {

namespace {

// Names of the entries of a POSIX folder that the lists show: no hidden entries, sorted
// without regard to letter case.
QStringList ListFolder(const QString& windows_path, QDir::Filters kind) {
  // An empty conversion, a missing folder or an unreadable folder all throw, so callers see one
  // error for each case.
  const std::string posix = ToPosixPath(windows_path.toStdString());
  QDir dir(QString::fromStdString(posix));
  if (posix.empty() || !dir.exists() || !dir.isReadable()) {
    throw std::runtime_error("cannot read folder " + windows_path.toStdString());
  }
  QStringList names = dir.entryList(kind | QDir::NoDotAndDotDot);
  // A name holding a backslash could not be rebuilt from the Windows-style paths, because
  // JoinWindowsPath uses backslash as the separator.
  names.removeIf([](const QString& name) { return name.startsWith('.') || name.contains('\\'); });
  names.sort(Qt::CaseInsensitive);
  return names;
}

QString WithoutTrailingSeparator(QString path) {
  while (path.size() > 3 && path.endsWith('\\')) path.chop(1);
  return path;
}

}  // namespace

QString PictureFileMask() {
  return "*.bmp;*.ico;*.emf;*.wmf;*.jpg;*.jpeg;*.gif";
}

QString JoinWindowsPath(const QString& folder, const QString& name) {
  // This avoids a doubled separator at a root: "C:\" with "a" gives "C:\a".
  return folder.endsWith('\\') ? folder + name : folder + '\\' + name;
}

// ---- TDirectoryListBox ----

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
}

void TDirectoryListBox::SetDirectory(const QString& windows_path) {
  // The round trip through POSIX form normalises the path, and an empty result means it has no
  // POSIX counterpart.
  QString path = QString::fromStdString(ToWindowsPath(ToPosixPath(windows_path.toStdString())));
  if (path.isEmpty()) throw std::runtime_error("no such folder " + windows_path.toStdString());
  path = WithoutTrailingSeparator(path);
  const QStringList subfolders = ListFolder(path, QDir::Dirs);
  Rebuild(path, subfolders);
  // The linked file list follows only after the folder was read and rebuilt, so a throw above
  // leaves both lists unchanged.
  if (file_list_ != nullptr) file_list_->SetDirectory(directory_);
}

void TDirectoryListBox::SetDrive(QChar letter) {
  // The current drive opens at the current folder, any other drive at its root.
  const QChar drive = letter.toUpper();
  const QString current = QString::fromStdString(GetCurrentDir());
  // Drive letters are compared without regard to case, so "c" opens the current folder when it is
  // on "C:".
  if (!current.isEmpty() && current.at(0).toUpper() == drive) {
    SetDirectory(current);
  } else {
    SetDirectory(QString(drive) + ":\\");
  }
}

void TDirectoryListBox::Rebuild(const QString& directory, const QStringList& subfolders) {
  directory_ = directory;
  clear();
  // The first three characters are the root, such as "C:\", and the rest splits into the path's
  // folders.
  const QString root = directory.left(3);
  const QStringList parts = directory.mid(3).split('\\', Qt::SkipEmptyParts);
  const QSize item_size(-1, item_height_);
  auto add = [&](const QString& text, int depth) {
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + text, this);
    item->setSizeHint(item_size);
  };
  add(root, 0);
  for (int i = 0; i < parts.size(); ++i) add(parts[i], i + 1);
  // For "C:\A\B" the rows are "C:\" (0), "A" (1) and "B" (2), so `open_row_` is 2 and the
  // subfolders follow from row 3.
  open_row_ = static_cast<int>(parts.size());
  for (const QString& name : subfolders) add(name, open_row_ + 1);
  setCurrentRow(open_row_);
}

QString TDirectoryListBox::ItemPath(int row) const {
  if (row < 0 || row >= count()) return {};
  const QString root = directory_.left(3);
  const QStringList parts = directory_.mid(3).split('\\', Qt::SkipEmptyParts);
  // Rows up to the open folder are its ancestors: row 1 of "C:\A\B" gives "C:\A" and row 0 gives
  // the root.
  if (row <= open_row_) {
    QString path = root;
    for (int i = 0; i < row; ++i) path = JoinWindowsPath(path, parts[i]);
    return path;
  }
  // A subfolder row drops the indentation added by Rebuild before joining.
  return JoinWindowsPath(directory_, item(row)->text().trimmed());
}

int TDirectoryListBox::ItemAtPointer() const {
  // The row under the mouse pointer, or -1 when the pointer is over no item.
  const QModelIndex index = indexAt(viewport()->mapFromGlobal(QCursor::pos()));
  return index.isValid() ? index.row() : -1;
}

// ---- TFileListBox ----

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setMouseTracking(true);
  // A mouse click is passed on as the Click signal, the same one keyboard moves emit.
  connect(this, &QListWidget::clicked, this, &TFileListBox::Click);
}

void TFileListBox::SetDirectory(const QString& windows_path) {
  directory_ = windows_path;
  Fill();
}

void TFileListBox::SetMask(const QString& mask) {
  mask_ = mask;
  Fill();
}

void TFileListBox::Fill() {
  clear();
  if (directory_.isEmpty()) return;
  QStringList files;
  try {
    // A folder that cannot be read leaves the list empty instead of throwing, unlike the folder
    // list.
    files = ListFolder(directory_, QDir::Files | QDir::System);
  } catch (const std::runtime_error&) {
    return;  // an unreadable folder shows no files
  }
  const QStringList patterns = mask_.split(';', Qt::SkipEmptyParts);
  const QSize item_size(-1, item_height_);
  for (const QString& name : files) {
    const std::string n = name.toStdString();
    for (const QString& pattern : patterns) {
      // A file is added once, at the first pattern it matches, and patterns are trimmed so "*.bmp;
      // *.gif" also works.
      if (MatchesWildcard(n, pattern.trimmed().toStdString())) {
        auto* item = new QListWidgetItem(name, this);
        item->setSizeHint(item_size);
        break;
      }
    }
  }
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
  const int before = currentRow();
  QListWidget::keyPressEvent(event);
  // A key that moves the current item to another valid row counts as a choice, just like a click
  // does.
  if (currentRow() >= 0 && currentRow() != before) emit Click();
}

QString TFileListBox::FileName() const {
  const QListWidgetItem* item = currentItem();
  // A current item that is not selected yields no file.
  if (item == nullptr || !item->isSelected()) return {};
  return JoinWindowsPath(directory_, item->text());
}

bool TFileListBox::SelectFile(const QString& name) {
  for (int row = 0; row < count(); ++row) {
    // Names are compared exactly, with case, and the first match wins.
    if (item(row)->text() == name) {
      setCurrentRow(row);
      return true;
    }
  }
  return false;
}

int TFileListBox::ItemAtPointer() const {
  const QModelIndex index = indexAt(viewport()->mapFromGlobal(QCursor::pos()));
  return index.isValid() ? index.row() : -1;
}

}  // namespace pelora
