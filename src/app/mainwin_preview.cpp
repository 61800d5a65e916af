// The JPEG comparison: the source picture is compressed with the chosen options, written to
// the temporary file, read back and decoded into the lower view, and the file's size shown.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "app/application.h"
#include "app/decode_feed.h"
#include "app/hint.h"
#include "app/mainwin.h"
#include "picture/preview.h"
#include "picture/qt/picture_route.h"
#include "platform/cancel.h"
#include "platform/jpeg/jpeg_preview.h"
#include "search/text_helpers.h"

namespace pelora {

// What one preview run carries from its start to its end; the worker reads and writes only
// this, never the window.
struct TMainWin::TPreviewRun {
  std::unique_ptr<TJPEGImage> j;      // the run's own copy of the rendition
  std::unique_ptr<TDecodeFeed> feed;  // the rendition's rows on their way to the lower view
  TTemporaryJpeg temporary;           // the temporary file, the window's for the run
  TQualityRequest quality;
  bool incremental = false;
  bool keep_compressed = false;
  TPreviewFigures figures;
  // The round trip is through; a stop asked for after it only left out the figures.
  bool complete = false;
  QString quality_text;
  std::shared_ptr<const TBitmap> difference_map;
  std::shared_ptr<const TBitmap> compressed;
  // Another codec than JPEG shown: the JPEG round trip runs as ever (its size is the budget of
  // "same size"), then the same pixels go through that codec's.
  TCodec codec = TCodec::kJpeg;
  bool same_size = false;
  int codec_quality = 0;
  std::optional<TCodecRendition> shown;
};

void TMainWin::BindOptionControls() {
  // Each control writes its own option into the session whatever changed it (the user, the
  // session's options shown, a test), so the session holds what the controls show.
  connect(CompressQuality, &QComboBox::editTextChanged, this, [this](const QString& text) {
    // Text that is no number stands for the rendition's quality, as the last run made it (before
    // the first, a new rendition's own). The box keeps what is typed until a run shows the
    // number.
    const auto* shown = GraphicAs<TJPEGImage>(session_->Rendition());
    const uint8_t quality = QualityFromText(text.toStdString())
                                .value_or(shown != nullptr ? shown->CompressionQuality()
                                                           : TJPEGImage().CompressionQuality());
    const bool was_typing = std::exchange(quality_typed_, true);
    session_->ChangeOptions([quality](TSessionOptions& o) { o.jpeg.quality = quality; });
    quality_typed_ = was_typing;
  });
  connect(PixelFmtCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
    session_->ChangeOptions([index](TSessionOptions& o) { o.jpeg.eight_bit = index != 0; });
  });
  connect(ScaleCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
    session_->ChangeOptions([index](TSessionOptions& o) {
      o.jpeg.scale = static_cast<TJPEGScale>(std::clamp(index, 0, 3));
    });
  });
  connect(GrayedCB, &QCheckBox::toggled, this, [this](bool on) {
    session_->ChangeOptions([on](TSessionOptions& o) { o.jpeg.grayscale = on; });
  });
  const std::pair<QAction*, bool TPreviewOptions::*> read_items[] = {
      {ViewBestSpeedJPEG, &TPreviewOptions::best_speed},
      {ViewSmoothingJPEG, &TPreviewOptions::smoothing},
      {ViewProgressiveEncodingJPEG, &TPreviewOptions::progressive_encoding},
      {ViewProgressiveJPEG, &TPreviewOptions::progressive_display},
  };
  for (const auto& [item, option] : read_items) {
    connect(item, &QAction::toggled, this, [this, option = option](bool on) {
      session_->ChangeOptions([option, on](TSessionOptions& o) { o.jpeg.*option = on; });
    });
  }
  connect(ViewOptimizeCodingJPEG, &QAction::toggled, this, [this](bool on) {
    session_->ChangeOptions([on](TSessionOptions& o) { o.optimize_coding = on; });
  });
  for (const TCodecInfo& info : Codecs()) {
    connect(CodecItem(info.codec), &QAction::toggled, this, [this, codec = info.codec](bool on) {
      if (on) session_->ChangeOptions([codec](TSessionOptions& o) { o.codec = codec; });
    });
  }
  connect(ViewSameSize, &QAction::toggled, this, [this](bool on) {
    session_->ChangeOptions([on](TSessionOptions& o) { o.same_size = on; });
  });

  // A choice in the control strip is a command: refused while a job holds the window. (The View
  // items run theirs where the menu is built.)
  const auto run = [this] {
    if (!Busy()) Guarded([&] { SetJPEGOptions(); });
  };
  connect(CompressQuality, &QComboBox::activated, this, run);
  connect(PixelFmtCombo, &QComboBox::activated, this, run);
  connect(GrayedCB, &QCheckBox::clicked, this, run);
  connect(ScaleCombo, &QComboBox::activated, this, run);
}

void TMainWin::ShowOptions() {
  const TSessionOptions o = session_->Options();
  // The quality box keeps a text that means the quality ("300" is 255) and what is being typed.
  if (!quality_typed_ &&
      QualityFromText(CompressQuality->currentText().toStdString()) != o.jpeg.quality) {
    CompressQuality->setEditText(QString::number(o.jpeg.quality));
  }
  PixelFmtCombo->setCurrentIndex(o.jpeg.eight_bit ? 1 : 0);
  ScaleCombo->setCurrentIndex(static_cast<int>(o.jpeg.scale));
  GrayedCB->setChecked(o.jpeg.grayscale);
  ViewBestSpeedJPEG->setChecked(o.jpeg.best_speed);
  ViewSmoothingJPEG->setChecked(o.jpeg.smoothing);
  ViewProgressiveEncodingJPEG->setChecked(o.jpeg.progressive_encoding);
  ViewProgressiveJPEG->setChecked(o.jpeg.progressive_display);
  ViewOptimizeCodingJPEG->setChecked(o.optimize_coding);
  CodecItem(o.codec)->setChecked(true);
  ViewSameSize->setChecked(o.same_size);
}

void TMainWin::SetJPEGOptions() {
  // A run asked for while one is under way runs again once that one is done, with the
  // options as they are then.
  if (PreviewRunning()) {
    preview_again_ = true;
    return;
  }
  preview_again_ = false;
  StartPreview();
}

bool TMainWin::WaitForPreview(std::function<void()> command) {
  if (!PreviewRunning()) return false;
  after_preview_.push_back(std::move(command));
  return true;
}

void TMainWin::StartPreview() {
  RegisterPicturePainters();
  FileSizeL->setText("-");
  ClearPreviewQuality();
  Image0->unsetCursor();
  auto run = std::make_shared<TPreviewRun>();
  run->keep_compressed = target_budget_.has_value();
  // What follows every run, whatever came of it.
  const auto settle = [this] {
    if (preview_again_) {
      Guarded([&] { SetJPEGOptions(); });
      return;
    }
    // Commands that need the rendition and came during the run go on now, from the event
    // loop.
    std::vector<std::function<void()>> waiting;
    waiting.swap(after_preview_);
    for (std::function<void()>& command : waiting) {
      QMetaObject::invokeMethod(
          this, [command] { Guarded(command); }, Qt::QueuedConnection);
    }
  };
  if (session_->Source() == nullptr) {
    session_->SetRendition(nullptr);
    LayoutImage(Image2);
    target_budget_.reset();
    settle();
    return;
  }
  auto* installed = GraphicAs<TJPEGImage>(session_->Rendition());
  if (installed == nullptr) {
    session_->SetRendition(std::make_unique<TJPEGImage>());
    installed = static_cast<TJPEGImage*>(session_->Rendition());
  }
  // The run works on its own copy of the rendition, so the lower view can go on painting the
  // last one while a large picture is compressed on a worker thread.
  run->j = std::make_unique<TJPEGImage>(*installed);
  TJPEGImage& j = *run->j;
  try {
    TSessionOptions o = session_->Options();
    // Every other codec's scale ends at 100; without "same size" the box is its quality.
    if (o.codec != TCodec::kJpeg && !o.same_size) {
      o.jpeg.quality = std::min<uint8_t>(o.jpeg.quality, 100);
      session_->SetOptions(o);
    }
    // The box shows the number the run takes, however it was typed.
    CompressQuality->setEditText(QString::number(o.jpeg.quality));
    run->codec = o.codec;
    run->same_size = o.same_size;
    run->codec_quality = o.jpeg.quality;
    // The view shows an icon as the bitmap the preview compresses.
    if (GraphicAs<TIcon>(session_->Source()) != nullptr) {
      ToBitmapPicture(TPixelFormat::pfCustom, std::nullopt);
    }
    if (!TakePreviewSource(j, session_->SharedSource(), o.jpeg)) {
      // Pixel format and scale are a JPEG source's decoding; any other source has neither.
      o.jpeg.eight_bit = false;
      o.jpeg.scale = TJPEGScale::jsFullSize;
      session_->SetOptions(o);
    }
    j.SetOptimizeCoding(o.optimize_coding);
  } catch (const std::exception&) {
    target_budget_.reset();
    PreviewFailed();
    settle();
    return;
  }
  // Reports travel to the user-interface thread through a feed that lives only as long as the
  // run, so reports still queued at its end are dropped with it.
  run->feed = std::make_unique<TDecodeFeed>(Image2);
  j.OnProgress = run->feed->Progress();
  Image2->Progress(TProgressStage::psStarting, 0);
  run->quality = QualityRequest();
  run->incremental = Image2->IncrementalDisplay();
  run->temporary = std::move(session_->TemporaryJpeg());
  preview_job_->Start(
      [run](std::stop_token stop) {
        TJPEGImage& j = *run->j;
        // The round trip's work, with the figures measured after it.
        const auto measured = [&](const std::function<void()>& work) {
          // The pixels that go into the compressor, kept for the figures: the round trip
          // replaces J's pixels with the rendition.
          j.DIBNeeded();
          std::shared_ptr<const TBitmap> compressed = j.DecodedBitmap();
          const bool full_scale = j.Scale() == TJPEGScale::jsFullSize;
          // The source is decoded; what decodes from here on is the rendition, which the lower
          // view shows coming.
          const bool jpeg_shown = run->codec == TCodec::kJpeg;
          if (jpeg_shown) {
            j.OnPass = run->feed->Passes(stop);
            if (run->incremental) j.OnRows = run->feed->Rows(stop);
          }
          work();
          if (compressed && jpeg_shown) {
            try {
              if (const TBitmap* rendition = j.DecodedBitmap().get()) {
                MeasurePreview(run->quality, *compressed, *rendition, full_scale, stop,
                               run->quality_text, run->difference_map);
              }
            } catch (const ECancelled&) {
              run->quality_text.clear();
              run->difference_map.reset();
            }
          }
          if (run->keep_compressed || !jpeg_shown) run->compressed = std::move(compressed);
        };
        run->figures = RunPreviewRoundTrip(j, run->temporary, measured);
        if (run->codec != TCodec::kJpeg && run->compressed) {
          std::optional<int64_t> same_size;
          if (run->same_size && run->figures.size >= 0) same_size = run->figures.size;
          run->shown =
              RunCodecRoundTrip(run->codec, *run->compressed, run->codec_quality, same_size, stop);
          try {
            MeasurePreview(run->quality, *run->compressed, *run->shown->rendition, true, stop,
                           run->quality_text, run->difference_map);
          } catch (const ECancelled&) {
            run->quality_text.clear();
            run->difference_map.reset();
          }
        }
        run->complete = true;
      },
      [this, run, settle](TJobEnd how, std::exception_ptr) {
        Guarded([&] { EndPreview(*run, how); });
        settle();
      });
}

void TMainWin::EndPreview(TPreviewRun& run, TJobEnd how) {
  session_->TemporaryJpeg() = std::move(run.temporary);
  if (run.j != nullptr) {
    run.j->OnProgress = nullptr;
    run.j->OnPass = nullptr;
    run.j->OnRows = nullptr;
  }
  if (run.feed != nullptr) {
    run.feed.reset();
    Image2->Progress(TProgressStage::psEnding, 100);
    Image2->EndPartial();
  }
  // The target-size search takes the pixels of the last run it waits for.
  std::optional<int64_t> budget;
  if (run.keep_compressed && !preview_again_) budget = std::exchange(target_budget_, std::nullopt);
  if (how == TJobEnd::kFailed || !run.complete) {
    PreviewFailed();
    return;
  }
  quality_text_ = run.quality_text;
  difference_map_ = run.difference_map;
  session_->SetCodecRendition(std::move(run.shown));
  session_->SetRendition(std::move(run.j));
  ShowPreviewQuality();
  LayoutImage(Image2);
  if (session_->CodecRendition()) {
    const QString title = QString::fromUtf8(CodecInfo(session_->CodecRendition()->codec).title);
    const QString size =
        QString::fromStdString(GroupedNumberText(session_->CodecRendition()->size));
    FileSizeL->setText(size + " " + title);
    SetHint(Image2, "変換" + title + " (品質 " +
                        QString::number(session_->CodecRendition()->quality) + ") \n " +
                        QString::number(session_->CodecRendition()->rendition->Width()) + "×" +
                        QString::number(session_->CodecRendition()->rendition->Height()) + " \n " +
                        size + " バイト");
  } else if (run.figures.size >= 0) {
    FileSizeL->setText(QString::fromStdString(GroupedNumberText(run.figures.size)));
    SetHint(Image2, "変換JPEG \n " + QString::number(run.figures.width) + "×" +
                        QString::number(run.figures.height) + " \n " + FileSizeL->text() +
                        " バイト");
  }
  if (budget && run.compressed) StartTargetSearch(run.compressed, *budget);
}

void TMainWin::PreviewFailed() {
  session_->SetRendition(nullptr);
  SetHint(Image2, "変換JPEG");
  Image2->SetAutoSize(false);
  Image2->setGeometry(0, 0, ScrollBox2->ClientWidth(), ScrollBox2->ClientHeight());
  session_->TemporaryJpeg().Delete();
}

}  // namespace pelora
