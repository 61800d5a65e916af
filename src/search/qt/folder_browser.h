#pragma once

// The folder browser of the search dialog: a tree of folders rooted at the desktop (every
// drive of the Windows-path view) or at one given folder (showing only it and its subfolders),
// telling its caller of every selection change while it is open.

#include <QDialog>
#include <functional>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace pelora {

// Told of every folder the browser's selection moves to (a Windows path).
using BrowseSelectionCallback = std::function<void(const std::string& folder)>;

// The caption the browser shows when it is given no title.
inline constexpr const char* kBrowseFolderCaption = "フォルダの参照";

class TFolderBrowser : public QDialog {
  Q_OBJECT
 public:
  // `root` empty: the desktop with every drive; else that folder alone at the top.
  TFolderBrowser(QWidget* owner, const std::string& root, const std::string& title,
                 BrowseSelectionCallback on_selection);

  QTreeWidget* Tree() const { return tree_; }
  // The folder of the selected item, or empty (the desktop node has none).
  std::string SelectedPath() const;
  // Expands the tree down to a folder under the root and selects it; false when it is not
  // found there.
  bool SelectPath(const std::string& folder);

 private:
  // Adds the subfolders of an item's folder below it, once.
  void Populate(QTreeWidgetItem* item);
  QTreeWidgetItem* AddFolder(QTreeWidgetItem* parent, const QString& caption,
                             const std::string& path);
  void SelectionChanged();

  QTreeWidget* tree_;
  BrowseSelectionCallback on_selection_;
};

// Runs the browser modally. An empty `path`, or one not naming an existing folder that begins
// with a drive letter and ":", roots it at the desktop; otherwise it is rooted at that folder.
// Returns 0 when the user cancels or chooses an item without a folder (the desktop), else the
// length of the chosen folder's Windows path, which is then in `path`.
int BrowseFolder(QWidget* owner, std::string& path, const std::string& title,
                 const BrowseSelectionCallback& on_selection);

}  // namespace pelora
