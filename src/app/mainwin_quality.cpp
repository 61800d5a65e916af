// What the compression did, beyond the size: PSNR, SSIM and, on request, the butteraugli
// distance beside the size; the difference from the source as a heat map in the lower view;
// the highest quality that fits a size budget; optimised Huffman coding. Every View item here
// starts unchecked, so the window is as designed until the user turns one on.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/application.h"
#include "app/hint.h"
#include "app/mainwin.h"
#include "imaging/difference_map.h"
#include "imaging/rendition_metrics.h"
#include "platform/cancel.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/jpeg/target_quality.h"

namespace pelora {

namespace {

// A figure that was not worked out shows as a dash and an infinite one as ∞. Any other value gets
// fixed decimals, so 38.214 with 2 gives "38.21".
QString FigureText(const std::optional<double>& value, int decimals) {
  if (!value) return "—";
  if (std::isinf(*value)) return "∞";
  return QString::number(*value, 'f', decimals);
}

// "PSNR 38.21 dB  SSIM 0.9874", with "  BA 1.92" when the distance was worked out.
QString QualityLine(const TRenditionMetrics& m, bool with_butteraugli) {
  // The " dB" unit follows only a present PSNR, so a missing one reads "PSNR —" with no unit.
  QString line =
      "PSNR " + FigureText(m.psnr, 2) + (m.psnr ? " dB" : "") + "  SSIM " + FigureText(m.ssim, 4);
  if (with_butteraugli) line += "  BA " + FigureText(m.butteraugli, 2);
  return line;
}

// A byte budget as typed: a whole number, times 1024 for KB; none for anything else.
std::optional<int64_t> BudgetFromText(const QString& text, bool kilobytes) {
  // The text is trimmed first, so surrounding spaces are accepted; anything that is not a whole
  // number, such as "1.5" or "12KB", gives no budget.
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  // Zero, negatives and anything above 2^40 are refused before the multiplication, so the kilobyte
  // case tops out at 2^50 and cannot overflow int64_t. For example "200" in KB becomes 204800
  // bytes.
  if (!ok || n <= 0 || n > (int64_t{1} << 40)) return std::nullopt;
  return kilobytes ? n * 1024 : n;
}

}  // namespace

void TMainWin::CreateQualityItems(QMenu* view) {
  ViewBar2 = AddSeparator(view, "ViewBar2");
  ViewOptimizeCodingJPEG = AddItem(view, "ViewOptimizeCodingJPEG", "JPEG Optimize coding",
                                   "Optimize coding JPEG|ハフマン表を最適化して圧縮するか否か");
  ViewQualityMetrics =
      AddItem(view, "ViewQualityMetrics", "画質指標を表示",
              "画質指標を表示するか否か|元画像と変換JPEGの PSNR と SSIM をサイズの横に表示する");
  ViewButteraugli =
      AddItem(view, "ViewButteraugli", "画質指標に butteraugli を含める",
              "butteraugli を計算するか否か|画質指標に butteraugli 距離も加える(時間がかかる)");
  ViewDifference =
      AddItem(view, "ViewDifference", "差分を表示",
              "差分を表示するか否か|変換JPEGの代わりに元画像との差をヒートマップで表示する");
  ViewTargetSize = AddItem(view, "ViewTargetSize", "目標サイズ...",
                           "目標サイズ|指定サイズ以下になる最高の圧縮品質を選ぶ");
  ViewQualityToggles = {ViewOptimizeCodingJPEG, ViewQualityMetrics, ViewButteraugli,
                        ViewDifference};
  // Running on triggered rather than toggled means ShowOptions' setChecked never starts a run.
  // Only a user's choice does. The toggled binding in BindOptionControls has already written the
  // option into the session by then.
  for (QAction* item : ViewQualityToggles) {
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this] {
      if (!Busy()) Guarded([&] { SetJPEGOptions(); });
    });
  }
  // Target size is not checkable; it opens a dialog instead of changing an option.
  connect(ViewTargetSize, &QAction::triggered, this,
          [this] { Guarded([&] { TargetSizeCommand(); }); });
}

void TMainWin::CreateQualityLabel() {
  QualityL = new QLabel(PanelViewBase);
  QualityL->setObjectName("QualityL");
  // The label sits right of the magnifier control on FileSizeL's row, with its height and palette.
  // It stays hidden until ShowPreviewQuality has text for it.
  QualityL->move(MagGlassSB->x() + MagGlassSB->width() + 5, FileSizeL->y());
  QualityL->setFixedHeight(FileSizeL->height());
  QualityL->setAutoFillBackground(true);
  QualityL->setPalette(FileSizeL->palette());
  QualityL->setContentsMargins(3, 0, 3, 0);
  SetHint(QualityL,
          "画質指標|PSNR: RGB の信号対雑音比, SSIM: 輝度の構造類似度, BA: butteraugli 距離");
  QualityL->hide();
}

TMainWin::TQualityRequest TMainWin::QualityRequest() const {
  TQualityRequest request;
  request.figures = ViewQualityMetrics->isChecked();
  // Butteraugli depends on the figures being asked for, so checking it alone computes nothing
  // extra.
  request.butteraugli = request.figures && ViewButteraugli->isChecked();
  request.difference = ViewDifference->isChecked();
  return request;
}

void TMainWin::MeasurePreview(const TQualityRequest& request, const TBitmap& compressed,
                              const TBitmap& rendition, bool full_scale,
                              const std::stop_token& stop, QString& quality_text,
                              std::shared_ptr<const TBitmap>& difference_map) {
  // This runs on the preview worker and writes only to the outputs it is given. The window is read
  // later by EndPreview.
  if (request.figures) {
    quality_text =
        QualityLine(MeasureRendition(compressed, rendition, full_scale, request.butteraugli, stop),
                    request.butteraugli);
  }
  // A stop asked for during the figures skips the heat map. The caller catches ECancelled and
  // clears both outputs.
  ThrowIfStopped(stop);
  // The heat map compares pixel for pixel, so it is made only at full scale and when both bitmaps
  // have the same width and height.
  if (request.difference && full_scale && compressed.Width() == rendition.Width() &&
      compressed.Height() == rendition.Height()) {
    difference_map = std::make_shared<const TBitmap>(DifferenceHeatMap(compressed, rendition));
  }
}

void TMainWin::ShowPreviewQuality() {
  // The heat map, when asked for, stands in for whichever rendition is shown.
  if (difference_map_) {
    Image2->SetShownInstead(difference_map_);
  } else if (session_->CodecRendition()) {
    Image2->SetShownInstead(session_->CodecRendition()->rendition);
  }
  if (quality_text_.isEmpty()) {
    QualityL->hide();
    return;
  }
  QualityL->setText(quality_text_);
  QualityL->adjustSize();
  QualityL->show();
}

void TMainWin::ClearPreviewQuality() {
  // StartPreview calls this first, so figures from the last run never sit beside the new run's "-"
  // size.
  quality_text_.clear();
  difference_map_.reset();
  session_->SetCodecRendition(std::nullopt);
  Image2->SetShownInstead(nullptr);
  QualityL->hide();
}

void TMainWin::TargetSizeCommand() {
  if (Busy() || session_->Source() == nullptr) return;
  QDialog dialog(this);
  dialog.setWindowTitle("目標サイズ");
  // The widgets are parented to the dialog on the stack, so they go with it when the command
  // returns.
  auto* size = new QLineEdit(&dialog);
  size->setObjectName("TargetSizeEdit");
  auto* unit = new QComboBox(&dialog);
  unit->setObjectName("TargetSizeUnit");
  unit->addItems({"KB", "バイト"});
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("ファイルサイズの上限", &dialog));
  row->addWidget(size);
  row->addWidget(unit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(row);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return;
  // Index 0 of the unit box is "KB", the first item added.
  const std::optional<int64_t> budget = BudgetFromText(size->text(), unit->currentIndex() == 0);
  if (!budget) {
    QMessageBox::warning(this, windowTitle(), "サイズは正の整数で指定してください");
    return;
  }

  // The search compresses what the preview compresses: the pixels and settings of a fresh run,
  // which keeps its pixels for it.
  target_budget_ = budget;
  SetJPEGOptions();
}

void TMainWin::StartTargetSearch(std::shared_ptr<const TBitmap> pixels, int64_t budget) {
  const auto* j = GraphicAs<const TJPEGImage>(session_->Rendition());
  // An edit that started while the run went on holds the window; its own run follows.
  if (j == nullptr || Busy()) return;
  // The settings are copied here on the user-interface thread, so the worker never touches the
  // session.
  const TJPEGCompressSettings settings = j->CompressSettings();
  auto found = std::make_shared<TTargetQuality>();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  job_cancellable_ = true;
  job_->Start(
      [pixels, settings, budget, found](std::stop_token stop) {
        *found = FindTargetQuality(*pixels, settings, budget, stop);
      },
      [this, budget, found](TJobEnd how, std::exception_ptr error) {
        // The cursor and flag are restored whatever the outcome, before any message box.
        job_cancellable_ = false;
        QApplication::restoreOverrideCursor();
        Guarded([&] {
          // A failure is rethrown inside Guarded to be reported there; a cancel ends silently.
          if (how == TJobEnd::kFailed) std::rethrow_exception(error);
          if (how == TJobEnd::kCancelled) return;
          // With no quality found, found->size is what even quality 1 produced, shown against the
          // budget.
          if (!found->quality) {
            QMessageBox::information(this, windowTitle(),
                                     QString("品質 1 でも %1 バイトになり、%2 バイトに収まりません")
                                         .arg(found->size)
                                         .arg(budget));
            return;
          }
          // The found quality goes into the options and a new preview follows, so the lower view
          // and size show what fits the budget.
          const auto quality = static_cast<uint8_t>(*found->quality);
          session_->ChangeOptions([quality](TSessionOptions& o) { o.jpeg.quality = quality; });
          SetJPEGOptions();
        });
      });
}

}  // namespace pelora
