#pragma once

// The main window: the file pane on the left (folder tree over the picture files), the view
// pane on the right (source picture above, JPEG controls across the middle, JPEG rendition
// below), the main menu, and the handlers every control's events are bound to.

#include <QAction>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMetaObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QPrinter>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/controls.h"
#include "app/filepane.h"
#include "app/picture_session.h"
#include "imaging/edit_table.h"
#include "picture/preview.h"
#include "picture/qt/picture_route.h"
#include "platform/bitmap/bitmap.h"
#include "platform/codec/codec.h"
#include "platform/shell/file_dialog.h"
#include "toolkit/qt/draw_menu_item.h"
#include "toolkit/qt/job.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;
class QToolButton;
class QActionGroup;

namespace pelora {

class TMetafile;
class TJPEGImage;
class TSizeF;
class TBatchDialog;
class TDlgFind;

// One item of the drive menu: the drive letter, the caption ("C: [fixed-disk]"), the hint (the
// kind word) and whether it is the current drive.
struct TDriveMenuEntry {
  char letter = 0;
  QString caption;
  QString hint;
  bool checked = false;
};

// The drive menu's items from the current directory and the drive type of each root "A:\" to
// "Z:\" (a GetDriveType code). Letters of unknown type or without a root directory are left
// out; the item whose root equals the first three characters of the current directory is
// checked.
std::vector<TDriveMenuEntry> DriveMenuEntries(
    const std::string& current_dir, const std::function<uint32_t(const std::string&)>& drive_type);

// A picture of the menu check-mark size: white with a black edge and a green frame inside,
// and, when ticked, a black tick.
QPixmap MakeCheckMarkBitmap(bool ticked);

// The Save dialog's filters: each display text and the patterns it lists by.
std::vector<TFileFilter> SaveFileFilters();

// The font the window's texts are set in (13 pixels high).
QFont MainWinFont();

// What a resize or colour reduction tells of its result in the upper view's hint: bits per
// pixel, palette entries, the new size when it changed, and the bitmap's estimated kilobytes.
QString PictureInformationText(const TBitmap& picture, const QString& size_text);
// The hint with its picture information (from "\n≫" on) replaced by `information`.
QString HintWithPictureInformation(const QString& hint, const QString& information);

class TMainWin : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainWin(QWidget* parent = nullptr);
  ~TMainWin() override;

  // The files the program was started with: the first is opened once the window runs; without
  // any the window starts empty.
  void OpenAtStart(const QStringList& arguments);

  // ---- status line ----
  // The hint of the control or menu item under the pointer; a change shows it in the caption
  // once the hint handler is installed.
  QString ApplicationHint() const { return application_hint_; }
  void SetApplicationHint(const QString& hint);
  void ShowHintInCaption();

  // The submenu of a menu item.
  static QMenu* SubMenu(QAction* item) { return item->menu(); }
  // The item the drive menu has checked, or none.
  QAction* CheckedDriveItem() const;

  // The glass's magnification (2 or 4) and whether it is the big one, from its state.
  static int GlassMagnification(int tag);
  // The glass's next state and side length after a right click, in a parent whose larger side
  // is `parent_extent` pixels.
  static std::pair<int, int> NextGlassState(int tag, int parent_extent);
  // The part of the picture the glass (its size in device pixels) shows around picture pixel
  // (l, m).
  static QRect GlassSourceRect(QPoint picture_pixel, QSize glass, int magnification);
  // Whether a press-and-hold drag is under way.
  bool Dragging() const { return drag_source_ != nullptr; }

  // ---- jobs ----
  // Long work runs as a job on a worker thread while the window goes on handling events.
  // A job that holds the window (an edit, the decoding of a picture being opened, the
  // target-size search) makes it busy: until the job's end, commands, keys, clicks and drops
  // are refused, except Esc and a click on the busy page, which cancel the job. The preview
  // run is a job beside it that holds nothing: commands go on meanwhile, a second run asked
  // for waits for the first, and commands that need the rendition wait for it.
  bool Busy() const { return job_ && job_->Running(); }
  bool PreviewRunning() const { return preview_job_ && preview_job_->Running(); }
  // Asks the job that holds the window to stop; its end then leaves the picture as it was.
  void CancelJob();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Files and folders dropped on the window open as they do when given at start.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // What the window's tests drive and read (tests/app); they find the widgets and menu items by
  // their object names, as a user finds them by what they show.
  friend class TMainWinTestAccess;

  // The controls and menu items keep the names of the design: each is also its object name.
  // ---- controls ----
  TAlignPanel* ClientPanel = nullptr;  // the form's client area
  TAlignPanel* PanelFileBase = nullptr;
  TDirectoryListBox* DirectoryListBox1 = nullptr;
  TSplitter* FileVSplitter = nullptr;
  TFileListBox* FileListBox1 = nullptr;
  TSplitter* HSplitter = nullptr;
  TAlignPanel* PanelViewBase = nullptr;
  TScrollBox* ScrollBox1 = nullptr;
  TImage* Image0 = nullptr;
  TPaintBox* TrimPB = nullptr;
  QComboBox* RotateCombo = nullptr;
  TSplitter* ViewVSplitter = nullptr;
  QLabel* FileSizeL = nullptr;
  QComboBox* CompressQuality = nullptr;
  QComboBox* PixelFmtCombo = nullptr;
  QCheckBox* GrayedCB = nullptr;
  QComboBox* ScaleCombo = nullptr;
  QToolButton* MagGlassSB = nullptr;
  TScrollBox* ScrollBox2 = nullptr;
  QLabel* QualityL = nullptr;  // the quality figures beside the size, hidden until asked for
  TImage* Image2 = nullptr;
  TPaintBox* MagGlassPB = nullptr;
  // Stands in for the object container of the design; pictures of other kinds are read
  // through the image plug-ins, so it stays hidden.
  QWidget* WorkOleContainer = nullptr;

  // ---- menu items (a submenu's item is its menu action) ----
  QAction* DriveMenu = nullptr;
  QAction* Drive1 = nullptr;
  QAction* FileMenu = nullptr;
  QAction* FileSearch = nullptr;
  QAction* FileBatch = nullptr;
  QAction* FileOpen = nullptr;
  QAction* FileReopen = nullptr;
  QAction* FileReopen1 = nullptr;
  QAction* FileSaveAs = nullptr;
  // Saving as JPEG copies the source's EXIF and XMP: off at start, a saved file is the bare
  // picture unless the user asks.
  QAction* FileKeepMetadata = nullptr;
  QAction* FileClose = nullptr;
  QAction* FileBar1 = nullptr;
  QAction* FilePrint = nullptr;
  QAction* FilePrinterSetup = nullptr;
  QAction* FileBar2 = nullptr;
  QAction* FileExit = nullptr;
  QAction* EditMenu = nullptr;
  QAction* EditCut = nullptr;
  QAction* EditCopy = nullptr;
  QAction* EditPaste = nullptr;
  QAction* EditBar1 = nullptr;
  QAction* EditModifyM = nullptr;
  QAction* EditRotateL90M = nullptr;
  QAction* EditRotate180M = nullptr;
  QAction* EditRotateR90M = nullptr;
  QAction* EditRotateVM = nullptr;
  QAction* EditModifyBar1 = nullptr;
  QAction* EditVertMirrorM = nullptr;
  QAction* EditHorzMirrorM = nullptr;
  QAction* EditModifyBar2 = nullptr;
  QAction* EditFisheyeCtM = nullptr;
  QAction* EditFisheyeEM = nullptr;
  QAction* EditFilterM = nullptr;
  QAction* FilterSoftenM = nullptr;
  QAction* FilterSharpM = nullptr;
  QAction* FilterOutlinedM = nullptr;
  QAction* FilterLaplacianM = nullptr;
  QAction* FilterEmbossM = nullptr;
  QAction* EditTrimM = nullptr;
  QAction* EditResizeM = nullptr;
  QAction* EditBar2 = nullptr;
  QAction* EditOption = nullptr;
  QAction* EditMetafileBkColorDlg = nullptr;
  QAction* ViewMenu = nullptr;
  QAction* ViewFitImage = nullptr;
  QAction* ViewIncrementalDisplay = nullptr;
  QAction* ViewSyncScroll = nullptr;
  QAction* ViewCentaxScrollM = nullptr;
  QAction* ViewBar1 = nullptr;
  QAction* ViewBestSpeedJPEG = nullptr;
  QAction* ViewSmoothingJPEG = nullptr;
  QAction* ViewProgressiveEncodingJPEG = nullptr;
  QAction* ViewProgressiveJPEG = nullptr;
  // Pictures upright as their EXIF Orientation says: on at start.
  QAction* ViewFollowOrientation = nullptr;
  // Quality figures, difference view, target size and optimised coding: all start unchecked,
  // so the window is as designed until the user asks for them.
  QAction* ViewBar2 = nullptr;
  QAction* ViewOptimizeCodingJPEG = nullptr;
  QAction* ViewQualityMetrics = nullptr;
  QAction* ViewButteraugli = nullptr;
  QAction* ViewDifference = nullptr;
  QAction* ViewTargetSize = nullptr;
  // The codec the lower view compares in (submenu "比較形式"): JPEG at start, so the window
  // is as designed; with "同じサイズで比較" another codec follows the JPEG's file size.
  QAction* ViewCodec = nullptr;
  QAction* ViewCodecJPEG = nullptr;
  QAction* ViewCodecWebP = nullptr;
  QAction* ViewCodecAvif = nullptr;
  QAction* ViewCodecJxl = nullptr;
  QAction* ViewCodecBar = nullptr;
  QAction* ViewSameSize = nullptr;
  QAction* HelpMenu = nullptr;
  QAction* HelpVersionInfo = nullptr;
  QAction* PictureMenu = nullptr;

  // ---- own members ----
  // Draws the two owner-drawn menu-bar items, "&Drive" and the picture label.
  KWDrawMenuItem MenuDrawer{kMainWinMenuStyle, std::nullopt};
  QPixmap UncheckedMark;
  QPixmap CheckedMark;
  std::array<QAction*, 9> ViewToggleItems{};
  // The checkable quality items, which wear the same check marks.
  std::array<QAction*, 4> ViewQualityToggles{};
  // The codec items, in the submenu's order, and "同じサイズで比較": the same check marks.
  std::array<QAction*, 5> ViewCodecToggles{};
  // The resize / colour-reduction / emboss dialog and busy page, made at the first Edit, View
  // or Help command.
  std::unique_ptr<TSizeF> SizeF;

  // Where the last step of a drag was, and the trim frame's two corners in picture pixels.
  QPoint DragLastPos{0, 0};
  QPoint TrimPoint1{0, 0};
  QPoint TrimPoint2{0, 0};

  // ---- routines shared by the commands ----
  // Opens a picture file (a Windows path) into the upper view; an empty name clears it. The
  // file is read, and a JPEG picture decoded, by jobs that hold the window; refused while a job
  // holds it.
  void OpenPicture(const QString& file_name);
  // Applies the View options to `Image0` or `Image2` and sizes it.
  void LayoutImage(TImage* view);
  // Turns the source picture into a bitmap in place (pfCustom keeps what the conversion
  // gives; no background means none is laid under a metafile) and returns it, or none.
  const TBitmap* ToBitmapPicture(TPixelFormat format, std::optional<uint32_t> background);
  std::unique_ptr<TBitmap> MetafileToBitmap(const TMetafile* metafile, TPixelFormat format,
                                            std::optional<uint32_t> background,
                                            std::optional<QSize> size);
  bool AssignMetafileToJpeg(TJPEGImage& jpeg, const TMetafile& metafile,
                            std::optional<uint32_t> background);
  // Called at the end of each scroll action of the upper view (horizontal or vertical bar).
  void SyncScrollHook(Qt::Orientation bar);
  void OwnerDrawMenuBarItems();

  // The first of CF_BITMAP, CF_DIB, CF_ENHMETAFILE, CF_METAFILEPICT that the picture object can
  // load and the clipboard holds, or 0.
  int BestClipboardFormat() const;
  // What Open does with the file the dialog gave (a Windows path): shows its folder, checks
  // its drive's item, selects it in the file list and opens it. A folder that cannot be shown
  // leaves the file pane as it was; the file is opened all the same.
  void OpenChosenFile(const QString& name);
  // A file or folder handed over by the desktop (a POSIX path, relative to the current
  // directory): a folder is shown in the file pane as a click in the folder tree shows it,
  // anything else is opened as Open opens it.
  void OpenFromDesktop(const QString& path);
  // One page of the rendition, or of the source picture when there is none, on the printer
  // (the one the print dialog set up).
  void PrintPicture();
  QPrinter& Printer();
  // The picture's own pixels: a bitmap's, a JPEG picture's decoded ones, an icon drawn; a
  // metafile played over the background colour at `metafile_size` (its natural size when empty).
  QImage PictureImage(const TGraphic& graphic, QSize metafile_size);
  // Save As after the dialog: a bitmap file of the source picture for a ".bmp" name, otherwise
  // a byte copy of the measured temporary JPEG file (a POSIX path).
  void SaveAs(const std::string& chosen);

  // The pictures, the temporary JPEG file, the options and the information the views show.
  TPictureSession& Session() { return *session_; }
  const TPictureSession& Session() const { return *session_; }

  // Runs a menu item's command as choosing it does, whether or not the item is enabled at the
  // moment: the item's own slot, bound once where the menu is built.
  void RunCommand(QAction* item);

  // ---- handlers the controls' events are bound to (mainwin_handlers.cpp, mainwin_mouse.cpp,
  // mainwin_preview.cpp); tests reach them through TMainWinTestAccess ----
  void FormCreate();
  // With key preview every key reaches the window first, then, unless it was eaten (set to 0),
  // the quality or angle box when that box has focus.
  void WindowKeyPress(QChar& key);
  void QualityBoxKeyPress(QChar& key);
  void AngleBoxKeyPress(QChar& key);
  // The clicks of the glass button, the folder tree and the file list, and focus leaving the
  // angle box.
  void GlassButtonClicked();
  void FolderClicked();
  void FileClicked();
  void AngleBoxLeft();
  void SplitterMovedEvent(QObject* sender);
  void ProgressEvent(QObject* sender, TProgressStage stage, int percent);
  void StartDrag();
  // Whether a drag of `source` may end over `target` at `pos`.
  bool DragOverEvent(QObject* target, QObject* source, QPoint pos);
  // Positions are in the control's pixels, with fractions where a pixel has more device
  // pixels. A press on a view, the trim layer or the glass may start a press-and-hold drag.
  void HoldStart(QWidget* control, Qt::MouseButton button);
  // A move over a view takes the glass along.
  void FollowWithGlass(TImage* view, QPointF pos);
  // A move over the glass goes to what lies under it; over the trim layer it moves the frame's
  // second corner.
  void GlassMouseMove();
  void TrimMouseMove(QPointF pos);
  // Right on the glass: its next size; left: a trim corner through it.
  void GlassMouseUp(Qt::MouseButton button);
  void TrimMouseUp(Qt::MouseButton button, QPointF pos);
  // A left click on the upper view picks the eccentric fisheye's centre.
  void UpperViewMouseUp(Qt::MouseButton button, QPointF pos);
  // Recompresses the source picture into the rendition with the session's options.
  void SetJPEGOptions();
  // Each option control's own slot writes its value into the session as it changes
  // (mainwin_preview.cpp); the controls whose choice is a command then run the preview.
  void BindOptionControls();
  // The controls and View items show the session's options.
  void ShowOptions();
  // How pictures are opened by the View menu's "EXIF の向きに従う".
  TOrientationUse OrientationUse() const;

  bool IsPictureEmpty(const TImage* view) const;

  // Building (mainwin.cpp, mainwin_menus.cpp).
  void CreateFilePane();
  void CreateViewPane();
  void CreateControlStrip();
  void BindControls();
  // The views follow the session's signals.
  void ObserveSession();
  void CreateMenus();
  void InstallMenuBarStyle();
  void CreateDriveAndFileMenus();
  void CreateEditMenu();
  void CreateViewAndHelpMenus();
  QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QString& hint,
                   const QKeySequence& shortcut = {});
  QAction* AddSubMenu(QMenu* menu, const char* name, const QString& caption, const QString& hint);
  QAction* AddSeparator(QMenu* menu, const char* name);
  void SetCheckMarks(const QPixmap& unchecked, const QPixmap& checked);

  // Handlers' parts (mainwin_handlers.cpp, mainwin_drives.cpp).
  void FormResized();
  void BuildDriveMenu();
  void DriveItemClick(QAction* item);

  // One slot per menu item (mainwin_menus.cpp, mainwin_handlers.cpp).
  // Makes `command` the item's own: what choosing the item (and RunCommand) runs.
  void RegisterCommand(QAction* item, std::function<void()> command);
  // Registers `command` and runs it when the item is triggered.
  void BindCommand(QAction* item, std::function<void()> command);
  // A File or Drive command: refused while a job holds the window.
  void RunFileCommand(const std::function<void()>& command);
  // An Edit, View or Help command: refused while a job holds the window. `command` says
  // whether it comes to the common end now (false: it stopped before it, or its job ends
  // later); a View toggle's check is inverted at the common end, then `toggled` runs.
  void RunEditCommand(const std::function<bool()>& command, QAction* toggle = nullptr,
                      const std::function<void()>& toggled = {});
  // The end every Edit, View and Help command shares.
  void CommonEnd();
  // What a View toggle does once its check is inverted.
  void ViewLayoutToggled();
  // Reads the source JPEG anew with the View menu's read options; `orientation` first gives
  // it the item's "EXIF の向きに従う".
  void ViewReadToggled(bool redecode, bool orientation);
  void BindViewToggles();
  // While a job holds the window: whether the event is input to the window or the busy page,
  // which is refused; Esc and a click on the busy page cancel the job first.
  bool RefusedWhileBusy(QObject* watched, const QEvent* event);
  // Whether the key was eaten.
  bool PreviewKeyPress(QObject* receiver, const QKeyEvent* event);
  void HintEventFor(QWidget* widget);
  // A mouse release on a scroll bar of the upper view, or a wheel step over it, ends a scroll
  // action; the lower view then follows.
  bool EndsUpperScrollAction(const QObject* watched, const QEvent* event) const;
  void SyncAfterScrollAction();

  // Parts that picture loading, the preview and the mouse tools fill (mainwin_seams.cpp).
  // The File menu as it opens: Save As, Close and Print enabled by what there is.
  void FileMenuShown();
  void FilePrinterSetupCommand();
  // The Edit menu as it opens: its items enabled by the picture and the clipboard.
  void EditMenuShown();
  // The Edit, View and Help commands other than the edit table's.
  void BindEditCommands();
  void AngleCommand();
  void FisheyePickCommand();
  void TrimCommand();
  void VersionCommand();
  void FileSearchCommand();
  // Shows the batch dialog (made on first use and kept, with its fields and its run).
  void FileBatchCommand();
  // Trim keys and the end of the eccentric fisheye pick (before the quality box's Enter).
  void TrimAndPickKeys(QChar& key);
  // Enter and Esc of the angle box.
  void AngleKeys(QChar& key);
  // Esc for the magnifier and for the figures of a preview run under way.
  void GlassAndPreviewKeys(QChar& key);

  // Picture loading and display (mainwin_picture.cpp).
  static void RegisterPicturePainters();
  void UpdateReopenHistory(const QString& name);
  void PruneReopenHistory();
  // Opens the picture a history item names.
  void ReopenCommand(QAction* item);
  void ShowFileListHover(QPoint pos);
  // Decodes the source JPEG picture anew as a job that holds the window, while the view shows
  // the passes of a progressive display or, with incremental display, the rows decoded so far.
  // `then` runs at the job's end with its error, if any.
  void DecodeSource(TJPEGImage& jpeg, std::function<void(std::exception_ptr error)> then);
  // Opening a picture once its file is read: the picture (none when it could not be read)
  // becomes the source, and a JPEG picture is decoded.
  void ShowLoadedPicture(const QString& file_name, std::unique_ptr<TGraphic> graphic);
  // The end of opening a picture, once it is decoded (or failed to).
  void ShowOpenedPicture(const QString& file_name, bool decoded);
  void ChooseMetafileBkColor();
  // The session's metafile background as a COLORREF (0x00BBGGRR).
  uint32_t MetafileBkColor() const;
  // A COLORREF (0x00BBGGRR) as 0xRRGGBB.
  static std::optional<uint32_t> ColorRefToRgb(std::optional<uint32_t> color);

  // The JPEG comparison (mainwin_preview.cpp).
  struct TPreviewRun;
  // Takes the source and options and starts the round trip as the preview job.
  void StartPreview();
  // At the preview job's end: shows the rendition, or the failure.
  void EndPreview(TPreviewRun& run, TJobEnd how);
  void PreviewFailed();

  // Quality figures, difference view and target size (mainwin_quality.cpp).
  void CreateQualityItems(QMenu* view);
  void CreateQualityLabel();
  // Which of them the View items ask for, read before a run.
  struct TQualityRequest {
    bool figures = false;
    bool butteraugli = false;
    bool difference = false;
  };
  TQualityRequest QualityRequest() const;
  // On the worker, after the round trip: the figures and the heat map asked for. Raises
  // ECancelled once `stop` is asked for.
  static void MeasurePreview(const TQualityRequest& request, const TBitmap& compressed,
                             const TBitmap& rendition, bool full_scale, const std::stop_token& stop,
                             QString& quality_text, std::shared_ptr<const TBitmap>& difference_map);
  // On the user-interface thread, after a run: shows what MeasurePreview found.
  void ShowPreviewQuality();
  void ClearPreviewQuality();
  void TargetSizeCommand();
  // After the preview run that kept its compressed pixels: the search as a job.
  void StartTargetSearch(std::shared_ptr<const TBitmap> pixels, int64_t budget);

  // The comparison in another codec (mainwin_codecs.cpp).
  void CreateCodecItems(QMenu* view);
  // The View submenu's item of a codec.
  QAction* CodecItem(TCodec codec) const;
  // On the worker, after the JPEG round trip: the same pixels through the codec's round trip at
  // `quality` or, given `same_size`, at its highest quality whose file is at most that many
  // bytes (its lowest when none is). Raises ECancelled once `stop` is asked for.
  static TCodecRendition RunCodecRoundTrip(TCodec codec, const TBitmap& pixels, int quality,
                                           std::optional<int64_t> same_size,
                                           const std::stop_token& stop);

  // Open, save, clipboard and print (mainwin_file.cpp).
  void OpenCommand();
  // Shows a folder (a Windows path) in the file pane and checks its drive's item.
  void ShowFolder(const QString& folder);
  void SaveAsCommand();
  void PrintCommand();
  // Copy, and Cut (Copy, then the picture closed).
  void CopyCommand(bool cut);
  void CopyPicture();
  void PastePicture();

  // The mouse tools on the pictures (mainwin_mouse.cpp).
  // A view point in picture pixels: the picture pixel shown at the device pixel under it
  // (scaled when the view fits the picture to its box).
  QPoint ToPicturePixels(const TImage* view, QPointF point, QSize picture) const;
  // A picture pixel of a fitted view in the view's device pixels.
  QPoint ToViewPixels(const TImage* view, QPoint point, QSize picture) const;
  void HoldTick();
  // Mouse events while a drag is under way; whether the event was taken.
  bool DragMouseEvent(QWidget* receiver, const QEvent* event);
  void EndDrag();
  // The scroll box the glass lies in, or none while the glass is off.
  TScrollBox* GlassBox() const;
  void PaintGlass(QPainter& canvas);
  void PaintTrimFrame(QPainter& canvas);
  void TrimClick(QPointF pos);
  void CutTrim(QPoint corner);
  // The eccentric fisheye waits for its centre while the upper view shows the hand cursor.
  bool FisheyePickOn() const;
  void PickFisheyeCentre(QPointF pos);
  void OpenAngleBox();
  void RotateByTypedAngle();
  void CloseAngleBox();
  // Ends what waits for a click or key on the picture: the trim frame, the fisheye pick and the
  // angle box. Every edit, open and paste does so first, so none of them acts on a picture it
  // was not started on.
  void EndPictureTools();
  // The edit commands (mainwin_edit.cpp).
  // What an edit does to its copy of the source picture on the worker: a new picture, or none.
  using TEditWork =
      std::function<std::optional<TBitmap>(const TBitmap& picture, std::stop_token stop)>;
  // What becomes of the edit's result at the job's end: none when nothing was made or the job
  // was cancelled.
  using TEditInstall = std::function<void(std::optional<TBitmap> result)>;
  // Runs `work` as a job that holds the window, on `picture` (the window's own copy, so
  // nothing the user does meanwhile can free what the worker reads), with the busy page when
  // `busy`. Every edit ends through EndEdit.
  void StartEdit(std::shared_ptr<const TBitmap> picture, TEditWork work, bool busy,
                 TEditInstall install);
  // The source picture made a bitmap (24-bit unless it was one already), shared; none when the
  // view is empty.
  std::shared_ptr<const TBitmap> EditSource();
  // Runs one operation of the edit table on the source picture; the result becomes the
  // source picture (laid out anew when `layout`).
  void StartEditOperation(const TEditOperation& op, const TEditValues& values, bool busy,
                          bool layout);
  // The one end of every edit job: the busy page closes, then the result is installed, the
  // error shown or, after a cancel, the picture left as it was.
  void EndEdit(TJobEnd how, std::exception_ptr error, std::optional<TBitmap>&& result,
               const TEditInstall& install);
  void ShowBusyPage();
  bool EmbossCommand();
  bool ResizeCommand();
  // The end of a resize or colour reduction: the picture information and the rendition.
  void InstallResized(std::optional<TBitmap> result, const QString& size_text);
  void InstallSource(TBitmap&& picture);
  // Installs an edit's result as the source picture and recomputes the rendition once the new
  // picture is painted; `layout` when the size may have changed.
  void InstallEditResult(TBitmap&& result, bool layout);

  QTimer* hold_timer_ = nullptr;
  QElapsedTimer hold_clock_;
  QPointer<QWidget> hold_control_;
  QPointer<QWidget> drag_source_;
  bool left_button_down_ = false;

  // Commands that need the rendition wait for a run under way: true when `command` was put
  // off until the run is done (it then runs from the event loop), false when none runs.
  bool WaitForPreview(std::function<void()> command);
  std::vector<std::function<void()>> after_preview_;
  QString quality_text_;                           // the figures of the last run
  std::shared_ptr<const TBitmap> difference_map_;  // its heat map
  // The budget of a target-size search waiting for the run that keeps its pixels.
  std::optional<int64_t> target_budget_;
  bool preview_again_ = false;
  // While the quality box writes what is typed, the box is not set back from the session.
  bool quality_typed_ = false;
  // Declared before the jobs, so that it outlives them.
  std::unique_ptr<TPictureSession> session_;
  // The job that holds the window and the preview job; both stop before anything they read.
  std::unique_ptr<TJob> job_;
  std::unique_ptr<TJob> preview_job_;
  // Whether Esc or a click on the busy page may stop the running job.
  bool job_cancellable_ = false;
  std::unique_ptr<QPrinter> printer_;
  QActionGroup* drive_group_ = nullptr;
  QString application_hint_;
  bool hint_handler_installed_ = false;
  // Each menu item's command, by item.
  std::unordered_map<const QAction*, std::function<void()>> commands_;
  QString kept_caption_;              // caption kept while a picture loads
  QAction* checked_drive_ = nullptr;  // the drive item checked last
  // The search dialog: made on first use of File search and kept, with its results.
  TDlgFind* find_dialog_ = nullptr;
  TBatchDialog* batch_dialog_ = nullptr;
};

}  // namespace pelora
