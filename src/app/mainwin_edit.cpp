// The Edit, View and Help commands: each editing command turns the source picture into a bitmap,
// runs its operation of the edit table with the parameters of the menu item or of the dialog and
// installs the result, after which the rendition is recomputed. Long operations run on a worker
// thread while the busy page animates.

#include <QCheckBox>
#include <QMessageBox>
#include <QRadioButton>
#include <algorithm>

#include "app/application.h"
#include "app/hint.h"
#include "app/mainwin.h"
#include "imaging/edit_table.h"
#include "imaging/qt/size_dialog.h"
#include "platform/cancel.h"
#include "platform/metafile/metafile.h"

namespace pelora {

namespace {

// A command that runs one operation of the edit table with its default values.
struct TTableCommand {
  QAction* TMainWin::*item;
  std::string_view operation;
  // Passed on to InstallEditResult, so only rotations, whose width and height trade places, ask
  // for the image to be laid out again.
  bool layout;  // the size may change
  // Chooses whether StartEdit shows the busy animation; only the filters set it.
  bool busy;
};

// Looks the operation up by name each time a command runs, so a name missing from the edit table
// throws logic_error on the click rather than at startup.
const TEditOperation& Operation(std::string_view name) {
  const TEditOperation* op = FindEditOperation(name);
  if (op == nullptr) throw std::logic_error("no edit operation " + std::string(name));
  return *op;
}

// Divides a hint from the picture information that follows it, so the information can be replaced
// without touching the hint.
constexpr char kInformationMark[] = "\n≫";

}  // namespace

// Estimates the file size as width × height bytes for 8 bits, half that for other depths, plus
// 1024 and 4 per palette entry. For example, 100×100 at 8 bits with 256 entries gives 10000 + 1024
// + 1024 = 12048, shown as 11KB. The colour count is 0 above 8 bits.
QString PictureInformationText(const TBitmap& picture, const QString& size_text) {
  const int bits = picture.BitCount();
  const int entries = bits <= 8 ? static_cast<int>(picture.Palette().size()) : 0;
  const int64_t bytes = int64_t{picture.Width()} * picture.Height() / (bits == 8 ? 1 : 2) + 1024 +
                        4 * int64_t{entries};
  return QString("%1bpp-bitmap %2色 %3 %4KB")
      .arg(bits)
      .arg(entries)
      .arg(size_text)
      .arg(bytes / 1024);
}

// Drops everything from an earlier mark before appending, so "hint\n≫old" with "new" becomes
// "hint\n≫new" and repeated resizes do not pile up information.
QString HintWithPictureInformation(const QString& hint, const QString& information) {
  const qsizetype mark = hint.indexOf(QString(kInformationMark));
  return (mark < 0 ? hint : hint.left(mark)) + kInformationMark + information;
}

void TMainWin::BindEditCommands() {
  // Each command returns bool and runs through RunEditCommand, which gets the result.
  const auto bind = [this](QAction* item, std::function<bool()> command) {
    BindCommand(item, [this, command = std::move(command)] { RunEditCommand(command); });
  };
  // The commands of the edit table; the filters show the busy page while they run.
  static constexpr TTableCommand kTableCommands[] = {
      {&TMainWin::EditRotateL90M, "rotate-left", true, false},
      {&TMainWin::EditRotate180M, "rotate-180", true, false},
      {&TMainWin::EditRotateR90M, "rotate-right", true, false},
      {&TMainWin::EditHorzMirrorM, "mirror-h", false, false},
      {&TMainWin::EditVertMirrorM, "mirror-v", false, false},
      {&TMainWin::EditFisheyeCtM, "fisheye", false, false},
      {&TMainWin::FilterSoftenM, "soften", false, true},
      {&TMainWin::FilterSharpM, "sharpen", false, true},
      {&TMainWin::FilterOutlinedM, "outline", false, true},
      {&TMainWin::FilterLaplacianM, "laplacian", false, true},
  };
  // Capturing c by reference works because the array is static and outlives every bound lambda.
  for (const TTableCommand& c : kTableCommands) {
    bind(this->*c.item, [this, &c] {
      const TEditOperation& op = Operation(c.operation);
      StartEditOperation(op, DefaultEditValues(op), c.busy, c.layout);
      return true;
    });
  }
  bind(FilterEmbossM, [this] { return EmbossCommand(); });
  bind(EditResizeM, [this] { return ResizeCommand(); });
  // The rest always come to the common end.
  const auto bind_ending = [&bind](QAction* item, std::function<void()> command) {
    bind(item, [command = std::move(command)] {
      command();
      return true;
    });
  };
  bind_ending(EditCut, [this] { CopyCommand(true); });
  bind_ending(EditCopy, [this] { CopyCommand(false); });
  bind_ending(EditPaste, [this] { PastePicture(); });
  bind_ending(EditMetafileBkColorDlg, [this] { ChooseMetafileBkColor(); });
  bind_ending(EditRotateVM, [this] { AngleCommand(); });
  bind_ending(EditFisheyeEM, [this] { FisheyePickCommand(); });
  bind_ending(EditTrimM, [this] { TrimCommand(); });
  bind_ending(HelpVersionInfo, [this] { VersionCommand(); });
}

// Does nothing without a source; picture tools are ended before the angle box opens.
void TMainWin::AngleCommand() {
  if (session_->SourceEmpty()) return;
  EndPictureTools();
  OpenAngleBox();
}

void TMainWin::FisheyePickCommand() {
  // A null bitmap means the picture cannot be turned into 24 bits, and the command is dropped.
  if (ToBitmapPicture(TPixelFormat::pf24bit, MetafileBkColor()) == nullptr) return;
  EndPictureTools();
  Image0->setCursor(Qt::PointingHandCursor);
}

void TMainWin::TrimCommand() {
  if (ToBitmapPicture(TPixelFormat::pf24bit, MetafileBkColor()) == nullptr) return;
  EndPictureTools();
  // Both corners are reset before the overlay, placed exactly over Image0 and raised above it,
  // takes the drag.
  TrimPoint1 = TrimPoint2 = QPoint(-1, -1);
  TrimPB->setGeometry(Image0->geometry());
  TrimPB->setCursor(Qt::CrossCursor);
  TrimPB->show();
  TrimPB->raise();
}

void TMainWin::VersionCommand() {
  QMessageBox::about(this, "KW-Pelora",
                     "KW-Pelora\nJPEG 圧縮の効果を確かめる画像ビューア\n"
                     "This program uses libjpeg-turbo and Qt.");
}

// The aliasing shared_ptr points at the converted bitmap but shares ownership with the session's
// source, so the worker's pointer keeps that source alive.
std::shared_ptr<const TBitmap> TMainWin::EditSource() {
  const TBitmap* bitmap = ToBitmapPicture(TPixelFormat::pf24bit, MetafileBkColor());
  if (bitmap == nullptr) return nullptr;
  return {session_->SharedSource(), bitmap};
}

// The optional result is shared between the worker lambda, which fills it, and the end lambda,
// which moves it into install. job_cancellable_ lets CancelJob stop only these edit jobs.
void TMainWin::StartEdit(std::shared_ptr<const TBitmap> picture, TEditWork work, bool busy,
                         TEditInstall install) {
  EndPictureTools();
  if (busy) ShowBusyPage();
  auto result = std::make_shared<std::optional<TBitmap>>();
  job_cancellable_ = true;
  job_->Start([picture = std::move(picture), work = std::move(work),
               result](std::stop_token stop) { *result = work(*picture, stop); },
              [this, result, install = std::move(install)](TJobEnd how, std::exception_ptr error) {
                // Running EndEdit under Guarded lets the exception rethrown for a failed job reach
                // Guarded's handling.
                Guarded([&] { EndEdit(how, error, std::move(*result), install); });
              });
}

void TMainWin::EndEdit(TJobEnd how, std::exception_ptr error, std::optional<TBitmap>&& result,
                       const TEditInstall& install) {
  // Cleared first, so a late CancelJob is ignored once the job has ended.
  job_cancellable_ = false;
  // The common end of the command, which its start skipped while the job ran.
  CommonEnd();
  switch (how) {
    case TJobEnd::kDone:
      install(std::move(result));
      break;
    case TJobEnd::kFailed:
      // A failed job installs nothing; the rethrow leaves the switch.
      std::rethrow_exception(error);
    case TJobEnd::kCancelled:
      // Cancellation still calls install, with no picture, so the installer can restore its state,
      // as InstallResized does with the title.
      install(std::nullopt);
      break;
  }
}

void TMainWin::StartEditOperation(const TEditOperation& op, const TEditValues& values, bool busy,
                                  bool layout) {
  std::shared_ptr<const TBitmap> picture = EditSource();
  if (picture == nullptr) return;
  StartEdit(
      std::move(picture),
      [&op, values](const TBitmap& source, std::stop_token stop) -> std::optional<TBitmap> {
        return EditedPicture(op, source, values, stop);
      },
      busy,
      [this, layout](std::optional<TBitmap> result) {
        if (result) InstallEditResult(std::move(*result), layout);
      });
}

void TMainWin::CancelJob() {
  if (job_cancellable_) job_->Cancel();
}

// The animation is placed at the top-left of the scroll box's viewport, in screen coordinates.
void TMainWin::ShowBusyPage() {
  const QPoint origin = ScrollBox1->viewport()->mapToGlobal(QPoint(0, 0));
  SizeF->ShowBusyAnimation(TPoint{origin.x(), origin.y()});
}

// Always returns true, even when there is no picture or the dialog is cancelled. The dialog starts
// from direction 0 and depth 1, which then fill the first two values of the emboss operation.
bool TMainWin::EmbossCommand() {
  if (ToBitmapPicture(TPixelFormat::pf24bit, MetafileBkColor()) == nullptr) return true;
  int direction = 0;
  int depth = 1;
  if (!SizeF->ShowEmbossDialog(direction, depth)) return true;
  const TEditOperation& op = Operation("emboss");
  TEditValues values = DefaultEditValues(op);
  values[0].number = direction;
  values[1].number = depth;
  StartEditOperation(op, values, true, false);
  return true;
}

// A metafile is rendered anew at the new size; any other picture is stretched as a bitmap,
// smoothly when the dialog asks for it. Then the colours are reduced when asked for. The
// status text of each long step shows before the step starts.
bool TMainWin::ResizeCommand() {
  // Returns false only when there is no source or the dialog is cancelled.
  if (session_->SourceEmpty()) return false;
  const int source_w = session_->Source()->Width();
  const int source_h = session_->Source()->Height();
  int w = source_w;
  int h = source_h;
  // -1 means no colour reduction unless the dialog sets a count from 1 to 256.
  int colors = -1;
  if (!SizeF->ShowResizeDialog(w, h, colors)) return false;
  ShowBusyPage();
  // For example, keeping 640×480 and choosing 16 colours gives reduce only. A zero or negative
  // size never resizes.
  const bool resize = (w != source_w || h != source_h) && w > 0 && h > 0;
  const bool reduce = colors > 0 && colors <= 256;
  if (!resize && !reduce) {
    setWindowTitle(" ? ? ? ? ?");
    return true;
  }
  std::shared_ptr<const TBitmap> picture;
  bool rendered = false;
  if (resize) {
    setWindowTitle(" ◆サイズ変更処理中...");
    // A metafile is drawn straight at w×h. rendered then makes the worker keep that bitmap instead
    // of stretching it.
    if (const auto* metafile = GraphicAs<const TMetafile>(session_->Source())) {
      if (std::unique_ptr<TBitmap> bitmap =
              MetafileToBitmap(metafile, TPixelFormat::pf24bit, MetafileBkColor(), QSize(w, h))) {
        picture = std::move(bitmap);
        rendered = true;
      }
    }
  }
  // Used when no resize is asked for, the source is not a metafile, or drawing the metafile
  // failed.
  if (picture == nullptr) picture = EditSource();
  if (picture == nullptr) {
    setWindowTitle(" ? ? ? ? ?");
    return true;
  }
  const TEditOperation& resize_op = Operation("resize");
  TEditValues resize_values = DefaultEditValues(resize_op);
  resize_values[0].number = w;
  resize_values[1].number = h;
  resize_values[2].given = SizeF->AnalogCB->isChecked();
  const TEditOperation& reduce_op = Operation("reduce");
  TEditValues reduce_values = DefaultEditValues(reduce_op);
  reduce_values[0].number = colors;
  reduce_values[1].word = SizeF->ReduceColorRB1->isChecked()   ? "octree"
                          : SizeF->ReduceColorRB2->isChecked() ? "variance"
                                                               : "range";
  reduce_values[2].given = !SizeF->NoMachbandCB->isChecked();
  // Only a reduce-only run sets this title here; when both steps run, the worker sets it between
  // the steps.
  if (!resize && reduce) setWindowTitle(" ◆◆減色処理中...");
  // The raw job pointer is the context through which the worker queues the title change, instead
  // of calling it on the window from the worker thread.
  TJob* job = job_.get();
  auto work = [=, this](const TBitmap& source, std::stop_token stop) -> std::optional<TBitmap> {
    std::optional<TBitmap> result;
    if (rendered) {
      // The metafile was already drawn at the new size, so the source is copied as it is.
      result = source;
    } else if (resize) {
      result = EditedPicture(resize_op, source, resize_values, stop);
    }
    if (reduce) {
      ThrowIfStopped(stop);
      if (resize) {
        QMetaObject::invokeMethod(
            job, [this] { setWindowTitle(" ◆◆減色処理中..."); }, Qt::QueuedConnection);
      }
      std::optional<TBitmap> reduced =
          EditedPicture(reduce_op, result ? *result : source, reduce_values, stop);
      // If reduction gives nothing, the resized picture is kept. With no resize it stays empty,
      // and InstallResized shows the unknown title.
      if (reduced) result = std::move(reduced);
    }
    return result;
  };
  // Left empty for a reduce-only run, so the information shows no size.
  const QString size_text = resize ? QString("%1×%2").arg(w).arg(h) : QString();
  StartEdit(std::move(picture), work, true, [this, size_text](std::optional<TBitmap> result) {
    InstallResized(std::move(result), size_text);
  });
  return true;
}

void TMainWin::InstallResized(std::optional<TBitmap> result, const QString& size_text) {
  if (!result) {
    setWindowTitle(" ? ? ? ? ?");
    return;
  }
  InstallSource(std::move(*result));
  // The static_cast rests on InstallSource having just installed a TBitmap.
  const auto& picture = static_cast<const TBitmap&>(*session_->Source());
  session_->SetInformation(HintWithPictureInformation(session_->Information(),
                                                      PictureInformationText(picture, size_text)));
  LayoutImage(Image0);
  // Set before the run, which shows its progress in the caption and then gives it back.
  setWindowTitle("処理完了");
  // Recomputes the rendition for the new source.
  SetJPEGOptions();
}

void TMainWin::InstallSource(TBitmap&& picture) {
  session_->SetSource(std::make_unique<TBitmap>(std::move(picture)));
}

}  // namespace pelora
