/*
 * Draws a slider with an optional background picture, a caption, tick marks, a sunken groove and a
 * push-button knob, and turns presses, drags and arrow keys into an integer value kept in range.
 * Layout does all the geometry in a slider frame, as a distance along and a distance across.
 * BoxRect and Along convert between that frame and box coordinates, so a vertical slider reuses
 * the horizontal maths, counting from the bottom. ValueAt and KnobPlace map between values and the
 * span that runs from half to half + usable.
 */
#include "toolkit/qt/slide_knob.h"

#include <QPainter>
#include <algorithm>

#include "platform/gdi/device_context.h"

namespace pelora {
namespace {

int Rounded(double v) {
  return static_cast<int>(v + 0.49999999999);
}

}  // namespace

KWSlideKnob::KWSlideKnob(int minimum, int maximum, int value)
    : minimum_(minimum), maximum_(std::max(maximum, minimum)), value_(value) {}

void KWSlideKnob::SetValue(int value) {
  value_ = value;
  if (Box() != nullptr) Box()->update();
}

TKnobLayout KWSlideKnob::Layout(int width, int height) const {
  TKnobLayout layout;
  if (Style & kKnobVertical) {
    layout.vertical = true;
  } else if (Style & kKnobHorizontal) {
    layout.vertical = false;
  } else {
    // kKnobVertical wins when both bits are set. With neither bit set, the longer side decides,
    // and a square box is horizontal.
    layout.vertical = height > width;
  }
  layout.length = layout.vertical ? height : width;
  layout.cross = layout.vertical ? width : height;
  // Example: a length of 120 gives half 6 and usable 120 - 12 - 1 = 107; a length of 30 gives half
  // 2 and usable 25.
  layout.half = std::clamp(layout.length / 15, 1, 6);
  layout.usable = layout.length - 2 * layout.half - 1;
  return layout;
}

int KWSlideKnob::Along(const TKnobLayout& layout, TPoint p) const {
  // Subtracting from length - 1 makes the bottom row 0.
  return layout.vertical ? layout.length - 1 - p.y : p.x;
}

int KWSlideKnob::ValueAt(const TKnobLayout& layout, int along) const {
  // A box too short to have a usable span always reports the minimum.
  if (layout.usable <= 0) return minimum_;
  // Example: range 0..100, half 6 and usable 107. Along 6 gives 0 and along 113 gives 100. Along
  // 60 gives 100 x 54 / 107 = 50.47, which adds just under a half and truncates to 50.
  const double v =
      static_cast<double>(maximum_ - minimum_) * (along - layout.half) / layout.usable + minimum_ +
      0.49999999999;
  return std::clamp(static_cast<int>(v), minimum_, maximum_);
}

int KWSlideKnob::KnobPlace(const TKnobLayout& layout) const {
  const double fraction =
      maximum_ == minimum_ ? 0.0 : static_cast<double>(value_ - minimum_) / (maximum_ - minimum_);
  return Rounded(layout.half + fraction * layout.usable);
}

std::vector<int> KWSlideKnob::TickPlaces(const TKnobLayout& layout) const {
  std::vector<int> places;
  // Ticks of 0 or less fall back to 10 intervals, which gives ticks + 1 marks spread from half to
  // half + usable.
  const int ticks = Ticks > 0 ? Ticks : 10;
  for (int i = 0; i <= ticks; ++i) {
    places.push_back(Rounded(layout.half + static_cast<double>(i) * layout.usable / ticks));
  }
  return places;
}

TRect KWSlideKnob::BoxRect(const TKnobLayout& layout, int from, int to, int cross_from,
                           int cross_to) const {
  if (!layout.vertical) return Rect(from, cross_from, to, cross_to);
  // Along a vertical knob counts up from the bottom row.
  return Rect(cross_from, layout.length - to, cross_to, layout.length - from);
}

void KWSlideKnob::Paint(QPainter& painter) {
  const int w = Box()->width();
  const int h = Box()->height();
  if (!Picture.isNull()) {
    painter.drawImage(QRect(0, 0, w, h), Picture);
    const TColor kept = Color;
    // The colour is cleared while the background is drawn, so the fill does not cover the picture
    // and only the edge is added.
    Color = clNone;
    PaintBackground(painter);
    Color = kept;
  } else {
    PaintBackground(painter);
  }
  const COLORREF back = ColorToRGB(Color == clNone ? clBtnFace : Color);
  // The ink follows the background: a mean of R, G and B above 126 draws black, otherwise white. A
  // colour of clNone is judged as button face.
  const bool light = (GetRValue(back) + GetGValue(back) + GetBValue(back)) / 3 > 126;
  const QColor ink = light ? Qt::black : Qt::white;
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (!Text.empty()) {
    const QString text = QString::fromStdString(Text);
    const QFontMetrics metrics(painter.font());
    painter.setPen(ink);
    // The caption is centred across the box and sits on the bottom row, raised by its descent.
    painter.drawText((w - metrics.horizontalAdvance(text)) / 2, h - metrics.descent(), text);
  }
  const TKnobLayout layout = Layout(w, h);
  const auto cross_at = [&](double part) {
    return static_cast<int>(layout.cross * part + 0.4999999);
  };
  TDeviceContext dc(painter, OBJ_DC);
  const auto pen = CreatePen(PS_SOLID, 1, light ? RGB(0, 0, 0) : RGB(255, 255, 255));
  const TGdiPen* old_pen = dc.SelectObject(pen.get());
  for (const int place : TickPlaces(layout)) {
    // Each tick gets two short marks, from 10% to 30% and from 90% back to 70% across, leaving the
    // middle free for the groove.
    const int a = cross_at(0.1), b = cross_at(0.3), c = cross_at(0.9), d = cross_at(0.7);
    if (layout.vertical) {
      // Along distances count up from the bottom row, so they are flipped into a y coordinate.
      const int y = layout.length - 1 - place;
      dc.MoveTo(a, y);
      dc.LineTo(b, y);
      dc.MoveTo(c, y);
      dc.LineTo(d, y);
    } else {
      dc.MoveTo(place, a);
      dc.LineTo(place, b);
      dc.MoveTo(place, c);
      dc.LineTo(place, d);
    }
  }
  // The earlier pen goes back before `pen` is destroyed at the end of Paint.
  dc.SelectObject(old_pen);
  const int mid = layout.cross / 2;
  // The groove spans the knob's travel along the slider and 4 pixels across the middle.
  TRect groove = BoxRect(layout, layout.half, layout.length - layout.half + 1, mid - 2, mid + 2);
  // The raised frame is added only when the knob's half exceeds 3 and the box is larger than 17
  // pixels each way.
  if (layout.half > 3 && w > 17 && h > 17) {
    TRect outside = InflatedRect(groove, -1);
    dc.DrawEdge(outside, BDR_RAISEDINNER, BF_RECT);
  }
  const auto black = CreateSolidBrush(RGB(0, 0, 0));
  dc.FillRect(groove, black.get());
  dc.DrawEdge(groove, BDR_SUNKENOUTER, BF_RECT);
  // An out-of-range value still shows the groove and the ticks; only the knob is left out.
  if (value_ < minimum_ || value_ > maximum_) return;
  const int place = KnobPlace(layout);
  // The knob reaches half a knob either side of its place and fills the cross size less 1 pixel on
  // each side.
  const TRect knob = BoxRect(layout, place - layout.half, place + layout.half, 1, layout.cross - 1);
  dc.DrawFrameControl(knob, DFC_BUTTON, DFCS_BUTTONPUSH);
}

void KWSlideKnob::Mouse(QEvent::Type, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
                        TPoint pos) {
  // A press of the left button alone, or a move with only the left button held.
  if (buttons != Qt::LeftButton || mods != Qt::NoModifier) return;
  const int w = Box()->width();
  const int h = Box()->height();
  // A drag that leaves the box leaves the value where it was rather than pinning it to an end.
  if (pos.x < 0 || pos.y < 0 || pos.x >= w || pos.y >= h) return;
  const TKnobLayout layout = Layout(w, h);
  const int value = ValueAt(layout, Along(layout, pos));
  // Only a real change calls the handler.
  if (value == value_) return;
  value_ = value;
  Changed();
}

bool KWSlideKnob::ArrowKey(int key) {
  int step = 0;
  // Up raises the value, which matches a vertical slider counting from the bottom.
  if (key == Qt::Key_Up || key == Qt::Key_Right) step = 1;
  if (key == Qt::Key_Down || key == Qt::Key_Left) step = -1;
  if (step == 0) return false;
  // A value outside the range is pulled in: 150 with maximum 100 becomes 100 on Up, and that
  // counts as a change. At either end of the range the key is consumed without a change.
  const int value = std::clamp(value_ + step, minimum_, maximum_);
  if (value != value_) {
    value_ = value;
    Changed();
  }
  return true;
}

}  // namespace pelora
