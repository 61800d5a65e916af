// The mouse tools on the two views: panning by pressing and holding, the magnifying glass, the
// rectangular trim, the centre pick of the eccentric fisheye and the free rotation's angle box,
// with the keys that steer them.

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/application.h"
#include "app/hint.h"
#include "app/mainwin.h"
#include "imaging/affine.h"
#include "imaging/fisheye.h"
#include "imaging/trim.h"
#include "toolkit/geometry.h"
#include "toolkit/qt/widget_helpers.h"

namespace pelora {

namespace {

// A press held this long starts a drag; the button is looked at this often meanwhile.
constexpr int kHoldMs = 350;
constexpr int kHoldPollMs = 50;

constexpr int kBigGlass = 256;
constexpr int kMinGlassSide = 90;

constexpr QChar kBackspace(8);
constexpr QChar kEnter(13);
constexpr QChar kEscape(27);

QPoint ToQPoint(TPoint p) {
  return {p.x, p.y};
}

// value × to / from, truncated toward zero.
int Rescale(double value, int to, int from) {
  if (from <= 0) return static_cast<int>(std::floor(value));
  return static_cast<int>(std::trunc(static_cast<double>(to) / from * value));
}

// The pixel a position lies in.
QPoint PixelAt(QPointF pos) {
  return {static_cast<int>(std::floor(pos.x())), static_cast<int>(std::floor(pos.y()))};
}

// The size of a control in device pixels.
QSize DeviceSize(const QWidget* control) {
  const double r = control->devicePixelRatioF();
  return {static_cast<int>(std::lround(control->width() * r)),
          static_cast<int>(std::lround(control->height() * r))};
}

// Inside the picture rectangle, its right and bottom edges included.
bool InPicture(QPoint p, QSize picture) {
  return PtInRectInclusive(Rect(0, 0, picture.width(), picture.height()), p.x(), p.y());
}

QSize PictureSize(const TImage* view) {
  return {view->Graphic()->Width(), view->Graphic()->Height()};
}

}  // namespace

int TMainWin::GlassMagnification(int tag) {
  return std::max(tag & 0xFF, 2);
}

std::pair<int, int> TMainWin::NextGlassState(int tag, int parent_extent) {
  const int small = std::max(kMinGlassSide, static_cast<int>(std::trunc(0.15 * parent_extent)));
  const int k = GlassMagnification(tag);
  if ((tag & kBigGlass) == 0) return {k | kBigGlass, small * 3 / 2};
  return {k == 2 ? 4 : 2, small};
}

QRect TMainWin::GlassSourceRect(QPoint picture_pixel, QSize glass, int magnification) {
  const int half_w = glass.width() / 2;
  const int half_h = glass.height() / 2;
  return {picture_pixel.x() - half_w / magnification, picture_pixel.y() - half_h / magnification,
          glass.width() / magnification, glass.height() / magnification};
}

QPoint TMainWin::ToPicturePixels(const TImage* view, QPointF point, QSize picture) const {
  const QPointF device = point * view->devicePixelRatioF();
  if (!ViewFitImage->isChecked()) return PixelAt(device);
  const QSize shown = view->ShownExtent();
  return {Rescale(device.x(), picture.width(), shown.width()),
          Rescale(device.y(), picture.height(), shown.height())};
}

QPoint TMainWin::ToViewPixels(const TImage* view, QPoint point, QSize picture) const {
  const QSize shown = view->ShownExtent();
  return {Rescale(point.x(), shown.width(), picture.width()),
          Rescale(point.y(), shown.height(), picture.height())};
}

// ---- press and hold, panning ----

void TMainWin::HoldStart(QWidget* control, Qt::MouseButton button) {
  if (Busy()) return;
  if (button != Qt::LeftButton) return;
  if (hold_timer_ == nullptr) {
    hold_timer_ = new QTimer(this);
    hold_timer_->setInterval(kHoldPollMs);
    connect(hold_timer_, &QTimer::timeout, this, [this] { Guarded([&] { HoldTick(); }); });
  }
  hold_control_ = control;
  hold_clock_.start();
  hold_timer_->start();
}

// A press released within the hold time is a click; one held longer starts a drag.
void TMainWin::HoldTick() {
  if (!left_button_down_ || hold_control_ == nullptr) {
    hold_timer_->stop();
    return;
  }
  if (hold_clock_.elapsed() < kHoldMs) return;
  hold_timer_->stop();
  drag_source_ = hold_control_;
  QApplication::setOverrideCursor(Qt::DragMoveCursor);
  StartDrag();
}

void TMainWin::StartDrag() {
  DragLastPos = QCursor::pos();
}

bool TMainWin::DragMouseEvent(QWidget*, const QEvent* event) {
  if (drag_source_ == nullptr) return false;
  const auto* mouse = static_cast<const QMouseEvent*>(event);
  if (event->type() == QEvent::MouseMove) {
    const QPoint global = mouse->globalPosition().toPoint();
    QWidget* under = QApplication::widgetAt(global);
    const bool accepted =
        under != nullptr && DragOverEvent(under, drag_source_, under->mapFromGlobal(global));
    QApplication::changeOverrideCursor(accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    return true;
  }
  // The release that ends a drag is no click.
  if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) EndDrag();
  return true;
}

void TMainWin::EndDrag() {
  if (drag_source_ == nullptr) return;
  drag_source_ = nullptr;
  QApplication::restoreOverrideCursor();
}

bool TMainWin::DragOverEvent(QObject* target, QObject* source, QPoint) {
  // A picture is dragged only within its own view.
  if (target != source) return false;
  const auto* control = qobject_cast<const QWidget*>(target);
  TScrollBox* box = ScrollBoxOf(control);
  if (box == nullptr) return false;
  if (box == ScrollBox1) ViewCentaxScrollM->setChecked(false);
  const QPoint cur = QCursor::pos();
  const bool moved_x = cur.x() != DragLastPos.x();
  const bool moved_y = cur.y() != DragLastPos.y();
  QScrollBar* horizontal = box->horizontalScrollBar();
  QScrollBar* vertical = box->verticalScrollBar();
  if (moved_x) horizontal->setValue(horizontal->value() + DragLastPos.x() - cur.x());
  if (moved_y) vertical->setValue(vertical->value() - (cur.y() - DragLastPos.y()));
  DragLastPos = cur;
  if (box == ScrollBox1) {
    if (moved_x) SyncScrollHook(Qt::Horizontal);
    if (moved_y) SyncScrollHook(Qt::Vertical);
  }
  return true;
}

// ---- mouse moves and the magnifying glass ----

void TMainWin::GlassMouseMove() {
  // The glass passes moves on to what lies under it.
  if (GlassBox() != ScrollBox1) {
    FollowWithGlass(Image2, ToQPoint(CursorPosIn(Image2)));
  } else if (TrimPB->isVisible()) {
    TrimMouseMove(ToQPoint(CursorPosIn(TrimPB)));
  } else {
    FollowWithGlass(Image0, ToQPoint(CursorPosIn(Image0)));
  }
}

void TMainWin::TrimMouseMove(QPointF pos) {
  if (session_->SourceEmpty()) return;
  TrimPoint2 = ToPicturePixels(Image0, pos, PictureSize(Image0));
  MagGlassPB->hide();
  TrimPB->update();
  FollowWithGlass(Image0, ToQPoint(CursorPosIn(Image0)));
}

TScrollBox* TMainWin::GlassBox() const {
  return ScrollBoxOf(MagGlassPB);
}

// The glass is centred on the pointer over the view's box; its paint shows the picture there.
// It lives in the box's scrolled content, so a drag that pans the picture carries it along
// under the pointer.
void TMainWin::FollowWithGlass(TImage* view, QPointF pos) {
  if (!MagGlassSB->isChecked() || !view->rect().contains(PixelAt(pos)) ||
      view->PixelImage().isNull()) {
    MagGlassPB->hide();
    return;
  }
  TScrollBox* box = ScrollBoxOf(view);
  SetHint(MagGlassPB, HintOf(view), false);
  if (MagGlassPB->parentWidget() != box->Content()) MagGlassPB->setParent(box->Content());
  MagGlassPB->raise();
  MagGlassPB->show();
  const QPoint p = ToQPoint(CursorPosIn(box->Content()));
  MagGlassPB->move(p.x() - MagGlassPB->width() / 2, p.y() - MagGlassPB->height() / 2);
  MagGlassPB->update();
}

void TMainWin::PaintGlass(QPainter& canvas) {
  const TScrollBox* box = GlassBox();
  if (box == nullptr) return;
  TImage* view = box == ScrollBox2 ? Image2 : Image0;
  const QSize glass = MagGlassPB->size();
  // Beyond the picture's edges the glass shows the window's background.
  canvas.fillRect(MagGlassPB->rect(), palette().color(QPalette::Window));
  const QPoint at =
      ToQPoint(MapPoint(TPoint{glass.width() / 2, glass.height() / 2}, MagGlassPB, view));
  const QImage& pixels = view->PixelImage();
  if (pixels.isNull() || !view->rect().contains(at)) return;
  const QPoint picture_pixel = ToPicturePixels(view, at, pixels.size());
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Magnified in device pixels: at ×2 each picture pixel covers 2 × 2 of them.
  canvas.drawImage(
      MagGlassPB->rect(), pixels,
      GlassSourceRect(picture_pixel, DeviceSize(MagGlassPB), GlassMagnification(MagGlassPB->Tag)));
}

void TMainWin::GlassMouseUp(Qt::MouseButton button) {
  if (Busy()) return;
  if (button == Qt::RightButton) {
    const TScrollBox* box = GlassBox();
    const QWidget* parent = box != nullptr ? box : MagGlassPB->parentWidget();
    const auto [tag, side] =
        NextGlassState(MagGlassPB->Tag, std::max(parent->width(), parent->height()));
    MagGlassPB->Tag = tag;
    MagGlassPB->resize(side, side);
  } else if (button == Qt::LeftButton) {
    // A click through the glass sets a trim corner.
    const QPoint p = ToQPoint(CursorPosIn(TrimPB));
    if (GlassBox() == ScrollBox1 && TrimPB->isVisible() &&
        PtInRectInclusive(Rect(0, 0, TrimPB->width(), TrimPB->height()), p.x(), p.y())) {
      TrimClick(p);
    }
  }
}

void TMainWin::TrimMouseUp(Qt::MouseButton button, QPointF pos) {
  if (Busy()) return;
  if (button == Qt::LeftButton) TrimClick(pos);
}

void TMainWin::UpperViewMouseUp(Qt::MouseButton button, QPointF pos) {
  if (Busy()) return;
  if (button == Qt::LeftButton && FisheyePickOn()) PickFisheyeCentre(pos);
}

// ---- trim ----

void TMainWin::PaintTrimFrame(QPainter& canvas) {
  if (session_->SourceEmpty()) return;
  const QSize picture = PictureSize(Image0);
  if (!InPicture(TrimPoint1, picture) || !InPicture(TrimPoint2, picture)) return;
  QPoint a(std::min(TrimPoint1.x(), TrimPoint2.x()), std::min(TrimPoint1.y(), TrimPoint2.y()));
  QPoint b(std::max(TrimPoint1.x(), TrimPoint2.x()), std::max(TrimPoint1.y(), TrimPoint2.y()));
  if (Image0->Stretch()) {
    a = ToViewPixels(Image0, a, picture);
    b = ToViewPixels(Image0, b, picture);
  }
  // Drawn in device pixels, which at natural size are the picture's pixels.
  const double r = TrimPB->devicePixelRatioF();
  if (r != 1) canvas.scale(1 / r, 1 / r);
  // The frame inverts each pixel it covers once: top and bottom rows, then the sides between.
  canvas.setCompositionMode(QPainter::RasterOp_NotDestination);
  const int w = b.x() - a.x() + 1;
  canvas.fillRect(a.x(), a.y(), w, 1, Qt::black);
  if (b.y() > a.y()) canvas.fillRect(a.x(), b.y(), w, 1, Qt::black);
  const int side = b.y() - a.y() - 1;
  if (side > 0) {
    canvas.fillRect(a.x(), a.y() + 1, 1, side, Qt::black);
    if (b.x() > a.x()) canvas.fillRect(b.x(), a.y() + 1, 1, side, Qt::black);
  }
}

void TMainWin::TrimClick(QPointF pos) {
  if (session_->SourceEmpty()) return;
  const QSize picture = PictureSize(Image0);
  const QPoint p = ToPicturePixels(Image0, pos, picture);
  if (!InPicture(TrimPoint1, picture)) {
    TrimPoint1 = p;
    TrimPB->update();
  } else if (InPicture(p, picture) && p.x() != TrimPoint1.x() && p.y() != TrimPoint1.y()) {
    CutTrim(p);
  }
}

void TMainWin::CutTrim(QPoint corner) {
  TrimPB->hide();
  const auto* bitmap = GraphicAs<const TBitmap>(session_->Source());
  if (bitmap == nullptr) return;
  std::optional<TBitmap> cut;
  try {
    cut = TrimBitmap(*bitmap, {TrimPoint1.x(), TrimPoint1.y()}, {corner.x(), corner.y()});
  } catch (const std::exception&) {
    // A cut that cannot be made leaves the picture as it was.
    return;
  }
  if (cut) InstallEditResult(std::move(*cut), true);
}

// ---- eccentric fisheye and angle box ----

bool TMainWin::FisheyePickOn() const {
  return Image0->testAttribute(Qt::WA_SetCursor) &&
         Image0->cursor().shape() == Qt::PointingHandCursor;
}

void TMainWin::PickFisheyeCentre(QPointF pos) {
  Image0->unsetCursor();
  const auto* bitmap = GraphicAs<const TBitmap>(session_->Source());
  if (bitmap == nullptr) return;
  const QPoint p = ToPicturePixels(Image0, pos, PictureSize(Image0));
  StartEdit(
      std::make_shared<const TBitmap>(*bitmap),
      [p](const TBitmap& picture, std::stop_token stop) {
        return FisheyeBitmap(picture, p.x(), p.y(), 0, 0, stop);
      },
      false,
      [this](std::optional<TBitmap> result) {
        if (result) InstallEditResult(std::move(*result), false);
      });
}

void TMainWin::OpenAngleBox() {
  Image0->hide();
  RotateCombo->show();
  RotateCombo->raise();
  QCursor::setPos(RotateCombo->mapToGlobal(QPoint(1, 15)));
  if (RotateCombo->isEnabled() && RotateCombo->isVisible()) RotateCombo->setFocus();
}

void TMainWin::CloseAngleBox() {
  RotateCombo->hide();
  Image0->show();
}

void TMainWin::RotateByTypedAngle() {
  CloseAngleBox();
  std::shared_ptr<const TBitmap> picture = EditSource();
  if (picture == nullptr) return;
  const double degrees = AngleFromText(RotateCombo->currentText().trimmed().toStdString());
  StartEdit(
      std::move(picture),
      [degrees](const TBitmap& source, std::stop_token stop) {
        return RotateBitmapByAngle(source, degrees, stop);
      },
      false,
      [this](std::optional<TBitmap> result) {
        if (result) InstallEditResult(std::move(*result), true);
      });
}

void TMainWin::EndPictureTools() {
  TrimPB->hide();
  if (FisheyePickOn()) Image0->unsetCursor();
  if (RotateCombo->isVisible()) CloseAngleBox();
}

// The view paints the new source picture while the rendition is recomputed beside it.
void TMainWin::InstallEditResult(TBitmap&& result, bool layout) {
  session_->SetSource(std::make_unique<TBitmap>(std::move(result)));
  if (layout) LayoutImage(Image0);
  SetJPEGOptions();
}

// ---- keys ----

void TMainWin::TrimAndPickKeys(QChar& key) {
  if (TrimPB->isVisible()) {
    if (key == kBackspace) {
      TrimPoint1 = TrimPoint2 = QPoint(-1, -1);
      TrimPB->update();
      key = QChar(0);
    } else if (key == kEnter) {
      const QPoint p = ToQPoint(CursorPosIn(TrimPB));
      if (TrimPB->rect().contains(p)) {
        ClickControl(TrimPB, 0, p.x(), p.y());
        key = QChar(0);
      }
    } else if (key == kEscape) {
      TrimPB->hide();
      key = QChar(0);
    }
  }
  if (key == kEscape && FisheyePickOn()) {
    Image0->unsetCursor();
    key = QChar(0);
  }
}

void TMainWin::AngleKeys(QChar& key) {
  if (key == kEnter) {
    key = QChar(0);
    RotateByTypedAngle();
  } else if (key == kEscape) {
    key = QChar(0);
    CloseAngleBox();
  }
}

void TMainWin::GlassAndPreviewKeys(QChar& key) {
  if (key == kEscape && MagGlassSB->isChecked()) {
    for (const TScrollBox* box : {ScrollBox1, ScrollBox2}) {
      const QPoint p = ToQPoint(CursorPosIn(box->viewport()));
      if (box->viewport()->rect().contains(p)) {
        ClickControl(MagGlassSB, 0, 1, 1);
        break;
      }
    }
  }
  // Esc also leaves out the quality figures of a run under way; the rendition still comes.
  if (key == kEscape && PreviewRunning()) preview_job_->Cancel();
}

}  // namespace pelora
