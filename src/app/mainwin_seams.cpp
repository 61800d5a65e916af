// The main window's File search command: the one search dialog, placed below the window's
// top, and the file or folder it hands back; and the File batch command's dialog.

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <stdexcept>

#include "app/mainwin.h"
#include "batch/qt/batch_dialog.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "search/qt/dlg_find.h"

namespace pelora {
namespace {

// The least height of a window: its title bar and frame, as the window manager draws them.
int MinimumWindowHeight(const QWidget& window) {
  const int frame = window.frameGeometry().height() - window.geometry().height();
  return frame > 0 ? frame : window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

}  // namespace

void TMainWin::FileSearchCommand() {
  if (find_dialog_ == nullptr) find_dialog_ = new TDlgFind(this);
  const QRect main = frameGeometry();
  int left = main.left();
  int top = main.top() + MinimumWindowHeight(*this) - 4;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize area = screen != nullptr ? screen->geometry().size() : QSize();
  const QSize size = find_dialog_->frameGeometry().size();
  if (left < 0 || area.width() < left + size.width() / 4) left = 0;
  if (top < 0 || area.height() < top + size.height() / 4) top = 0;
  find_dialog_->move(left, top);
  const std::optional<std::string> chosen = find_dialog_->Execute(std::string(), true);
  if (!chosen || chosen->empty()) return;
  const bool file = PathExists(*chosen) && !DirectoryExists(*chosen);
  const std::string folder = file ? ExtractFileDir(*chosen) : *chosen;
  if (!file && !DirectoryExists(folder)) return;
  try {
    DirectoryListBox1->SetDirectory(QString::fromStdString(folder));
  } catch (const std::runtime_error&) {
    // A folder that cannot be read leaves the file pane as it was.
  }
  if (file) OpenPicture(QString::fromStdString(*chosen));
}

void TMainWin::FileBatchCommand() {
  if (batch_dialog_ == nullptr) batch_dialog_ = new TBatchDialog(this);
  batch_dialog_->show();
  batch_dialog_->raise();
  batch_dialog_->activateWindow();
}

}  // namespace pelora
