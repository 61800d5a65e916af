// The search dialog's results table on the fly list, its rows, the path label and the
// picture preview.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <memory>
#include <optional>
#include <utility>

#include "picture/qt/picture_route.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "platform/gdi/qimage_bridge.h"
#include "search/find_files.h"
#include "search/qt/dlg_find.h"
#include "search/text_helpers.h"

namespace pelora {
namespace {

constexpr TColor kFolderTextColor = 0x008000;  // green
constexpr int kGifCode = 10;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

ViewOrder TDlgFind::Order() const {
  if (ViewOrderAttrM->isChecked()) return ViewOrder::kAttribute;
  if (ViewOrderExtM->isChecked()) return ViewOrder::kExtension;
  if (ViewOrderSizeM->isChecked()) return ViewOrder::kSize;
  if (ViewOrderDateM->isChecked()) return ViewOrder::kDate;
  return ViewOrder::kName;
}

uint8_t TDlgFind::DateTag() const {
  return static_cast<uint8_t>(DateTypeL->property("Tag").toInt());
}

// Closes any shown list, rebuilds the table from ResultsMap in the current order and date type,
// and shows the list again only when there is at least one row. Returns the row count when the
// list is showing afterwards, else 0.
int TDlgFind::RebuildTable() {
  if (ResultList.IsShowing()) ResultList.Close();
  const size_t n = ResultsMap.RowCount();
  table_.Rebuild(ResultsMap, Order(), DateTag());
  if (n > 0) {
    // Visible rows are TablePB's height less its 2-pixel frame, divided by the list's row height:
    // a 202-pixel box with 20-pixel rows shows 10.
    const int font_height = QFontInfo(font()).pixelSize();
    const int row_height = ResultList.RowHeight();
    ResultList.SetRowMetrics(font_height, -font_height)
        .SetFrameStyle(0)
        .SetListWidth(TablePB->width() - 2)
        .SetTopMargin(0)
        .SetTextMargin(2)
        .SetStripWidth(20)
        .SetVisibleRows((TablePB->height() - 2) / row_height)
        .SetSelectedIndex(0)
        .SetListColor(clWindow)
        .SetMoveHandler([this](KWFly&, int x, int y, int) { ListMovedTo(x, y); }, 0)
        .SetButtonHandler([this](KWFly&, Qt::MouseButton button, int, bool pressed, int x, int y,
                                 Qt::KeyboardModifiers) { ListButton(button, pressed, x, y); },
                          0)
        .SetDrawItemHandler([this](TCanvas& canvas, int index, uint8_t state, const TRect& rect,
                                   const std::string&) { PaintRow(canvas, index, state, rect); });
    // The item count given to the list is capped at INT32_MAX to fit its 32-bit field. The list
    // sits one pixel inside TablePB, clear of its frame.
    ResultList.ShowNumbered(FlyNumbers{0, static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)), 1},
                            Client, TablePB->x() + 1, TablePB->y() + 1);
  }
  // The count text becomes both the label's status tip and its caption. UpdatePathLabel highlights
  // that caption only when it equals the selected path or the folder holding it.
  const std::string count = ResultCountText(n);
  PathL->setStatusTip(Q(count));
  UpdatePathLabel(count);
  // Selecting a file is only offered while the list is shown and has a selected row.
  SelectFileM->setEnabled(ResultList.IsShowing() && ResultList.SelectedIndex() >= 0);
  // The preview may show no other row's picture than the selected one.
  if (RowPath(ResultList.SelectedIndex()).value_or(std::string()) != preview_path_) {
    ClearPreview();
  }
  return ResultList.IsShowing() ? static_cast<int>(n) : 0;
}

// Nothing for a negative row, a hidden list or a row past the list's item count. Otherwise the
// table maps the shown row to its path, which is empty for an entry that could not be opened when
// the table was sorted.
std::optional<std::string> TDlgFind::RowPath(int row) const {
  if (row < 0 || !ResultList.IsShowing() || row >= ResultList.ItemCount()) return std::nullopt;
  return table_.RowPath(row);
}

// The background is filled first, so a row whose entry can no longer be found or read still shows
// the right colour. Any error thrown while reading leaves just that fill.
void TDlgFind::PaintRow(TCanvas& canvas, int row, uint8_t state, const TRect& rect) {
  if (row < 0) return;
  try {
    const bool selected = (state & (KWFly::kStateMarked | KWFly::kStateCurrent)) != 0;
    canvas.Brush.Color = selected ? clHighlight : clWindow;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(rect);
    const std::optional<std::string> path = RowPath(row);
    if (!path || path->empty()) return;
    // The entry is opened here only to learn its kind. Folders and drives get the folder colour
    // unless the row is marked or current.
    FindFiles entry(*path, kKindBits);
    if (entry.Error() != 0) return;
    if ((entry.Attributes() & (kKindFolder | kKindDrive)) != 0 && !selected) {
      canvas.Font.Color = kFolderTextColor;
    }
    // The entry is closed before RowText, which opens its own.
    entry.Close();
    const std::optional<std::string> text = RowText(*path, DateTag());
    if (text) canvas.TextRect(rect, rect.Left + 2, rect.Top, *text);
  } catch (...) {
    // A row that cannot be read stays as its background.
  }
}

// The label's palette and font are reset from Client on every call, so a highlight from an earlier
// call does not carry over. An empty or absent path shows the current directory.
void TDlgFind::UpdatePathLabel(const std::optional<std::string>& path) {
  PathL->setPalette(Client->palette());
  PathL->setFont(Client->font());
  const std::string caption = path && !path->empty() ? *path : GetCurrentDir();
  PathL->setText(Q(caption));
  std::string s = RowPath(ResultList.SelectedIndex()).value_or(std::string());
  if (s.empty() && !ResultList.IsShowing()) s = GetCurrentDir();
  if (!caption.empty() &&
      (caption == s || caption == StripTrailingBackslashes(ExtractFilePath(s)))) {
    QPalette highlight = PathL->palette();
    highlight.setColor(QPalette::Window, highlight.color(QPalette::Highlight));
    highlight.setColor(QPalette::WindowText, highlight.color(QPalette::HighlightedText));
    PathL->setPalette(highlight);
  }
}

// Clearing wanted_preview_ makes a job still running finish without showing its picture, because
// its request path no longer matches. The waiting request is dropped too.
void TDlgFind::ClearPreview() {
  preview_image_ = QImage();
  preview_path_.clear();
  wanted_preview_.clear();
  next_preview_.reset();
  PicturePB->update();
}

// The box is always cleared and repainted at once. A picture is only requested when press is
// false, the row has a path, the preview menu item is checked and the extension code lies in
// 5..12.
void TDlgFind::ShowPreview(int row, bool press) {
  ClearPreview();
  PicturePB->repaint();
  const std::optional<std::string> path = RowPath(row);
  if (press || !path || path->empty() || !ViewPreviewPictureM->isChecked()) return;
  const int code = PictureExtensionCode(ExtractFileExt(*path));
  if (code < 5 || code > 12) return;
  // The loader takes the resolved POSIX path. When the Windows path does not resolve, the box
  // stays empty.
  std::optional<std::string> posix = ResolveWindowsPath(*path);
  if (!posix) return;
  // The wanted path is recorded before the read starts, so the completion handler can tell whether
  // this row is still the one to show.
  wanted_preview_ = *path;
  ReadPreview({*path, std::move(*posix), code});
}

void TDlgFind::ReadPreview(PreviewRequest request) {
  // A large picture takes long to read (a 20-megapixel JPEG photograph about a tenth of a
  // second), so it is read by a job while the dialog goes on; rows chosen meanwhile wait for
  // it, the last one only.
  if (preview_job_->Running()) {
    // Only one request waits: a newer one replaces it.
    next_preview_ = std::move(request);
    return;
  }
  // The job fills this shared image and the completion handler moves it out, so both callbacks
  // hold it.
  auto image = std::make_shared<QImage>();
  preview_job_->Start(
      [image, posix = request.posix](std::stop_token) {
        std::unique_ptr<TGraphic> graphic = LoadPicture(posix);
        // The aliasing shared_ptr points at the bitmap but owns the whole graphic, so the bitmap
        // lives as long as the image does.
        if (const TBitmap* bitmap = ToBitmapPicture(graphic, TPixelFormat::pf24bit, 0xFFFFFF)) {
          // Nothing else has the bitmap: the image shows its pixels and keeps them.
          *image = SharedQImage(std::shared_ptr<const TBitmap>(
              std::shared_ptr<TGraphic>(std::move(graphic)), bitmap));
        }
      },
      [this, image, request](TJobEnd how, std::exception_ptr) {
        // A picture that cannot be read shows no preview; the box keeps only its edge.
        if (how == TJobEnd::kDone && request.path == wanted_preview_ && !image->isNull()) {
          const int w = image->width();
          const int h = image->height();
          // The rounding term is added before truncation: 0.49999 for kGifCode, else 0.499. A
          // 400x300 picture in a 200x200 box gives top 25 and bottom trunc(25+150+0.499) = 175.
          const TRect fit = FitPreviewRect(w, h, PicturePB->width(), PicturePB->height(),
                                           request.code == kGifCode ? 0.49999 : 0.499);
          preview_rect_ = QRect(fit.Left, fit.Top, fit.Width(), fit.Height());
          preview_image_ = std::move(*image);
          preview_path_ = request.path;
          if (request.code != kGifCode) {
            // The window title reports the picture's pixel size, except for kGifCode.
            setWindowTitle(QStringLiteral("画像 X=%1 Y=%2").arg(w).arg(h));
          }
          PicturePB->repaint();
        }
        // The waiting request starts however this job ended, so a failed read does not hold up
        // later rows.
        if (std::optional<PreviewRequest> next = std::exchange(next_preview_, std::nullopt)) {
          ReadPreview(std::move(*next));
        }
      });
}

}  // namespace pelora
