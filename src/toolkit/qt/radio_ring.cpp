/*
 * Places N radio glyphs evenly on a circle inside the box and can add guide lines, a circle and
 * centred text. Clicks and arrow keys change the selected position. Layout works out the centre,
 * radius and glyph size from the box size. PositionCentre and HitPosition both go through Angle,
 * so the drawing and the hit test use the same sectors. Paint and Mouse recompute the layout from
 * the box's current size each time.
 */
#include "toolkit/qt/radio_ring.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gdi/device_context.h"
#include "toolkit/geometry.h"

namespace pelora {
namespace {

// Adding just under one half and then truncating rounds positive values to the nearest integer,
// with exact halves going down: 2.5 gives 2, and 2.6 gives 3.
constexpr double kRoundUp = 0.49999999999;

int Rounded(double v) {
  return static_cast<int>(v + kRoundUp);
}

}  // namespace

KWRadioRing::KWRadioRing(int positions, double start_angle)
    : positions_(std::max(positions, 1)), start_(start_angle) {}

void KWRadioRing::SetPosition(int position) {
  position_ = static_cast<int>(CyclicIX(position, static_cast<unsigned>(positions_)));
  if (Box() != nullptr) Box()->update();
}

double KWRadioRing::Angle(int i) const {
  // Angles are measured with y pointing up. Example: with 4 positions and start 0, position 1 lies
  // at pi/2, which is straight up, or straight down with kRingClockwise.
  const double step = 2 * std::numbers::pi * i / positions_;
  return (Style & kRingClockwise) ? start_ - step : start_ + step;
}

TRingLayout KWRadioRing::Layout(int width, int height) const {
  TRect area = Rect(0, 0, width, height);
  if ((Style & kEdgeMask) != 0) area = InflatedRect(area, 2);
  const int side = std::min(area.Width(), area.Height());
  TRingLayout layout;
  layout.centre = RectCenter(area);
  // The glyph is at most 15 pixels and at most half the shorter side; the radius leaves half a
  // glyph plus 1 pixel inside the area.
  layout.glyph = std::min(side / 2, 15);
  layout.radius = (side - layout.glyph) / 2 - 1;
  const double gap = std::sin(std::numbers::pi / positions_);
  // Neighbouring glyph centres lie 2 r sin(pi/N) apart, so the glyph shrinks, and the radius
  // grows, until they stop touching. Example: side 60 and N 8 give glyph 15 and radius 21, and the
  // chord 42 x 0.383 = 16.1 is more than 15, so nothing changes. With N 1 the gap is about 0, so
  // the glyph shrinks to 1.
  while (layout.glyph > 1 && 2 * layout.radius * gap <= layout.glyph) {
    --layout.glyph;
    layout.radius = (side - layout.glyph) / 2 - 1;
  }
  return layout;
}

TPoint KWRadioRing::PositionCentre(const TRingLayout& layout, int i) const {
  const double a = Angle(i);
  return TPoint{Rounded(layout.centre.x + layout.radius * std::cos(a)),
                Rounded(layout.centre.y - layout.radius * std::sin(a))};
}

int KWRadioRing::HitPosition(const TRingLayout& layout, TPoint p) const {
  const int right = p.x - layout.centre.x;
  const int up = layout.centre.y - p.y;
  // This dead zone, 5 columns by 7 rows around the centre, selects nothing.
  if (std::abs(right) <= 2 && std::abs(up) <= 3) return -1;
  double angle = std::atan2(static_cast<double>(up), static_cast<double>(right));
  // Mirroring the angle about start_ turns a clockwise ring into the counter-clockwise case.
  if (Style & kRingClockwise) angle = 2 * start_ - angle;
  const double two_pi = 2 * std::numbers::pi;
  // Adding half a sector centres each sector on its position, and fmod can return a negative
  // value, so one turn is added. Example: with N 4 and start 0, a point straight up gives pi/2 +
  // pi/4 = 3pi/4, and 3pi/4 divided by pi/2 is 1.5, so position 1.
  double turned = std::fmod(angle - start_ + std::numbers::pi / positions_, two_pi);
  if (turned < 0) turned += two_pi;
  // The min keeps a value that rounds up to a full turn on the last position.
  return std::min(static_cast<int>(turned / (two_pi / positions_)), positions_ - 1);
}

void KWRadioRing::Paint(QPainter& painter) {
  PaintBackground(painter);
  const TRingLayout layout = Layout(Box()->width(), Box()->height());
  const TPoint c = layout.centre;
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  if (Style & kRingEllipse) {
    painter.drawEllipse(QPoint(c.x, c.y), layout.radius, layout.radius);
  }
  if (Style & kRingHorizontalLine) {
    painter.drawLine(c.x - layout.radius, c.y, c.x + layout.radius, c.y);
  }
  if (Style & kRingVerticalLine) {
    painter.drawLine(c.x, c.y - layout.radius, c.x, c.y + layout.radius);
  }
  if (!Text.empty()) {
    const QString text = QString::fromStdString(Text);
    const QFontMetrics metrics(painter.font());
    // The text's line height is centred on the ring's centre, and it is drawn at its baseline.
    const int baseline = c.y + metrics.height() / 2;
    painter.drawText(c.x - metrics.horizontalAdvance(text) / 2, baseline - metrics.descent(), text);
  }
  TDeviceContext dc(painter, OBJ_DC);
  for (int i = 0; i < positions_; ++i) {
    const TPoint p = PositionCentre(layout, i);
    const int left = p.x - layout.glyph / 2;
    const int top = p.y - layout.glyph / 2;
    // Each glyph is a square of glyph side centred on its position; only the selected one is drawn
    // checked.
    dc.DrawFrameControl(Rect(left, top, left + layout.glyph, top + layout.glyph), DFC_BUTTON,
                        DFCS_BUTTONRADIO | (i == position_ ? DFCS_CHECKED : 0));
  }
}

void KWRadioRing::Mouse(QEvent::Type type, Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                        TPoint pos) {
  // Only left-button presses select; moves are ignored.
  if (type != QEvent::MouseButtonPress || !(buttons & Qt::LeftButton)) return;
  const int hit = HitPosition(Layout(Box()->width(), Box()->height()), pos);
  // The dead centre and the current position change nothing, so Changed fires only on a real
  // change.
  if (hit < 0 || hit == position_) return;
  position_ = hit;
  Changed();
}

bool KWRadioRing::ArrowKey(int key) {
  int step = 0;
  if (key == Qt::Key_Down || key == Qt::Key_Right) step = 1;
  if (key == Qt::Key_Up || key == Qt::Key_Left) step = -1;
  if (step == 0) return false;
  // The value wraps round the ring: Down on the last position selects 0. With a single position,
  // next equals position_, and no change is reported.
  const int next = static_cast<int>(CyclicIX(position_ + step, static_cast<unsigned>(positions_)));
  if (next != position_) {
    position_ = next;
    Changed();
  }
  // An arrow key is consumed even when the position did not move.
  return true;
}

}  // namespace pelora
