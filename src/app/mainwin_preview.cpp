// The JPEG comparison: the source picture is compressed with the chosen options, written to
// the temporary file, read back and decoded into the lower view, and the file's size shown.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>

#include "app/application.h"
#include "app/decode_feed.h"
#include "app/hint.h"
#include "app/mainwin.h"
#include "imaging/qt/busy_work.h"
#include "picture/qt/picture_route.h"
#include "picture/qt/preview.h"
#include "platform/jpeg/jpeg_preview.h"
#include "search/text_helpers.h"

namespace pelora {

void TMainWin::SetJPEGOptions(QObject*) {
  // A run asked for while one is under way runs again once that one is done, with the
  // options as they are then.
  if (preview_running_) {
    preview_again_ = true;
    return;
  }
  preview_running_ = true;
  do {
    preview_again_ = false;
    RunPreview();
  } while (preview_again_);
  preview_running_ = false;
  // Commands that need the rendition and came during the run go on now, from the event loop.
  std::vector<std::function<void()>> waiting;
  waiting.swap(after_preview_);
  for (std::function<void()>& command : waiting) {
    QMetaObject::invokeMethod(
        this, [command] { Guarded(command); }, Qt::QueuedConnection);
  }
}

bool TMainWin::WaitForPreview(std::function<void()> command) {
  if (!preview_running_) return false;
  after_preview_.push_back(std::move(command));
  return true;
}

void TMainWin::RunPreview() {
  RegisterPicturePainters();
  FileSizeL->setText("-");
  ClearPreviewQuality();
  Image0->unsetCursor();
  if (Image0->Graphic() == nullptr) {
    Image2->SetGraphic(nullptr);
    LayoutImage(Image2);
    return;
  }
  auto* installed = dynamic_cast<TJPEGImage*>(Image2->Graphic());
  if (installed == nullptr) {
    Image2->SetGraphic(std::make_unique<TJPEGImage>());
    installed = static_cast<TJPEGImage*>(Image2->Graphic());
  }
  // The run works on its own copy of the rendition, so the lower view can go on painting the
  // last one while a large picture is compressed on a worker thread.
  auto j = std::make_unique<TJPEGImage>(*installed);
  TPreviewFigures figures;
  try {
    TPreviewOptions o;
    const uint8_t q0 = j->CompressionQuality();
    o.quality = QualityFromText(CompressQuality->currentText().toStdString()).value_or(q0);
    CompressQuality->setEditText(QString::number(o.quality));
    o.grayscale = GrayedCB->isChecked();
    o.best_speed = ViewBestSpeedJPEG->isChecked();
    o.smoothing = ViewSmoothingJPEG->isChecked();
    o.progressive_encoding = ViewProgressiveEncodingJPEG->isChecked();
    o.progressive_display = ViewProgressiveJPEG->isChecked();
    o.eight_bit = PixelFmtCombo->currentIndex() != 0;
    o.scale = static_cast<TJPEGScale>(std::clamp(ScaleCombo->currentIndex(), 0, 3));
    o.background = *ColorRefToRgb(MetafileBkColor);
    // The view shows an icon as the bitmap the preview compresses.
    if (dynamic_cast<TIcon*>(Image0->Graphic()) != nullptr) {
      ToBitmapPicture(Image0, TPixelFormat::pfCustom, std::nullopt);
    }
    if (!TakePreviewSource(*j, *Image0->Graphic(), o, TSourceHandover::kCopy)) {
      PixelFmtCombo->setCurrentIndex(0);
      ScaleCombo->setCurrentIndex(0);
    }
    j->SetOptimizeCoding(ViewOptimizeCodingJPEG->isChecked());
    figures = RoundTripOnWorker(*j);
  } catch (const std::exception&) {
    PreviewFailed();
    return;
  }
  Image2->SetGraphic(std::move(j));
  ShowPreviewQuality();
  LayoutImage(Image2);
  if (figures.size >= 0) {
    FileSizeL->setText(QString::fromStdString(GroupedNumberText(figures.size)));
    SetHint(Image2, "変換JPEG \n " + QString::number(figures.width) + "×" +
                        QString::number(figures.height) + " \n " + FileSizeL->text() + " バイト");
  }
}

TPreviewFigures TMainWin::RoundTripOnWorker(TJPEGImage& j) {
  // Reports travel to the user-interface thread through a feed that lives only as long as the
  // run, so reports still queued at its end are dropped with it.
  auto feed = std::make_unique<TDecodeFeed>(Image2);
  j.OnProgress = feed->Progress();
  Image2->Progress(TProgressStage::psStarting, 0);
  const TQualityRequest quality = QualityRequest();
  const bool incremental = Image2->IncrementalDisplay();
  // The round trip's work runs on a worker thread, with the figures measured there too.
  const auto on_worker = [&](const std::function<void()>& work) {
    RunOnWorkerThread([&] {
      // The pixels that go into the compressor, kept for the figures: the round trip replaces
      // J's pixels with the rendition.
      j.DIBNeeded();
      std::shared_ptr<const TBitmap> compressed = j.DecodedBitmap();
      const bool full_scale = j.Scale() == TJPEGScale::jsFullSize;
      // The source is decoded; what decodes from here on is the rendition, which the lower
      // view shows coming.
      j.OnPass = feed->Passes();
      if (incremental) j.OnRows = feed->Rows();
      work();
      if (compressed) MeasurePreview(quality, *compressed, j, full_scale);
      if (keep_compressed_) compressed_ = std::move(compressed);
    });
  };
  TPreviewFigures figures;
  std::exception_ptr error;
  try {
    figures = RunPreviewRoundTrip(j, TempJpegName, on_worker);
  } catch (...) {
    error = std::current_exception();
  }
  j.OnProgress = nullptr;
  j.OnPass = nullptr;
  j.OnRows = nullptr;
  feed.reset();
  Image2->Progress(TProgressStage::psEnding, 100);
  Image2->EndPartial();
  if (error) std::rethrow_exception(error);
  return figures;
}

void TMainWin::PreviewFailed() {
  Image2->SetGraphic(nullptr);
  SetHint(Image2, "変換JPEG");
  Image2->SetAutoSize(false);
  Image2->setGeometry(0, 0, ScrollBox2->ClientWidth(), ScrollBox2->ClientHeight());
  TempJpegName.Delete();
}

}  // namespace pelora
