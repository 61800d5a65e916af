// Picture loading and display: opening a file into the upper view, the reopen history, the
// views' layout, the lower view following the upper one, the file list's hover text, the
// conversions of the source picture and the metafile background colour.

#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QListWidgetItem>
#include <QScrollBar>
#include <cmath>
#include <exception>

#include "app/application.h"
#include "app/decode_feed.h"
#include "app/hint.h"
#include "app/mainwin.h"
#include "picture/hover_text.h"
#include "picture/metadata_text.h"
#include "picture/picture_error.h"
#include "picture/qt/picture_route.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "platform/gdi/qimage_bridge.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/metafile/metafile.h"
#include "search/find_files.h"
#include "search/text_helpers.h"

namespace pelora {

namespace {

constexpr int kMaxReopenItems = 16;

// The file look-up every command uses: whether the file exists and its size.
bool LookUpFile(const QString& windows_name, uint64_t& size) {
  if (windows_name.isEmpty()) return false;
  FindFiles find(windows_name.toStdString(), kKindFile);
  const bool found = find.Error() == 0;
  if (found) size = find.GetSize();
  find.Close();
  return found;
}

QString FileNameOnly(const QString& name) {
  return QString::fromStdString(ExtractFileName(name.toStdString()));
}

// A view paints a JPEG picture from its decoded pixels, which the image shares.
bool PaintJpeg(QPainter& painter, const TGraphic& graphic, const QRectF& target) {
  const auto* jpeg = GraphicAs<const TJPEGImage>(&graphic);
  if (jpeg == nullptr) return false;
  if (const std::shared_ptr<const TBitmap> pixels = jpeg->DecodedBitmap()) {
    painter.drawImage(target, SharedQImage(pixels));
  }
  return true;
}

// A metafile is played into the view's rectangle over white.
bool PaintMetafile(QPainter& painter, const TGraphic& graphic, const QRectF& target) {
  const auto* metafile = GraphicAs<const TMetafile>(&graphic);
  if (metafile == nullptr) return false;
  if (target.isEmpty()) return true;
  // Played at the screen's own resolution, one pixel of the image to each device pixel.
  const double r = painter.device()->devicePixelRatioF();
  const QSize size = (target.size() * r).toSize();
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  metafile->PlayInto(image, QRect(QPoint(0, 0), size));
  image.setDevicePixelRatio(r);
  painter.drawImage(target.topLeft(), image);
  return true;
}

bool PaintIcon(QPainter& painter, const TGraphic& graphic, const QRectF& target) {
  const auto* icon = GraphicAs<const TIcon>(&graphic);
  if (icon == nullptr) return false;
  painter.drawImage(target, ToQImage(icon->Draw24()));
  return true;
}

// The picture information's line for what the file says about its showing ("EXIF 6 ·
// Adobe RGB (1998)"), or nothing.
QString MetadataHintLine(const TPictureMetadata& metadata) {
  const std::string summary = MetadataSummary(metadata);
  return summary.empty() ? QString() : " \n " + QString::fromStdString(summary);
}

}  // namespace

TOrientationUse TMainWin::OrientationUse() const {
  return ViewFollowOrientation->isChecked() ? TOrientationUse::kFollow : TOrientationUse::kIgnore;
}

void TMainWin::RegisterPicturePainters() {
  static const bool registered = [] {
    TImage::AddGraphicPainter(PaintJpeg);
    TImage::AddGraphicPainter(PaintIcon);
    TImage::AddGraphicPainter(PaintMetafile);
    return true;
  }();
  (void)registered;
}

void TMainWin::OpenPicture(const QString& file_name) {
  if (Busy()) return;
  RegisterPicturePainters();
  EndPictureTools();
  Image0->show();
  session_->SetSource(nullptr);
  LayoutImage(Image0);
  setWindowTitle(file_name);
  const std::optional<std::string> path = ResolveWindowsPath(file_name.toStdString());
  if (!path) {
    ShowOpenedPicture(file_name, false);
    return;
  }
  // Reading a large picture (a PNG of many megapixels takes seconds) is a job that holds the
  // window, so that the window goes on painting meanwhile.
  Image0->Progress(TProgressStage::psStarting, 0);
  auto loaded = std::make_shared<std::unique_ptr<TGraphic>>();
  job_cancellable_ = false;
  job_->Start(
      [loaded, path = *path, orientation = OrientationUse()](std::stop_token) {
        *loaded = LoadPicture(path, false, orientation);
      },
      [this, loaded, file_name](TJobEnd how, std::exception_ptr) {
        Image0->Progress(TProgressStage::psEnding, 100);
        Guarded([&] {
          ShowLoadedPicture(file_name, how == TJobEnd::kDone ? std::move(*loaded) : nullptr);
        });
      });
}

void TMainWin::ShowLoadedPicture(const QString& file_name, std::unique_ptr<TGraphic> graphic) {
  if (!graphic) {
    ShowOpenedPicture(file_name, false);
    return;
  }
  session_->SetSource(std::move(graphic));
  LayoutImage(Image0);
  auto* jpeg = GraphicAs<TJPEGImage>(session_->Source());
  if (jpeg == nullptr) {
    ShowOpenedPicture(file_name, true);
    return;
  }
  // Decoded at once with the read options of the View menu, which the preview gives the
  // source anyway; the view shows it coming.
  const TPreviewOptions& read = session_->Options().jpeg;
  jpeg->SetPerformance(read.best_speed ? TJPEGPerformance::jpBestSpeed
                                       : TJPEGPerformance::jpBestQuality);
  jpeg->SetSmoothing(read.smoothing);
  jpeg->SetProgressiveDisplay(read.progressive_display);
  DecodeSource(*jpeg, [this, file_name](std::exception_ptr error) {
    ShowOpenedPicture(file_name, error == nullptr);
  });
}

void TMainWin::ShowOpenedPicture(const QString& file_name, bool decoded) {
  try {
    if (!decoded || session_->SourceEmpty()) throw EDIBUtilsError(picture_text::kIOError);
    uint64_t size = 0;
    const std::optional<std::string> path = ResolveWindowsPath(file_name.toStdString());
    if (path && LookUpFile(file_name, size)) {
      session_->SetInformation(
          FileNameOnly(file_name) + " \n " + QString::number(session_->Source()->Width()) + "×" +
          QString::number(session_->Source()->Height()) + " \n " +
          QString::fromStdString(GroupedNumberText(static_cast<int64_t>(size))) + " bytes" +
          MetadataHintLine(DescribeFileMetadata(*path)));
    }
    PictureMenu->setText(FileNameOnly(file_name));
    SetHint(PictureMenu, file_name, false);
    UpdateReopenHistory(file_name);
  } catch (const std::exception&) {
    // A picture no route can show leaves both views empty, without a message.
    session_->SetSource(nullptr);
    session_->SetInformation(QString());
    PictureMenu->setText(QString());
    SetHint(PictureMenu, QString(), false);
  }
  OwnerDrawMenuBarItems();
  SetJPEGOptions();
}

void TMainWin::DecodeSource(TJPEGImage& jpeg, std::function<void(std::exception_ptr error)> then) {
  // The worker decodes its own copy; the view keeps the picture it shows until the end.
  auto work = std::make_shared<TJPEGImage>(jpeg);
  work->FreeBitmap();
  const uint64_t generation = session_->SourceGeneration();
  TImage* view = Image0;
  auto feed = std::make_shared<TDecodeFeed>(view);
  work->OnProgress = feed->Progress();
  view->Progress(TProgressStage::psStarting, 0);
  const bool incremental = view->IncrementalDisplay();
  job_cancellable_ = false;
  job_->Start(
      [work, feed, incremental](std::stop_token stop) {
        work->OnPass = feed->Passes(stop);
        if (incremental) work->OnRows = feed->Rows(stop);
        work->DIBNeeded();
      },
      [this, view, work, feed, generation, then = std::move(then)](TJobEnd how,
                                                                   std::exception_ptr error) {
        work->OnProgress = nullptr;
        work->OnPass = nullptr;
        work->OnRows = nullptr;
        view->Progress(TProgressStage::psEnding, 100);
        view->EndPartial();
        // Nothing else puts a picture in the session while the job holds the window; a
        // source that changed all the same stays.
        auto* shown = GraphicAs<TJPEGImage>(session_->Source());
        if (how == TJobEnd::kDone && shown != nullptr &&
            session_->SourceGeneration() == generation) {
          shown->Assign(*work);
          session_->SourceUpdated();
        }
        Guarded([&] { then(error); });
      });
}

void TMainWin::UpdateReopenHistory(const QString& name) {
  QMenu* menu = SubMenu(FileReopen);
  QList<QAction*> items = menu->actions();
  if (!items.first()->isEnabled()) {
    items.first()->setEnabled(true);
    items.first()->setText(name);
    return;
  }
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    if (items[i]->text().compare(name, Qt::CaseInsensitive) != 0) continue;
    if (i == 0) return;
    menu->removeAction(items[i]);
    if (items[i] == FileReopen1) FileReopen1 = nullptr;
    items[i]->deleteLater();
    break;
  }
  auto* item = new QAction(name, menu);
  BindCommand(item, [this, item] { RunFileCommand([this, item] { ReopenCommand(item); }); });
  menu->insertAction(menu->actions().value(0, nullptr), item);
  items = menu->actions();
  if (items.size() > kMaxReopenItems) {
    QAction* last = items.last();
    menu->removeAction(last);
    if (last == FileReopen1) FileReopen1 = nullptr;
    last->deleteLater();
  }
}

void TMainWin::PruneReopenHistory() {
  QMenu* menu = SubMenu(FileReopen);
  const QList<QAction*> items = menu->actions();
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    QAction* item = items[i];
    if (!item->isEnabled()) continue;
    if (ResolveWindowsPath(item->text().toStdString())) continue;
    if (menu->actions().size() == 1) {
      item->setText("なし");
      item->setEnabled(false);
    } else {
      menu->removeAction(item);
      if (item == FileReopen1) FileReopen1 = nullptr;
      item->deleteLater();
    }
  }
}

void TMainWin::ReopenCommand(QAction* item) {
  // An item taken out of the history (and not yet deleted) opens nothing.
  if (SubMenu(FileReopen)->actions().contains(item)) OpenPicture(item->text());
}

void TMainWin::LayoutImage(TImage* view) {
  view->SetIncrementalDisplay(ViewIncrementalDisplay->isChecked());
  view->SetStretch(ViewFitImage->isChecked());
  // A picture still being decoded is laid out at the size it is coming in.
  const bool coming = !view->PartialImage().isNull();
  if (IsPictureEmpty(view) && !coming) {
    view->SetAutoSize(false);
    view->resize(1, 1);
  } else if (!view->Stretch()) {
    view->SetAutoSize(true);
  } else {
    const int w = view->PictureSize().width();
    const int h = view->PictureSize().height();
    view->SetAutoSize(false);
    view->resize(1, 1);
    const TScrollBox* box = ScrollBoxOf(view);
    // Fitted in device pixels, which are the box's pixels on an ordinary screen.
    const double r = view->devicePixelRatioF();
    const int cw = static_cast<int>(std::lround(box->ClientWidth() * r));
    const int ch = static_cast<int>(std::lround(box->ClientHeight() * r));
    const double a = static_cast<double>(w) / h;
    QSize fitted;
    if (ch > 0 && static_cast<double>(cw) / ch > a) {
      fitted = QSize(static_cast<int>(std::trunc(a * ch)), ch);
    } else {
      fitted = QSize(cw, static_cast<int>(std::trunc(cw / a)));
    }
    view->resize(view->NaturalSize(fitted));
    view->SetFitExtent(fitted);
  }
  if (view == Image0 && TrimPB->isVisible()) TrimPB->setGeometry(Image0->geometry());
  if (TScrollBox* box = ScrollBoxOf(view)) box->UpdateRange();
}

bool TMainWin::IsPictureEmpty(const TImage* view) const {
  return view->Graphic() == nullptr || view->Graphic()->Empty();
}

void TMainWin::SyncScrollHook(Qt::Orientation bar) {
  if (!ViewSyncScroll->isChecked()) return;
  const bool horizontal = bar == Qt::Horizontal;
  const QScrollBar* bar1 =
      horizontal ? ScrollBox1->horizontalScrollBar() : ScrollBox1->verticalScrollBar();
  QScrollBar* bar2 =
      horizontal ? ScrollBox2->horizontalScrollBar() : ScrollBox2->verticalScrollBar();
  // The range of a scroll bar is the extent it scrolls over: what is hidden plus the page.
  const double p1 = bar1->value();
  const double r1 = bar1->maximum() + bar1->pageStep();
  const double r2 = bar2->maximum() + bar2->pageStep();
  const double c1 = horizontal ? ScrollBox1->ClientWidth() : ScrollBox1->ClientHeight();
  const double c2 = horizontal ? ScrollBox2->ClientWidth() : ScrollBox2->ClientHeight();
  const double w0 = horizontal ? Image0->width() : Image0->height();
  const double w2 = horizontal ? Image2->width() : Image2->height();
  if (r1 <= 0 || w0 <= 0 || w2 <= 0) return;
  const double position = std::trunc(r2 * ((c1 * 0.5 / w0 + p1 / r1) - c2 * 0.5 / w2));
  bar2->setValue(static_cast<int>(std::clamp(position, -1e9, 1e9)));
}

void TMainWin::ShowFileListHover(QPoint pos) {
  try {
    const QListWidgetItem* item = FileListBox1->itemAt(pos);
    if (item == nullptr) return;
    const std::string path =
        AppendBackslash(DirectoryListBox1->Directory().toStdString()) + item->text().toStdString();
    uint64_t size = 0;
    if (!LookUpFile(QString::fromStdString(path), size)) return;
    const std::optional<std::string> file = ResolveWindowsPath(path);
    if (!file) return;
    const std::string metadata = MetadataSummary(DescribeFileMetadata(*file));
    setWindowTitle(QString::fromStdString(FileListHoverText(*file, size) +
                                          (metadata.empty() ? "" : "  " + metadata)));
  } catch (const std::exception&) {
    // The hover text is a courtesy; a file that cannot be read simply shows none.
  }
}

const TBitmap* TMainWin::ToBitmapPicture(TPixelFormat format, std::optional<uint32_t> background) {
  if (session_->SourceEmpty()) return nullptr;
  if (std::unique_ptr<TGraphic> bitmap =
          BitmapInPlaceOf(*session_->Source(), format, ColorRefToRgb(background))) {
    session_->SetSource(std::move(bitmap));
  }
  return GraphicAs<const TBitmap>(session_->Source());
}

std::unique_ptr<TBitmap> TMainWin::MetafileToBitmap(const TMetafile* metafile, TPixelFormat format,
                                                    std::optional<uint32_t> background,
                                                    std::optional<QSize> size) {
  std::optional<std::pair<int, int>> extent;
  if (size) extent = std::pair{size->width(), size->height()};
  return pelora::MetafileToBitmap(metafile, format, ColorRefToRgb(background), extent);
}

bool TMainWin::AssignMetafileToJpeg(TJPEGImage& jpeg, const TMetafile& metafile,
                                    std::optional<uint32_t> background) {
  return pelora::AssignMetafileToJpeg(jpeg, metafile, ColorRefToRgb(background));
}

void TMainWin::ChooseMetafileBkColor() {
  static constexpr int kCustom[16][3] = {
      {255, 228, 228}, {255, 239, 228}, {255, 255, 228}, {228, 255, 228},
      {228, 255, 255}, {228, 228, 255}, {255, 228, 255}, {225, 187, 149},
      {241, 241, 241}, {227, 227, 227}, {213, 213, 213}, {199, 199, 199},
      {185, 185, 185}, {171, 171, 171}, {157, 157, 157}, {143, 143, 143}};
  for (int i = 0; i < 16; ++i) {
    QColorDialog::setCustomColor(i, QColor(kCustom[i][0], kCustom[i][1], kCustom[i][2]));
  }
  QColorDialog dialog(QColor::fromRgb(session_->Options().jpeg.background), this);
  if (dialog.exec() != QDialog::Accepted) return;
  const QRgb chosen = dialog.selectedColor().rgb();
  session_->ChangeOptions([chosen](TSessionOptions& o) { o.jpeg.background = chosen & 0xFFFFFF; });
}

uint32_t TMainWin::MetafileBkColor() const {
  return *ColorRefToRgb(session_->Options().jpeg.background);
}

std::optional<uint32_t> TMainWin::ColorRefToRgb(std::optional<uint32_t> color) {
  if (!color) return std::nullopt;
  return ((*color & 0xFF) << 16) | (*color & 0xFF00) | ((*color >> 16) & 0xFF);
}

}  // namespace pelora
