/*
 * Implements KWFly, a numbered-item list drawn on a private QWidget surface that hands paint,
 * mouse and wheel events back to the list as its friend. Setters only store values or resize the
 * surface. ShowNumbered puts the surface on the owner, fits the visible row count and height, and
 * turns on mouse handling. Close hides it and resets colours, handlers and counts. Painting fills
 * the surface, passes each row touching the dirty region to the draw handler, then draws the
 * position strip, its thumb and the 3-D frame. Hit testing, wheel turns and pointer moves update
 * top_, hot_ and selected_ and repaint what changed.
 */
#include "toolkit/qt/kw_fly.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/gdi/device_context.h"
#include "toolkit/qt/frames.h"

namespace pelora {
namespace {

// Shared by every list of the process.
int g_system_strip_width = 0;
// Passed to WheelNotchesFromDelta on every wheel turn of any list, so whatever it keeps there
// carries across lists.
int g_wheel_accumulator = 0;

// Right and bottom become left + width and top + height, one past the last pixel; ToQRect converts
// back.
TRect ToRect(const QRect& r) {
  return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

QRect ToQRect(const TRect& r) {
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// Rounding as the list does it: add 0.5 and drop the fraction.
int RoundUp(double value) {
  // Example: 15 x 0.95 = 14.25 gives 14; 20 x 0.95 = 19 gives 19.
  return static_cast<int>(value + 0.5);
}

}  // namespace

// The surface the list paints on; it hands its events to the list.
class KWFlySurface : public QWidget {
 public:
  explicit KWFlySurface(KWFly& list) : list_(list) {
    // Paint fills the whole surface, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // A closed list has count_ 0, so nothing is painted.
    if (parentWidget() == nullptr || list_.count_ == 0) return;
    QPainter painter(this);
    list_.Paint(painter, event->region());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // mouse_installed_ is set only by ShowNumbered and cleared by Close, so a closed list ignores
    // moves and buttons.
    if (!list_.mouse_installed_) return;
    const QPoint p = event->position().toPoint();
    list_.PointerMoved(p.x(), p.y());
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (!list_.mouse_installed_) return;
    const QPoint p = event->position().toPoint();
    list_.ButtonPressed(event->button(), p.x(), p.y(), event->modifiers());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!list_.mouse_installed_) return;
    const QPoint p = event->position().toPoint();
    list_.ButtonReleased(event->button(), p.x(), p.y(), event->modifiers());
  }
  // The wheel never reaches the widgets below the list: a closed list drops it.
  void wheelEvent(QWheelEvent* event) override {
    event->accept();
    const QPoint global = event->globalPosition().toPoint();
    list_.Wheel(event->angleDelta().y(), global.x(), global.y());
  }

 private:
  KWFly& list_;
};

// The surface starts hidden and without a parent. The strip width is measured only while the
// shared value is below 4, so in practice once per process.
KWFly::KWFly() : surface_(new KWFlySurface(*this)) {
  surface_->hide();
  font_.Height = row_height_;
  if (g_system_strip_width < 4) g_system_strip_width = SystemStripWidth();
}

KWFly::~KWFly() {
  // Deleting the widget also takes it off whatever parent it has.
  delete surface_;
}

int KWFly::SystemStripWidth() {
  int width = 0;
  if (qApp != nullptr && QApplication::style() != nullptr) {
    width = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  }
  // At least 6, also when no application or style exists yet.
  return std::max(width, 6);
}

QWidget* KWFly::Surface() const {
  return surface_;
}

int KWFly::Width() const {
  return surface_->width();
}

int KWFly::Height() const {
  return surface_->height();
}

KWFly& KWFly::SetRowMetrics(int row, int height) {
  // Clamped to fit the 8-bit field: 300 gives 255, 2 gives 5.
  row_height_ = static_cast<uint8_t>(std::clamp(row, 5, 255));
  if (height != 0) {
    font_.Height = height;
  } else {
    font_.Height = row_height_ >= 11 ? RoundUp(row_height_ * 0.95) : row_height_;
  }
  return *this;
}

KWFly& KWFly::SetFrameStyle(int style) {
  if (style == 0) {
    surface_->resize(Width() - frame_width_, Height());
    frame_width_ = 0;
  } else if (style >= 1 && style <= 3) {
    // Widens only when there was no frame, so switching between kinds 1..3 keeps the size.
    if (frame_width_ == 0) {
      frame_width_ = 1;
      surface_->resize(Width() + 2, Height());
    }
  } else {
    return *this;
  }
  frame_style_ = static_cast<uint8_t>(style);
  return *this;
}

KWFly& KWFly::SetListWidth(int width) {
  // Example: width 100 with a 1-pixel frame gives a 102-pixel surface.
  surface_->resize(std::max(width, 1) + 2 * frame_width_, Height());
  return *this;
}

KWFly& KWFly::SetTopMargin(int pixels) {
  // The fields are 8-bit, so values above 255 wrap.
  top_margin_ = static_cast<uint8_t>(pixels);
  return *this;
}

KWFly& KWFly::SetTextMargin(int pixels) {
  text_margin_ = static_cast<uint8_t>(pixels);
  return *this;
}

KWFly& KWFly::SetStripWidth(int pixels) {
  strip_width_ = static_cast<uint8_t>(pixels);
  return *this;
}

KWFly& KWFly::SetVisibleRows(int rows) {
  visible_rows_ = static_cast<uint8_t>(rows);
  return *this;
}

KWFly& KWFly::SetSelectedIndex(int index) {
  selected_ = index;
  return *this;
}

KWFly& KWFly::SetListColor(TColor color) {
  list_color_ = color;
  return *this;
}

KWFly& KWFly::SetDrawItemHandler(DrawItemHandler handler) {
  draw_handler_ = std::move(handler);
  return *this;
}

KWFly& KWFly::SetMoveHandler(MoveHandler handler, int tag) {
  move_handler_ = std::move(handler);
  // Both handlers share one tag; the later setter decides it.
  tag_ = tag;
  return *this;
}

KWFly& KWFly::SetButtonHandler(ButtonHandler handler, int tag) {
  button_handler_ = std::move(handler);
  tag_ = tag;
  return *this;
}

int KWFly::ShowNumbered(const FlyNumbers& numbers, QWidget* parent, int x, int y) {
  if (numbers.count < 1) return -1;
  if (IsShowing()) Close();
  mode_ = kModeNumbered | kModeEmbedded;
  first_ = numbers.first;
  count_ = numbers.count;
  step_ = numbers.step;
  try {
    if (parent == nullptr) {
      // Close also clears the counts just stored, so a missing parent ends closed and returns 0.
      Close();
      return 0;
    }
    surface_->setParent(parent);
    surface_->move(x, y);
    // A strip width of 1 stands for the system width and is replaced here.
    if (strip_width_ == 1) strip_width_ = static_cast<uint8_t>(g_system_strip_width);
    const int n = std::max(count_, 0);
    // Examples: 4 items with 0 rows gives 4; 10 items with 2 rows gives 3; 10 items with 6 rows
    // keeps 6.
    if (visible_rows_ == 0 || n < visible_rows_) {
      visible_rows_ = static_cast<uint8_t>(std::min(n, 255));
    } else if (n > 2 && visible_rows_ < 3) {
      visible_rows_ = 3;
    }
    // Example: margin 7, frame 1, five 15-pixel rows gives 8 + 75 + 1 = 84.
    surface_->resize(Width(), ListTop() + ListHeight() + frame_width_);
    // Example: top 8 with 10 items and 5 rows becomes 5; the result never falls below 0.
    top_ = std::max(std::min(top_, count_ - visible_rows_), 0);
    hot_ = top_;
    // Only a selection past the items is reset; -1 stays.
    if (selected_ >= count_) selected_ = 0;
    surface_->raise();
    surface_->show();
    surface_->update();
    mouse_installed_ = true;
  } catch (const std::exception&) {
    mode_ = 0;
    count_ = 0;
    return 0;
  }
  return mode_;
}

void KWFly::Close() {
  surface_->hide();
  surface_->setParent(nullptr);
  selection_color_ = clHighlight;
  list_color_ = clBtnFace;
  font_.Color = clWindowText;
  mouse_installed_ = false;
  count_ = 0;
  // Restores the system strip width and 255 visible rows, so the next show fits all items unless
  // set again. The button handler and selection are kept.
  strip_width_ = static_cast<uint8_t>(g_system_strip_width);
  visible_rows_ = 255;
  draw_handler_ = nullptr;
  move_handler_ = nullptr;
  tag_ = 0;
  top_ = 0;
  surface_->setCursor(Qt::ArrowCursor);
  first_ = -1;
  mode_ = 0;
}

std::string KWFly::ItemText(int index) const {
  if (index < 0 || index >= count_) return {};
  // Computed in 64 bits, so first + index x step cannot overflow.
  return std::to_string(int64_t{first_} + int64_t{index} * step_);
}

TRect KWFly::RowRect(int index) const {
  const int f = frame_width_;
  TRect r;
  r.Left = text_margin_ + f;
  // Rows count from top_, so row top_ starts at ListTop.
  r.Top = ListTop() + (index - top_) * row_height_;
  // The row stops before the strip when the strip is shown.
  r.Right = Width() - f - (IsStripShown() ? strip_width_ : 0);
  r.Bottom = r.Top + row_height_;
  return r;
}

bool KWFly::ItemRect(int index, TRect& rect) const {
  if (!IsShowing() || index < top_ || index >= top_ + visible_rows_) return false;
  rect = RowRect(index);
  return true;
}

int KWFly::LastVisibleIndex() const {
  if (!IsShowing()) return -1;
  // Example: top 5, 5 rows, 8 items gives min(9, 7) = 7.
  return std::min(top_ + visible_rows_ - 1, count_ - 1);
}

void KWFly::SetTopIndex(int index) {
  if (!IsShowing()) return;
  top_ = std::clamp(index, 0, count_ - 1);
}

TRect KWFly::StripRect() const {
  const int f = frame_width_;
  return Rect(Width() - f - strip_width_, ListTop(), Width() - f, ListTop() + ListHeight());
}

TRect KWFly::ThumbRect() const {
  const TRect strip = StripRect();
  const double list_height = ListHeight();
  // Example: 20 items, 5 rows of 15 (height 75), top 0, strip top 8: centre trunc(9.375 + 8 + 0.5)
  // = 17, length 19.25, thumb 7..26.
  const double centre =
      std::trunc(list_height * (top_ + visible_rows_ * 0.5) / count_ + strip.Top + 0.5);
  const double length = std::max(list_height * visible_rows_ / count_ + 0.5, 3.0);
  TRect thumb;
  // Insets 1 on the left and 2 on the right when the strip is at least 4 wide, less on narrower
  // strips.
  thumb.Left = strip.Left + std::min(1, strip_width_ / 2);
  thumb.Right = strip.Right - std::min(2, strip_width_ / 2);
  thumb.Top = static_cast<int>(std::trunc(centre - length / 2));
  thumb.Bottom = static_cast<int>(std::trunc(centre + length / 2));
  return thumb;
}

int KWFly::HitTest(int x, int y) {
  if (!surface_->isVisible() || !IsShowing()) return -1;
  const int f = frame_width_;
  const int list_top = ListTop();
  const int list_height = ListHeight();
  if (!PtInRectInclusive(Rect(f, f, Width() - f, Height() - f), x, y)) return -1;
  if (y < list_top || y >= list_top + list_height) return -1;
  const TRect strip = StripRect();
  // Example: 20 items, 5 rows, list top 8, height 75, y 45: top becomes trunc(9.87 - 2.5 + 0.5) =
  // 7, and the item is trunc(20 x 33.25 / 67.5 + 0.5) = 10.
  if (IsStripShown() && strip.Left <= x && x <= strip.Right) {
    const double n = count_;
    const double top = std::trunc(n * (y - list_top) / list_height - visible_rows_ * 0.5 + 0.5);
    top_ = static_cast<int>(std::clamp(top, 0.0, n - visible_rows_));
    const double item =
        std::trunc(n * (y - (list_top + 0.05 * list_height)) / (0.9 * list_height) + 0.49999);
    return static_cast<int>(std::clamp(item, 0.0, n - 1));
  }
  // Example: y 40, list top 8, rows of 15 gives top_ + 2; callers check the result against the
  // count.
  return top_ + (y - list_top) / row_height_;
}

TPoint KWFly::PointerPos() const {
  const QPoint p = surface_->mapFromGlobal(QCursor::pos());
  return TPoint{p.x(), p.y()};
}

void KWFly::RepaintList() {
  // Only a shown surface has a parent to repaint on.
  if (surface_->parentWidget() != nullptr) surface_->update();
}

void KWFly::RepaintRow(int index) {
  TRect rect;
  if (surface_->parentWidget() != nullptr && ItemRect(index, rect)) {
    surface_->update(ToQRect(rect));
  }
}

void KWFly::Paint(QPainter& painter, const QRegion& area) {
  // The painter is wrapped in a device context and canvas, so frames and handlers draw through the
  // canvas calls.
  TDeviceContext dc(painter, OBJ_DC);
  TCanvas canvas(dc);
  canvas.Font = font_;
  SetCanvasBrush(canvas, list_color_, TBrushStyle::bsSolid);
  canvas.FillRect(ToRect(surface_->rect()));
  // Only rows touching the dirty region are drawn, so RepaintRow's partial update redraws one row.
  for (int i = top_; i < top_ + visible_rows_; ++i) {
    if (area.intersects(ToQRect(RowRect(i)))) DrawRow(canvas, i);
  }
  if (IsStripShown()) {
    SetCanvasBrush(canvas, clScrollBar, TBrushStyle::bsSolid);
    canvas.FillRect(StripRect());
    // The thumb is an empty caption box: a raised one-line frame with a button-face inside.
    DrawCaptionBox("", &canvas, ThumbRect(), 2, 1);
  }
  // Drawn last, over rows and strip; a frame width of 0 draws nothing.
  Draw3DFrame(&canvas, ToRect(surface_->rect()), frame_style_, frame_width_);
}

void KWFly::DrawRow(TCanvas& canvas, int index) {
  if (index < top_ || index >= top_ + visible_rows_) return;
  const bool current = index == selected_;
  // The selected row takes the selection colour unless that is clNone; a highlight background
  // forces highlight text.
  canvas.Brush.Color = current && selection_color_ != clNone ? selection_color_ : list_color_;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Font.Color = current || canvas.Brush.Color == clHighlight ? clHighlightText : font_.Color;
  canvas.Font.Height = font_.Height;
  // DrawRow only prepares brush and font; the handler paints the row itself.
  if (draw_handler_) {
    draw_handler_(canvas, index, current ? kStateMarked | kStateCurrent : 0, RowRect(index),
                  ItemText(index));
  }
}

void KWFly::PointerMoved(int x, int y) {
  // HitTest can scroll when the pointer is on the strip, so top_ is compared to choose between a
  // full and a two-row repaint.
  const int old_top = top_;
  const int old_hot = hot_;
  hot_ = HitTest(x, y);
  if (top_ != old_top) {
    RepaintList();
  } else if (hot_ != old_hot) {
    RepaintRow(old_hot);
    RepaintRow(hot_);
  } else if (x != -1) {
    RepaintRow(hot_);
  }
  if (!move_handler_) return;
  try {
    move_handler_(*this, x, y, tag_);
  } catch (...) {
    // A handler that fails once is not called again.
    move_handler_ = nullptr;
    tag_ = 0;
  }
}

void KWFly::ButtonPressed(Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers shift) {
  if (button_handler_) button_handler_(*this, button, tag_, true, x, y, shift);
}

void KWFly::ButtonReleased(Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers shift) {
  if (button == Qt::LeftButton) {
    hot_ = HitTest(x, y);
    // Only a real item becomes selected; a miss (-1) leaves the selection unchanged.
    if (hot_ >= 0 && hot_ < count_) {
      selected_ = hot_;
      RepaintList();
    }
  }
  // Called after the selection changes, so the handler sees the new one.
  if (button_handler_) button_handler_(*this, button, tag_, false, x, y, shift);
}

void KWFly::Wheel(int delta, int global_x, int global_y) {
  if (!IsShowing()) return;
  const int old_top = top_;
  int notches = WheelNotchesFromDelta(delta, g_wheel_accumulator);
  // Positive notches scroll towards item 0, negative ones towards the end, stopping at either end:
  // top 2 with 5 notches stops at 0.
  for (; notches > 0 && top_ > 0; --notches) --top_;
  for (; notches < 0 && top_ + visible_rows_ < count_; ++notches) ++top_;
  if (top_ == old_top) return;
  RepaintList();
  // The pointer now lies over another row, so PointerMoved refreshes the hot row and tells the
  // move handler, but only while the pointer is inside the surface.
  const QPoint p = surface_->mapFromGlobal(QPoint(global_x, global_y));
  if (PtInRectInclusive(Rect(0, 0, Width(), Height()), p.x(), p.y())) PointerMoved(p.x(), p.y());
}

}  // namespace pelora
