// The Edit, View and Help commands: each editing command turns the source picture into a bitmap,
// runs its operation of the edit table with the parameters of the menu item or of the dialog and
// installs the result, after which the rendition is recomputed. Long operations run on a worker
// thread while the busy page animates.

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QRadioButton>
#include <algorithm>

#include "app/hint.h"
#include "app/mainwin.h"
#include "imaging/edit_table.h"
#include "imaging/qt/busy_work.h"
#include "imaging/qt/size_dialog.h"
#include "platform/metafile/metafile.h"

namespace pelora {

namespace {

// The commands that run one operation of the edit table with its default values; the filters
// show the busy page while they run.
struct TTableCommand {
  QAction* TMainWin::*item;
  std::string_view operation;
  bool layout;  // the size may change
  bool busy;
};

constexpr TTableCommand kTableCommands[] = {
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

const TEditOperation& Operation(std::string_view name) {
  const TEditOperation* op = FindEditOperation(name);
  if (op == nullptr) throw std::logic_error("no edit operation " + std::string(name));
  return *op;
}

constexpr char kInformationMark[] = "\n≫";

}  // namespace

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

QString HintWithPictureInformation(const QString& hint, const QString& information) {
  const qsizetype mark = hint.indexOf(QString(kInformationMark));
  return (mark < 0 ? hint : hint.left(mark)) + kInformationMark + information;
}

bool TMainWin::EditCommand(QObject* sender) {
  if (SizeF == nullptr) SizeF = std::make_unique<TSizeF>();
  if (ClipboardCommand(sender)) return true;
  for (const TTableCommand& c : kTableCommands) {
    if (sender != this->*c.item) continue;
    const TEditOperation& op = Operation(c.operation);
    std::optional<TBitmap> result = RunEditOperation(op, DefaultEditValues(op), c.busy);
    if (result) InstallEditResult(std::move(*result), c.layout);
    return true;
  }
  if (sender == FilterEmbossM) {
    return EmbossCommand();
  } else if (sender == EditResizeM) {
    return ResizeCommand();
  } else if (sender == EditRotateVM) {
    if (!IsPictureEmpty(Image0)) OpenAngleBox();
  } else if (sender == EditFisheyeEM) {
    if (ToBitmapPicture(Image0, TPixelFormat::pf24bit, MetafileBkColor) != nullptr) {
      TrimPB->hide();
      Image0->setCursor(Qt::PointingHandCursor);
    }
  } else if (sender == EditTrimM) {
    if (ToBitmapPicture(Image0, TPixelFormat::pf24bit, MetafileBkColor) != nullptr) {
      TrimPoint1 = TrimPoint2 = QPoint(-1, -1);
      TrimPB->setGeometry(Image0->geometry());
      TrimPB->setCursor(Qt::CrossCursor);
      TrimPB->show();
      TrimPB->raise();
    }
  } else if (sender == HelpVersionInfo) {
    QMessageBox::about(this, "KW-Pelora",
                       "KW-Pelora\nJPEG 圧縮の効果を確かめる画像ビューア\n"
                       "This program uses libjpeg-turbo and Qt.");
  }
  return true;
}

std::optional<TBitmap> TMainWin::RunEditOperation(const TEditOperation& op,
                                                  const TEditValues& values, bool busy) {
  const TBitmap* bitmap = ToBitmapPicture(Image0, TPixelFormat::pf24bit, MetafileBkColor);
  if (bitmap == nullptr) return std::nullopt;
  if (busy) ShowBusyPage();
  // The worker edits a copy, so the view goes on painting the picture it shows.
  std::optional<TBitmap> result;
  RunWhileBusy([&] {
    TBitmap picture = *bitmap;
    if (ApplyEditOperation(op, picture, values)) result = std::move(picture);
  });
  return result;
}

void TMainWin::ShowBusyPage() {
  const QPoint origin = ScrollBox1->viewport()->mapToGlobal(QPoint(0, 0));
  SizeF->ShowBusyAnimation(TPoint{origin.x(), origin.y()});
}

bool TMainWin::EmbossCommand() {
  if (ToBitmapPicture(Image0, TPixelFormat::pf24bit, MetafileBkColor) == nullptr) return true;
  int direction = 0;
  int depth = 1;
  if (!SizeF->ShowEmbossDialog(direction, depth)) return true;
  const TEditOperation& op = Operation("emboss");
  TEditValues values = DefaultEditValues(op);
  values[0].number = direction;
  values[1].number = depth;
  std::optional<TBitmap> result = RunEditOperation(op, values, true);
  if (result) InstallEditResult(std::move(*result), false);
  return true;
}

// The status text of a long step is shown before the step starts.
void TMainWin::ShowStep(const QString& caption) {
  setWindowTitle(caption);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TMainWin::ResizeCommand() {
  if (IsPictureEmpty(Image0)) return false;
  const int source_w = Image0->Graphic()->Width();
  const int source_h = Image0->Graphic()->Height();
  int w = source_w;
  int h = source_h;
  int colors = -1;
  if (!SizeF->ShowResizeDialog(w, h, colors)) return false;
  ShowBusyPage();
  QString size_text;
  std::optional<TBitmap> result;
  if ((w != source_w || h != source_h) && w > 0 && h > 0) {
    ShowStep(" ◆サイズ変更処理中...");
    result = ResizedSource(w, h);
    if (result) InstallSource(std::move(*result));
    size_text = QString("%1×%2").arg(w).arg(h);
  }
  bool produced = result.has_value();
  if (colors > 0 && colors <= 256) {
    ShowStep(" ◆◆減色処理中...");
    const TEditOperation& op = Operation("reduce");
    TEditValues values = DefaultEditValues(op);
    values[0].number = colors;
    values[1].word = SizeF->ReduceColorRB1->isChecked()   ? "octree"
                     : SizeF->ReduceColorRB2->isChecked() ? "variance"
                                                          : "range";
    values[2].given = !SizeF->NoMachbandCB->isChecked();
    std::optional<TBitmap> reduction = RunEditOperation(op, values, false);
    if (reduction) {
      InstallSource(std::move(*reduction));
      produced = true;
    }
  }
  if (!produced) {
    setWindowTitle(" ? ? ? ? ?");
    return true;
  }
  const auto& picture = static_cast<const TBitmap&>(*Image0->Graphic());
  SetHint(Image0,
          HintWithPictureInformation(HintOf(Image0), PictureInformationText(picture, size_text)));
  LayoutImage(Image0);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  SetJPEGOptions(nullptr);
  setWindowTitle("処理完了");
  return true;
}

// A metafile is rendered anew at the new size; any other picture is stretched as a bitmap,
// smoothly when the dialog asks for it.
std::optional<TBitmap> TMainWin::ResizedSource(int w, int h) {
  if (const auto* metafile = dynamic_cast<const TMetafile*>(Image0->Graphic())) {
    if (std::unique_ptr<TBitmap> rendered =
            MetafileToBitmap(metafile, TPixelFormat::pf24bit, MetafileBkColor, QSize(w, h))) {
      return std::move(*rendered);
    }
  }
  const TEditOperation& op = Operation("resize");
  TEditValues values = DefaultEditValues(op);
  values[0].number = w;
  values[1].number = h;
  values[2].given = SizeF->AnalogCB->isChecked();
  return RunEditOperation(op, values, false);
}

void TMainWin::InstallSource(TBitmap&& picture) {
  Image0->SetGraphic(std::make_unique<TBitmap>(std::move(picture)));
}

}  // namespace pelora
