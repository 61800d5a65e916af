#pragma once

// The file pane's two lists: the folder tree of one drive (the path from the drive's root down
// to the open folder, then the open folder's subfolders) and the files of the open folder
// that match a mask. Both speak Windows paths ("C:\home\user").

#include <QListWidget>
#include <QString>
#include <QStringList>

namespace pelora {

class TFileListBox;

class TDirectoryListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);

  QString Directory() const { return directory_; }
  // Opens a folder (a Windows path); the file list follows. Throws std::runtime_error when the
  // folder cannot be read; nothing changes then.
  void SetDirectory(const QString& windows_path);
  // The drive letter of the open folder.
  QChar Drive() const { return directory_.isEmpty() ? QChar('C') : directory_.at(0); }
  // Switches to the root of a drive; throws std::runtime_error when the drive is not ready.
  void SetDrive(QChar letter);

  // The folder a row stands for.
  QString ItemPath(int row) const;
  // The row under the mouse pointer (exact hit test), or -1.
  int ItemAtPointer() const;

  void SetFileList(TFileListBox* list) { file_list_ = list; }
  void SetItemHeight(int height) { item_height_ = height; }

 private:
  void Rebuild(const QString& directory, const QStringList& subfolders);
  QString directory_;
  int open_row_ = 0;  // row of the open folder
  int item_height_ = 16;
  TFileListBox* file_list_ = nullptr;
};

class TFileListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TFileListBox(QWidget* parent = nullptr);

  QString Directory() const { return directory_; }
  void SetDirectory(const QString& windows_path);
  QString Mask() const { return mask_; }
  // Patterns separated by ";", matched without regard to letter case.
  void SetMask(const QString& mask);
  // The selected file with its folder, or empty.
  QString FileName() const;
  // Selects the file of that name (without folder) as a click on it does, without opening
  // it; false when the list does not show it.
  bool SelectFile(const QString& name);
  // The row under the mouse pointer (exact hit test), or -1.
  int ItemAtPointer() const;
  void SetItemHeight(int height) { item_height_ = height; }

 signals:
  // A click on an item, or a key that moved the selection to another file: as the platform's
  // list box reports both as a click.
  void Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill();
  QString directory_;
  QString mask_ = "*.*";
  int item_height_ = 13;
};

// The file mask of every picture type the program opens by its own classes, then GIF.
QString PictureFileMask();

// Joins a folder and a name with one "\" between them.
QString JoinWindowsPath(const QString& folder, const QString& name);

}  // namespace pelora
