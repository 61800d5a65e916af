/*
 * Builds the main window's menu bar: the Drive, File, Edit, View and Help menus, then the picture
 * label, and draws the check-mark bitmaps the toggle items show. Each item's command sits in
 * `commands_`, keyed by its QAction. It is reached at run time through `triggered` or a menu's
 * `aboutToShow`, and is looked up again on every call. Hovering any menu item passes that item's
 * hint to `SetApplicationHint`, so the caption follows the pointer. File commands are wrapped in
 * `RunFileCommand` and skipped while `Busy()`. View toggles go through `RunEditCommand`, which
 * inverts their check at the common end. `SetCheckMarks` sets icons on the item lists built here,
 * so it needs the menus to exist first.
 */
#include <QActionGroup>
#include <QMenuBar>
#include <QPainter>

#include "app/application.h"
#include "app/hint.h"
#include "app/mainwin.h"

namespace pelora {

namespace {

// One-pixel frame along the inside of `r` (right and bottom exclusive, as a GDI rectangle).
void FrameRect(QPainter& painter, const QRect& r, const QColor& color) {
  // A rectangle shrunk to nothing by the callers' `adjust` draws nothing. For example, a 2×2 check
  // size becomes 0×0 after the first inset.
  if (r.width() <= 0 || r.height() <= 0) return;
  // QRect's `right()` and `bottom()` are `left + width - 1` and `top + height - 1`, so all four
  // lines land on pixels inside `r`. For a 13×13 `r` at the origin, the lines run along x = 0, x =
  // 12, y = 0 and y = 12.
  painter.fillRect(r.left(), r.top(), r.width(), 1, color);
  painter.fillRect(r.left(), r.bottom(), r.width(), 1, color);
  painter.fillRect(r.left(), r.top(), 1, r.height(), color);
  painter.fillRect(r.right(), r.top(), 1, r.height(), color);
}

}  // namespace

// For a 13×13 check size, the black frame covers 0..12 and the green frame 1..11. The tick area is
// (2,2)–(10,10), which gives left 2, top 2, right 11 and bottom 11. The tick then runs through
// (3,6), (6,11) and (11,2), because the midpoints divide with integer truncation: 13/2 = 6.
QPixmap MakeCheckMarkBitmap(bool ticked) {
  const QSize size = MenuCheckMarkDimensions();
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(0xFF, 0xFF, 0xFF));
  QPainter painter(&image);
  QRect r(QPoint(0, 0), size);
  FrameRect(painter, r, Qt::black);
  // The inset puts the green frame just inside the black one. It is inset once more before the
  // tick, so the tick never covers either frame.
  r.adjust(1, 1, -1, -1);
  FrameRect(painter, r, QColor(0x00, 0xFF, 0x00));
  if (ticked) {
    r.adjust(1, 1, -1, -1);
    // GDI rectangle edges: right and bottom lie one past the last pixel.
    const int left = r.left();
    const int top = r.top();
    const int right = r.right() + 1;
    const int bottom = r.bottom() + 1;
    // A 2-pixel pen with square caps and a mitred join keeps the ends and the corner of the tick
    // sharp rather than rounded.
    QPen pen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(pen);
    const QPoint points[3] = {QPoint(left + 1, (top + bottom) / 2),
                              QPoint((left + right) / 2, bottom), QPoint(right, top)};
    painter.drawPolyline(points, 3);
  }
  // Ending the painter makes every stroke reach the image before it is converted to a pixmap.
  painter.end();
  return QPixmap::fromImage(image);
}

// The action is a child of `menu`, so it is destroyed with it. With a window-wide context, the
// shortcut works anywhere in the main window, even while the menu is closed.
QAction* TMainWin::AddItem(QMenu* menu, const char* name, const QString& caption,
                           const QString& hint, const QKeySequence& shortcut) {
  auto* item = new QAction(caption, menu);
  item->setObjectName(name);
  SetHint(item, hint);
  if (!shortcut.isEmpty()) {
    item->setShortcut(shortcut);
    item->setShortcutContext(Qt::WindowShortcut);
  }
  menu->addAction(item);
  return item;
}

// Assigning into the map replaces any command already registered for `item`. Erasing the entry on
// `destroyed` stops a later lookup from reaching a freed action; the destructor cuts these
// connections before the items end.
void TMainWin::RegisterCommand(QAction* item, std::function<void()> command) {
  commands_[item] = std::move(command);
  connect(item, &QObject::destroyed, this, [this, item] { commands_.erase(item); });
}

void TMainWin::BindCommand(QAction* item, std::function<void()> command) {
  RegisterCommand(item, std::move(command));
  // The command is looked up when the item fires, not captured now. A later `RegisterCommand` for
  // the same item therefore takes effect, and `at()` throws if the entry is gone.
  connect(item, &QAction::triggered, this, [this, item] { Guarded(commands_.at(item)); });
}

// The submenu is named after the item with "Menu" appended. Its `hovered` signal feeds the caption
// hint, just as the top-level menus do for their own items.
QAction* TMainWin::AddSubMenu(QMenu* menu, const char* name, const QString& caption,
                              const QString& hint) {
  auto* sub = new QMenu(caption, menu);
  sub->setObjectName(QString(name) + "Menu");
  QAction* item = menu->addMenu(sub);
  item->setObjectName(name);
  SetHint(item, hint);
  connect(sub, &QMenu::hovered, this, [this](QAction* a) { SetApplicationHint(HintOf(a)); });
  return item;
}

QAction* TMainWin::AddSeparator(QMenu* menu, const char* name) {
  QAction* bar = menu->addSeparator();
  bar->setObjectName(name);
  return bar;
}

// The menu bar keeps the order of these calls, so `PictureMenu`, added last, follows Help.
void TMainWin::CreateMenus() {
  connect(menuBar(), &QMenuBar::hovered, this,
          [this](QAction* a) { SetApplicationHint(HintOf(a)); });
  CreateDriveAndFileMenus();
  CreateEditMenu();
  CreateViewAndHelpMenus();

  // The picture label of the menu bar: no items, it names the open picture.
  PictureMenu = menuBar()->addAction("picture file");
  PictureMenu->setObjectName("PictureMenu");
  SetHint(PictureMenu, "原画");
}

void TMainWin::CreateDriveAndFileMenus() {
  QMenu* top = new QMenu("&Drive", this);
  top->setObjectName("DriveMenuMenu");
  DriveMenu = menuBar()->addMenu(top);
  DriveMenu->setObjectName("DriveMenu");
  SetHint(DriveMenu, "ドライブを選択");
  connect(top, &QMenu::hovered, this, [this](QAction* a) { SetApplicationHint(HintOf(a)); });
  // ExclusiveOptional allows at most one checked drive item, but also allows none.
  drive_group_ = new QActionGroup(this);
  drive_group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  // The first drive item starts disabled.
  Drive1 = AddItem(top, "Drive1", "A: removable-disk", "");
  Drive1->setEnabled(false);

  top = new QMenu("&File", this);
  top->setObjectName("FileMenuMenu");
  FileMenu = menuBar()->addMenu(top);
  FileMenu->setObjectName("FileMenu");
  SetHint(FileMenu, "ファイル");
  connect(top, &QMenu::hovered, this, [this](QAction* a) { SetApplicationHint(HintOf(a)); });
  // The File menu's enabling is refreshed each time it opens, through the command table. This is
  // wrapped in `RunFileCommand`, so while `Busy()` the states are left as they were.
  RegisterCommand(FileMenu, [this] { RunFileCommand([this] { FileMenuShown(); }); });
  connect(top, &QMenu::aboutToShow, this, [this] { Guarded(commands_.at(FileMenu)); });
  FileSearch = AddItem(top, "FileSearch", "検索(&F)...", "ファイルまたはフォルダを検索する",
                       QKeySequence("Ctrl+F"));
  FileBatch = AddItem(top, "FileBatch", "フォルダを一括変換...",
                      "フォルダの画像をまとめて変換し、別のフォルダに保存する");
  FileOpen = AddItem(top, "FileOpen", "開く(&O)...",
                     "画像ファイルを開く (BMP JPG EMF WMF) GIFその他", QKeySequence("Ctrl+O"));
  FileReopen = AddSubMenu(top, "FileReopen", "開き直す", "履歴画像を開く");
  // The reopen history is pruned each time its submenu opens, again skipped while `Busy()`.
  RegisterCommand(FileReopen, [this] { RunFileCommand([this] { PruneReopenHistory(); }); });
  connect(SubMenu(FileReopen), &QMenu::aboutToShow, this,
          [this] { Guarded(commands_.at(FileReopen)); });
  // This placeholder is disabled and gets its command through `bind` below, like the other File
  // items.
  FileReopen1 = AddItem(SubMenu(FileReopen), "FileReopen1", "なし", "");
  FileReopen1->setEnabled(false);
  FileSaveAs = AddItem(top, "FileSaveAs", "名前を付けて保存(&A)...",
                       "現在の画像に名前を付けて保存する", QKeySequence("Ctrl+A"));
  FileKeepMetadata = AddItem(top, "FileKeepMetadata", "メタデータを保持",
                             "JPEGで保存するとき元画像のEXIFとXMPを残すか否か");
  FileKeepMetadata->setCheckable(true);
  FileClose = AddItem(top, "FileClose", "閉じる(&C)", "現在の画像を閉じる");
  FileBar1 = AddSeparator(top, "FileBar1");
  FilePrint =
      AddItem(top, "FilePrint", "印刷(&P)", "画像をプリンタで印刷する", QKeySequence("Ctrl+P"));
  FilePrinterSetup =
      AddItem(top, "FilePrinterSetup", "プリンタ設定(&S)...", "プリンタの設定を行う");
  FileBar2 = AddSeparator(top, "FileBar2");
  FileExit = AddItem(top, "FileExit", "終了(&X)", "作業を終了する", QKeySequence("Alt+F4"));

  // Every File command is wrapped in `RunFileCommand`, so none of them runs while a job holds the
  // window.
  const auto bind = [this](QAction* item, std::function<void()> command) {
    BindCommand(item, [this, command = std::move(command)] { RunFileCommand(command); });
  };
  bind(FileSearch, [this] { FileSearchCommand(); });
  bind(FileBatch, [this] { FileBatchCommand(); });
  bind(FileOpen, [this] { OpenCommand(); });
  bind(FileReopen1, [this, item = FileReopen1] { ReopenCommand(item); });
  // Enabling is only refreshed as the menu opens. A shortcut can therefore fire on a state set
  // earlier, so the command checks the source itself before saving.
  bind(FileSaveAs, [this] {
    if (!session_->SourceEmpty()) SaveAsCommand();
  });
  // Closing opens an empty name, which goes through the same path as opening a picture.
  bind(FileClose, [this] {
    if (!session_->SourceEmpty()) OpenPicture(QString());
  });
  bind(FilePrint, [this] { PrintCommand(); });
  bind(FilePrinterSetup, [this] { FilePrinterSetupCommand(); });
  bind(FileExit, [this] { close(); });
}

void TMainWin::CreateEditMenu() {
  QMenu* top = new QMenu("&Edit", this);
  top->setObjectName("EditMenuMenu");
  EditMenu = menuBar()->addMenu(top);
  EditMenu->setObjectName("EditMenu");
  SetHint(EditMenu, "編集");
  connect(top, &QMenu::hovered, this, [this](QAction* a) { SetApplicationHint(HintOf(a)); });
  // Opening the Edit menu runs `EditMenuShown` as an edit command. Returning true brings it to
  // `CommonEnd`; no toggle is passed, so no check changes.
  RegisterCommand(EditMenu, [this] {
    RunEditCommand([this] {
      EditMenuShown();
      return true;
    });
  });
  connect(top, &QMenu::aboutToShow, this, [this] { Guarded(commands_.at(EditMenu)); });
  using K = QKeySequence;
  EditCut = AddItem(top, "EditCut", "切り取り(&T)",
                    "画像をクリップボードにコピーして、画像を閉じる", K("Ctrl+X"));
  EditCopy =
      AddItem(top, "EditCopy", "コピー(&C)", "画像をクリップボードへコピーする", K("Ctrl+C"));
  EditPaste =
      AddItem(top, "EditPaste", "貼り付け(&P)", "クリップボードの画像を表示する", K("Ctrl+V"));
  EditBar1 = AddSeparator(top, "EditBar1");

  EditModifyM = AddSubMenu(top, "EditModifyM", "変形(&M)", "画像を変形する");
  QMenu* modify = SubMenu(EditModifyM);
  EditRotateL90M = AddItem(modify, "EditRotateL90M", "左90度回転",
                           "画像を、反時計廻りに90度回転する", K("Ctrl+7"));
  EditRotate180M =
      AddItem(modify, "EditRotate180M", " 180度回転", "画像を、180度回転する", K("Ctrl+8"));
  EditRotateR90M = AddItem(modify, "EditRotateR90M", "右90度回転", "画像を、時計廻りに90度回転する",
                           K("Ctrl+9"));
  EditRotateVM = AddItem(modify, "EditRotateVM", "角度指定回転 ..", "画像を、指定角度だけ回転する",
                         K("Ctrl+0"));
  EditModifyBar1 = AddSeparator(modify, "EditModifyBar1");
  EditVertMirrorM =
      AddItem(modify, "EditVertMirrorM", "上下反転", "画像を、上下にミラー反転する", K("Ctrl+Y"));
  EditHorzMirrorM =
      AddItem(modify, "EditHorzMirrorM", "左右反転", "画像を、左右にミラー反転する", K("Ctrl+H"));
  EditModifyBar2 = AddSeparator(modify, "EditModifyBar2");
  EditFisheyeCtM = AddItem(modify, "EditFisheyeCtM", "魚眼(中心)",
                           "魚眼レンズ変形 ※元画像中心にレンズ中心を置く", K("Ctrl+G"));
  EditFisheyeEM =
      AddItem(modify, "EditFisheyeEM", "魚眼(偏心) 。",
              "魚眼レンズ変形 ※元画像上でレンズ中心をクリック指示する", K("Shift+Ctrl+G"));

  EditFilterM = AddSubMenu(top, "EditFilterM", "フィルタ(&F)", "画像にフィルタ処理を施す");
  QMenu* filter = SubMenu(EditFilterM);
  FilterSoftenM = AddItem(filter, "FilterSoftenM", "ソフトフォーカス", "ソフトフォーカス フィルタ",
                          K("Ctrl+6"));
  FilterSharpM =
      AddItem(filter, "FilterSharpM", "シャープ", "シャープ フィルタ", K("Shift+Ctrl+6"));
  FilterOutlinedM =
      AddItem(filter, "FilterOutlinedM", "黒縁取り", "黒色の縁取りフィルタ", K("Ctrl+5"));
  FilterLaplacianM =
      AddItem(filter, "FilterLaplacianM", "輪郭(無色)", "輪郭フィルタ ※無色", K("Shift+Ctrl+5"));
  FilterEmbossM =
      AddItem(filter, "FilterEmbossM", "エンボス ..", "エンボス(浮出効果)フィルタ", K("Ctrl+E"));

  EditTrimM = AddItem(
      top, "EditTrimM", "トリム(&T) 。",
      "画像の一部を矩形トリムする ※元画像の残す矩形領域を対角２点でクリック指示する", K("Ctrl+T"));
  EditResizeM = AddItem(top, "EditResizeM", "サイズ変更,減色 ..", "画像を{拡大/縮小}または減色する",
                        K("Ctrl+B"));
  EditBar2 = AddSeparator(top, "EditBar2");
  EditOption = AddSubMenu(top, "EditOption", "オプション(&O)", "オプション");
  EditMetafileBkColorDlg =
      AddItem(SubMenu(EditOption), "EditMetafileBkColorDlg", "メタファイル背景色(&M)...",
              "クリップアート等のメタファイル画像の背景色を必要に応じて指定する");
}

void TMainWin::CreateViewAndHelpMenus() {
  QMenu* top = new QMenu("&View", this);
  top->setObjectName("ViewMenuMenu");
  ViewMenu = menuBar()->addMenu(top);
  ViewMenu->setObjectName("ViewMenu");
  SetHint(ViewMenu, "表示");
  connect(top, &QMenu::hovered, this, [this](QAction* a) { SetApplicationHint(HintOf(a)); });
  ViewFitImage =
      AddItem(top, "ViewFitImage", "画像をウィンドウ枠にフィット",
              "ウィンドウ枠に合わせて画像を{縮小/拡大}表示するか否か", QKeySequence("F9"));
  ViewIncrementalDisplay =
      AddItem(top, "ViewIncrementalDisplay", "画像を逐次表示", "画像を逐次表示するか否か");
  ViewSyncScroll = AddItem(top, "ViewSyncScroll", "画像を同期スクロール",
                           "２つの画像を同期スクロールするか否か", QKeySequence("F11"));
  ViewCentaxScrollM =
      AddItem(top, "ViewCentaxScrollM", "Centax scroll",
              "カーソル位置に応じて元画像を自動スクロールするか否か", QKeySequence("F12"));
  ViewBar1 = AddSeparator(top, "ViewBar1");
  ViewBestSpeedJPEG = AddItem(top, "ViewBestSpeedJPEG", "JPEG Read priority [speed]",
                              "JPEGファイル読込時に品質よりも速度を優先するか否か");
  ViewSmoothingJPEG = AddItem(top, "ViewSmoothingJPEG", "JPEG Smoothing", "Smoothing JPEG");
  ViewProgressiveEncodingJPEG = AddItem(top, "ViewProgressiveEncodingJPEG",
                                        "JPEG Progressive encoding", "Progressive encoding JPEG");
  ViewProgressiveJPEG =
      AddItem(top, "ViewProgressiveJPEG", "JPEG Progressive display", "Progressive display JPEG");
  ViewFollowOrientation = AddItem(top, "ViewFollowOrientation", "EXIF の向きに従う",
                                  "EXIFの向きに従って画像を正立させるか否か");
  CreateQualityItems(top);
  CreateCodecItems(top);

  // `SetCheckMarks` sets the check icons of these items. The quality and codec toggles are kept in
  // their own lists.
  ViewToggleItems = {ViewFitImage,      ViewIncrementalDisplay,      ViewSyncScroll,
                     ViewCentaxScrollM, ViewBestSpeedJPEG,           ViewProgressiveJPEG,
                     ViewSmoothingJPEG, ViewProgressiveEncodingJPEG, ViewFollowOrientation};
  BindViewToggles();
  // `setChecked` emits `toggled` but not `triggered`, so these initial checks run none of the
  // commands bound just above.
  ViewIncrementalDisplay->setChecked(true);
  ViewSyncScroll->setChecked(true);
  ViewFollowOrientation->setChecked(true);
  // A hidden item takes no part in the menu, but its shortcut still works; the window keeps
  // the item so that its key reaches it.
  ViewCentaxScrollM->setVisible(false);
  // This window-level action carries the hidden item's key and runs that item's command from the
  // table, so the key still reaches the command.
  auto* centax_key = new QAction(this);
  centax_key->setShortcut(ViewCentaxScrollM->shortcut());
  centax_key->setShortcutContext(Qt::WindowShortcut);
  addAction(centax_key);
  connect(centax_key, &QAction::triggered, this,
          [this] { Guarded(commands_.at(ViewCentaxScrollM)); });

  top = new QMenu("&Help", this);
  top->setObjectName("HelpMenuMenu");
  HelpMenu = menuBar()->addMenu(top);
  HelpMenu->setObjectName("HelpMenu");
  SetHint(HelpMenu, "ヘルプ");
  connect(top, &QMenu::hovered, this, [this](QAction* a) { SetApplicationHint(HintOf(a)); });
  HelpVersionInfo =
      AddItem(top, "HelpVersionInfo", "バージョン情報 ..", "バージョン情報を表示する");
  // Bound last, once every Edit and View item exists for the bindings to use.
  BindEditCommands();
}

// Each item runs `RunEditCommand` with a command that returns true. At the common end its check is
// inverted, and the paired function then runs. The two flags of `ViewReadToggled` are whether to
// decode the source again and whether the orientation setting changed.
void TMainWin::BindViewToggles() {
  // What each item does once its check is inverted at the common end.
  const std::pair<QAction*, std::function<void()>> toggles[] = {
      {ViewFitImage,
       [this] {
         ViewLayoutToggled();
         if (!session_->SourceEmpty() && TrimPB->isVisible()) TrimPB->update();
       }},
      {ViewIncrementalDisplay, [this] { ViewLayoutToggled(); }},
      {ViewSyncScroll, [this] { ViewReadToggled(false, false); }},
      {ViewCentaxScrollM, [this] { ViewReadToggled(false, false); }},
      {ViewBestSpeedJPEG, [this] { ViewReadToggled(true, false); }},
      {ViewProgressiveJPEG, [this] { ViewReadToggled(ViewProgressiveJPEG->isChecked(), false); }},
      {ViewSmoothingJPEG, [this] { ViewReadToggled(true, false); }},
      {ViewProgressiveEncodingJPEG, [this] { ViewReadToggled(false, false); }},
      {ViewFollowOrientation, [this] { ViewReadToggled(true, true); }},
  };
  for (const auto& [item, toggled] : toggles) {
    item->setCheckable(true);
    // The structured bindings are copied by init-capture because C++17 lambdas cannot capture
    // structured bindings directly.
    RegisterCommand(item, [this, item = item, toggled = toggled] {
      RunEditCommand([] { return true; }, item, toggled);
    });
    // The menu toggles a checkable item on its own; undo that, the command inverts the check.
    connect(item, &QAction::triggered, this, [this, item = item](bool checked) {
      // Qt has already flipped the check by the time `triggered` arrives, so it is restored here
      // and the command then inverts it once. For example, an item that was unchecked becomes
      // checked, is set back to unchecked, and is checked again at the common end. While `Busy()`,
      // the command returns early, so the check keeps its old state.
      item->setChecked(!checked);
      Guarded(commands_.at(item));
    });
  }
}

// The destructor calls this with two null pixmaps. That leaves `marks` empty, which clears the
// icons from every listed item.
void TMainWin::SetCheckMarks(const QPixmap& unchecked, const QPixmap& checked) {
  UncheckedMark = unchecked;
  CheckedMark = checked;
  QIcon marks;
  // The icon is built only when at least one pixmap is given. An empty icon lets the items fall
  // back to the style's own check marks.
  if (!unchecked.isNull() || !checked.isNull()) {
    marks.addPixmap(unchecked, QIcon::Normal, QIcon::Off);
    marks.addPixmap(checked, QIcon::Normal, QIcon::On);
  }
  for (auto it = ViewToggleItems.rbegin(); it != ViewToggleItems.rend(); ++it) {
    (*it)->setIcon(marks);
  }
  for (QAction* item : ViewQualityToggles) item->setIcon(marks);
  for (QAction* item : ViewCodecToggles) item->setIcon(marks);
  FileKeepMetadata->setIcon(marks);
}

}  // namespace pelora
