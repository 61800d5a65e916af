/*
 * Runs a modal tree of folders in which each item keeps its Windows path and a populated flag in
 * item data roles. An item's subfolders are read from disk only when it is expanded or when
 * SelectPath passes through it. With no root, the tree starts at a desktop node holding a computer
 * node with one item per drive; otherwise the given folder is the single top item. Every later
 * selection change hands the selected path to the caller's callback, and BrowseFolder runs the
 * dialog and copies the chosen path back.
 */
#include "search/qt/folder_browser.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "platform/fs/drives.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "search/find_files.h"

namespace pelora {
namespace {

// The desktop and computer nodes store no path, so they read as empty.
constexpr int kPathRole = Qt::UserRole;
// Set once an item's children have been added, so Populate reads each folder from disk only once.
constexpr int kPopulatedRole = Qt::UserRole + 1;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The subfolders of a folder, by name with letter case ignored; names beginning with "." are
// hidden folders and stay out of the tree.
std::vector<std::string> SubfolderNames(const std::string& folder) {
  std::vector<std::string> names;
  // The search asks for folder entries matching folder\*. The attribute test below keeps only
  // entries that really are folders.
  FindFiles find(AppendBackslash(folder) + "*", kKindFolder);
  for (; find.Error() == 0; find.Next()) {
    const std::string name = find.Name();
    // A leading "." also drops the "." and ".." entries.
    if (!name.empty() && name[0] != '.' && (find.Attributes() & kKindFolder) != 0) {
      names.push_back(name);
    }
  }
  find.Close();
  // The comparison goes through QString so that letter case is ignored beyond ASCII too.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return Q(a).compare(Q(b), Qt::CaseInsensitive) < 0;
  });
  return names;
}

// A folder as it is spelt on disk, or empty when it does not exist.
std::string ExistingFolder(const std::string& path) {
  // A folder that exists but whose path does not resolve also gives empty. Trailing backslashes
  // are removed, so "C:\Data\" gives "C:\Data".
  if (!DirectoryExists(path)) return {};
  const auto posix = ResolveWindowsPath(path);
  return posix ? StripTrailingBackslashes(ToWindowsPath(*posix)) : std::string();
}

// Only ASCII letters count as drive letters.
bool StartsWithDriveLetter(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

TFolderBrowser::TFolderBrowser(QWidget* owner, const std::string& root, const std::string& title,
                               BrowseSelectionCallback on_selection)
    : QDialog(owner), tree_(new QTreeWidget(this)), on_selection_(std::move(on_selection)) {
  setObjectName("FolderBrowser");
  setWindowTitle(Q(title.empty() ? std::string(kBrowseFolderCaption) : title));
  tree_->setObjectName("FolderTree");
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tree_);
  layout->addWidget(buttons);
  resize(320, 380);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(tree_, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* item) { Populate(item); });
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });

  QTreeWidgetItem* top = nullptr;
  if (root.empty()) {
    top = new QTreeWidgetItem(tree_, QStringList(QStringLiteral("デスクトップ")));
    // The desktop and computer nodes are marked populated, so expanding them never lists a disk
    // folder.
    top->setData(0, kPopulatedRole, true);
    auto* computer = new QTreeWidgetItem(top, QStringList(QStringLiteral("ﾏｲ ｺﾝﾋﾟｭｰﾀ")));
    computer->setData(0, kPopulatedRole, true);
    for (const TDriveInfo& drive : ListDrives()) {
      // A drive item's caption is the first two characters of its root, e.g. "C:", and its path is
      // the full root.
      AddFolder(computer, Q(drive.root.substr(0, 2)), drive.root);
    }
    computer->setExpanded(true);
  } else {
    top = AddFolder(nullptr, Q(root), root);
    // A given root is populated at once, so its first level is there before the user expands it.
    Populate(top);
  }
  top->setExpanded(true);
  {
    // Blocking signals keeps the initial selection from reaching the callback; only later changes
    // are reported.
    const QSignalBlocker quiet(tree_);
    tree_->setCurrentItem(top);
  }
}

QTreeWidgetItem* TFolderBrowser::AddFolder(QTreeWidgetItem* parent, const QString& caption,
                                           const std::string& path) {
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent, QStringList(caption))
                                 : new QTreeWidgetItem(tree_, QStringList(caption));
  item->setData(0, kPathRole, Q(path));
  // Every new item shows an expand indicator before its children are known. Populate removes it
  // when the folder turns out to have none.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

void TFolderBrowser::Populate(QTreeWidgetItem* item) {
  if (item == nullptr || item->data(0, kPopulatedRole).toBool()) return;
  item->setData(0, kPopulatedRole, true);
  const std::string folder = item->data(0, kPathRole).toString().toStdString();
  for (const std::string& name : SubfolderNames(folder)) {
    AddFolder(item, Q(name), AppendBackslash(folder) + name);
  }
  if (item->childCount() == 0) {
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
  }
}

std::string TFolderBrowser::SelectedPath() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  return item != nullptr ? item->data(0, kPathRole).toString().toStdString() : std::string();
}

// Only items without a path, or whose path plus a backslash begins the wanted folder, are expanded
// and searched further, so just the folders on the way are read. For C:\Data\Pics: C: leads to
// C:\Data, which leads to the match.
bool TFolderBrowser::SelectPath(const std::string& folder) {
  const QString wanted = Q(StripTrailingBackslashes(folder));
  // Breadth-first over the items that lie on the way to the folder.
  std::vector<QTreeWidgetItem*> level;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) level.push_back(tree_->topLevelItem(i));
  while (!level.empty()) {
    std::vector<QTreeWidgetItem*> next;
    for (QTreeWidgetItem* item : level) {
      const QString path =
          Q(StripTrailingBackslashes(item->data(0, kPathRole).toString().toStdString()));
      if (!path.isEmpty() && path.compare(wanted, Qt::CaseInsensitive) == 0) {
        tree_->setCurrentItem(item);
        tree_->scrollToItem(item);
        return true;
      }
      if (!path.isEmpty() && !wanted.startsWith(path + "\\", Qt::CaseInsensitive)) continue;
      Populate(item);
      item->setExpanded(true);
      for (int c = 0; c < item->childCount(); ++c) next.push_back(item->child(c));
    }
    level = std::move(next);
  }
  return false;
}

void TFolderBrowser::SelectionChanged() {
  const std::string path = SelectedPath();
  // Items without a path (desktop, computer) are not reported.
  if (!path.empty() && on_selection_) on_selection_(path);
}

int BrowseFolder(QWidget* owner, std::string& path, const std::string& title,
                 const BrowseSelectionCallback& on_selection) {
  // Only a path beginning with a drive letter is tried as the root. One that names no existing
  // folder resolves to empty and falls back to the desktop.
  const std::string root = StartsWithDriveLetter(path) ? ExistingFolder(path) : std::string();
  TFolderBrowser browser(owner, root, title, on_selection);
  if (browser.exec() != QDialog::Accepted) return 0;
  const std::string chosen = browser.SelectedPath();
  if (chosen.empty()) return 0;
  // On cancel or an item without a path, `path` is left unchanged.
  path = chosen;
  return static_cast<int>(path.size());
}

}  // namespace pelora
