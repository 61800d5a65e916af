/*
 * Builds the main window's widgets, menus and bindings. The constructor makes the file pane, the
 * view pane and the JPEG control strip on aligned panels, then the menus, the event bindings, the
 * session observers and the menu-bar style. Only then does the window take its design size and
 * start-up run. Every control event reaches its handler through Guarded. All combo boxes come from
 * one maker that fixes their row height and turns input methods off.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "app/application.h"
#include "app/hint.h"
#include "app/mainwin.h"
#include "app/menu_bar_style.h"
#include "imaging/qt/size_dialog.h"

namespace pelora {

namespace {

// Design client area of the window.
constexpr int kClientWidth = 492;
// Client-area size of the design, below the menu bar; the panes' widths and heights here are laid
// out inside it.
constexpr int kClientHeight = 441;

// Rows of a combo box's list, 13 pixels high.
class TComboItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Keeps the style's width and fixes only the height, so every row is 13 pixels whatever the font
  // gives.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
  }
};

// Editable boxes use NoInsert, so Enter never adds the typed text to the list; input methods are
// turned off on the box and on its line edit.
QComboBox* MakeCombo(QWidget* parent, const char* name, QRect geometry, bool editable,
                     const QStringList& items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(editable);
  combo->addItems(items);
  combo->setGeometry(geometry);
  combo->setAttribute(Qt::WA_InputMethodEnabled, false);
  combo->setItemDelegate(new TComboItemDelegate(combo));
  if (editable) {
    combo->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    combo->setInsertPolicy(QComboBox::NoInsert);
  }
  return combo;
}

// Each angle gives a pair, e.g. 1 gives "+1" and "-1 度"; the 14 angles make 28 items.
QStringList RotateAngles() {
  QStringList items;
  for (int degrees : {1, 2, 3, 4, 5, 6, 7, 8, 10, 15, 30, 45, 60, 75}) {
    items << QString("+%1").arg(degrees) << QString("-%1 度").arg(degrees);
  }
  return items;
}

}  // namespace

// The families are tried in order; the TypeWriter hint asks for a fixed-pitch fallback when none
// of them is installed.
QFont MainWinFont() {
  QFont font;
  font.setFamilies({"ＭＳ ゴシック", "IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP"});
  font.setPixelSize(13);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

// Order matters: the control strip is placed from the view splitter's position, so the view pane
// comes first, and the bindings need every control and menu item made.
TMainWin::TMainWin(QWidget* parent)
    : QMainWindow(parent),
      session_(std::make_unique<TPictureSession>()),
      job_(std::make_unique<TJob>()),
      preview_job_(std::make_unique<TJob>()) {
  setWindowTitle(" HAROU WORKS - Pelora -");
  setFont(MainWinFont());
  setWindowIcon(QIcon(":/pelora/pelora.png"));
  setAcceptDrops(true);

  ClientPanel = new TAlignPanel(this);
  ClientPanel->setObjectName("ClientPanel");
  setCentralWidget(ClientPanel);
  CreateFilePane();
  CreateViewPane();
  CreateControlStrip();
  CreateMenus();
  BindControls();
  ObserveSession();
  InstallMenuBarStyle();
  // The client area gets its design size below the menu bar, and the panes are placed in it
  // before start-up reads their proportions.
  resize(kClientWidth, kClientHeight + menuBar()->heightForWidth(kClientWidth));
  // The panel is sized and realigned at once, so the panes have their design places now rather
  // than at the first show.
  ClientPanel->resize(kClientWidth, kClientHeight);
  ClientPanel->Realign();

  // The check-mark pictures are made before start-up runs.
  SetCheckMarks(MakeCheckMarkBitmap(false), MakeCheckMarkBitmap(true));
  // FormCreate comes after the layout, because start-up reads the panes' proportions.
  FormCreate();
  // The controls start with the session's options.
  ShowOptions();
}

// Each connection has the window as context, so it ends when the window is destroyed.
void TMainWin::ObserveSession() {
  // The views draw the session's pictures; the upper view's hint is the picture's information.
  connect(session_.get(), &TPictureSession::SourceChanged, this,
          [this] { Image0->SetGraphic(session_->SharedSource()); });
  connect(session_.get(), &TPictureSession::SourceRedrawn, this,
          [this] { Image0->GraphicChanged(); });
  connect(session_.get(), &TPictureSession::InformationChanged, this,
          [this] { SetHint(Image0, session_->Information()); });
  connect(session_.get(), &TPictureSession::RenditionChanged, this,
          [this] { Image2->SetGraphic(session_->Rendition()); });
  // The controls show the options, whoever changed them.
  connect(session_.get(), &TPictureSession::OptionsChanged, this, [this] { ShowOptions(); });
}

void TMainWin::InstallMenuBarStyle() {
  auto* style = new TMenuBarStyle(
      MenuDrawer, [this](const QAction* item) { return item == DriveMenu || item == PictureMenu; });
  // The window is made the style's parent, because setStyle does not take ownership of it.
  style->setParent(this);
  menuBar()->setStyle(style);
  // Once the first draw has taken the menu font, the bar measures its items anew with it.
  MenuDrawer.OnRemeasure = [this] {
    // Queued, so the bar is remeasured after the draw that took the font has finished rather than
    // inside it.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // A StyleChange event makes the menu bar lay out its items again with the new
          // measurements.
          QEvent changed(QEvent::StyleChange);
          QCoreApplication::sendEvent(menuBar(), &changed);
          OwnerDrawMenuBarItems();
        },
        Qt::QueuedConnection);
  };
}

// The folder list is placed at the top, a splitter under it, and the file list fills the rest;
// HSplitter then sits to the right of the whole file pane.
void TMainWin::CreateFilePane() {
  PanelFileBase = new TAlignPanel(ClientPanel);
  PanelFileBase->setObjectName("PanelFileBase");
  PanelFileBase->resize(150, kClientHeight);
  ClientPanel->AddAligned(PanelFileBase, TAlign::alLeft);

  DirectoryListBox1 = new TDirectoryListBox(PanelFileBase);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  DirectoryListBox1->SetItemHeight(16);
  DirectoryListBox1->resize(150, 225);
  SetHint(DirectoryListBox1, "フォルダ", false);
  PanelFileBase->AddAligned(DirectoryListBox1, TAlign::alTop);

  FileVSplitter = new TSplitter(PanelFileBase, TAlign::alTop, 3);
  FileVSplitter->setObjectName("FileVSplitter");
  FileVSplitter->SetFlat(true);
  FileVSplitter->SetMinSize(50);

  FileListBox1 = new TFileListBox(PanelFileBase);
  FileListBox1->setObjectName("FileListBox1");
  FileListBox1->SetItemHeight(13);
  SetHint(FileListBox1, "画像ファイル", false);
  PanelFileBase->AddAligned(FileListBox1, TAlign::alClient);
  // Linked so that opening a folder in the tree refills the file list.
  DirectoryListBox1->SetFileList(FileListBox1);

  HSplitter = new TSplitter(ClientPanel, TAlign::alLeft, 4);
  HSplitter->setObjectName("HSplitter");
  HSplitter->SetFlat(true);
  HSplitter->SetMinSize(100);
}

void TMainWin::CreateViewPane() {
  PanelViewBase = new TAlignPanel(ClientPanel);
  PanelViewBase->setObjectName("PanelViewBase");
  PanelViewBase->SetBevels(TBevel::bvLowered, TBevel::bvRaised);
  ClientPanel->AddAligned(PanelViewBase, TAlign::alClient);

  ScrollBox1 = new TScrollBox(PanelViewBase);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->SetBorder(false);
  ScrollBox1->resize(ScrollBox1->width(), 200);
  PanelViewBase->AddAligned(ScrollBox1, TAlign::alTop);

  // Auto-sizing makes the view as big as its picture, so the scroll box scrolls over the whole
  // picture.
  Image0 = new TImage(ScrollBox1->Content());
  Image0->setObjectName("Image0");
  Image0->move(0, 0);
  Image0->SetAutoSize(true);

  // The trim layer lies over the upper view inside the same scroll content and stays hidden until
  // trimming.
  TrimPB = new TPaintBox(ScrollBox1->Content());
  TrimPB->setObjectName("TrimPB");
  TrimPB->setGeometry(200, 20, 105, 105);
  TrimPB->setCursor(Qt::CrossCursor);
  SetHint(TrimPB,
          "矩形トリム|矩形領域をトリム ※対角２頂点をクリック指示する  [BS]は領域クリア、[Esc]は"
          "トリム解除");
  TrimPB->hide();

  RotateCombo =
      MakeCombo(ScrollBox1->Content(), "RotateCombo", QRect(5, 5, 65, 21), true, RotateAngles());
  // With no row selected the box shows "+2 度", which is neither "+2" nor "-2 度" from the list.
  RotateCombo->setCurrentIndex(-1);
  RotateCombo->setEditText("+2 度");
  SetHint(RotateCombo,
          "回転角度(degree単位)|画像の回転角度(degree単位)を入力して[Enter]キーを押す ※[Esc]は"
          "キャンセル");
  RotateCombo->hide();

  // The splitter is 31 pixels high; the JPEG controls are placed across its band.
  ViewVSplitter = new TSplitter(PanelViewBase, TAlign::alTop, 31);
  ViewVSplitter->setObjectName("ViewVSplitter");
  ViewVSplitter->SetMinSize(80);

  // The lower view's design place; start-up makes it fill the rest of the pane.
  ScrollBox2 = new TScrollBox(PanelViewBase);
  ScrollBox2->setObjectName("ScrollBox2");
  ScrollBox2->setGeometry(2, 233, 334, 206);

  Image2 = new TImage(ScrollBox2->Content());
  Image2->setObjectName("Image2");
  Image2->move(0, 0);
  Image2->SetAutoSize(true);

  MagGlassPB = new TPaintBox(PanelViewBase);
  MagGlassPB->setObjectName("MagGlassPB");
  MagGlassPB->setGeometry(200, 240, 90, 90);
  MagGlassPB->setCursor(Qt::CrossCursor);
  // The glass's starting state, the value GlassMagnification and NextGlassState read.
  MagGlassPB->Tag = 2;
  MagGlassPB->setAttribute(Qt::WA_TransparentForMouseEvents, true);  // the glass starts off
  for (TScrollBox* box : {ScrollBox1, ScrollBox2}) box->SetFloatingChild(MagGlassPB);

  WorkOleContainer = new QWidget(PanelViewBase);
  WorkOleContainer->setObjectName("WorkOleContainer");
  WorkOleContainer->setGeometry(200, 340, 50, 50);
  WorkOleContainer->hide();
}

// t is the view splitter's top, and each control sits inside its 31-pixel band: a box at t+5 that
// is 21 high ends at t+26, leaving 5 pixels below.
void TMainWin::CreateControlStrip() {
  const int t = ViewVSplitter->y();
  FileSizeL = new QLabel(PanelViewBase);
  FileSizeL->setObjectName("FileSizeL");
  FileSizeL->setGeometry(3, t + 6, 80, 18);
  FileSizeL->setAlignment(Qt::AlignCenter);
  FileSizeL->setAutoFillBackground(true);
  // The size label takes the tooltip colours of the current palette, and auto-fill paints its
  // background with them.
  QPalette info = FileSizeL->palette();
  info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
  info.setColor(QPalette::WindowText, info.color(QPalette::ToolTipText));
  FileSizeL->setPalette(info);
  SetHint(FileSizeL, "変換JPEG サイズ");

  // Editable, so a value outside the list can also be typed.
  CompressQuality = MakeCombo(PanelViewBase, "CompressQuality", QRect(85, t + 5, 45, 21), true,
                              {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "13", "16",
                               "22", "32", "64", "128", "255"});
  SetHint(CompressQuality, "JPEG 圧縮品質(0～255)");

  // The pixel-format and scale boxes are not editable: only their listed choices can be picked.
  PixelFmtCombo = MakeCombo(PanelViewBase, "PixelFmtCombo", QRect(135, t + 5, 55, 21), false,
                            {"24bit", " 8bit"});
  SetHint(PixelFmtCombo, "JPEG pixel format");

  GrayedCB = new QCheckBox("Mono", PanelViewBase);
  GrayedCB->setObjectName("GrayedCB");
  GrayedCB->setGeometry(195, t + 6, 45, 17);
  SetHint(GrayedCB, "JPEG color / monochrome");

  ScaleCombo = MakeCombo(PanelViewBase, "ScaleCombo", QRect(245, t + 5, 45, 21), false,
                         {"1/1", "1/2", "1/4", "1/8"});
  SetHint(ScaleCombo, "JPEG 縮尺");

  MagGlassSB = new QToolButton(PanelViewBase);
  MagGlassSB->setObjectName("MagGlassSB");
  MagGlassSB->setGeometry(292, t + 5, 25, 21);
  MagGlassSB->setCheckable(true);
  MagGlassSB->setAutoRaise(false);
  QIcon glass;
  // Off and on pixmaps, so the checkable button looks raised or pressed as the glass is off or on.
  glass.addPixmap(QPixmap(":/pelora/magglass_up.xpm"), QIcon::Normal, QIcon::Off);
  glass.addPixmap(QPixmap(":/pelora/magglass_down.xpm"), QIcon::Normal, QIcon::On);
  MagGlassSB->setIcon(glass);
  MagGlassSB->setIconSize(QSize(16, 16));
  SetHint(MagGlassSB,
          "虫メガネで拡大表示|※虫メガネ拡大中の右クリックで 拡大率(２種),メガネ枠サイズ(２種) "
          "が順次切替わる");

  CreateQualityLabel();

  // Done after both panes exist, since RotateCombo comes from the view pane; it reaches the popup
  // lists as well as the boxes.
  for (QComboBox* combo : {CompressQuality, PixelFmtCombo, ScaleCombo, RotateCombo}) {
    combo->view()->setAttribute(Qt::WA_InputMethodEnabled, false);
  }
}

// Binds every control's events to the handlers, as the form design does.
void TMainWin::BindControls() {
  // Every handler below is called through Guarded.
  connect(MagGlassSB, &QToolButton::clicked, this,
          [this] { Guarded([&] { GlassButtonClicked(); }); });
  // While the glass is off its paint box is no more than a place: the views under it get the
  // pointer, however the glass was switched off.
  connect(MagGlassSB, &QToolButton::toggled, this,
          [this](bool on) { MagGlassPB->setAttribute(Qt::WA_TransparentForMouseEvents, !on); });
  connect(DirectoryListBox1, &QListWidget::clicked, this,
          [this] { Guarded([&] { FolderClicked(); }); });
  connect(FileListBox1, &TFileListBox::Click, this, [this] { Guarded([&] { FileClicked(); }); });

  for (TSplitter* splitter : {HSplitter, ViewVSplitter, FileVSplitter}) {
    // The splitter passes itself, so one handler serves all three splitters.
    splitter->OnMoved = [this](TSplitter* s) { Guarded([&] { SplitterMovedEvent(s); }); };
  }
  for (TImage* image : {Image0, Image2}) {
    image->OnProgress = [this](TImage* view, TProgressStage stage, int percent) {
      Guarded([&] { ProgressEvent(view, stage, percent); });
    };
    // A view about to take a new size is laid out by the View options first.
    image->OnComingSize = [this](TImage* view) { Guarded([&] { LayoutImage(view); }); };
  }

  // Each control's mouse events go to its own handlers; a press and hold on any of them pans.
  for (TMouseControl* control :
       std::initializer_list<TMouseControl*>{Image0, Image2, TrimPB, MagGlassPB}) {
    control->OnMouseDown = [this](QWidget* c, Qt::MouseButton b, Qt::KeyboardModifiers, QPointF) {
      Guarded([&] { HoldStart(c, b); });
    };
  }
  for (TImage* view : {Image0, Image2}) {
    // The view is captured by value, so each lambda passes its own view, not the event's widget.
    view->OnMouseMove = [this, view](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, QPointF p) {
      Guarded([&] { FollowWithGlass(view, p); });
    };
  }
  MagGlassPB->OnMouseMove = [this](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, QPointF) {
    Guarded([&] { GlassMouseMove(); });
  };
  TrimPB->OnMouseMove = [this](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, QPointF p) {
    Guarded([&] { TrimMouseMove(p); });
  };
  // Only the upper view handles mouse-up, for the eccentric fisheye's centre.
  Image0->OnMouseUp = [this](QWidget*, Qt::MouseButton b, Qt::KeyboardModifiers, QPointF p) {
    Guarded([&] { UpperViewMouseUp(b, p); });
  };
  TrimPB->OnMouseUp = [this](QWidget*, Qt::MouseButton b, Qt::KeyboardModifiers, QPointF p) {
    Guarded([&] { TrimMouseUp(b, p); });
  };
  MagGlassPB->OnMouseUp = [this](QWidget*, Qt::MouseButton b, Qt::KeyboardModifiers, QPointF) {
    Guarded([&] { GlassMouseUp(b); });
  };
  TrimPB->OnPaint = [this](TPaintBox*, QPainter& canvas) {
    Guarded([&] { PaintTrimFrame(canvas); });
  };
  MagGlassPB->OnPaint = [this](TPaintBox*, QPainter& canvas) {
    Guarded([&] { PaintGlass(canvas); });
  };

  // The option controls are bound after every control exists.
  BindOptionControls();

  // Bound last, so a resize reaches its handler only once everything else is bound.
  ClientPanel->OnResize = [this] { Guarded([&] { FormResized(); }); };
}

}  // namespace pelora
