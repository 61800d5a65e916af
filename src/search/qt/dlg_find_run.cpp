// The search dialog's search run: the conditions read from the controls, the walk on a worker
// thread while the window stays painted and takes only stop requests, the per-folder
// questions, folder listings, the history and the folder browser.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <exception>
#include <utility>

#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "search/qt/busy_indicator.h"
#include "search/qt/dlg_find.h"
#include "search/qt/folder_browser.h"
#include "search/search_syntax.h"
#include "toolkit/qt/speed_button.h"

namespace pelora {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Ends a walk from its progress callback when the user asked to stop; the engine ends the
// search on any exception and keeps what was found until then.
class SearchStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "search stopped"; }
};

bool IsInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TDlgFind::StartSearch() {
  const QString typed = FindPathCombo->currentText();
  const SearchRequest request =
      ReadSearchText(typed.toStdString(), CheckButtons.IsChecked(SearchSubfolderSB));
  if (request.kind == SearchRequest::Kind::kListCurrent) {
    ListFolder(CurrentFolder(), kKindBits);
    return;
  }
  if (request.kind == SearchRequest::Kind::kListParent) {
    ListFolder(ExtractFileDir(StripTrailingBackslashes(CurrentFolder())), kKindBits);
    return;
  }
  ClearResults();
  if (!CheckButtons.IsChecked(FileSB) && !CheckButtons.IsChecked(FolderSB)) {
    CheckButtons.SetChecked(FileSB, true);
  }
  SearchConditions conditions;
  conditions.files = CheckButtons.IsChecked(FileSB);
  conditions.folders = CheckButtons.IsChecked(FolderSB);
  conditions.subfolders = CheckButtons.IsChecked(SearchSubfolderSB);
  conditions.readOnly = CheckButtons.IsChecked(ReadOnlySB);
  conditions.hidden = CheckButtons.IsChecked(HiddenFileSB);
  conditions.system = CheckButtons.IsChecked(SystemFileSB);
  conditions.archive = CheckButtons.IsChecked(ArchiveFileSB);
  conditions.minSizeLabel = FileSize1L->text().toStdString();
  conditions.maxSizeLabel = FileSize2L->text().toStdString();
  conditions.useDateFrom = CheckButtons.IsChecked(Date1SB);
  conditions.dateFromLabel = FileDate1L->text().toStdString();
  conditions.useDateBefore = CheckButtons.IsChecked(Date2SB);
  conditions.dateBeforeLabel = FileDate2L->text().toStdString();
  conditions.dateTypeTag = DateTag();
  Filter = MakeSearchFilter(conditions, request.subfolders);
  RunSearch(request.pattern, [this, typed] {
    if (!ResultsMap.Empty()) RememberSearchText(typed);
  });
}

void TDlgFind::RememberSearchText(const QString& typed) {
  const std::string shown = history_.Remember(typed.toStdString());
  FindPathCombo->clear();
  for (const std::string& entry : history_.Entries()) FindPathCombo->addItem(Q(entry));
  FindPathCombo->setEditText(Q(shown));
}

SearchControls TDlgFind::MakeControls() {
  SearchControls controls;
  controls.aloneFolders = ViewAloneDirM->isChecked();
  controls.stepByFolder = OpStepByFolderM->isChecked();
  const bool step = controls.stepByFolder;
  controls.stopRequested = [this] { return stop_requested_.load(); };
  // Every folder the walk reaches is a chance to stop, so that a search over folders that all
  // hold matches stops as soon as one that has none would.
  controls.progress = [this, step](const std::string&) {
    if (!step && stop_requested_.load()) throw SearchStopped();
  };
  return controls;
}

bool TDlgFind::Confirm(const std::string& text) {
  QMessageBox box(QMessageBox::Information, Q(kStepConfirmCaption), Q(text),
                  QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setObjectName("StepConfirmBox");
  return box.exec() == QMessageBox::Ok;
}

void TDlgFind::RequestStop() {
  stop_requested_ = true;
}

void TDlgFind::RunSearch(const std::string& pattern, std::function<void()> then) {
  if (searching_) return;
  ClearResults();
  busy_->Start();
  setWindowTitle(QStringLiteral(" 検索中..."));
  ExecSearchSB->setText(QStringLiteral("検索停止Esc"));
  stop_requested_ = false;
  searching_ = true;
  qApp->installEventFilter(this);
  auto found = std::make_shared<Results>();
  search_job_->Start(
      [this, pattern, filter = Filter, controls = MakeControls(), found](std::stop_token stop) {
        // The job's own stop (the dialog going away) ends the walk as a stop request does, and
        // ends a per-folder question unanswered.
        SearchControls run = controls;
        run.stopRequested = [stop, asked = controls.stopRequested] {
          return stop.stop_requested() || asked();
        };
        run.progress = [stop, each = controls.progress](const std::string& folder) {
          if (stop.stop_requested()) throw SearchStopped();
          each(folder);
        };
        run.confirm = [this, stop](const std::string& text) {
          bool go_on = false;
          RunOnOwnerThread(
              this, [&] { go_on = Confirm(text); }, stop);
          return go_on;
        };
        try {
          pelora::RunSearch(pattern, filter, run, *found);
        } catch (...) {
          // The engine ends a failed search with what it found.
        }
      },
      [this, found, then = std::move(then)](TJobEnd, std::exception_ptr) {
        qApp->removeEventFilter(this);
        searching_ = false;
        ResultsMap = std::move(*found);
        busy_->Stop();
        setWindowTitle(QStringLiteral(" 検索終了"));
        ExecSearchSB->setText(QStringLiteral("検索開始"));
        RebuildTable();
        if (then) then();
      });
}

bool TDlgFind::FilterSearchInput(QObject* watched, QEvent* event) {
  if (!IsInputEvent(event->type())) return false;
  if (auto* item = qobject_cast<QAction*>(watched)) {
    for (QObject* o = item->parent(); o != nullptr; o = o->parent()) {
      if (o == this) return true;
    }
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  const bool step = OpStepByFolderM->isChecked();
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !step) {
    RequestStop();
  }
  if (event->type() == QEvent::MouseButtonPress && widget == ExecSearchSB &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !step) {
    RequestStop();
  }
  // Nothing else reaches the window while the search runs.
  return true;
}

void TDlgFind::ListFolder(const std::string& folder, uint32_t kinds) {
  if (folder.empty() || searching_ || !SetCurrentDir(folder)) return;
  FindPathTitle->setStatusTip(Q(folder));
  setWindowTitle(Q(folder));
  const bool step = OpStepByFolderM->isChecked();
  OpStepByFolderM->setChecked(false);
  Filter.Reset();
  Filter.Kinds = kinds;
  RunSearch(StripTrailingBackslashes(folder) + "\\*", [this, folder, step] {
    setWindowTitle(Q(folder));
    OpStepByFolderM->setChecked(step);
    // A folder the browser moved to meanwhile is listed next.
    if (!pending_listing_.empty()) ListFolder(std::exchange(pending_listing_, {}), kKindBits);
  });
}

void TDlgFind::ClearResults() {
  if (ResultList.IsShowing()) ResultList.Close();
  ResultsMap.Clear();
  ClearPreview();
  PathL->setStatusTip(QStringLiteral("検索結果"));
  UpdatePathLabel(std::nullopt);
  SelectFileM->setEnabled(false);
}

void TDlgFind::BrowseFolderCommand(bool rooted_at_current) {
  std::string path = rooted_at_current ? CurrentFolder() : std::string();
  const auto list = [this](const std::string& folder) {
    // A folder chosen while another is being listed is listed right after it.
    if (searching_) {
      pending_listing_ = folder;
      RequestStop();
      return;
    }
    ListFolder(folder, kKindBits);
  };
  if (BrowseFolder(this, path, std::string(), list) >= 1) {
    list(path);
    FindPathCombo->setEditText(QString());
  }
}

}  // namespace pelora
