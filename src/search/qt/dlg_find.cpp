// The search dialog's form: its controls with their captions, hints and places, the menus,
// the layout that keeps five table rows, and the entry point of the main window.

#include "search/qt/dlg_find.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <ctime>

#include "platform/fs/paths.h"
#include "platform/gdi/device_context.h"
#include "search/qt/busy_indicator.h"
#include "search/spinner_labels.h"
#include "toolkit/qt/frames.h"
#include "toolkit/qt/speed_button.h"

namespace pelora {
namespace {

// The client area of the design, below the menu bar.
constexpr int kDesignClientWidth = 490;
constexpr int kDesignClientHeight = 288;

// Creates a label owned by parent at a fixed design position; spinner labels (the size, date and
// date-type values) get an opaque white background and black text, whatever the style's palette.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                  QRect geometry, bool spinner = false) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setStatusTip(hint);
  label->setGeometry(geometry);
  if (spinner) {
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
  }
  return label;
}

// Creates a TSpeedButton with object name, caption, status-bar hint and design geometry; callers
// change its style afterwards where needed.
TSpeedButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                         const QString& hint, QRect geometry) {
  auto* button = new TSpeedButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setStatusTip(hint);
  button->setGeometry(geometry);
  return button;
}

// A week ago and today, as the date labels show them.
std::string DateLabelDaysAgo(int days) {
  // Whole days of seconds are taken from now and converted to local time; example: days 7 gives
  // the date one week before today.
  const time_t when = std::time(nullptr) - static_cast<time_t>(days) * 24 * 60 * 60;
  std::tm local{};
  localtime_r(&when, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
  return DateLabelText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace

// The families are tried in order, so the first installed Japanese face is used, and the
// TypeWriter hint asks for a monospaced fallback when none is installed; the pixel size is fixed
// at 13 to match the design geometry.
QFont FindDialogFont() {
  QFont font;
  font.setFamilies({"ＭＳ ゴシック", "IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP"});
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(13);
  return font;
}

TFindPaintBox::TFindPaintBox(QWidget* parent) : QWidget(parent) {}

// Painting is left to the OnPaint callback the dialog binds; with none bound, no painter is made
// and nothing is drawn.
void TFindPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter painter(this);
  OnPaint(painter);
}

// Mouse releases go to OnMouseUp when it is set and are dropped otherwise.
void TFindPaintBox::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event);
}

TDlgFind::TDlgFind(QWidget* parent) : QDialog(parent) {
  setObjectName("DlgFind");
  setWindowTitle(QStringLiteral(" ファイル検索"));
  setStatusTip(QStringLiteral("ファイル検索"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  setFont(FindDialogFont());
  setMouseTracking(true);
  Filter.Reset();
  // Only the file kind bit is set, whatever Reset leaves in Kinds.
  Filter.Kinds = kKindFile;
  // Controls come before menus and layout: the layout adds Client and the menu bar, and the PathL
  // adjustment and the minimum size below read TablePB's geometry.
  CreateControls();
  CreateMenus();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(MainMenu1);
  layout->addWidget(Client);
  // PathL takes the table's left edge and width, replacing its design width.
  PathL->setGeometry(TablePB->x(), PathL->y(), TablePB->width(), PathL->height());
  // The check buttons are registered only after CreateControls has made them, and InitOptions
  // needs them registered to set their defaults.
  CreateCheckButtons();
  InitOptions();
  ResultList.Font() = TCanvasFont{clWindowText, -13, "IPAGothic"};
  BindEvents();
  // The client can shrink to half the design width, but never below the height that shows
  // kMinimumRows table rows.
  Client->setMinimumSize(kDesignClientWidth / 2, MinimumClientHeight());
  // The window's height adds the menu bar's height, because the design size covers only the client
  // area.
  resize(kDesignClientWidth, kDesignClientHeight + MainMenu1->sizeHint().height());
  move(0, 0);
}

// The jobs are released explicitly, preview first, and the result list is closed last, so this
// order does not depend on member declaration order.
TDlgFind::~TDlgFind() {
  preview_job_.reset();
  search_job_.reset();
  ResultList.Close();
}

// Every control is a child of Client at its design position; LayoutControls later only stretches
// widths and the table's height, so these x and y values stay in force.
void TDlgFind::CreateControls() {
  Client = new TFindPaintBox(this);
  Client->setObjectName("Client");
  Client->setMouseTracking(true);
  Client->resize(kDesignClientWidth, kDesignClientHeight);
  TablePB = new TFindPaintBox(Client);
  TablePB->setObjectName("TablePB");
  TablePB->setStatusTip(QStringLiteral("ファイル検索"));
  // The table's top (135) is what MinimumClientHeight adds the rows to.
  TablePB->setGeometry(5, 135, 480, 145);
  FindPathTitle = MakeLabel(Client, "FindPathTitle", QStringLiteral("△検索パス"), QString(),
                            QRect(5, 23, 65, 13));
  PathL = MakeLabel(Client, "PathL", QStringLiteral("検索結果"), QStringLiteral("検索結果一覧表"),
                    QRect(5, 121, 100, 13));
  PathL->setAutoFillBackground(true);
  ExecSearchSB = MakeButton(Client, "ExecSearchSB", QStringLiteral("検索開始"),
                            QStringLiteral("検索を実行する  Ctrl+F"), QRect(75, 21, 80, 20));
  ExecSearchSB->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ExecSearchSB->setAutoRaise(false);
  const QString size_hint_min = QStringLiteral("指定最小サイズ以上のファイルを検索する");
  FileSize1L = MakeLabel(Client, "FileSize1L", QStringLiteral("1KB"), size_hint_min,
                         QRect(160, 60, 45, 14), true);
  const QString date_hint = QStringLiteral("日付を指定 ※マウスでクリックかホイール回転で増減する");
  FileDate1L = MakeLabel(Client, "FileDate1L", QStringLiteral("2004年05月15日"), date_hint,
                         QRect(235, 60, 100, 14), true);
  FileDate2L = MakeLabel(Client, "FileDate2L", QStringLiteral("2005年05月15日"), date_hint,
                         QRect(235, 75, 100, 14), true);
  FindOptionsTitle =
      MakeLabel(Client, "FindOptionsTitle",
                QStringLiteral(" 検索対象   属性限定    サイズ         日 付         "),
                QStringLiteral("検索オプション"), QRect(5, 47, 380, 13));
  Date1SB = MakeButton(Client, "Date1SB", QStringLiteral("以降"),
                       QStringLiteral("指定日以降を検索対象とするか否か"), QRect(335, 60, 46, 15));
  Date2SB = MakeButton(Client, "Date2SB", QStringLiteral("以前"),
                       QStringLiteral("指定日以前を検索対象とするか否か ※指定日は対象外"),
                       QRect(335, 75, 46, 15));
  FileSize2L = MakeLabel(Client, "FileSize2L", QStringLiteral("256MB"),
                         QStringLiteral("指定最大サイズ未満のファイルを検索する"),
                         QRect(160, 75, 45, 14), true);
  SearchSubfolderSB =
      MakeButton(Client, "SearchSubfolderSB", QStringLiteral("サブフォルダも検索"),
                 QStringLiteral("サブフォルダも検索するか否か"), QRect(240, 24, 140, 15));
  const QString attribute_hint =
      QStringLiteral("属性限定の何れかをチェックすると、それらの属性に限定して検索します");
  ReadOnlySB = MakeButton(Client, "ReadOnlySB", QStringLiteral("読取専用"), attribute_hint,
                          QRect(80, 60, 78, 15));
  HiddenFileSB = MakeButton(Client, "HiddenFileSB", QStringLiteral("隠し"), attribute_hint,
                            QRect(80, 75, 78, 15));
  SystemFileSB = MakeButton(Client, "SystemFileSB", QStringLiteral("システム"), attribute_hint,
                            QRect(80, 90, 78, 15));
  ArchiveFileSB = MakeButton(Client, "ArchiveFileSB", QStringLiteral("ア-カイブ"), attribute_hint,
                             QRect(80, 105, 78, 15));
  FileSizeTitle = MakeLabel(Client, "FileSizeTitle", QStringLiteral("以上 未満"),
                            QStringLiteral("検索ファイルのサイズ"), QRect(205, 61, 30, 26));
  FileSizeTitle->setWordWrap(true);
  DateTypeL = MakeLabel(
      Client, "DateTypeL", QStringLiteral("更新日"),
      QStringLiteral("ファイル{ 更新日, 作成日, 最終アクセス日 }を切替える ※フォルダは作成日のみ"),
      QRect(235, 90, 100, 14), true);
  // Tag 2 belongs with this caption; InitOptions sets the same caption and tag again, so both
  // places must change together.
  DateTypeL->setProperty("Tag", 2);
  FileSB = MakeButton(Client, "FileSB", QStringLiteral("ファイル"),
                      QStringLiteral("ファイルを検索対象とするか否か"), QRect(5, 60, 73, 15));
  FolderSB = MakeButton(Client, "FolderSB", QStringLiteral("フォルダ"),
                        QStringLiteral("フォルダを検索対象とするか否か"), QRect(5, 75, 73, 15));
  PicturePB = new TFindPaintBox(Client);
  PicturePB->setObjectName("PicturePB");
  PicturePB->setStatusTip(QStringLiteral("画像ファイル用プレビュー枠"));
  PicturePB->setGeometry(383, 26, 100, 95);
  RefFolderSB = MakeButton(Client, "RefFolderSB", QStringLiteral("ﾌｫﾙﾀﾞ参照.."),
                           QStringLiteral("フォルダを参照する   Ctrl+R"), QRect(155, 21, 80, 20));
  RefFolderSB->setToolButtonStyle(Qt::ToolButtonTextOnly);
  RefFolderSB->setAutoRaise(false);
  FindPathCombo = new QComboBox(Client);
  FindPathCombo->setObjectName("FindPathCombo");
  FindPathCombo->setEditable(true);
  FindPathCombo->setInsertPolicy(QComboBox::NoInsert);
  FindPathCombo->setStatusTip(QStringLiteral("検索パスを指定する"));
  FindPathCombo->setGeometry(10, 0, 470, 21);
  FindPathCombo->setFocus();
  // The busy wheel sits 25 pixels above and 10 to the right of PathL's corner, and stays hidden
  // until it is started.
  busy_ = new TBusyIndicator(Client);
  busy_->move(PathL->x() + 10, PathL->y() - 25);
  busy_->hide();
}

// Registers the nine toggle buttons with CheckButtons, each unchecked; InitOptions then walks them
// by index.
void TDlgFind::CreateCheckButtons() {
  for (TSpeedButton* button : {SearchSubfolderSB, FileSB, FolderSB, ReadOnlySB, HiddenFileSB,
                               SystemFileSB, ArchiveFileSB, Date1SB, Date2SB}) {
    CheckButtons.Add(button, false);
    // The glyph and caption fill the button as on the design; the style's margins would
    // cut the caption short.
    button->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; border: none; }"));
  }
}

// Makes an action owned by the dialog; a null menu puts it straight on the menu bar, as the close
// and select items are, and an empty shortcut leaves none set.
QAction* TDlgFind::AddItem(QMenu* menu, const char* name, const QString& caption,
                           const QString& hint, const QKeySequence& shortcut) {
  auto* item = new QAction(caption, this);
  item->setObjectName(name);
  item->setStatusTip(hint);
  if (!shortcut.isEmpty()) item->setShortcut(shortcut);
  if (menu != nullptr) {
    menu->addAction(item);
  } else {
    MainMenu1->addAction(item);
  }
  return item;
}

void TDlgFind::CreateMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  QuitM = AddItem(nullptr, "QuitM", QStringLiteral(" × "),
                  QStringLiteral("キャンセルして閉じる   Ctrl+Q"), QKeySequence("Ctrl+Q"));
  SelectFileM = AddItem(nullptr, "SelectFileM", QStringLiteral("[   選 択   ]"),
                        QStringLiteral("選択して閉じる   Ctrl+S"), QKeySequence("Ctrl+S"));
  SelectFileM->setEnabled(false);

  auto* edit = new QMenu(QStringLiteral("&Edit"), this);
  EditMenu = MainMenu1->addMenu(edit);
  EditMenu->setObjectName("EditMenu");
  EditMenu->setStatusTip(QStringLiteral("編集"));
  EditCopyM = AddItem(
      edit, "EditCopyM", QStringLiteral("コピー(&C)"),
      QStringLiteral("検索結果一覧表で選択中のファイルパス文字列をクリップボードへコピーする"),
      QKeySequence("Ctrl+C"));
  edit->addSeparator()->setObjectName("EditBar1");
  EditExecSearchM = AddItem(edit, "EditExecSearchM", QStringLiteral("検索開始"),
                            QStringLiteral("検索を実行する   Ctrl+F"), QKeySequence("Ctrl+F"));
  EditInitOptionM =
      AddItem(edit, "EditInitOptionM", QStringLiteral("検索条件を初期化"),
              QStringLiteral("オプション検索条件を初期化する"), QKeySequence("Ctrl+I"));
  EditClearTableM = AddItem(edit, "EditClearTableM", QStringLiteral("検索結果をクリア"),
                            QStringLiteral("検索結果一覧リストをクリアする"));
  edit->addSeparator()->setObjectName("EditBar2");
  EditRefFolderM = AddItem(edit, "EditRefFolderM", QStringLiteral("ﾌｫﾙﾀﾞ参照 .."),
                           QStringLiteral("フォルダを参照する   Ctrl+R"), QKeySequence("Ctrl+R"));
  EditRefSubfolderM = AddItem(edit, "EditRefSubfolderM", QStringLiteral("サブフォルダ参照 .."),
                              QStringLiteral("現フォルダのサブフォルダを参照する"));
  EditMoveCurrentDirM =
      AddItem(edit, "EditMoveCurrentDirM", QStringLiteral("検索結果のフォルダへ移動"),
              QStringLiteral("検索結果一覧表で選択中のフォルダへ、現フォルダを移動する"),
              QKeySequence("Ctrl+M"));

  auto* view = new QMenu(QStringLiteral("&View"), this);
  ViewMenu = MainMenu1->addMenu(view);
  ViewMenu->setObjectName("ViewMenu");
  ViewMenu->setStatusTip(QStringLiteral("表示"));
  // The five sort orders form an exclusive group, so checking one unchecks the others; name order
  // is checked at the start.
  order_group_ = new QActionGroup(this);
  order_group_->setExclusive(true);
  // Table of the order items: where to store each action, with its name, caption, hint and
  // shortcut.
  struct Order {
    QAction** item;
    const char* name;
    QString caption;
    QString hint;
    const char* key;
  };
  const Order orders[] = {
      {&ViewOrderNameM, "ViewOrderNameM", QStringLiteral("名前順"),
       QStringLiteral("検索結果をファイルパス順に表示する"), "Ctrl+N"},
      {&ViewOrderAttrM, "ViewOrderAttrM", QStringLiteral("属性順"),
       QStringLiteral("検索結果をファイルの属性順に表示する"), "Ctrl+A"},
      {&ViewOrderExtM, "ViewOrderExtM", QStringLiteral("拡張子順"),
       QStringLiteral("検索結果をファイル拡張子の種類順に表示する"), "Ctrl+E"},
      {&ViewOrderSizeM, "ViewOrderSizeM", QStringLiteral("サイズ順"),
       QStringLiteral("検索結果をファイルサイズ順に表示する"), "Ctrl+Z"},
      {&ViewOrderDateM, "ViewOrderDateM", QStringLiteral("日付順"),
       QStringLiteral("検索結果をファイルの日付順に表示する"), "Ctrl+D"},
  };
  for (const Order& order : orders) {
    *order.item = AddItem(view, order.name, order.caption, order.hint, QKeySequence(order.key));
    (*order.item)->setCheckable(true);
    order_group_->addAction(*order.item);
  }
  ViewOrderNameM->setChecked(true);
  view->addSeparator()->setObjectName("ViewBar1");
  ViewAloneDirM = AddItem(view, "ViewAloneDirM", QStringLiteral("_ フォルダ表示順=A"),
                          QStringLiteral("検索結果のフォルダ表示順=A"));
  ViewPreviewPictureM = AddItem(view, "ViewPreviewPictureM", QStringLiteral("_画像プレビュー"),
                                QStringLiteral("画像ファイルのプレビューを表示するか否か"));
  // These toggles stay outside the order group, so each is independent; both start checked.
  for (QAction* toggle : {ViewAloneDirM, ViewPreviewPictureM}) {
    toggle->setCheckable(true);
    toggle->setChecked(true);
  }

  auto* option = new QMenu(QStringLiteral("&Option"), this);
  OptionMenu = MainMenu1->addMenu(option);
  OptionMenu->setObjectName("OptionMenu");
  OptionMenu->setStatusTip(QStringLiteral("オプション"));
  OpStepByFolderM =
      AddItem(option, "OpStepByFolderM", QStringLiteral("_ フォルダ毎に検索継続を確認"),
              QStringLiteral("検索されたフォルダ毎に検索の{継続/停止}を確認するか否か"));
  // Checkable, but left unchecked, unlike the view toggles.
  OpStepByFolderM->setCheckable(true);

  auto* help = new QMenu(QStringLiteral("&Help"), this);
  HelpMenu = MainMenu1->addMenu(help);
  HelpMenu->setObjectName("HelpMenu");
  HelpMenu->setStatusTip(QStringLiteral("ヘルプ"));
  HelpShowExampleM = AddItem(help, "HelpShowExampleM", QStringLiteral("検索例 .."),
                             QStringLiteral("検索パスの例を表示する"), QKeySequence(Qt::Key_F1));

  // The table's context menu stays off the menu bar; its items are owned by the dialog like the
  // rest.
  TablePopupMenu = new QMenu(this);
  TablePopupMenu->setObjectName("TablePopupMenu");
  TblMoveToParentM =
      AddItem(TablePopupMenu, "TblMoveToParentM", QStringLiteral("親フォルダに移動"),
              QStringLiteral("選択中のフォルダの親フォルダに移動して、その内容を一覧表示する"));
  TblMoveToSubfolderM =
      AddItem(TablePopupMenu, "TblMoveToSubfolderM", QStringLiteral("選択サブフォルダに移動"),
              QStringLiteral("選択中のサブフォルダに移動して、その内容を一覧表示する"));
  TablePopupMenu->addSeparator()->setObjectName("TblBar1");
  TblShowContentsOfDirM =
      AddItem(TablePopupMenu, "TblShowContentsOfDirM", QStringLiteral("選択フォルダの全内容を表示"),
              QStringLiteral("選択中のフォルダ内にある全サブフォルダ/ファイルを一覧表示する"));
  TblShowSubfolderOfDirM =
      AddItem(TablePopupMenu, "TblShowSubfolderOfDirM",
              QStringLiteral("選択フォルダの全サブフォルダを表示"),
              QStringLiteral("選択中のフォルダ内にある全サブフォルダを一覧表示する"));
}

// Table top plus kMinimumRows rows plus a 10-pixel margin; example: 5 rows of 18 pixels give 135 +
// 90 + 10 = 235.
int TDlgFind::MinimumClientHeight() const {
  return TablePB->y() + kMinimumRows * ResultList.RowHeight() + 10;
}

// Every resize lays out the controls again; LayoutControls may itself resize the window, which
// comes back here.
void TDlgFind::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutControls();
}

void TDlgFind::LayoutControls() {
  const int minimum = MinimumClientHeight();
  Client->setMinimumHeight(minimum);
  // When the client is shorter than the minimum, the window grows by the shortfall and layout
  // waits for the resize event that follows; example: client 200 and minimum 235 grow the window
  // by 35.
  if (Client->height() < minimum) {
    resize(width(), height() + minimum - Client->height());
    return;
  }
  const int width = Client->width();
  const int height = Client->height();
  // The path box keeps equal margins on both sides: its x (10) is taken off each side.
  FindPathCombo->resize(width - 2 * FindPathCombo->x(), FindPathCombo->height());
  // The preview box stretches to 5 pixels from the right edge, but never narrows below 32 pixels.
  PicturePB->resize(std::max(width - (PicturePB->x() + 5), 32), PicturePB->height());
  PathL->resize(width - 2 * PathL->x(), PathL->height());
  // The table fills the rest of the client and leaves 8 pixels below.
  TablePB->resize(width - 2 * TablePB->x(), height - TablePB->y() - 8);
  // The table is rebuilt and repainted only while the dialog is shown.
  if (isVisible()) {
    RebuildTable();
    update();
  }
}

// The current folder is kept in FindPathTitle's status tip, which Execute sets; this reads it
// back.
std::string TDlgFind::CurrentFolder() const {
  return FindPathTitle->statusTip().toStdString();
}

// Defaults: only the subfolder, file and folder buttons checked, both size labels reset to "--",
// the date type back to its tag 2 caption, and the dates set from seven days ago to today.
void TDlgFind::InitOptions() {
  for (int i = CheckButtons.Count() - 1; i >= 0; --i) {
    TSpeedButton* button = CheckButtons.ButtonAt(i);
    CheckButtons.SetChecked(button,
                            button == SearchSubfolderSB || button == FileSB || button == FolderSB);
  }
  FileSize1L->setText(QStringLiteral("--"));
  FileSize2L->setText(QStringLiteral("--"));
  DateTypeL->setText(QStringLiteral("更新日"));
  DateTypeL->setProperty("Tag", 2);
  FileDate1L->setText(QString::fromStdString(DateLabelDaysAgo(7)));
  FileDate2L->setText(QString::fromStdString(DateLabelDaysAgo(0)));
}

std::optional<std::string> TDlgFind::Execute(const std::string& start_path, bool modal) {
  // A dialog still open from a modeless run is first closed as cancelled.
  if (isVisible()) CloseWith(QDialog::Rejected);
  // The process's current directory is saved, so a modal run can restore it on return.
  const std::string saved = GetCurrentDir();
  std::string start = start_path;
  // A given start path goes into the path box even when it is no existing folder; only an existing
  // folder becomes the current directory and the listed start.
  if (!start.empty()) FindPathCombo->setEditText(QString::fromStdString(start));
  if (!start.empty() && DirectoryExists(start)) {
    SetCurrentDir(start);
  } else {
    start = saved.empty() ? std::string("c:\\") : saved;
  }
  FindPathTitle->setStatusTip(QString::fromStdString(start));
  Modal = modal;
  // The close box always cancels: a selection made in an earlier run does not count.
  CloseResult = QDialog::Rejected;
  // The start folder is listed with every kind only when the result list shows nothing, so earlier
  // results survive reopening.
  if (!ResultList.IsShowing()) ListFolder(start, kKindBits);
  // A modeless run returns at once with no value and leaves the changed current directory as it
  // is.
  if (!modal) {
    show();
    return std::nullopt;
  }
  const int result = exec();
  // Restores the working directory changed above; skipped when the saved one was empty.
  if (!saved.empty()) SetCurrentDir(saved);
  // Only Accepted yields SelectedPath; cancelling or the close box gives nullopt.
  if (result != QDialog::Accepted) return std::nullopt;
  return SelectedPath;
}

// Records the result that closeEvent passes to done; nothing happens while the dialog is hidden,
// so a repeated call cannot overwrite the result.
void TDlgFind::CloseWith(int result) {
  if (!isVisible()) return;
  CloseResult = result;
  close();
}

void TDlgFind::closeEvent(QCloseEvent* event) {
  if (searching_) {
    // The window stays while a search runs; closing it counts as a stop request.
    RequestStop();
    event->ignore();
    return;
  }
  // done with the stored result ends a modal exec with that value, or hides a modeless dialog.
  event->accept();
  done(CloseResult);
}

// Draws a sunken-outer, raised-inner edge around the whole client through the device-context
// wrapper.
void TDlgFind::PaintForm(QPainter& painter) {
  TDeviceContext dc(painter, OBJ_DC);
  TRect r = Rect(0, 0, Client->width(), Client->height());
  dc.DrawEdge(r, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT);
}

// The table gets a single sunken line.
void TDlgFind::PaintTableFrame(QPainter& painter) {
  TDeviceContext dc(painter, OBJ_DC);
  TRect r = Rect(0, 0, TablePB->width(), TablePB->height());
  dc.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT);
}

void TDlgFind::PaintPictureFrame(QPainter& painter) {
  // The preview image is drawn first, so the frame edge stays on top of it.
  if (!preview_image_.isNull()) painter.drawImage(preview_rect_, preview_image_);
  TDeviceContext dc(painter, OBJ_DC);
  TRect r = Rect(0, 0, PicturePB->width(), PicturePB->height());
  dc.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT | BF_MONO);
}

}  // namespace pelora
