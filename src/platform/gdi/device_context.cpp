/*
 * Emulates a GDI device context on top of an active QPainter. The selected pen, brush and font are
 * borrowed pointers, while ROP2, text and background colours, background mode and the current
 * position are plain fields each drawing call reads. Thin lines and rectangle outlines become
 * pixel lists, by a Bresenham walk or a clockwise trace, cut by the pen's dash runs and plotted in
 * one pass through the ROP2's Qt raster operation; wide or far-reaching lines use Qt's own line
 * drawing. Each drawing step saves and restores the painter's state, so composition mode, pen,
 * brush and clip never carry over.
 */
#include "platform/gdi/device_context.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/gdi/sys_colors.h"

namespace pelora {
namespace {

// COLORREF keeps red in the low byte: RGB(255, 128, 0) is 0x0080FF and gives QColor(255, 128, 0).
QColor ToQColor(COLORREF c) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Pairs each R2 code with the Qt raster operation combining pen (source) and screen (destination)
// the same way; R2_COPYPEN, like any unknown code, falls to plain source copying.
QPainter::CompositionMode CompositionOf(int rop2) {
  switch (rop2) {
    case R2_BLACK:
      return QPainter::RasterOp_ClearDestination;
    case R2_NOTMERGEPEN:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN:
      return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN:
      return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT:
      return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT:
      return QPainter::RasterOp_NotDestination;
    case R2_XORPEN:
      return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN:
      return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN:
      return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN:
      return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOP:
      return QPainter::CompositionMode_Destination;
    case R2_MERGENOTPEN:
      return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT:
      return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN:
      return QPainter::RasterOp_SourceOrDestination;
    case R2_WHITE:
      return QPainter::RasterOp_SetDestination;
    default:
      return QPainter::CompositionMode_Source;
  }
}

// On/off runs of the cosmetic dash styles, in pixels.
std::vector<int> DashRuns(int style) {
  // Runs alternate on and off, starting on, and repeat: PS_DASHDOT draws 9, skips 6, draws 3,
  // skips 6. Other styles get no runs, meaning every pixel is drawn.
  switch (style) {
    case PS_DASH:
      return {18, 6};
    case PS_DOT:
      return {3, 3};
    case PS_DASHDOT:
      return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
      return {9, 3, 3, 3, 3, 3};
    default:
      return {};
  }
}

Qt::BrushStyle HatchStyle(int hatch) {
  static constexpr std::array<Qt::BrushStyle, 6> kStyles = {Qt::HorPattern,   Qt::VerPattern,
                                                            Qt::BDiagPattern, Qt::FDiagPattern,
                                                            Qt::CrossPattern, Qt::DiagCrossPattern};
  return kStyles[static_cast<size_t>(std::clamp(hatch, 0, 5))];
}

QFont ToQFont(const LOGFONT& lf) {
  QFont font(QString::fromStdString(lf.lfFaceName));
  // The pixel size is the magnitude of lfHeight, so -12 and 12 both give 12; 0 falls back to 12
  // and the result is never below 1.
  font.setPixelSize(std::max(1, std::abs(lf.lfHeight == 0 ? 12 : lf.lfHeight)));
  font.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
  font.setItalic(lf.lfItalic);
  font.setUnderline(lf.lfUnderline);
  font.setStrikeOut(lf.lfStrikeOut);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

// One ring of a 3-D edge: its bits in the edge, its top-left and bottom-right colours when
// sunken and when raised, and its one colour when mono or flat.
struct TEdgeRing {
  unsigned raised, sunken;
  int sunken_top_left, sunken_bottom_right, raised_top_left, raised_bottom_right;
  int mono, flat;
};
// Outer ring first: DrawEdge draws them in this order and moves inward one pixel after each, so
// the inner ring lands inside the outer.
constexpr TEdgeRing kEdgeRings[] = {
    {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT,
     COLOR_3DDKSHADOW, COLOR_WINDOWFRAME, COLOR_BTNSHADOW},
    {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNHIGHLIGHT,
     COLOR_BTNSHADOW, COLOR_WINDOW, COLOR_BTNFACE},
};

}  // namespace

TDeviceContext::TDeviceContext(QPainter& painter, uint32_t object_type)
    : painter_(painter),
      object_type_(object_type),
      pen_(StockBlackPen()),
      brush_(StockWhiteBrush()),
      font_(StockSystemFont()) {
  // Without anti-aliasing every line, fill and glyph covers whole pixels, which the pixel-by-pixel
  // lines and ROP2 modes rely on.
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
}

const TGdiPen* TDeviceContext::SelectObject(const TGdiPen* pen) {
  if (pen == nullptr) return nullptr;
  return std::exchange(pen_, pen);
}

const TGdiBrush* TDeviceContext::SelectObject(const TGdiBrush* brush) {
  if (brush == nullptr) return nullptr;
  return std::exchange(brush_, brush);
}

const TGdiFont* TDeviceContext::SelectObject(const TGdiFont* font) {
  if (font == nullptr) return nullptr;
  return std::exchange(font_, font);
}

int TDeviceContext::SetROP2(int mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  return std::exchange(rop2_, mode);
}

COLORREF TDeviceContext::SetTextColor(COLORREF color) {
  return std::exchange(text_color_, color & 0xFFFFFF);
}

COLORREF TDeviceContext::SetBkColor(COLORREF color) {
  return std::exchange(bk_color_, color & 0xFFFFFF);
}

int TDeviceContext::SetBkMode(int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return std::exchange(bk_mode_, mode);
}

void TDeviceContext::MoveTo(int x, int y) {
  position_ = TPoint{x, y};
}

void TDeviceContext::LineTo(int x, int y) {
  // PenLine leaves out the end point and the position then moves there, so a chain of LineTo calls
  // draws each joint once, which matters under R2_XORPEN and R2_NOT.
  PenLine(position_, TPoint{x, y});
  position_ = TPoint{x, y};
}

TRect TDeviceContext::DeviceBounds() const {
  const QPaintDevice* device = painter_.device();
  if (device == nullptr) return Rect(-1, -1, 1, 1);
  return Rect(-1, -1, device->width() + 1, device->height() + 1);
}

void TDeviceContext::PenLine(TPoint from, TPoint to) {
  // A zero-length line has only its end point, which is left out, so nothing is drawn.
  if (pen_->Style() == PS_NULL || from == to) return;
  const TRect bounds = DeviceBounds();
  const bool inside =
      PtInRectInclusive(bounds, from.x, from.y) && PtInRectInclusive(bounds, to.x, to.y);
  // The pixel walk is kept to thin lines with both ends within the bounds, which also keeps its
  // pixel list about the device's size.
  if (pen_->Width() > 1 || !inside) {
    // Wide pens, and lines reaching far off the device, which Qt clips for us.
    static constexpr std::array<Qt::PenStyle, 5> kStyles = {
        Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    const auto style = kStyles[static_cast<size_t>(std::clamp(pen_->Style(), 0, 4))];
    painter_.save();
    painter_.setCompositionMode(CompositionOf(rop2_));
    QPen pen(ToQColor(pen_->Color()), std::max(1, pen_->Width()), style, Qt::RoundCap);
    pen.setCosmetic(pen_->Width() <= 1);
    painter_.setPen(pen);
    painter_.drawLine(QLineF(from.x, from.y, to.x, to.y));
    painter_.restore();
    return;
  }
  const std::vector<int> runs = DashRuns(pen_->Style());
  std::vector<TPoint> pixels;
  const int dx = std::abs(to.x - from.x);
  const int dy = -std::abs(to.y - from.y);
  const int sx = from.x < to.x ? 1 : -1;
  const int sy = from.y < to.y ? 1 : -1;
  // Bresenham's walk with dy kept negative: from (0, 0) to (3, 1), dx = 3, dy = -1, err starts at
  // 2 and the pixels collected are (0, 0), (1, 0), (2, 1), stopping when p reaches (3, 1) without
  // storing it.
  int err = dx + dy;
  TPoint p = from;
  size_t run = 0;
  int left_in_run = runs.empty() ? 0 : runs[0];
  while (p != to) {
    // An even run index is an "on" run; left_in_run counts down and the pattern wraps, starting
    // afresh with each call.
    if (runs.empty() || run % 2 == 0) pixels.push_back(p);
    if (!runs.empty() && --left_in_run == 0) {
      run = (run + 1) % runs.size();
      left_in_run = runs[run];
    }
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      p.x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      p.y += sy;
    }
  }
  PlotPenPixels(pixels);
}

// All pixels go out in one drawPoints call with a one-pixel pen, each listed once, so an inverting
// ROP2 changes every pixel exactly once.
void TDeviceContext::PlotPenPixels(const std::vector<TPoint>& pixels) {
  if (pixels.empty()) return;
  QPolygon points;
  points.reserve(static_cast<qsizetype>(pixels.size()));
  for (const TPoint& p : pixels) points.append(QPoint(p.x, p.y));
  painter_.save();
  painter_.setCompositionMode(CompositionOf(rop2_));
  QPen pen(ToQColor(pen_->Color()));
  pen.setWidth(1);
  pen.setCosmetic(true);
  painter_.setPen(pen);
  painter_.drawPoints(points);
  painter_.restore();
}

void TDeviceContext::FillWithBrush(const TRect& r, const TGdiBrush* brush, bool through_rop) {
  // A null brush, an empty rectangle and a BS_NULL brush all draw nothing.
  if (brush == nullptr || r.IsEmpty() || brush->Log().lbStyle == BS_NULL) return;
  const LOGBRUSH& lb = brush->Log();
  const QRect area(r.Left, r.Top, r.Width(), r.Height());
  painter_.save();
  // Rectangle passes true to combine with the screen through ROP2; FillRect and FrameRect pass
  // false and copy the brush colour.
  painter_.setCompositionMode(through_rop ? CompositionOf(rop2_)
                                          : QPainter::CompositionMode_Source);
  if (lb.lbStyle == BS_HATCHED) {
    // In OPAQUE mode the gaps between hatch lines get the background colour first; in TRANSPARENT
    // mode they keep what was there.
    if (bk_mode_ == OPAQUE) painter_.fillRect(area, ToQColor(bk_color_));
    painter_.setBrushOrigin(0, 0);
    painter_.fillRect(area, QBrush(ToQColor(lb.lbColor), HatchStyle(lb.lbHatch)));
  } else {
    painter_.fillRect(area, ToQColor(lb.lbColor));
  }
  painter_.restore();
}

void TDeviceContext::SolidRect(const TRect& r, COLORREF color) {
  if (r.IsEmpty()) return;
  painter_.save();
  painter_.setCompositionMode(QPainter::CompositionMode_Source);
  painter_.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(color));
  painter_.restore();
}

void TDeviceContext::Rectangle(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // Sides far off the device are brought to just outside it: what shows stays the same and
  // the outline never grows past the device's size.
  const TRect bounds = DeviceBounds();
  // On a 100-pixel-wide device the bounds run from -1 to 101, so a left of -5000 becomes -2 and a
  // right of 5000 becomes 102.
  left = std::clamp(left, bounds.Left - 1, bounds.Right + 1);
  right = std::clamp(right, bounds.Left - 1, bounds.Right + 1);
  top = std::clamp(top, bounds.Top - 1, bounds.Bottom + 1);
  bottom = std::clamp(bottom, bounds.Top - 1, bounds.Bottom + 1);
  const bool no_pen = pen_->Style() == PS_NULL;
  // With a pen, (0, 0, 10, 10) fills x and y 1..8 inside the outline; with a null pen there is no
  // outline and the fill covers 0..8, one pixel short on the right and bottom.
  const TRect inside = no_pen ? Rect(left, top, right - 1, bottom - 1)
                              : Rect(left + 1, top + 1, right - 1, bottom - 1);
  FillWithBrush(inside, brush_, true);
  if (no_pen || right - left < 1 || bottom - top < 1) return;
  // A wide pen becomes that many nested one-pixel solid rings moving inward, stopping where they
  // meet; each ring reuses this method with a temporary thin pen, and pen_ is restored before it
  // goes away.
  if (pen_->Width() > 1) {
    for (int i = 0; i < pen_->Width() && left + i < right - i && top + i < bottom - i; ++i) {
      const TRect ring = Rect(left + i, top + i, right - i, bottom - i);
      const TGdiPen* saved = pen_;
      const TGdiPen thin(PS_SOLID, 1, saved->Color());
      pen_ = &thin;
      Rectangle(ring.Left, ring.Top, ring.Right, ring.Bottom);
      pen_ = saved;
    }
    return;
  }
  // Every outline pixel exactly once, clockwise from the top-left corner, so that inverting
  // modes invert it once and dash patterns run round the frame.
  std::vector<TPoint> pixels;
  for (int x = left; x < right; ++x) pixels.push_back({x, top});
  for (int y = top + 1; y < bottom; ++y) pixels.push_back({right - 1, y});
  // The bottom row and left column are added only when there is more than one row or column, so no
  // pixel is listed twice: (0, 0, 3, 2) lists (0, 0), (1, 0), (2, 0), (2, 1), (1, 1), (0, 1).
  if (bottom - 1 > top) {
    for (int x = right - 2; x >= left; --x) pixels.push_back({x, bottom - 1});
  }
  if (right - 1 > left) {
    for (int y = bottom - 2; y > top; --y) pixels.push_back({left, y});
  }
  const std::vector<int> runs = DashRuns(pen_->Style());
  // Same run counting as PenLine, carried once round the whole outline so dashes continue across
  // corners.
  if (!runs.empty()) {
    std::vector<TPoint> dashed;
    size_t run = 0;
    int left_in_run = runs[0];
    for (const TPoint& p : pixels) {
      if (run % 2 == 0) dashed.push_back(p);
      if (--left_in_run == 0) {
        run = (run + 1) % runs.size();
        left_in_run = runs[run];
      }
    }
    pixels.swap(dashed);
  }
  PlotPenPixels(pixels);
}

void TDeviceContext::FillRect(const TRect& r, const TGdiBrush* brush) {
  FillWithBrush(r, brush, false);
}

void TDeviceContext::FrameRect(const TRect& r, const TGdiBrush* brush) {
  if (r.IsEmpty()) return;
  // Top and bottom strips span the full width and the side strips run between them, so no corner
  // pixel is painted twice.
  FillWithBrush(Rect(r.Left, r.Top, r.Right, r.Top + 1), brush, false);
  FillWithBrush(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), brush, false);
  FillWithBrush(Rect(r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1), brush, false);
  FillWithBrush(Rect(r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1), brush, false);
}

void TDeviceContext::EdgeLines(const TRect& r, unsigned sides, COLORREF top_left,
                               COLORREF bottom_right) {
  // Bottom and right are drawn last, so the top-right and bottom-left corner pixels end in the
  // bottom-right colour.
  if (sides & BF_TOP) SolidRect(Rect(r.Left, r.Top, r.Right, r.Top + 1), top_left);
  if (sides & BF_LEFT) SolidRect(Rect(r.Left, r.Top, r.Left + 1, r.Bottom), top_left);
  if (sides & BF_BOTTOM) SolidRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), bottom_right);
  if (sides & BF_RIGHT) SolidRect(Rect(r.Right - 1, r.Top, r.Right, r.Bottom), bottom_right);
}

bool TDeviceContext::DrawEdge(TRect& r, unsigned edge, unsigned flags) {
  if (flags & BF_DIAGONAL) return false;
  const bool mono = (flags & BF_MONO) != 0;
  const bool flat = (flags & BF_FLAT) != 0;
  TRect area = r;
  for (const TEdgeRing& ring : kEdgeRings) {
    const unsigned bits = edge & (ring.raised | ring.sunken);
    if (bits == 0) continue;
    const bool sunken = bits == ring.sunken;
    COLORREF lt = GetSysColor(sunken ? ring.sunken_top_left : ring.raised_top_left);
    COLORREF rb = GetSysColor(sunken ? ring.sunken_bottom_right : ring.raised_bottom_right);
    if (mono || flat) lt = rb = GetSysColor(mono ? ring.mono : ring.flat);
    EdgeLines(area, flags, lt, rb);
    // Only drawn sides move inward: EDGE_SUNKEN with BF_RECT | BF_ADJUST on (0, 0, 20, 20) leaves
    // r as (2, 2, 18, 18).
    if (flags & BF_LEFT) ++area.Left;
    if (flags & BF_TOP) ++area.Top;
    if (flags & BF_RIGHT) --area.Right;
    if (flags & BF_BOTTOM) --area.Bottom;
  }
  if (flags & BF_MIDDLE) SolidRect(area, GetSysColor(mono ? COLOR_WINDOW : COLOR_BTNFACE));
  if (flags & BF_ADJUST) r = area;
  return true;
}

bool TDeviceContext::DrawFrameControl(const TRect& r, unsigned type, unsigned state) {
  if (type != DFC_BUTTON) return false;
  // The low five bits hold the kind; DFCS_BUTTONCHECK is 0, so a state without kind bits draws a
  // check box.
  const unsigned kind = state & 0x1F;
  if (kind == DFCS_BUTTONPUSH) {
    TRect face = r;
    const unsigned edge = (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED;
    return DrawEdge(face, edge, BF_RECT | BF_MIDDLE | BF_SOFT | (state & DFCS_FLAT ? BF_FLAT : 0));
  }
  if (kind == DFCS_BUTTONRADIO) {
    RadioButton(r, state);
    return true;
  }
  if (kind == DFCS_BUTTONCHECK) {
    CheckBox(r, state);
    return true;
  }
  return false;
}

void TDeviceContext::CheckBox(const TRect& r, unsigned state) {
  // A square of side min(width, height) at the left, centred vertically: r = (0, 0, 13, 20) gives
  // (0, 3, 13, 16).
  const int size = std::min(r.Width(), r.Height());
  if (size <= 0) return;
  TRect box = Rect(r.Left, r.Top + (r.Height() - size) / 2, r.Left + size,
                   r.Top + (r.Height() - size) / 2 + size);
  const bool greyed = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
  // BF_ADJUST moves box inside the two edge rings, so fill and tick stay within them: (0, 3, 13,
  // 16) becomes (2, 5, 11, 14).
  DrawEdge(box, EDGE_SUNKEN,
           BF_RECT | BF_ADJUST | ((state & (DFCS_FLAT | DFCS_MONO)) ? BF_MONO : 0));
  SolidRect(box, GetSysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW));
  if (!(state & DFCS_CHECKED) || box.Width() < 3) return;
  // A tick three pixels thick: down to its lowest point, then up to the right, inside the box.
  const COLORREF tick = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  // For box (2, 5, 11, 14), w = 9 gives start_x 3, low_x 5, low_y 10: the left leg runs through y
  // 8, 9, 10, the right leg through x 6..9 at y 9, 8, 7, 6.
  const int w = box.Width();
  const int start_x = box.Left + w / 8;
  const int low_x = box.Left + w * 3 / 8;
  const int low_y = box.Top + w * 5 / 8;
  const auto column = [&](int x, int y) {
    // Each column is three pixels, y - 1 to y + 1, cut to the box's rows; columns outside its
    // width are skipped.
    const TRect stroke = Rect(x, std::max(box.Top, y - 1), x + 1, std::min(box.Bottom, y + 2));
    if (x >= box.Left && x < box.Right) SolidRect(stroke, tick);
  };
  for (int x = start_x; x <= low_x; ++x) column(x, low_y - (low_x - x));
  for (int x = low_x + 1; x < box.Right - w / 8; ++x) column(x, low_y - (x - low_x));
}

void TDeviceContext::RadioButton(const TRect& r, unsigned state) {
  const int size = std::min(r.Width(), r.Height());
  if (size <= 0) return;
  const QRect box(r.Left, r.Top + (r.Height() - size) / 2, size, size);
  const bool greyed = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
  painter_.save();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setPen(ToQColor(GetSysColor(COLOR_BTNSHADOW)));
  painter_.setBrush(ToQColor(GetSysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW)));
  // Qt's outlined shapes reach one pixel past the rectangle's width and height, so shrinking by
  // one keeps the circle within size x size pixels.
  painter_.drawEllipse(box.adjusted(0, 0, -1, -1));
  if (state & DFCS_CHECKED) {
    const COLORREF dot = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(ToQColor(dot));
    const int inset = size / 3;
    painter_.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
  }
  painter_.restore();
}

void TDeviceContext::TextOut(int x, int y, std::string_view text, const TRect* clip) {
  const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QFont font = ToQFont(font_->Log());
  const QFontMetrics metrics(font);
  painter_.save();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (clip != nullptr) {
    painter_.setClipRect(QRect(clip->Left, clip->Top, clip->Width(), clip->Height()),
                         Qt::IntersectClip);
  }
  if (bk_mode_ == OPAQUE) {
    painter_.fillRect(QRect(x, y, metrics.horizontalAdvance(qtext), metrics.height()),
                      ToQColor(bk_color_));
  }
  painter_.setFont(font);
  painter_.setPen(ToQColor(text_color_));
  // drawText takes the baseline, so adding the ascent puts the cell's top at y.
  painter_.drawText(QPoint(x, y + metrics.ascent()), qtext);
  painter_.restore();
}

TPoint TDeviceContext::TextExtent(std::string_view text) {
  // Uses the same font and metrics as TextOut, so the extent equals the background cell TextOut
  // fills.
  const QFontMetrics metrics(ToQFont(font_->Log()));
  const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return TPoint{metrics.horizontalAdvance(qtext), metrics.height()};
}

}  // namespace pelora
