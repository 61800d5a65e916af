#include <QActionGroup>
#include <stdexcept>

#include "app/application.h"
#include "app/hint.h"
#include "app/mainwin.h"
#include "platform/fs/drives.h"
#include "platform/fs/paths.h"

namespace pelora {

namespace {

// The kind word of a drive type, or none for a type the menu does not list.
const char* DriveKindWord(uint32_t type) {
  switch (type) {
    case DRIVE_REMOVABLE:
      return "removable-disk";
    case DRIVE_FIXED:
      return "fixed-disk";
    case DRIVE_REMOTE:
      return "remote-disk";
    case DRIVE_CDROM:
      return "cd-rom";
    case DRIVE_RAMDISK:
      return "ram-disk";
    default:
      return nullptr;
  }
}

}  // namespace

std::vector<TDriveMenuEntry> DriveMenuEntries(
    const std::string& current_dir, const std::function<uint32_t(const std::string&)>& drive_type) {
  // A current directory that cannot be read leaves "C:", which names no root.
  const std::string current = current_dir.size() > 1 ? current_dir.substr(0, 3) : "C:";
  std::vector<TDriveMenuEntry> entries;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    const char* kind = DriveKindWord(drive_type(root));
    if (kind == nullptr) continue;
    TDriveMenuEntry entry;
    entry.letter = letter;
    entry.caption = QString::fromStdString(root.substr(0, 2)) + " [" + kind + "]";
    entry.hint = kind;
    entry.checked = root == current;
    entries.push_back(entry);
  }
  return entries;
}

void TMainWin::BuildDriveMenu() {
  const std::vector<TDriveMenuEntry> entries =
      DriveMenuEntries(GetCurrentDir(), [](const std::string& root) { return GetDriveType(root); });
  QMenu* menu = SubMenu(DriveMenu);
  for (const TDriveMenuEntry& entry : entries) {
    QAction* item = Drive1;
    if (Drive1->isEnabled()) {
      item = new QAction(menu);
      menu->addAction(item);
    }
    item->setEnabled(true);
    item->setCheckable(true);
    drive_group_->addAction(item);
    item->setText(entry.caption);
    SetHint(item, entry.hint);
    item->setData(static_cast<int>(entry.letter));
    RegisterCommand(item, [this, item] { RunFileCommand([this, item] { DriveItemClick(item); }); });
    // The group checks a clicked item on its own; the click handler decides instead.
    connect(item, &QAction::triggered, this, [this, item] {
      if (checked_drive_ != nullptr) {
        checked_drive_->setChecked(true);
      } else {
        item->setChecked(false);
      }
      Guarded(commands_.at(item));
    });
    if (entry.checked) {
      item->setChecked(true);
      checked_drive_ = item;
      try {
        DirectoryListBox1->SetDrive(QChar(entry.letter));
      } catch (const std::runtime_error&) {
        // A current folder that cannot be read leaves the tree empty; the user picks another.
      }
    }
  }
}

void TMainWin::DriveItemClick(QAction* item) {
  const int tag = item->data().toInt();
  if (tag == 0) return;
  try {
    DirectoryListBox1->SetDrive(QChar(tag));
    item->setChecked(true);
    checked_drive_ = item;
  } catch (const std::runtime_error&) {
    // A drive that is not ready: nothing is reported and the check stays where it was.
  }
}

QAction* TMainWin::CheckedDriveItem() const {
  return drive_group_->checkedAction();
}

}  // namespace pelora
