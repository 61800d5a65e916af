#pragma once

// What EMF and WMF records do alike once each format has read its own layout: the objects they
// create and the shapes they draw. The players read the fields; these build and draw.
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <cstdint>
#include <optional>

#include "platform/metafile/format/meta_reader.h"
#include "platform/metafile/meta_canvas.h"
#include "platform/metafile/meta_shapes.h"

namespace pelora {

// A pen from its style word (line style, end cap and join bits), width and colour.
TPenSpec MakePen(uint32_t style, double width, TColorRef color);
// A brush from LOGBRUSH fields: anything but a null or hatched style is drawn solid.
TBrushSpec MakeBrush(uint32_t style, TColorRef color, uint32_t hatch);
// The LOGFONT fields before the face name; EMF stores the integers in 32 bits (`wide`), WMF in
// 16 bits.
TFontSpec ReadFontFields(TMetaReader& r, bool wide);
// A LOGPALETTE: version, entry count and the entries.
TPaletteSpec ReadPalette(TMetaReader& r);
// Makes the palette object at `index` the one colour-index DIBs are read through.
void SelectPalette(TMetaCanvas& canvas, uint32_t index);

// Window or viewport extent scaled by xn / xd and yn / yd; a zero divisor leaves it alone.
enum class TExtent { kWindow, kViewport };
void ScaleExtent(TMetaCanvas& canvas, TExtent extent, double xn, double xd, double yn, double yd);

// Rectangle or ellipse filling the box, a rounded rectangle with corner ellipse cx × cy.
void DrawBox(TMetaCanvas& canvas, const QRectF& box, bool ellipse);
void DrawRoundRect(TMetaCanvas& canvas, const QRectF& box, double cx, double cy);
// Arc, chord or pie of the ellipse in `box` between the radials through start and end.
void DrawArc(TMetaCanvas& canvas, const QRectF& box, QPointF start, QPointF end, TArcKind kind);
// A line from the current position, which moves to `to`.
void LineTo(TMetaCanvas& canvas, QPointF to);
// A polygon (closed and filled) or a polyline; no points draw nothing.
void DrawPoly(TMetaCanvas& canvas, const QPolygonF& points, bool polygon);

// What a region record does with its region (logical units): fill or frame it with a brush
// object, paint it with the current brush, or invert it.
enum class TRegionPaint { kFill, kFrame, kPaint, kInvert };
// `brush` is the brush object of a fill or a frame (none draws nothing), `stroke` a frame's
// width and height.
void PaintRegion(TMetaCanvas& canvas, const QPainterPath& region, TRegionPaint paint,
                 const std::optional<TBrushSpec>& brush = std::nullopt,
                 std::optional<QSizeF> stroke = std::nullopt);

}  // namespace pelora
