#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/application.h"
#include "app/hint.h"
#include "app/mainwin.h"
#include "imaging/qt/size_dialog.h"
#include "platform/fs/paths.h"
#include "platform/jpeg/jpeg_image.h"

namespace pelora {

namespace {

// Real numbers become pixel counts and proportions by truncation toward zero.
int Trunc(double value) {
  return static_cast<int>(std::trunc(value));
}

constexpr int kMinClientHeight = 80;

}  // namespace

void TMainWin::FormCreate() {
  // The application-wide filter also ends the upper view's scroll actions (the lower view
  // follows then, see EndsUpperScrollAction).
  hint_handler_installed_ = true;
  qApp->installEventFilter(this);

  PictureMenu->setText(" ");
  FileSizeL->setText("-");
  PixelFmtCombo->setCurrentIndex(0);
  ScaleCombo->setCurrentIndex(0);
  CompressQuality->setMaxVisibleItems(CompressQuality->count());
  CompressQuality->setCurrentIndex(std::min(CompressQuality->count() - 1, 15));
  FileListBox1->SetMask(PictureFileMask());
  Image0->SetStretch(ViewFitImage->isChecked());
  ScrollBox2->SetBorder(false);
  PanelViewBase->AddAligned(ScrollBox2, TAlign::alClient);
  SplitterMovedEvent(ViewVSplitter);
  SplitterMovedEvent(FileVSplitter);
  SplitterMovedEvent(HSplitter);
  BuildDriveMenu();
  OwnerDrawMenuBarItems();
}

TMainWin::~TMainWin() {
  // A box that loses the focus as the window goes reports a choice of its list for the text
  // typed into it; nothing of the window is left to run it.
  for (QObject* control :
       std::initializer_list<QObject*>{CompressQuality, PixelFmtCombo, GrayedCB, ScaleCombo}) {
    control->disconnect(this);
  }
  // The jobs stop first: their workers read what the window is about to free.
  job_.reset();
  preview_job_.reset();
  EndDrag();
  // The session frees its pictures; the views, told, let go of them first.
  session_->SetSource(nullptr);
  session_->SetRendition(nullptr);
  session_->TemporaryJpeg().Delete();
  SetCheckMarks(QPixmap(), QPixmap());
  hint_handler_installed_ = false;
  qApp->removeEventFilter(this);
  // The menu items end after the command table, as children of the window's widgets; their
  // ends must not reach the table any more.
  for (const auto& entry : commands_) disconnect(entry.first, &QObject::destroyed, this, nullptr);
}

void TMainWin::GlassButtonClicked() {
  if (Busy()) return;
  // Switched off, the glass goes back to the view pane and vanishes at the next mouse move.
  if (!MagGlassSB->isChecked() && MagGlassPB->parentWidget() != PanelViewBase) {
    const bool visible = MagGlassPB->isVisible();
    MagGlassPB->setParent(PanelViewBase);
    MagGlassPB->setVisible(visible);
  }
}

void TMainWin::FolderClicked() {
  if (Busy()) return;
  const int row = DirectoryListBox1->ItemAtPointer();
  if (row >= 0) DirectoryListBox1->SetDirectory(DirectoryListBox1->ItemPath(row));
}

void TMainWin::FileClicked() {
  if (Busy()) return;
  OpenPicture(FileListBox1->FileName());
}

void TMainWin::AngleBoxLeft() {
  if (Busy()) return;
  CloseAngleBox();
}

void TMainWin::FormResized() {
  if (ClientPanel->height() < kMinClientHeight) {
    // Set once the current change of size is through; a nested resize would be lost.
    QTimer::singleShot(0, this, [this] {
      const int client_height = ClientPanel->height();
      if (client_height < kMinClientHeight) {
        resize(width(), height() + kMinClientHeight - client_height);
      }
    });
  }
  for (TSplitter* splitter : {HSplitter, ViewVSplitter, FileVSplitter}) {
    const double r = splitter->Tag * 0.001;
    if (r < 0.01 || r > 0.99) continue;
    if (splitter == ViewVSplitter) {
      ScrollBox1->resize(ScrollBox1->width(), Trunc(PanelViewBase->ClientHeight() * r));
      PanelViewBase->Realign();
      SplitterMovedEvent(ViewVSplitter);
    } else if (splitter == FileVSplitter) {
      DirectoryListBox1->resize(DirectoryListBox1->width(),
                                Trunc(PanelFileBase->ClientHeight() * r));
      PanelFileBase->Realign();
    } else {
      // The file pane moves only a quarter of the way to its proportion at each resize.
      const double client_width = ClientPanel->ClientWidth();
      if (client_width <= 0) continue;
      const double f = PanelFileBase->width() / client_width;
      const double moved = f + (r - f) * 0.25;
      PanelFileBase->resize(Trunc(client_width * moved), PanelFileBase->height());
      ClientPanel->Realign();
    }
  }
  LayoutImage(Image0);
  LayoutImage(Image2);
}

void TMainWin::SplitterMovedEvent(QObject* sender) {
  auto* splitter = qobject_cast<TSplitter*>(sender);
  if (splitter == nullptr) return;
  const auto* parent = static_cast<const TAlignPanel*>(splitter->parentWidget());
  const bool top = splitter->Align() == TAlign::alTop;
  const int extent = top ? parent->ClientHeight() : parent->ClientWidth();
  if (extent > 0) {
    const int position = top ? splitter->y() : splitter->x();
    splitter->Tag = Trunc(static_cast<double>(position) / extent * 1000);
  }
  if (splitter != ViewVSplitter) return;
  const int t = ViewVSplitter->y();
  for (QWidget* control : std::initializer_list<QWidget*>{FileSizeL, GrayedCB, QualityL}) {
    control->move(control->x(), t + 6);
  }
  for (QWidget* control :
       std::initializer_list<QWidget*>{CompressQuality, PixelFmtCombo, ScaleCombo, MagGlassSB}) {
    control->move(control->x(), t + 5);
  }
  LayoutImage(Image0);
  LayoutImage(Image2);
}

void TMainWin::ProgressEvent(QObject* sender, TProgressStage stage, int percent) {
  if (sender != Image0 && sender != Image2) return;
  switch (stage) {
    case TProgressStage::psStarting:
      kept_caption_ = windowTitle();
      break;
    case TProgressStage::psRunning:
      setWindowTitle(QString::asprintf(" 読込中.. %d%%", percent));
      break;
    case TProgressStage::psEnding:
      setWindowTitle(kept_caption_);
      kept_caption_.clear();
      break;
  }
}

void TMainWin::RunCommand(QAction* item) {
  commands_.at(item)();
}

void TMainWin::RunFileCommand(const std::function<void()>& command) {
  if (Busy()) return;
  command();
}

void TMainWin::RunEditCommand(const std::function<bool()>& command, QAction* toggle,
                              const std::function<void()>& toggled) {
  if (Busy()) return;
  if (SizeF == nullptr) SizeF = std::make_unique<TSizeF>();
  bool common_end = false;
  try {
    common_end = command();
  } catch (...) {
    // A command that fails before its job starts ends through the common end all the same,
    // so the busy page never outlives it.
    if (!Busy()) CommonEnd();
    throw;
  }
  // A command that started a job comes to the common end when the job ends.
  if (!common_end || Busy()) return;
  CommonEnd();
  if (toggle == nullptr) return;
  toggle->setChecked(!toggle->isChecked());
  toggled();
}

bool TMainWin::RefusedWhileBusy(QObject* watched, const QEvent* event) {
  const auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  QWidget* window = widget->window();
  const bool busy_page = SizeF != nullptr && window == SizeF.get() && SizeF->isVisible() &&
                         SizeF->Page() == TSizeF::kPageBusy;
  if (window != this && !busy_page) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape) CancelJob();
      return true;
    case QEvent::MouseButtonPress:
      if (busy_page) CancelJob();
      return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

// The end every Edit, View and Help command shares.
void TMainWin::CommonEnd() {
  if (SizeF != nullptr) SizeF->CloseDialog(kCloseCancel);
  OwnerDrawMenuBarItems();
}

void TMainWin::ViewLayoutToggled() {
  LayoutImage(Image0);
  LayoutImage(Image2);
}

void TMainWin::ViewReadToggled(bool redecode, bool orientation) {
  // A JPEG source is read anew the other way up before the rendition takes it; another
  // picture follows the item when it is opened next.
  auto* jpeg = GraphicAs<TJPEGImage>(session_->Source());
  if (orientation && jpeg != nullptr) {
    jpeg->SetFollowOrientation(ViewFollowOrientation->isChecked());
  }
  SetJPEGOptions();
  // The run gave a JPEG source the new read options; the upper view shows it decoded with them,
  // and with progressive display switched on it shows the passes (off, the picture is the same).
  auto* source = GraphicAs<TJPEGImage>(session_->Source());
  if (redecode && source != nullptr && source->HasData()) {
    DecodeSource(*source, [](std::exception_ptr error) {
      if (error) std::rethrow_exception(error);
    });
  }
}

void TMainWin::OwnerDrawMenuBarItems() {
  menuBar()->update();
}

void TMainWin::WindowKeyPress(QChar& key) {
  if (Busy()) return;
  TrimAndPickKeys(key);
  GlassAndPreviewKeys(key);
}

void TMainWin::QualityBoxKeyPress(QChar& key) {
  if (Busy()) return;
  TrimAndPickKeys(key);
  if (key == QChar('\r')) {
    // Handled here alone, so the box does not also report the Enter as a choice.
    key = QChar(0);
    SetJPEGOptions();
  }
  GlassAndPreviewKeys(key);
}

void TMainWin::AngleBoxKeyPress(QChar& key) {
  if (Busy()) return;
  TrimAndPickKeys(key);
  AngleKeys(key);
  GlassAndPreviewKeys(key);
}

// Key preview: the window sees each key first, then the focused quality or angle box.
bool TMainWin::PreviewKeyPress(QObject* receiver, const QKeyEvent* event) {
  QWidget* focus = QApplication::focusWidget();
  if (receiver != focus && !(focus == nullptr && receiver == this)) return false;
  if (event->text().isEmpty()) return false;
  QChar key = event->text().at(0);
  WindowKeyPress(key);
  if (key != QChar(0) && focus != nullptr) {
    if (focus == CompressQuality || CompressQuality->isAncestorOf(focus)) {
      QualityBoxKeyPress(key);
    } else if (focus == RotateCombo || RotateCombo->isAncestorOf(focus)) {
      AngleBoxKeyPress(key);
    }
  }
  return key == QChar(0);
}

void TMainWin::SetApplicationHint(const QString& hint) {
  if (hint == application_hint_) return;
  application_hint_ = hint;
  if (hint_handler_installed_) ShowHintInCaption();
}

void TMainWin::ShowHintInCaption() {
  setWindowTitle(GetLongHint(application_hint_));
}

// The hint follows the control under the pointer as it enters and leaves controls.
void TMainWin::HintEventFor(QWidget* widget) {
  if (widget->window() != this) return;
  QWidget* under = QApplication::widgetAt(QCursor::pos());
  SetApplicationHint(under != nullptr && under->window() == this ? InheritedHintOf(under)
                                                                 : QString());
}

bool TMainWin::EndsUpperScrollAction(const QObject* watched, const QEvent* event) const {
  const bool bar =
      watched == ScrollBox1->horizontalScrollBar() || watched == ScrollBox1->verticalScrollBar();
  if (event->type() == QEvent::MouseButtonRelease) return bar;
  return event->type() == QEvent::Wheel && (bar || watched == ScrollBox1->viewport());
}

void TMainWin::SyncAfterScrollAction() {
  // Runs once the event has moved the bar.
  QMetaObject::invokeMethod(
      this,
      [this] {
        for (const Qt::Orientation bar : {Qt::Horizontal, Qt::Vertical}) {
          Guarded([&] { SyncScrollHook(bar); });
        }
      },
      Qt::QueuedConnection);
}

bool TMainWin::eventFilter(QObject* watched, QEvent* event) {
  if (Busy() && RefusedWhileBusy(watched, event)) return true;
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget == nullptr || widget->window() != this) break;
      bool eaten = false;
      Guarded([&] { eaten = PreviewKeyPress(watched, static_cast<QKeyEvent*>(event)); });
      if (eaten) return true;
      break;
    }
    case QEvent::Enter:
    case QEvent::Leave:
      if (auto* widget = qobject_cast<QWidget*>(watched)) HintEventFor(widget);
      break;
    case QEvent::FocusIn:
      // As the desktop's combo box does: the whole text is selected, so typing replaces it.
      if (watched == RotateCombo) RotateCombo->lineEdit()->selectAll();
      break;
    case QEvent::FocusOut:
      if (watched == RotateCombo &&
          static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        Guarded([&] { AngleBoxLeft(); });
      }
      break;
    case QEvent::Wheel:
      if (EndsUpperScrollAction(watched, event)) SyncAfterScrollAction();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      if (EndsUpperScrollAction(watched, event)) SyncAfterScrollAction();
      // The left button's state as the press-and-hold drag start watches it.
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        left_button_down_ = event->type() != QEvent::MouseButtonRelease;
      }
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget != nullptr && DragMouseEvent(widget, event)) return true;
      break;
    }
    case QEvent::MouseMove:
      if (auto* widget = qobject_cast<QWidget*>(watched)) {
        bool taken = false;
        Guarded([&] { taken = DragMouseEvent(widget, event); });
        if (taken) return true;
      }
      if (watched == FileListBox1->viewport()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        Guarded([&] { ShowFileListHover(mouse->position().toPoint()); });
      }
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace pelora
