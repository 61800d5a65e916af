// The commands that move a picture into or out of the program: Open, Save As, Close, Cut,
// Copy, Paste, Print and Printer Setup, and the enabling of the File and Edit menus.

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "app/application.h"
#include "app/hint.h"
#include "app/mainwin.h"
#include "app/print_placement.h"
#include "picture/clipboard_source.h"
#include "picture/qt/picture_route.h"
#include "picture/qt/system_clipboard.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "platform/gdi/qimage_bridge.h"
#include "platform/input_limits.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/metafile/metafile.h"
#include "platform/shell/file_dialog.h"
#include "platform/stream/file_target.h"
#include "platform/stream/stream.h"

namespace pelora {

namespace {

// The clipboard's formats as Windows numbers, in the clipboard's own order: an image offers a
// bitmap and a device-independent bitmap, text is plain text.
std::vector<int> ClipboardFormats() {
  std::vector<int> formats;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return formats;
  const auto add = [&](int f) {
    if (std::find(formats.begin(), formats.end(), f) == formats.end()) formats.push_back(f);
  };
  for (const QString& mime : data->formats()) {
    if (mime.startsWith("text/")) add(CF_TEXT);
    if (mime.startsWith("image/") || mime == "application/x-qt-image") {
      add(CF_BITMAP);
      add(CF_DIB);
    }
  }
  return formats;
}

void ShowMessage(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                  owner);
  box.exec();
}

// Longest file name the dialogs hand back, in characters with the terminating NUL.
constexpr size_t kFileNameBuffer = 260;

std::vector<TFileFilter> OpenFileFilters() {
  return {
      {"画像 (.JPG .JPEG .BMP .DIB .WMF .EMF .GIF)", "*.jpg;*.jpeg;*.bmp;*.dib;*.wmf;*.emf;*.gif"},
      {"JPEG (.JPG .JPEG)", "*.jpg;*.jpeg"},
      {"ビットマップ (.BMP .DIB)", "*.bmp;*.dib"},
      {"Clipart等のメタファイル (.WMF .EMF)", "*.wmf;*.emf"},
      {"GIF (.GIF)", "*.gif"},
      {"すべて (*.*)", "*.*"}};
}

}  // namespace

std::vector<TFileFilter> SaveFileFilters() {
  return {{"JPEG画像(*.JPG *.JPEG)", "*.JPG;*.JPEG"},
          {"ビットマップ(*.BMP)", "*.BMP"},
          {"すべて(*.*)", "*.*"}};
}

QRect PrintPlacement(QSize picture, QSize page) {
  double w = picture.width();
  double h = picture.height();
  const double a = w / h;
  const double page_w = page.width();
  const double page_h = page.height();
  if (page_w > w && page_h > h) {
    if (w < h) {
      h = page_h;
      w = h * a;
    }
  } else {
    w = page_w;
    h = w / a;
  }
  if (page_w < w) {
    w = page_w;
    h = w / a;
  }
  if (page_h < h) {
    h = page_h;
    w = h * a;
  }
  return {0, 0, static_cast<int>(std::trunc(w)), static_cast<int>(std::trunc(h))};
}

int TMainWin::BestClipboardFormat() const {
  const std::vector<int> on_clipboard = ClipboardFormats();
  const std::set<int> formats(on_clipboard.begin(), on_clipboard.end());
  // The picture object loads bitmaps from the clipboard; metafiles do not reach it there.
  for (const int f : {CF_BITMAP, CF_DIB}) {
    if (formats.count(f) != 0) return f;
  }
  return 0;
}

void TMainWin::FileMenuShown() {
  // A run under way is about to make the file Save As copies.
  FileSaveAs->setEnabled(PreviewRunning() || session_->TemporaryJpeg().Existing().has_value());
  FileClose->setEnabled(!session_->SourceEmpty());
  FilePrint->setEnabled(!session_->SourceEmpty() || !session_->RenditionEmpty());
}

void TMainWin::FilePrinterSetupCommand() {
  QPageSetupDialog(&Printer(), this).exec();
}

void TMainWin::OpenCommand() {
  TOpenFileName record = InitOpenFileName(this, "", kFileNameBuffer, OpenFileFilters(), "", "",
                                          "ファイルを開く", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  if (!GetOpenFileName(record)) return;
  OpenChosenFile(QString::fromStdString(record.file));
}

void TMainWin::OpenChosenFile(const QString& name) {
  const QString folder = QString::fromStdString(ExtractFileDir(name.toStdString()));
  try {
    ShowFolder(folder);
    FileListBox1->SelectFile(QString::fromStdString(ExtractFileName(name.toStdString())));
  } catch (const std::runtime_error&) {
    // A name whose folder is gone fails to open just as a vanished file does.
  }
  OpenPicture(name);
}

void TMainWin::ShowFolder(const QString& folder) {
  DirectoryListBox1->SetDirectory(folder);
  if (folder.size() < 2 || !folder.at(0).isLetter() || folder.at(1) != ':') return;
  const QList<QAction*> drives = SubMenu(DriveMenu)->actions();
  for (auto it = drives.rbegin(); it != drives.rend(); ++it) {
    if ((*it)->data().toInt() == folder.at(0).unicode()) {
      // Recorded too, so that a later drive switch that fails goes back to this item.
      (*it)->setChecked(true);
      checked_drive_ = *it;
      break;
    }
  }
}

void TMainWin::OpenFromDesktop(const QString& path) {
  const QString name = QString::fromStdString(ToWindowsPath(path.toStdString()));
  if (QFileInfo(path).isDir()) {
    ShowFolder(name);
  } else {
    OpenChosenFile(name);
  }
}

void TMainWin::OpenAtStart(const QStringList& arguments) {
  if (arguments.isEmpty()) return;
  // Opened from the event loop, as a click would be, once the window is shown.
  QTimer::singleShot(0, this,
                     [this, path = arguments.first()] { Guarded([&] { OpenFromDesktop(path); }); });
}

namespace {

// The first local file or folder of a drag, or empty.
QString DroppedPath(const QMimeData* data) {
  if (data == nullptr) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

}  // namespace

// A drop is a command: refused while a job holds the window.
void TMainWin::dragEnterEvent(QDragEnterEvent* event) {
  if (Busy() || DroppedPath(event->mimeData()).isEmpty()) return;
  event->acceptProposedAction();
}

void TMainWin::dropEvent(QDropEvent* event) {
  const QString path = DroppedPath(event->mimeData());
  if (Busy() || path.isEmpty()) return;
  event->acceptProposedAction();
  Guarded([&] { OpenFromDesktop(path); });
}

void TMainWin::SaveAsCommand() {
  if (WaitForPreview([this] { SaveAsCommand(); })) return;
  const std::string picture_name = HintOf(PictureMenu).toStdString();
  // Another codec shown: its file is what Save As offers first.
  std::vector<TFileFilter> filters = SaveFileFilters();
  std::string extension = "jpg";
  if (session_->CodecRendition()) {
    const TCodecInfo& info = CodecInfo(session_->CodecRendition()->codec);
    extension = std::string(info.extension.substr(1));
    const std::string mask = "*." + QString::fromStdString(extension).toUpper().toStdString();
    filters.insert(filters.begin(), {std::string(info.title) + "画像(" + mask + ")", mask});
  }
  std::string default_name;
  std::string folder;
  if (!picture_name.empty()) {
    default_name = ExtractFileName(ChangeExtension(picture_name, extension));
    folder = ExtractFileDir(picture_name);
  }
  TOpenFileName record = InitOpenFileName(
      this, default_name, kFileNameBuffer, filters, folder, extension, "保存ファイルを指定",
      OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN);
  if (!GetSaveFileName(record)) return;
  SaveAs(ToPosixPath(record.file));
}

void TMainWin::SaveAs(const std::string& chosen) {
  if (WaitForPreview([this, chosen] { SaveAs(chosen); })) return;
  const QString shown = QString::fromStdString(ToWindowsPath(chosen));
  const QString ext = QString::fromStdString(ExtractFileExt(chosen));
  if (ext.compare(".BMP", Qt::CaseInsensitive) == 0) {
    const TBitmap* bitmap = ToBitmapPicture(TPixelFormat::pfCustom, MetafileBkColor());
    if (bitmap == nullptr) {
      ShowMessage(this, "ビットマップ エラー");
      return;
    }
    bitmap->SaveToFile(chosen);
    return;
  }
  const std::optional<std::string> temporary = session_->TemporaryJpeg().Existing();
  if (!temporary && !session_->CodecRendition()) {
    ShowMessage(this, "JPEG画像に変換できません");
    return;
  }
  // The shown codec's file is saved byte for byte; "メタデータを保持" is for JPEG files.
  const std::string_view saved_extension =
      session_->CodecRendition() ? CodecInfo(session_->CodecRendition()->codec).extension : ".jpg";
  try {
    std::vector<uint8_t> bytes;
    if (session_->CodecRendition()) {
      bytes = session_->CodecRendition()->file;
    } else {
      bytes = ReadWholeFile(*temporary);
      const std::optional<std::string> source =
          ResolveWindowsPath(HintOf(PictureMenu).toStdString());
      if (FileKeepMetadata->isChecked() && source) {
        bytes = WithSourceMetadata(bytes, *source, OrientationUse());
      }
    }
    WriteFileAtomically(chosen, bytes.data(), bytes.size());
  } catch (const std::exception&) {
    ShowMessage(this, "保存エラー : " + shown);
    return;
  }
  if (ext.compare(QString::fromUtf8(saved_extension), Qt::CaseInsensitive) != 0) {
    ShowMessage(this, "保存: " + shown);
  }
}

QPrinter& TMainWin::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void TMainWin::PrintCommand() {
  QPrintDialog dialog(&Printer(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintPicture();
}

void TMainWin::PrintPicture() {
  if (WaitForPreview([this] { PrintPicture(); })) return;
  TImage* view = !session_->RenditionEmpty() ? Image2 : Image0;
  if (IsPictureEmpty(view)) return;
  QPainter painter;
  if (!painter.begin(&Printer())) return;
  try {
    const QRect page = Printer().pageLayout().paintRectPixels(Printer().resolution());
    const QSize size(view->Graphic()->Width(), view->Graphic()->Height());
    const QRect target = PrintPlacement(size, page.size());
    // The picture itself goes on the page, never the view's screen image: a bitmap or JPEG
    // with its own pixels, a metafile played onto the page as vectors over its background
    // colour, or, when it needs the pixels under it, rendered at the size it takes there.
    const auto* metafile = GraphicAs<const TMetafile>(view->Graphic());
    if (metafile != nullptr && !metafile->NeedsPixels()) {
      painter.fillRect(target, QColor::fromRgb(session_->Options().jpeg.background));
      metafile->PlayOnto(painter, target);
    } else {
      const QImage image = PictureImage(*view->Graphic(), target.size());
      if (!image.isNull()) painter.drawImage(target, image);
    }
  } catch (const std::exception&) {
    // A failure while drawing only spoils the page; the job is ended below in every case.
  }
  painter.end();
}

QImage TMainWin::PictureImage(const TGraphic& graphic, QSize metafile_size) {
  if (const auto* bitmap = GraphicAs<const TBitmap>(&graphic)) return ToQImage(*bitmap);
  if (const auto* jpeg = GraphicAs<const TJPEGImage>(&graphic)) {
    return SharedQImage(jpeg->DecodedBitmap());
  }
  if (const auto* icon = GraphicAs<const TIcon>(&graphic)) return ToQImage(icon->Draw24());
  if (const auto* metafile = GraphicAs<const TMetafile>(&graphic)) {
    // Played over the background colour it is compressed over, at most at kMaxPrintMetafilePixels;
    // a larger page area gets it stretched from that.
    QSize size =
        metafile_size.isEmpty() ? QSize(metafile->Width(), metafile->Height()) : metafile_size;
    const double pixels = double(size.width()) * size.height();
    if (pixels > kMaxPrintMetafilePixels) {
      const double k = std::sqrt(kMaxPrintMetafilePixels / pixels);
      size = QSize(std::max(1, int(size.width() * k)), std::max(1, int(size.height() * k)));
    }
    const std::unique_ptr<TBitmap> rendered =
        MetafileToBitmap(metafile, TPixelFormat::pf24bit, MetafileBkColor(), size);
    return rendered ? ToQImage(*rendered) : QImage();
  }
  return {};
}

void TMainWin::EditMenuShown() {
  const bool has_picture = !session_->SourceEmpty();
  for (QAction* item : {EditCut, EditCopy, EditModifyM, EditFilterM, EditTrimM, EditResizeM}) {
    item->setEnabled(has_picture);
  }
  QString hint = "クリップボードの画像を表示する {";
  for (const int f : ClipboardFormats()) hint += " " + QString::number(f);
  SetHint(EditPaste, hint + " }");
  EditPaste->setEnabled(BestClipboardFormat() != 0);
}

void TMainWin::CopyCommand(bool cut) {
  if (session_->SourceEmpty()) return;
  CopyPicture();
  if (cut) OpenPicture(QString());
}

void TMainWin::CopyPicture() {
  // The picture at its own size; a metafile over the metafile background colour.
  const QImage image = PictureImage(*session_->Source(), QSize());
  if (!image.isNull()) QGuiApplication::clipboard()->setImage(image);
}

void TMainWin::PastePicture() {
  if (BestClipboardFormat() == 0) return;
  TBitmap bitmap = FromQImage(ClipboardPicture(), 0xFFFFFF);
  if (bitmap.Empty()) throw EInvalidGraphic("Unsupported clipboard format");
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  EndPictureTools();
  session_->SetSource(std::make_unique<TBitmap>(std::move(bitmap)));
  LayoutImage(Image0);
  SetJPEGOptions();
  session_->SetInformation(QString::asprintf("clipboard picture\n%d×%d", w, h));
  PictureMenu->setText(QString());
  SetHint(PictureMenu, QString(), false);
}

}  // namespace pelora
