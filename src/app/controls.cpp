/*
 * Qt widgets that lay out and show the window's pictures. TAlignPanel places its listed children
 * in the order they were added: top-aligned ones stack down, left-aligned ones stack across, and a
 * client child gets what is left. A TSplitter in such a panel resizes the visible widget of its
 * own alignment listed before it, then has the panel place the children again. TScrollBox sizes
 * its content to the visible children it watches through an event filter. TImage paints a graphic,
 * a bitmap shown in its place, or a picture arriving in bands of rows, and keeps a converted image
 * between paints.
 */
#include "app/controls.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/bitmap/bitmap.h"
#include "platform/gdi/qimage_bridge.h"
#include "platform/jpeg/jpeg_image.h"

namespace pelora {

namespace {

// Draws a one-pixel bevel around `r`: raised is light at the top left, lowered the reverse.
void DrawBevel(QPainter& painter, const QRect& r, TBevel bevel, const QPalette& palette) {
  if (bevel == TBevel::bvNone) return;
  const QColor light = palette.color(QPalette::Light);
  const QColor dark = palette.color(QPalette::Dark);
  const QColor top_left = bevel == TBevel::bvRaised ? light : dark;
  const QColor bottom_right = bevel == TBevel::bvRaised ? dark : light;
  painter.setPen(top_left);
  // QRect's right() and bottom() are the last pixels inside, so the bevel lies on the rectangle's
  // outermost pixels.
  painter.drawLine(r.left(), r.top(), r.right(), r.top());
  painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
  painter.setPen(bottom_right);
  painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// One list shared by every TImage, made on first use; paintEvent tries its painters in the order
// they were added.
std::vector<TImage::TGraphicPainter>& GraphicPainters() {
  static std::vector<TImage::TGraphicPainter> painters;
  return painters;
}

}  // namespace

// ---- TAlignPanel ----

TAlignPanel::TAlignPanel(QWidget* parent) : QWidget(parent) {}

void TAlignPanel::SetBevels(TBevel outer, TBevel inner) {
  outer_ = outer;
  inner_ = inner;
  Realign();
  update();
}

int TAlignPanel::BevelWidth() const {
  return (outer_ != TBevel::bvNone ? 1 : 0) + (inner_ != TBevel::bvNone ? 1 : 0);
}

QRect TAlignPanel::AlignRect() const {
  const int b = BevelWidth();
  // With both bevels drawn, a 200 × 100 panel gives its children the rectangle at (2, 2) of 196 ×
  // 96.
  return rect().adjusted(b, b, -b, -b);
}

void TAlignPanel::AddAligned(QWidget* child, TAlign align) {
  // The order of adding is the order Realign places children in, so earlier top or left children
  // sit nearer the edge.
  aligned_.push_back({child, align});
  Realign();
}

TAlign TAlignPanel::AlignOf(const QWidget* child) const {
  for (const TAligned& a : aligned_) {
    if (a.widget == child) return a.align;
  }
  return TAlign::alNone;
}

QWidget* TAlignPanel::NeighbourBefore(const QWidget* child) const {
  const TAlign align = AlignOf(child);
  QWidget* before = nullptr;
  for (const TAligned& a : aligned_) {
    if (a.widget == child) return before;
    // Keeps the last visible widget of the child's alignment seen so far, so hidden widgets are
    // passed over. The result is null when the child is the first of its alignment or is not
    // listed.
    if (a.align == align && a.widget->isVisibleTo(this)) before = a.widget;
  }
  return nullptr;
}

int TAlignPanel::AlignedExtentExcept(TAlign align, const QWidget* skip) const {
  int sum = 0;
  for (const TAligned& a : aligned_) {
    if (a.widget == skip || a.align != align || !a.widget->isVisibleTo(this)) continue;
    sum += align == TAlign::alTop ? a.widget->height() : a.widget->width();
  }
  return sum;
}

void TAlignPanel::Realign() {
  // Top and left children keep their height or width and take it from the remaining rectangle in
  // list order. For a 400 × 300 area, a top child 50 high gets (0, 0, 400, 50), then a left child
  // 100 wide gets (0, 50, 100, 250), and a client child gets (100, 50, 300, 250).
  QRect rest = AlignRect();
  for (const TAligned& a : aligned_) {
    if (!a.widget->isVisibleTo(this)) continue;
    switch (a.align) {
      case TAlign::alTop: {
        const int h = a.widget->height();
        a.widget->setGeometry(rest.left(), rest.top(), rest.width(), h);
        rest.setTop(rest.top() + h);
        break;
      }
      case TAlign::alLeft: {
        const int w = a.widget->width();
        a.widget->setGeometry(rest.left(), rest.top(), w, rest.height());
        rest.setLeft(rest.left() + w);
        break;
      }
      case TAlign::alClient:
        a.widget->setGeometry(rest.left(), rest.top(), std::max(0, rest.width()),
                              std::max(0, rest.height()));
        break;
      case TAlign::alNone:
        break;
    }
    // A hidden panel gets its resize event only when shown; its children are placed now.
    if (auto* panel = qobject_cast<TAlignPanel*>(a.widget)) panel->Realign();
  }
}

void TAlignPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Realign();
  if (OnResize) OnResize();
}

void TAlignPanel::paintEvent(QPaintEvent*) {
  if (BevelWidth() == 0) return;
  QPainter painter(this);
  QRect r = rect();
  DrawBevel(painter, r, outer_, palette());
  if (outer_ != TBevel::bvNone) r.adjust(1, 1, -1, -1);
  DrawBevel(painter, r, inner_, palette());
}

// ---- TSplitter ----

TSplitter::TSplitter(TAlignPanel* parent, TAlign align, int extent)
    : QWidget(parent), align_(align) {
  // The extent is the splitter's thickness across its alignment; Realign sets its length. Added
  // after the widgets already listed, the splitter acts on the same-aligned widget added before
  // it.
  setCursor(align == TAlign::alTop ? Qt::SplitVCursor : Qt::SplitHCursor);
  if (align == TAlign::alTop) {
    resize(width(), extent);
  } else {
    resize(extent, height());
  }
  parent->AddAligned(this, align);
}

TAlignPanel* TSplitter::Panel() const {
  return static_cast<TAlignPanel*>(parentWidget());
}

void TSplitter::SetFlat(bool flat) {
  flat_ = flat;
  update();
}

void TSplitter::DragBy(int delta) {
  QWidget* neighbour = Panel()->NeighbourBefore(this);
  if (neighbour == nullptr) return;
  const bool top = align_ == TAlign::alTop;
  const int size = top ? neighbour->height() : neighbour->width();
  const QRect area = Panel()->AlignRect();
  const int full = top ? area.height() : area.width();
  const int others = Panel()->AlignedExtentExcept(align_, neighbour);
  // The others include the splitter itself, and min_size_ stays free for the rest of the area.
  // Taking the max with zero keeps the clamp range valid when the others already fill the area.
  const int max_size = std::max(0, full - others - min_size_);
  int wanted = size + delta;
  // Below the minimum the neighbour closes fully. With min_size_ 20, an area 500 high and 100
  // taken by the others, the neighbour can grow to 380; a 60-high neighbour dragged by -50 asks
  // for 10, which becomes 0.
  if (wanted < min_size_) wanted = 0;
  wanted = std::clamp(wanted, 0, max_size);
  if (wanted == size) return;
  if (top) {
    neighbour->resize(neighbour->width(), wanted);
  } else {
    neighbour->resize(wanted, neighbour->height());
  }
  Panel()->Realign();
  if (OnMoved) OnMoved(this);
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  QWidget* neighbour = Panel()->NeighbourBefore(this);
  if (neighbour == nullptr) return;
  dragging_ = true;
  // Screen positions are used because the splitter moves as its neighbour resizes, which would
  // shift positions measured in its own coordinates.
  const QPoint p = event->globalPosition().toPoint();
  drag_start_ = align_ == TAlign::alTop ? p.y() : p.x();
  start_size_ = align_ == TAlign::alTop ? neighbour->height() : neighbour->width();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  QWidget* neighbour = Panel()->NeighbourBefore(this);
  if (neighbour == nullptr) return;
  const QPoint p = event->globalPosition().toPoint();
  const int moved = (align_ == TAlign::alTop ? p.y() : p.x()) - drag_start_;
  const int size = align_ == TAlign::alTop ? neighbour->height() : neighbour->width();
  // The target is the size at the press plus the pointer's travel, given as a difference from the
  // current size. Pressed at 120 and moved 30 with the neighbour now 135, DragBy gets 15 and asks
  // for 150. Because the start size is kept, a neighbour that snapped shut reopens when dragged
  // back.
  DragBy(start_size_ + moved - size);
}

void TSplitter::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
}

void TSplitter::paintEvent(QPaintEvent*) {
  if (flat_) return;
  QPainter painter(this);
  DrawBevel(painter, rect(), TBevel::bvRaised, palette());
}

// ---- TScrollBox ----

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
  // UpdateRange, not the scroll area, sizes the content from its children; the filter sees
  // children come and go.
  setWidgetResizable(false);
  setWidget(content_);
  content_->resize(0, 0);
  content_->installEventFilter(this);
  horizontalScrollBar()->setTracking(true);
  verticalScrollBar()->setTracking(true);
}

int TScrollBox::ClientWidth() const {
  return viewport()->width();
}
int TScrollBox::ClientHeight() const {
  return viewport()->height();
}

void TScrollBox::SetBorder(bool border) {
  setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TScrollBox::UpdateRange() {
  int right = 0;
  int bottom = 0;
  bool floating = false;
  // The content takes the rightmost and lowest edges of the visible children. The floating child
  // adds nothing, but while it is visible the content grows to at least the viewport: children
  // ending at (300, 200) in a 500 × 400 viewport give 500 × 400.
  for (QObject* child : content_->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w == nullptr || !w->isVisibleTo(content_)) continue;
    if (w == floating_) {
      floating = true;
      continue;
    }
    right = std::max(right, w->x() + w->width());
    bottom = std::max(bottom, w->y() + w->height());
  }
  // Never larger than the box where the children are smaller, so the range stays theirs.
  QSize size(right, bottom);
  if (floating) size = size.expandedTo(viewport()->size());
  if (content_->size() != size) content_->resize(size);
}

bool TScrollBox::viewportEvent(QEvent* event) {
  const bool handled = QScrollArea::viewportEvent(event);
  // The viewport's size matters only when the content has to cover it for a floating child.
  if (event->type() == QEvent::Resize && floating_ != nullptr) UpdateRange();
  return handled;
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_) {
    if (event->type() == QEvent::ChildAdded) {
      auto* child = static_cast<QChildEvent*>(event)->child();
      // Each child widget is watched too, so its moves, resizes, showing and hiding reach
      // UpdateRange.
      if (child->isWidgetType()) child->installEventFilter(this);
      UpdateRange();
    } else if (event->type() == QEvent::ChildRemoved) {
      static_cast<QChildEvent*>(event)->child()->removeEventFilter(this);
      UpdateRange();
    }
    // The scroll area sets its bars' ranges when the content changes size.
    return QScrollArea::eventFilter(watched, event);
  }
  switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
      UpdateRange();
      break;
    default:
      break;
  }
  return false;
}

TScrollBox* ScrollBoxOf(const QWidget* widget) {
  if (widget == nullptr || widget->parentWidget() == nullptr) return nullptr;
  // QScrollArea puts its content inside the viewport, so a box is three parents up from a child of
  // its content. The last check turns away a widget whose parent is not that box's content.
  QWidget* viewport = widget->parentWidget()->parentWidget();
  if (viewport == nullptr) return nullptr;
  auto* box = qobject_cast<TScrollBox*>(viewport->parentWidget());
  return box != nullptr && box->Content() == widget->parentWidget() ? box : nullptr;
}

// ---- TMouseControl ----

TMouseControl::TMouseControl(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
}

void TMouseControl::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) {
    OnMouseDown(this, event->button(), event->modifiers(), event->position());
  }
}

void TMouseControl::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) {
    // Moves always report Qt::NoButton, even during a drag; the modifiers and position are passed
    // on as they come.
    OnMouseMove(this, Qt::NoButton, event->modifiers(), event->position());
  }
}

void TMouseControl::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), event->position());
}

// ---- TImage ----

TImage::TImage(QWidget* parent) : TMouseControl(parent) {
  resize(1, 1);
}

TImage::~TImage() = default;

void TImage::SetGraphic(TGraphic* graphic) {
  // The image takes no ownership of a raw graphic, so the caller must keep it alive while it is
  // shown.
  shared_graphic_.reset();
  graphic_ = graphic;
  GraphicChanged();
}

void TImage::SetGraphic(std::shared_ptr<TGraphic> graphic) {
  graphic_ = graphic.get();
  // The image shares ownership, so the graphic lives at least as long as it is shown.
  shared_graphic_ = std::move(graphic);
  GraphicChanged();
}

void TImage::GraphicChanged() {
  // A picture shown instead, rows still coming and the converted image all belong to the old
  // graphic and are dropped; the next paint converts again.
  shown_instead_.reset();
  partial_image_ = QImage();
  partial_rows_ = 0;
  partial_done_ = QRegion();
  cache_valid_ = false;
  cache_ = QImage();
  cached_jpeg_pixels_.reset();
  ApplyAutoSize();
  update();
}

void TImage::SetShownInstead(std::shared_ptr<const TBitmap> picture) {
  // Painted in place of the graphic and scaled into the graphic's extent, and only while a
  // non-empty graphic is set; the view's size does not change.
  shown_instead_ = std::move(picture);
  cache_valid_ = false;
  cache_ = QImage();
  update();
}

void TImage::ShowPartial(const TBitmap& picture, int first, int rows) {
  const QSize before = PictureSize();
  const QSize full(picture.Width(), picture.Height());
  rows = std::clamp(rows, 0, picture.Height());
  if (partial_image_.isNull() || full != partial_full_) {
    partial_image_ = RowsImageFor(picture, picture.Height());
    partial_done_ = QRegion();
  }
  // Rows from `first` on are new; the rows above it stay as they were converted.
  partial_done_ -= QRect(0, first, full.width(), full.height());
  partial_rows_ = partial_image_.isNull() ? 0 : rows;
  partial_full_ = full;
  if (!stretch_) ApplyAutoSize();
  if (partial_full_ != before && OnComingSize) OnComingSize(this);
  // Only what the view shows of the rows there are is converted, and only once: a large
  // picture coming in eight batches would otherwise be converted four and a half times over
  // while the decoder waits, most of it out of sight.
  const QRegion wanted =
      QRegion(SeenPicturePart() & QRect(0, 0, full.width(), partial_rows_)) - partial_done_;
  for (const QRect& part : wanted) CopyPartToImage(picture, part, partial_image_);
  // For a 1000-row picture with rows 0 to 299 in view, a first batch of 125 rows converts rows 0
  // to 124; the next, starting at row 125 with 250 rows, converts only rows 125 to 249.
  partial_done_ += wanted;
  repaint();
}

QRect TImage::SeenPicturePart() const {
  const QRect whole(QPoint(0, 0), partial_full_);
  // A stretched picture is seen whole; one at its own size as far as the scroll box lets it.
  if (stretch_) return whole;
  const QRect seen = visibleRegion().boundingRect();
  if (seen.isEmpty()) return {};
  const double r = devicePixelRatioF();
  // Logical pixels become device pixels, with the start floored and the end ceiled so that partly
  // covered pixels count: at ratio 1.5, columns 10 to 19 become 15 to 29.
  const QPoint top_left(static_cast<int>(std::floor(seen.left() * r)),
                        static_cast<int>(std::floor(seen.top() * r)));
  const QPoint past(static_cast<int>(std::ceil((seen.right() + 1) * r)),
                    static_cast<int>(std::ceil((seen.bottom() + 1) * r)));
  return QRect(top_left, past - QPoint(1, 1)) & whole;
}

void TImage::EndPartial() {
  if (partial_image_.isNull()) return;
  partial_image_ = QImage();
  partial_rows_ = 0;
  partial_done_ = QRegion();
  update();
}

void TImage::SetAutoSize(bool on) {
  auto_size_ = on;
  ApplyAutoSize();
}

void TImage::SetStretch(bool on) {
  if (stretch_ == on) return;
  stretch_ = on;
  update();
}

void TImage::ApplyAutoSize() {
  if (!auto_size_) return;
  // A view that takes its picture's size takes the size of one still coming.
  if (!partial_image_.isNull()) {
    resize(NaturalSize(partial_full_));
  } else if (graphic_ != nullptr && !graphic_->Empty()) {
    resize(NaturalSize(QSize(graphic_->Width(), graphic_->Height())));
  }
}

QSize TImage::NaturalSize(QSize picture) const {
  const double r = devicePixelRatioF();
  if (r == 1) return picture;
  // This is the logical size that covers every device pixel: 1000 × 667 at ratio 1.5 gives 667 ×
  // 445.
  return {static_cast<int>(std::ceil(picture.width() / r)),
          static_cast<int>(std::ceil(picture.height() / r))};
}

void TImage::SetFitExtent(QSize device_pixels) {
  fit_extent_ = device_pixels;
  update();
}

QSize TImage::PictureSize() const {
  if (!partial_image_.isNull()) return partial_full_;
  return graphic_ != nullptr ? QSize(graphic_->Width(), graphic_->Height()) : QSize();
}

QSize TImage::ShownExtent() const {
  if (!stretch_) return PictureSize();
  // A size set since the layout (not by it) is filled whole.
  if (fit_extent_.isValid() && NaturalSize(fit_extent_) == size()) return fit_extent_;
  const double r = devicePixelRatioF();
  // A fit extent of 1000 × 600 at ratio 1.5 lays the view out at 667 × 400. Converted back, that
  // would be 1001 × 600, so the check above keeps 1000 × 600.
  return {static_cast<int>(std::lround(width() * r)), static_cast<int>(std::lround(height() * r))};
}

void TImage::Progress(TProgressStage stage, int percent) {
  if (OnProgress) OnProgress(this, stage, percent);
  // OnProgress runs first; a repaint follows only while running and only with incremental display
  // on.
  if (incremental_display_ && stage == TProgressStage::psRunning) repaint();
}

void TImage::AddGraphicPainter(TGraphicPainter painter) {
  GraphicPainters().push_back(std::move(painter));
}

void TImage::paintEvent(QPaintEvent*) {
  // The picture fills its extent in device pixels from the top-left corner.
  const double r = devicePixelRatioF();
  if (!partial_image_.isNull() && !partial_full_.isEmpty()) {
    // The rows there are take their share of the place the whole picture will fill.
    QPainter painter(this);
    const QSize whole = ShownExtent();
    // This scales picture pixels to logical pixels: a picture 2000 wide shown 1000 device pixels
    // wide at ratio 1 gives 0.5. Parts not yet converted stay unpainted.
    const double sx = whole.width() / (r * partial_full_.width());
    const double sy = whole.height() / (r * partial_full_.height());
    for (const QRect& part : partial_done_& QRect(0, 0, partial_full_.width(), partial_rows_)) {
      painter.drawImage(QRectF(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy),
                        partial_image_, part);
    }
    return;
  }
  if (graphic_ == nullptr || graphic_->Empty()) return;
  QPainter painter(this);
  const QSize extent = ShownExtent();
  const QRectF target(0, 0, extent.width() / r, extent.height() / r);
  if (shown_instead_ || GraphicAs<const TBitmap>(graphic_) != nullptr) {
    // Bitmaps and pictures shown instead come unsmoothed from the cached image. Any other graphic
    // goes to the registered painters, and the first painter that returns true ends the paint.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, PixelImage());
    return;
  }
  for (const TGraphicPainter& draw : GraphicPainters()) {
    if (draw(painter, *graphic_, target)) return;
  }
}

const QImage& TImage::PixelImage() {
  if (const auto* bitmap = GraphicAs<const TBitmap>(graphic_); bitmap || shown_instead_) {
    if (!cache_valid_) {
      if (shown_instead_) {
        cache_ = SharedQImage(shown_instead_);
      } else if (shared_graphic_) {
        // The aliasing constructor gives this pointer a share in owning the graphic while it
        // points at the bitmap, so whatever holds it keeps the graphic alive.
        cache_ = SharedQImage(std::shared_ptr<const TBitmap>(shared_graphic_, bitmap));
      } else {
        cache_ = ToQImage(*bitmap);
      }
      cache_valid_ = true;
    }
    return cache_;
  }
  if (auto* jpeg = GraphicAs<TJPEGImage>(graphic_)) {
    // The decoded pixels change when the decoding options of the picture change.
    jpeg->DIBNeeded();
    const std::shared_ptr<const TBitmap> pixels = jpeg->DecodedBitmap();
    // The weak pointer records which decoded bitmap the cache came from without keeping it alive;
    // a different decoded object rebuilds the cache.
    if (!cache_valid_ || cached_jpeg_pixels_.lock() != pixels) {
      cache_ = SharedQImage(pixels);
      cached_jpeg_pixels_ = pixels;
      cache_valid_ = true;
    }
    return cache_;
  }
  static const QImage kNone;
  return kNone;
}

// ---- TPaintBox ----

TPaintBox::TPaintBox(QWidget* parent) : TMouseControl(parent) {}

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter painter(this);
  OnPaint(this, painter);
}

}  // namespace pelora
