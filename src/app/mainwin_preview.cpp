// The JPEG comparison: the source picture is compressed with the chosen options, written to
// the temporary file, read back and decoded into the lower view, and the file's size shown.

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

#include "app/hint.h"
#include "app/mainwin.h"
#include "platform/fs/paths.h"
#include "platform/jpeg/jpeg_preview.h"
#include "platform/shell/picture_route.h"
#include "search/find_files.h"
#include "search/text_helpers.h"

namespace pelora {

namespace {

bool LookUpSize(const QString& windows_name, uint64_t& size) {
  FindFiles find(windows_name.toStdString(), kKindFile);
  const bool found = find.Error() == 0;
  if (found) size = find.GetSize();
  find.Close();
  return found;
}

}  // namespace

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
}

void TMainWin::RunPreview() {
  RegisterPicturePainters();
  FileSizeL->setText("-");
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
  std::string posix_name;
  try {
    const uint8_t q0 = j->CompressionQuality();
    const uint8_t q = QualityFromText(CompressQuality->currentText().toStdString()).value_or(q0);
    j->SetCompressionQuality(q);
    CompressQuality->setEditText(QString::number(q));
    j->SetGrayscale(GrayedCB->isChecked());
    j->SetPerformance(ViewBestSpeedJPEG->isChecked() ? TJPEGPerformance::jpBestSpeed
                                                     : TJPEGPerformance::jpBestQuality);
    j->SetSmoothing(ViewSmoothingJPEG->isChecked());
    j->SetProgressiveEncoding(ViewProgressiveEncodingJPEG->isChecked());
    j->SetProgressiveDisplay(ViewProgressiveJPEG->isChecked());
    j->SetPixelFormat(TJPEGPixelFormat::jf24Bit);
    if (dynamic_cast<TIcon*>(Image0->Graphic()) != nullptr) {
      ToBitmapPicture(Image0, TPixelFormat::pfCustom, std::nullopt);
    }
    TakeSourcePicture(*j, *Image0->Graphic(), *ColorRefToRgb(MetafileBkColor));
    if (auto* s = dynamic_cast<TJPEGImage*>(Image0->Graphic())) {
      s->SetPerformance(j->Performance());
      s->SetSmoothing(j->Smoothing());
      s->SetProgressiveEncoding(j->ProgressiveEncoding());
      s->SetProgressiveDisplay(j->ProgressiveDisplay());
      j->SetPixelFormat(PixelFmtCombo->currentIndex() != 0 ? TJPEGPixelFormat::jf8Bit
                                                           : TJPEGPixelFormat::jf24Bit);
      j->SetScale(static_cast<TJPEGScale>(std::clamp(ScaleCombo->currentIndex(), 0, 3)));
    } else {
      PixelFmtCombo->setCurrentIndex(0);
      ScaleCombo->setCurrentIndex(0);
    }
    posix_name = RoundTripOnWorker(*j);
  } catch (const std::exception&) {
    PreviewFailed();
    return;
  }
  Image2->SetGraphic(std::move(j));
  LayoutImage(Image2);
  const QString name = QString::fromStdString(ToWindowsPath(posix_name));
  uint64_t size = 0;
  if (LookUpSize(name, size)) {
    TempJpegName = name;
    FileSizeL->setText(QString::fromStdString(GroupedNumberText(static_cast<int64_t>(size))));
    SetHint(Image2, "変換JPEG \n " + QString::number(Image2->Graphic()->Width()) + "×" +
                        QString::number(Image2->Graphic()->Height()) + " \n " + FileSizeL->text() +
                        " バイト");
  }
}

std::string TMainWin::RoundTripOnWorker(TJPEGImage& j) {
  std::string previous;
  if (!TempJpegName.isEmpty()) {
    previous = ResolveWindowsPath(TempJpegName.toStdString()).value_or(std::string());
  }
  TempJpegName.clear();
  // Progress reports travel to the user-interface thread through a receiver that lives only
  // as long as the run, so reports still queued at its end are dropped with it.
  auto progress_receiver = std::make_unique<QObject>();
  QObject* receiver = progress_receiver.get();
  j.OnProgress = [this, receiver](int percent) {
    QMetaObject::invokeMethod(
        receiver, [this, percent] { Image2->Progress(TProgressStage::psRunning, percent); },
        Qt::QueuedConnection);
  };
  Image2->Progress(TProgressStage::psStarting, 0);
  TRoundTripResult result;
  std::exception_ptr error;
  QEventLoop loop;
  std::thread worker([&] {
    try {
      result = CompressThroughTemporaryFile(j, previous);
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  j.OnProgress = nullptr;
  progress_receiver.reset();
  Image2->Progress(TProgressStage::psEnding, 100);
  if (error) std::rethrow_exception(error);
  return result.file_name;
}

void TMainWin::PreviewFailed() {
  Image2->SetGraphic(nullptr);
  SetHint(Image2, "変換JPEG");
  Image2->SetAutoSize(false);
  Image2->setGeometry(0, 0, ScrollBox2->ClientWidth(), ScrollBox2->ClientHeight());
  if (!TempJpegName.isEmpty()) {
    if (const std::optional<std::string> file = ResolveWindowsPath(TempJpegName.toStdString())) {
      std::remove(file->c_str());
    }
    TempJpegName.clear();
  }
}

}  // namespace pelora
