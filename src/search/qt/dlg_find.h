#pragma once

// The file search window: a search path with wildcards and history, conditions on kind,
// attributes, size and date, a sortable results table with a picture preview, and the
// choice of one file or folder handed back to the main window.

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "search/find_files.h"
#include "search/search_filter.h"
#include "search/search_results.h"
#include "search/search_run.h"
#include "toolkit/qt/check_box_sb.h"
#include "toolkit/qt/job.h"
#include "toolkit/qt/kw_fly.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;

namespace pelora {

class TSpeedButton;
class TBusyIndicator;

// A surface its owner paints, with the owner's mouse handlers (table frame, preview box).
class TFindPaintBox : public QWidget {
  Q_OBJECT
 public:
  explicit TFindPaintBox(QWidget* parent);
  std::function<void(QPainter&)> OnPaint;
  std::function<void(QMouseEvent*)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The font of the dialog: the fixed-pitch Gothic, 13 pixels high.
QFont FindDialogFont();

class TDlgFind : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgFind(QWidget* parent = nullptr);
  ~TDlgFind() override;

  // ---- controls, in the form's order ----
  TFindPaintBox* Client = nullptr;  // the area below the menu bar the controls are placed on
  TFindPaintBox* TablePB = nullptr;
  QLabel* FindPathTitle = nullptr;
  QLabel* PathL = nullptr;
  TSpeedButton* ExecSearchSB = nullptr;
  QLabel* FileSize1L = nullptr;
  QLabel* FileDate1L = nullptr;
  QLabel* FileDate2L = nullptr;
  QLabel* FindOptionsTitle = nullptr;
  TSpeedButton* Date1SB = nullptr;
  TSpeedButton* Date2SB = nullptr;
  QLabel* FileSize2L = nullptr;
  TSpeedButton* SearchSubfolderSB = nullptr;
  TSpeedButton* ReadOnlySB = nullptr;
  TSpeedButton* HiddenFileSB = nullptr;
  TSpeedButton* SystemFileSB = nullptr;
  TSpeedButton* ArchiveFileSB = nullptr;
  QLabel* FileSizeTitle = nullptr;
  QLabel* DateTypeL = nullptr;
  TSpeedButton* FileSB = nullptr;
  TSpeedButton* FolderSB = nullptr;
  TFindPaintBox* PicturePB = nullptr;
  TSpeedButton* RefFolderSB = nullptr;
  QComboBox* FindPathCombo = nullptr;

  // ---- menu items ----
  QMenuBar* MainMenu1 = nullptr;
  QAction* QuitM = nullptr;
  QAction* SelectFileM = nullptr;
  QAction* EditMenu = nullptr;
  QAction* EditCopyM = nullptr;
  QAction* EditExecSearchM = nullptr;
  QAction* EditInitOptionM = nullptr;
  QAction* EditClearTableM = nullptr;
  QAction* EditRefFolderM = nullptr;
  QAction* EditRefSubfolderM = nullptr;
  QAction* EditMoveCurrentDirM = nullptr;
  QAction* ViewMenu = nullptr;
  QAction* ViewOrderNameM = nullptr;
  QAction* ViewOrderAttrM = nullptr;
  QAction* ViewOrderExtM = nullptr;
  QAction* ViewOrderSizeM = nullptr;
  QAction* ViewOrderDateM = nullptr;
  QAction* ViewAloneDirM = nullptr;
  QAction* ViewPreviewPictureM = nullptr;
  QAction* OptionMenu = nullptr;
  QAction* OpStepByFolderM = nullptr;
  QAction* HelpMenu = nullptr;
  QAction* HelpShowExampleM = nullptr;
  QMenu* TablePopupMenu = nullptr;
  QAction* TblMoveToParentM = nullptr;
  QAction* TblMoveToSubfolderM = nullptr;
  QAction* TblShowContentsOfDirM = nullptr;
  QAction* TblShowSubfolderOfDirM = nullptr;

  // ---- members ----
  KWCheckBoxSB CheckButtons{15, 10};
  KWFly ResultList;
  bool Modal = true;
  int CloseResult = QDialog::Rejected;
  std::string SelectedPath;
  SearchFilter Filter;
  Results ResultsMap;

  // ---- entry point of the main window ----
  // Lists the start path (or the current directory) unless results are showing, shows the
  // dialog (modally when `modal`) and gives the chosen path after a selection (empty when
  // none was chosen), nothing after a cancel. The current directory is restored afterwards.
  std::optional<std::string> Execute(const std::string& start_path, bool modal);
  // Closes a visible dialog with `result` (1 selected, 2 cancelled).
  void CloseWith(int result);
  // The conditions as after a start: files, folders and subfolders on; no sizes; dates of a
  // week ago and today on the last-write time, unused.
  void InitOptions();

  // ---- commands and handlers ----
  void MenuEvent(QAction* sender);
  void NotifyEvent(QObject* sender);
  // Returns whether the key was taken.
  bool KeyPressEvent(QObject* sender, const QKeyEvent* event);
  void MouseUpEvent(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                    QPoint pos);
  // The caption shows the hint of what the pointer is over.
  void ShowHintOf(QObject* sender);
  // The caption, the dialog's status line; an empty text shows as a single blank.
  void SetCaption(const QString& text);

  // ---- search (a job on a worker thread while the window stays painted) ----
  void StartSearch();
  // Starts the search as a job; the results are shown at its end, then `then` runs. While it
  // runs the dialog takes only stop requests; a second search is refused.
  void RunSearch(const std::string& pattern, std::function<void()> then = {});
  void ListFolder(const std::string& folder, uint32_t kinds);
  void ClearResults();
  bool IsSearching() const { return searching_; }
  // A stop request while a search runs (Esc, or a click on the start button).
  void RequestStop();
  // The search texts that found something, newest first.
  const SearchHistory& History() const { return history_; }

  // ---- table and preview ----
  int RebuildTable();
  ViewOrder Order() const;
  // The date-type label's tag: 1 creation, 2 last write, 3 last access.
  uint8_t DateTag() const;
  std::optional<std::string> RowPath(int row) const;
  void PaintRow(TCanvas& canvas, int row, uint8_t state, const TRect& rect);
  void UpdatePathLabel(const std::optional<std::string>& path);
  // Shows the picture of the row in the preview box once a job has read it (none while the
  // button is pressed, for a row that is no picture or with the preview switched off). A row
  // asked for while another is read is read next; only the last asked for shows.
  void ShowPreview(int row, bool press);
  void ClearPreview();
  // What the preview box shows: the picture fitted into it (empty when there is none).
  const QImage& PreviewImage() const { return preview_image_; }
  QRect PreviewRectangle() const { return preview_rect_; }
  bool PreviewReading() const { return preview_job_->Running(); }

  // ---- folder browser ----
  void BrowseFolderCommand(bool rooted_at_current);

  // The current folder: the last folder listed (the title's hint).
  std::string CurrentFolder() const;
  // The rows the layout keeps room for.
  static constexpr int kMinimumRows = 5;
  int MinimumClientHeight() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  // Building (dlg_find.cpp, dlg_find_menus.cpp).
  void CreateControls();
  void CreateCheckButtons();
  void CreateMenus();
  QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QString& hint,
                   const QKeySequence& shortcut = {});
  void BindEvents();
  void LayoutControls();

  // Keys and wheel of the path box (dlg_find_events.cpp).
  bool ComboKey(const QKeyEvent* event);
  void Wheel(int delta, QPoint global);
  // Moves the selection by `step` rows, within the table, and scrolls it into view.
  void MoveSelection(int step);
  bool DoubleClickChoosesRow(const QMouseEvent& mouse);
  void ListMovedTo(int x, int y);
  void ListButton(Qt::MouseButton button, bool pressed, int x, int y);
  void PopupTableMenu();
  void TableCommand(QAction* sender);
  bool IsShortcutKey(const QKeyEvent* event) const;

  // Search run (dlg_find_run.cpp).
  SearchControls MakeControls();
  bool Confirm(const std::string& text);
  void RememberSearchText(const QString& typed);
  bool FilterSearchInput(QObject* watched, QEvent* event);

  void PaintForm(QPainter& painter);
  struct PreviewRequest {
    std::string path;   // the row's Windows path
    std::string posix;  // the file to read
    int code = 0;       // its picture extension code
  };
  // Reads the requested picture as the preview job, or after the one being read.
  void ReadPreview(PreviewRequest request);
  void PaintTableFrame(QPainter& painter);
  void PaintPictureFrame(QPainter& painter);

  ResultTable table_;
  SearchHistory history_;
  QActionGroup* order_group_ = nullptr;
  TBusyIndicator* busy_ = nullptr;
  QImage preview_image_;
  QRect preview_rect_;
  std::string preview_path_;    // whose picture the preview shows
  std::string wanted_preview_;  // whose picture the preview is to show once it is read
  std::optional<PreviewRequest> next_preview_;  // read once the one being read is done
  int wheel_accumulator_ = 0;
  bool searching_ = false;
  std::atomic<bool> stop_requested_{false};
  // A folder the browser moved to while another listing ran; listed next.
  std::string pending_listing_;
  // The search run; it stops before anything it reads goes.
  std::unique_ptr<TJob> search_job_ = std::make_unique<TJob>();
  // Reading the picture the preview shows; it stops before anything it reads goes.
  std::unique_ptr<TJob> preview_job_ = std::make_unique<TJob>();
};

}  // namespace pelora
