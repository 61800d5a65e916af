/*
 * Turns fields a player has read into pen, brush, font and palette specs, and turns shape
 * parameters into QPainterPath geometry for TMetaCanvas. The object builders return specs that the
 * player adds to the canvas's object table. The drawing helpers build paths in logical coordinates
 * and leave mapping, pens and brushes to the canvas. LineTo and ScaleExtent read and change the
 * canvas's current DC state.
 */
#include "platform/metafile/meta_records.h"

#include <QPainterPath>
#include <cstdlib>

namespace pelora {

TPenSpec MakePen(uint32_t style, double width, TColorRef color) {
  TPenSpec pen;
  // The masks keep each field in its own bit position rather than shifting it down: style 0x1102
  // gives line style 2, end cap 0x100 and join 0x1000.
  pen.style = static_cast<int>(style & 0xF);
  pen.end_cap = static_cast<int>(style & 0xF00);
  pen.join = static_cast<int>(style & 0xF000);
  pen.width = width;
  pen.color = color;
  return pen;
}

TBrushSpec MakeBrush(uint32_t style, TColorRef color, uint32_t hatch) {
  TBrushSpec brush;
  brush.style = static_cast<int>(style);
  brush.color = color;
  brush.hatch = static_cast<int>(hatch);
  // Any other style, a pattern style included, falls back to a solid brush in `color`.
  if (brush.style != BS_NULL && brush.style != BS_HATCHED) brush.style = BS_SOLID;
  return brush;
}

TFontSpec ReadFontFields(TMetaReader& r, bool wide) {
  const auto coord = [&r, wide]() -> int32_t { return wide ? r.Coord32() : r.I16(); };
  const auto integer = [&r, wide]() -> int32_t { return wide ? r.I32() : r.I16(); };
  TFontSpec font;
  font.height = coord();
  font.width = coord();
  font.escapement = integer();
  integer();  // orientation: GDI draws with the escapement
  font.weight = integer();
  font.italic = r.U8();
  font.underline = r.U8();
  font.strike_out = r.U8();
  font.charset = r.U8();
  r.Skip(3);
  font.pitch_family = r.U8();
  return font;
}

TPaletteSpec ReadPalette(TMetaReader& r) {
  r.U16();
  uint16_t n = r.U16();
  r.CheckCount(n, 4);
  TPaletteSpec palette;
  // Only the low 24 bits of each four-byte entry are kept; the top byte is dropped.
  for (uint16_t i = 0; i < n; ++i) palette.entries.push_back(r.U32() & 0xFFFFFF);
  return palette;
}

void SelectPalette(TMetaCanvas& canvas, uint32_t index) {
  // An index that is empty, or that holds another kind of object, leaves the current palette as it
  // is.
  if (const TGdiObject* o = canvas.Object(index); o && std::holds_alternative<TPaletteSpec>(*o))
    canvas.State().palette = std::get<TPaletteSpec>(*o).entries;
}

void ScaleExtent(TMetaCanvas& canvas, TExtent extent, double xn, double xd, double yn, double yd) {
  if (xd == 0 || yd == 0) return;
  const TDcState& s = canvas.State();
  // Example: a window extent of 1000 × 500, with xn/xd = 1/2 and yn/yd = 3/1, becomes 500 × 1500.
  if (extent == TExtent::kWindow)
    canvas.SetWindowExt(QSizeF(s.window_ext.width() * xn / xd, s.window_ext.height() * yn / yd));
  else
    canvas.SetViewportExt(
        QSizeF(s.viewport_ext.width() * xn / xd, s.viewport_ext.height() * yn / yd));
}

void DrawBox(TMetaCanvas& canvas, const QRectF& box, bool ellipse) {
  QPainterPath p;
  if (ellipse)
    p.addEllipse(box.normalized());
  else
    p.addRect(box.normalized());
  canvas.DrawShape(p, true, true);
}

void DrawRoundRect(TMetaCanvas& canvas, const QRectF& box, double cx, double cy) {
  QPainterPath p;
  // cx and cy are the corner ellipse's full width and height, while addRoundedRect takes radii,
  // hence the halving; a negative size is made positive. Example: cx = 20 gives a radius of 10.
  p.addRoundedRect(box.normalized(), std::abs(cx) / 2, std::abs(cy) / 2);
  canvas.DrawShape(p, true, true);
}

void DrawArc(TMetaCanvas& canvas, const QRectF& box, QPointF start, QPointF end, TArcKind kind) {
  // Only an open arc passes false as the second argument; ArcPath closes chords and pies.
  canvas.DrawShape(ArcPath(box, start, end, kind, canvas.ArcClockwiseInLogical()),
                   kind != TArcKind::kArc, true);
}

void LineTo(TMetaCanvas& canvas, QPointF to) {
  TDcState& s = canvas.State();
  QPainterPath p(s.current);
  p.lineTo(to);
  canvas.DrawContinued(p);
  // The position moves only after drawing, so the segment starts at the old position.
  s.current = to;
}

void DrawPoly(TMetaCanvas& canvas, const QPolygonF& points, bool polygon) {
  if (points.isEmpty()) return;
  QPainterPath p;
  p.addPolygon(points);
  if (polygon) p.closeSubpath();
  canvas.DrawShape(p, polygon, true);
}

void PaintRegion(TMetaCanvas& canvas, const QPainterPath& region, TRegionPaint paint,
                 const std::optional<TBrushSpec>& brush, std::optional<QSizeF> stroke) {
  switch (paint) {
    case TRegionPaint::kInvert:
      canvas.InvertDevicePath(canvas.Full().map(region));
      break;
    case TRegionPaint::kPaint:
      canvas.FillRegion(region, canvas.State().brush, std::nullopt);
      break;
    case TRegionPaint::kFill:
    case TRegionPaint::kFrame:
      if (brush)
        canvas.FillRegion(region, *brush, paint == TRegionPaint::kFrame ? stroke : std::nullopt);
      break;
  }
}

}  // namespace pelora
