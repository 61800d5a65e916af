/*
 * Builds QPainterPath geometry for GDI arcs, chords, pies and Bézier runs. Points given as radials
 * become Qt parametric angles. From these, ArcPath derives a start angle and a signed sweep for
 * arcTo.
 */
#include "platform/metafile/meta_shapes.h"

#include <cmath>

namespace pelora {

namespace {

// The parametric angle, in Qt's degrees, of the point where the radial from the centre
// through `p` meets the ellipse inscribed in `box`.
double ParametricAngle(const QRectF& box, QPointF p) {
  QPointF c = box.center();
  double rx = box.width() / 2, ry = box.height() / 2;
  if (rx == 0 || ry == 0) return 0;
  // y is negated because Qt's angles run counter-clockwise with y up, and dividing by the radii
  // gives the parametric angle arcTo expects. Example: box 0,0,200,100 and p = (200,0) give
  // atan2(1, 1), which is 45°.
  return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180.0 / M_PI;
}

}  // namespace

QPainterPath ArcPath(const QRectF& box_in, QPointF start, QPointF end, TArcKind kind,
                     bool clockwise, const QPointF* from_current) {
  QRectF box = box_in.normalized();
  double a0 = ParametricAngle(box, start);
  double a1 = ParametricAngle(box, end);
  // Adding 720 keeps fmod's argument positive: a0 = 300 and a1 = 30 give a sweep of 90.
  double sweep = std::fmod(a1 - a0 + 720.0, 360.0);
  if (sweep <= 1e-9) sweep = 360.0;
  // A counter-clockwise sweep of 90 becomes −270, and a full turn becomes −360.
  if (clockwise) sweep = sweep == 360.0 ? -360.0 : sweep - 360.0;
  QPainterPath path;
  if (kind == TArcKind::kPie) {
    path.moveTo(box.center());
    path.arcTo(box, a0, sweep);
    path.closeSubpath();
    return path;
  }
  if (from_current) {
    path.moveTo(*from_current);
    QPainterPath arc;
    arc.arcMoveTo(box, a0);
    path.lineTo(arc.currentPosition());
  } else {
    path.arcMoveTo(box, a0);
  }
  path.arcTo(box, a0, sweep);
  if (kind == TArcKind::kChord) path.closeSubpath();
  return path;
}

QPointF ArcEndPoint(const QRectF& box, QPointF end) {
  QPainterPath arc;
  arc.arcMoveTo(box.normalized(), ParametricAngle(box.normalized(), end));
  return arc.currentPosition();
}

QPainterPath BezierPath(const QPolygonF& points) {
  QPainterPath path;
  if (points.isEmpty()) return path;
  path.moveTo(points[0]);
  // An incomplete trailing triple is dropped: six points draw one curve.
  for (qsizetype i = 1; i + 2 < points.size(); i += 3)
    path.cubicTo(points[i], points[i + 1], points[i + 2]);
  return path;
}

}  // namespace pelora
