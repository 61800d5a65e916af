#pragma once

#include <QPainterPath>
#include <QPolygonF>

namespace pelora {

enum class TArcKind { kArc, kChord, kPie };

// A GDI arc, chord or pie: the ellipse inscribed in `box`, from the point where the radial
// through `start` meets it to where the radial through `end` does; counter-clockwise on the
// output unless `clockwise`. With `from_current`, a line joins `current` to the arc's start.
QPainterPath ArcPath(const QRectF& box, QPointF start, QPointF end, TArcKind kind, bool clockwise,
                     const QPointF* from_current = nullptr);

// The end point of the same arc (where ArcTo leaves the current position).
QPointF ArcEndPoint(const QRectF& box, QPointF end);

// Points in the order GDI's PolyBezier takes them: start, then triples of control points.
QPainterPath BezierPath(const QPolygonF& points);

}  // namespace pelora
