// Plays EMF records ([MS-EMF] 2.3) onto the metafile canvas.
#include <QPainterPathStroker>
#include <cmath>

#include "platform/input_limits.h"
#include "platform/metafile/emf_player.h"
#include "platform/metafile/meta_shapes.h"

namespace pelora {

// Reads left, top, right and bottom in that order, which the separate declarators guarantee. The
// corners are not normalized, so a box given right to left keeps its negative width.
QRectF ReadRectL(TMetaReader& r) {
  double l = r.Coord32(), t = r.Coord32(), rr = r.Coord32(), b = r.Coord32();
  return QRectF(QPointF(l, t), QPointF(rr, b));
}

QPointF ReadPointL(TMetaReader& r) {
  // x is read in its own statement because the order in which function arguments are evaluated is
  // unspecified; two reads inside one call could swap x and y. Several records below use the same
  // pattern.
  double x = r.Coord32();
  return QPointF(x, r.Coord32());
}

// usage_first is for records whose usage field comes before the offsets and sizes of the bitmap
// info and bits.
TEmfBitmapRef ReadBitmapRef(TMetaReader& r, bool usage_first) {
  TEmfBitmapRef ref;
  if (usage_first) ref.usage = r.U32();
  ref.off_bmi = r.U32();
  ref.cb_bmi = r.U32();
  ref.off_bits = r.U32();
  ref.cb_bits = r.U32();
  return ref;
}

namespace {

QPolygonF ReadPoints(TMetaReader& r, size_t count, bool small) {
  // The count is checked against the item size (4 bytes for 16-bit points, 8 for 32-bit) before
  // reserve uses it.
  r.CheckCount(count, small ? 4 : 8);
  QPolygonF points;
  points.reserve(static_cast<qsizetype>(count));
  for (size_t i = 0; i < count; ++i) {
    if (small) {
      double x = r.I16();
      points.append(QPointF(x, r.I16()));
    } else {
      points.append(ReadPointL(r));
    }
  }
  return points;
}

QTransform ReadXForm(TMetaReader& r) {
  // Six floats in record order, the 2x2 matrix and then the translation, handed to QTransform in
  // the same order.
  double m11 = r.F32(), m12 = r.F32(), m21 = r.F32(), m22 = r.F32(), dx = r.F32(), dy = r.F32();
  return QTransform(m11, m12, m21, m22, dx, dy);
}

// Region data ([MS-EMF] 2.2.24 RegionData): rectangles in reference-device units.
QPainterPath ReadRegion(TMetaReader& r, size_t size) {
  // The region gets its own reader over exactly size bytes, so nothing in it reads into the rest
  // of the record.
  TMetaReader rgn(r.Take(r.CheckCount(size, 1)));
  rgn.Skip(8);
  uint32_t count = rgn.U32();
  // After the 4-byte rectangle count, Seek(32) moves past the rest of the 32-byte header to the
  // first rectangle.
  rgn.Seek(32);
  // Each rectangle takes 16 bytes.
  rgn.CheckCount(count, 16);
  QPainterPath path;
  // Rectangles are normalized, so one given inverted still adds its area.
  for (uint32_t i = 0; i < count; ++i) path.addRect(ReadRectL(rgn).normalized());
  return path;
}

}  // namespace

void TEmfPlayer::Play() {
  // The object table is sized from the header before any record can put an object into it.
  canvas_.ResizeObjectTable(file_.header.handles);
  for (const TMetaRecord& rec : file_.records) {
    try {
      TMetaReader r(rec.bytes);
      // Reading starts at offset 8, past the type and size that rec already carries.
      r.Seek(8);
      // Each record gets a fresh reader, and an EInvalidGraphic from one record does not stop the
      // records after it.
      Record(rec.type, r);
    } catch (const EInvalidGraphic&) {
      // A record that does not read is skipped, as GDI skips records it cannot play.
    }
  }
}

void TEmfPlayer::Record(uint32_t type, TMetaReader& r) {
  // The handlers are asked in this order, and the first that returns true takes the record.
  // ObjectRecord also covers pen and brush records by passing on to PenOrBrushRecord.
  if (ViewRecord(type, r) || DcRecord(type, r) || ObjectRecord(type, r) || ShapeRecord(type, r) ||
      PolyRecord(type, r) || PathRecord(type) || ClipRecord(type, r) || BitmapRecord(type, r))
    return;
  switch (type) {
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_PAINTRGN:
    case EMR_INVERTRGN:
      RegionRecord(type, r);
      break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      // Skips the 16-byte bounds and then 12 more bytes, so TextRecord is given the position of
      // the text block.
      r.Skip(16);
      r.Skip(12);
      TextRecord(r, r.Position(), type == EMR_EXTTEXTOUTW);
      break;
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW: {
      // The same 28 bytes as above come before the count of text blocks.
      r.Skip(28);
      uint32_t n = r.U32();
      // Each text block is 40 bytes, so every TextRecord call is given the offset of its own block
      // instead of reading on from the previous one.
      r.CheckCount(n, 40);
      size_t base = r.Position();
      for (uint32_t i = 0; i < n; ++i)
        TextRecord(r, base + size_t{i} * 40, type == EMR_POLYTEXTOUTW);
      break;
    }
    case EMR_SMALLTEXTOUT:
      SmallText(r);
      break;
    case EMR_GRADIENTFILL:
      Gradient(r);
      break;
    default:
      break;  // comments (EMF+ included), colour management, OpenGL, escapes
  }
}

bool TEmfPlayer::ViewRecord(uint32_t type, TMetaReader& r) {
  switch (type) {
    case EMR_SETWINDOWEXTEX: {
      double cx = r.Coord32();
      canvas_.SetWindowExt(QSizeF(cx, r.Coord32()));
      return true;
    }
    case EMR_SETWINDOWORGEX:
      canvas_.SetWindowOrg(ReadPointL(r));
      return true;
    case EMR_SETVIEWPORTEXTEX: {
      double cx = r.Coord32();
      canvas_.SetViewportExt(QSizeF(cx, r.Coord32()));
      return true;
    }
    case EMR_SETVIEWPORTORGEX:
      canvas_.SetViewportOrg(ReadPointL(r));
      return true;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      // xn, xd, yn and yd are read in that order, each declarator being sequenced before the next.
      double xn = r.I32(), xd = r.I32(), yn = r.I32(), yd = r.I32();
      ScaleExtent(canvas_, type == EMR_SCALEWINDOWEXTEX ? TExtent::kWindow : TExtent::kViewport, xn,
                  xd, yn, yd);
      return true;
    }
    case EMR_SETMAPMODE:
      canvas_.SetMapMode(static_cast<int>(r.U32()));
      return true;
    case EMR_SETWORLDTRANSFORM:
      canvas_.State().world = ReadXForm(r);
      return true;
    case EMR_MODIFYWORLDTRANSFORM: {
      // The matrix comes before the mode in the record, so it is read even for mode 1, which
      // ignores it.
      QTransform x = ReadXForm(r);
      QTransform& world = canvas_.State().world;
      // Mode 1 resets to identity, 2 applies x before the current transform (x * world in Qt's
      // row-vector order), 3 applies it after, and 4 replaces the transform; any other mode leaves
      // it unchanged.
      switch (r.U32()) {
        case 1:
          world = QTransform();
          break;
        case 2:
          world = x * world;
          break;
        case 3:
          world = world * x;
          break;
        case 4:
          world = x;
          break;
        default:
          break;
      }
      return true;
    }
    default:
      return false;
  }
}

bool TEmfPlayer::DcRecord(uint32_t type, TMetaReader& r) {
  TDcState& s = canvas_.State();
  switch (type) {
    case EMR_SETBKMODE:
      s.bk_mode = static_cast<int>(r.U32());
      return true;
    case EMR_SETPOLYFILLMODE:
      s.fill_mode = static_cast<int>(r.U32());
      return true;
    case EMR_SETROP2:
      s.rop2 = static_cast<int>(r.U32());
      return true;
    case EMR_SETSTRETCHBLTMODE:
      s.stretch_mode = static_cast<int>(r.U32());
      return true;
    case EMR_SETTEXTALIGN:
      s.text_align = r.U32();
      return true;
    case EMR_SETTEXTCOLOR:
      s.text_color = r.U32();
      return true;
    case EMR_SETBKCOLOR:
      s.bk_color = r.U32();
      return true;
    case EMR_SETTEXTJUSTIFICATION:
      s.break_extra = r.I32();
      s.break_count = r.I32();
      return true;
    case EMR_SETARCDIRECTION:
      // Only the value 2 selects clockwise; any other value selects counter-clockwise.
      s.clockwise = r.U32() == 2;
      return true;
    case EMR_MOVETOEX:
      canvas_.MoveTo(ReadPointL(r));
      return true;
    case EMR_SAVEDC:
      canvas_.SaveDC();
      return true;
    case EMR_RESTOREDC:
      canvas_.RestoreDC(r.I32());
      return true;
    default:
      return false;
  }
}

bool TEmfPlayer::PenOrBrushRecord(uint32_t type, TMetaReader& r) {
  switch (type) {
    case EMR_CREATEPEN: {
      uint32_t index = r.U32();
      uint32_t style = r.U32();
      // The width is made positive; the 32-bit field after it is read and dropped, and the next
      // one is the colour.
      double width = std::abs(r.Coord32());
      r.U32();
      canvas_.PutObject(index, MakePen(style, width, r.U32()));
      return true;
    }
    case EMR_EXTCREATEPEN: {
      uint32_t index = r.U32();
      // Skips the four 32-bit offset and size fields of the pen's bitmap.
      r.Skip(16);
      uint32_t style = r.U32();
      double width = std::min<uint32_t>(r.U32(), kMetaCoordLimit);
      uint32_t brush_style = r.U32();
      TPenSpec pen = MakePen(style, width, r.U32());
      // Any bit of 0xF0000 set in the style marks the pen geometric.
      pen.geometric = (style & 0xF0000) != 0;
      // The field between the colour and the dash count is dropped.
      r.U32();
      uint32_t dashes = r.U32();
      // A null brush makes the whole pen null.
      if (brush_style == BS_NULL) pen.style = PS_NULL;
      for (uint32_t i = 0; i < std::min<uint32_t>(dashes, 16); ++i)
        pen.user_dashes.push_back(std::min<uint32_t>(r.U32(), 1 << 16) / std::max(1.0, pen.width));
      canvas_.PutObject(index, pen);
      return true;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      uint32_t index = r.U32();
      uint32_t style = r.U32();
      uint32_t color = r.U32();
      canvas_.PutObject(index, MakeBrush(style, color, r.U32()));
      return true;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
      uint32_t index = r.U32();
      TEmfBitmapRef ref = ReadBitmapRef(r, true);
      TBrushSpec brush;
      brush.style = BS_DIBPATTERN;
      QImage image = Bitmap(r, ref);
      brush.pattern = std::make_shared<const QImage>(image);
      // Mono and DIB pattern brushes share this path and differ only in this flag.
      brush.monochrome = type == EMR_CREATEMONOBRUSH;
      canvas_.PutObject(index, brush);
      return true;
    }
    default:
      return false;
  }
}

bool TEmfPlayer::ObjectRecord(uint32_t type, TMetaReader& r) {
  switch (type) {
    case EMR_SELECTOBJECT:
      canvas_.SelectObject(r.U32());
      return true;
    case EMR_DELETEOBJECT:
      canvas_.DeleteObject(r.U32());
      return true;
    case EMR_EXTCREATEFONTINDIRECTW: {
      uint32_t index = r.U32();
      TFontSpec font = ReadFontFields(r, true);
      // The face name takes up to 32 UTF-16 units and stops at a zero or at the record's end.
      for (int i = 0; i < 32 && r.Remaining() >= 2; ++i) {
        char16_t c = r.U16();
        if (c == 0) break;
        font.face.push_back(c);
      }
      canvas_.PutObject(index, font);
      return true;
    }
    case EMR_CREATEPALETTE: {
      uint32_t index = r.U32();
      canvas_.PutObject(index, ReadPalette(r));
      return true;
    }
    case EMR_SELECTPALETTE:
      SelectPalette(canvas_, r.U32());
      return true;
    default:
      // Every type not handled here goes on to PenOrBrushRecord.
      return PenOrBrushRecord(type, r);
  }
}

bool TEmfPlayer::ShapeRecord(uint32_t type, TMetaReader& r) {
  TDcState& s = canvas_.State();
  switch (type) {
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
      DrawBox(canvas_, ReadRectL(r), type == EMR_ELLIPSE);
      return true;
    case EMR_ROUNDRECT: {
      QRectF box = ReadRectL(r);
      double cx = r.Coord32(), cy = r.Coord32();
      DrawRoundRect(canvas_, box, cx, cy);
      return true;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE: {
      QRectF box = ReadRectL(r);
      QPointF a = ReadPointL(r), b = ReadPointL(r);
      DrawArc(canvas_, box, a, b,
              type == EMR_ARC     ? TArcKind::kArc
              : type == EMR_CHORD ? TArcKind::kChord
                                  : TArcKind::kPie);
      return true;
    }
    case EMR_ARCTO: {
      QRectF box = ReadRectL(r);
      QPointF a = ReadPointL(r), b = ReadPointL(r);
      // The arc continues from the current point, which ArcPath is given; afterwards the current
      // point moves to ArcEndPoint of the box and b.
      canvas_.DrawContinued(
          ArcPath(box, a, b, TArcKind::kArc, canvas_.ArcClockwiseInLogical(), &s.current));
      s.current = ArcEndPoint(box, b);
      return true;
    }
    case EMR_ANGLEARC:
      AngleArc(r);
      return true;
    case EMR_LINETO:
      LineTo(canvas_, ReadPointL(r));
      return true;
    case EMR_EXTFLOODFILL: {
      QPointF at = ReadPointL(r);
      uint32_t color = r.U32();
      // A mode of 1 passes true; any other value passes false.
      canvas_.FloodFill(at, color, r.U32() == 1);
      return true;
    }
    case EMR_SETPIXELV: {
      QPointF at = ReadPointL(r);
      canvas_.SetPixel(at, r.U32());
      return true;
    }
    default:
      return false;
  }
}

void TEmfPlayer::AngleArc(TMetaReader& r) {
  TDcState& s = canvas_.State();
  QPointF c = ReadPointL(r);
  // The radius is clamped to kMetaCoordLimit.
  double radius = std::min<uint32_t>(r.U32(), kMetaCoordLimit);
  double start = r.F32(), sweep = r.F32();
  QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
  QPainterPath p;
  p.moveTo(s.current);
  QPainterPath arc;
  // arcMoveTo on a scratch path only finds the arc's start point, so a straight line can join the
  // current point to it before the arc is added.
  arc.arcMoveTo(box, start);
  p.lineTo(arc.currentPosition());
  p.arcTo(box, start, sweep);
  canvas_.DrawContinued(p);
  // The current point ends where the swept arc ends.
  s.current = p.currentPosition();
}

bool TEmfPlayer::PolyRecord(uint32_t type, TMetaReader& r) {
  TDcState& s = canvas_.State();
  // The 16-bit variants map onto their 32-bit counterparts by their offset from EMR_POLYBEZIER16,
  // so one body serves both sizes.
  bool small = type >= EMR_POLYBEZIER16 && type <= EMR_POLYPOLYGON16;
  uint32_t base = small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type;
  if (type == EMR_POLYDRAW || type == EMR_POLYDRAW16) {
    PolyDraw(r, type == EMR_POLYDRAW16);
    return true;
  }
  // Types outside the range, and 32-bit types beyond EMR_POLYPOLYGON, are left for the later
  // handlers.
  if (base < EMR_POLYBEZIER || base > EMR_POLYPOLYGON || (!small && type > EMR_POLYPOLYGON))
    return false;
  // Skips the 16-byte bounds.
  r.Skip(16);
  if (base == EMR_POLYPOLYLINE || base == EMR_POLYPOLYGON) {
    uint32_t polys = r.U32();
    uint32_t total = r.U32();
    // The polygon count is checked before the counts vector is sized from it.
    r.CheckCount(polys, 4);
    std::vector<uint32_t> counts(polys);
    for (uint32_t& c : counts) c = r.U32();
    QPolygonF points = ReadPoints(r, total, small);
    QPainterPath p;
    qsizetype at = 0;
    for (uint32_t c : counts) {
      // A polygon claiming more points than remain stops the loop: counts {3, 5} with 6 points
      // draw the first three points and stop.
      if (c > static_cast<uint64_t>(points.size() - at)) break;
      QPolygonF poly = points.mid(at, c);
      at += c;
      if (base == EMR_POLYPOLYGON) {
        p.addPolygon(poly);
        p.closeSubpath();
      } else {
        p.addPolygon(poly);
      }
    }
    // All polygons go out as one path, filled only for the polygon variant.
    canvas_.DrawShape(p, base == EMR_POLYPOLYGON, true);
    return true;
  }
  QPolygonF points = ReadPoints(r, r.U32(), small);
  // An empty list still takes the record but draws nothing.
  if (points.isEmpty()) return true;
  QPainterPath p;
  switch (base) {
    case EMR_POLYGON:
    case EMR_POLYLINE:
      DrawPoly(canvas_, points, base == EMR_POLYGON);
      break;
    case EMR_POLYBEZIER:
      canvas_.DrawShape(BezierPath(points), false, true);
      break;
    case EMR_POLYLINETO:
      // The current point is put in front so the line continues from it; afterwards it moves to
      // the last point.
      points.prepend(s.current);
      p.addPolygon(points);
      canvas_.DrawContinued(p);
      s.current = points.back();
      break;
    case EMR_POLYBEZIERTO:
      points.prepend(s.current);
      canvas_.DrawContinued(BezierPath(points));
      // The current point moves to the end of the last complete cubic: the current point plus 6
      // points gives index 6, plus 5 gives index 3, and with fewer than 4 points in all it stays
      // where it was.
      s.current = points.size() >= 4 ? points[(points.size() - 1) / 3 * 3] : s.current;
      break;
    default:
      break;
  }
  return true;
}

void TEmfPlayer::PolyDraw(TMetaReader& r, bool small) {
  TDcState& s = canvas_.State();
  r.Skip(16);
  uint32_t n = r.U32();
  QPolygonF points = ReadPoints(r, n, small);
  // The type bytes follow the points, one per point.
  auto types = r.Take(r.CheckCount(n, 1));
  // The path starts at the current point, and the current point ends where the path ends.
  QPainterPath p(s.current);
  for (size_t i = 0; i < n; ++i) {
    // Only the bits 2 and 4 choose the kind: both give a move, 4 alone gives a cubic over this
    // point and the next two, anything else gives a line. A cubic without two more points falls
    // back to a line.
    uint8_t t = types[i] & 6;
    if (t == 6) {
      p.moveTo(points[static_cast<qsizetype>(i)]);
    } else if (t == 4 && i + 2 < n) {
      p.cubicTo(points[static_cast<qsizetype>(i)], points[static_cast<qsizetype>(i + 1)],
                points[static_cast<qsizetype>(i + 2)]);
      // After a cubic, i points at its last point, so the close bit below is read from that
      // point's type.
      i += 2;
    } else {
      p.lineTo(points[static_cast<qsizetype>(i)]);
    }
    if (types[i] & 1) p.closeSubpath();
  }
  canvas_.DrawContinued(p);
  s.current = p.currentPosition();
}

bool TEmfPlayer::PathRecord(uint32_t type) {
  switch (type) {
    case EMR_BEGINPATH:
      canvas_.BeginPath();
      return true;
    case EMR_ENDPATH:
      canvas_.EndPath();
      return true;
    case EMR_CLOSEFIGURE:
      canvas_.CloseFigure();
      return true;
    case EMR_ABORTPATH:
      canvas_.AbortPath();
      return true;
    case EMR_FILLPATH:
      canvas_.FillPath(true, false);
      return true;
    case EMR_STROKEPATH:
      canvas_.FillPath(false, true);
      return true;
    case EMR_STROKEANDFILLPATH:
      canvas_.FillPath(true, true);
      return true;
    case EMR_WIDENPATH:
      canvas_.WidenPath();
      return true;
    // Flattening is accepted and does nothing.
    case EMR_FLATTENPATH:
      return true;
    default:
      return false;
  }
}

bool TEmfPlayer::ClipRecord(uint32_t type, TMetaReader& r) {
  switch (type) {
    case EMR_SELECTCLIPPATH:
      canvas_.SelectClipPath(static_cast<int>(r.U32()));
      return true;
    case EMR_INTERSECTCLIPRECT:
      canvas_.IntersectClipRect(ReadRectL(r));
      return true;
    case EMR_EXCLUDECLIPRECT:
      canvas_.ExcludeClipRect(ReadRectL(r));
      return true;
    case EMR_OFFSETCLIPRGN:
      canvas_.OffsetClip(ReadPointL(r));
      return true;
    case EMR_SETMETARGN:
      // Accepted without any effect.
      return true;
    case EMR_EXTSELECTCLIPRGN: {
      uint32_t size = r.U32();
      int mode = static_cast<int>(r.U32());
      // An empty region clears the clip for RGN_COPY and is ignored for every other mode.
      if (size == 0) {
        if (mode == RGN_COPY) canvas_.ClearClip();
        return true;
      }
      // Clip regions are mapped through canvas_.Base(), while RegionRecord uses its regions as
      // they are.
      canvas_.CombineClip(canvas_.Base().map(ReadRegion(r, size)), mode);
      return true;
    }
    default:
      return false;
  }
}

void TEmfPlayer::RegionRecord(uint32_t type, TMetaReader& r) {
  // Skips the 16-byte bounds.
  r.Skip(16);
  uint32_t size = r.U32();
  uint32_t brush = 0;
  // Only fill and frame carry a brush index; for paint and invert it stays 0 and is still passed
  // to BrushObject.
  if (type == EMR_FILLRGN || type == EMR_FRAMERGN) brush = r.U32();
  QSizeF stroke;
  if (type == EMR_FRAMERGN) {
    double cx = r.I32();
    // The frame's stroke width and height, read in that order.
    stroke = QSizeF(cx, r.I32());
  }
  // These regions are in logical units, as FillRgn takes them.
  QPainterPath region = ReadRegion(r, size);
  const TRegionPaint paint = type == EMR_FILLRGN    ? TRegionPaint::kFill
                             : type == EMR_FRAMERGN ? TRegionPaint::kFrame
                             : type == EMR_PAINTRGN ? TRegionPaint::kPaint
                                                    : TRegionPaint::kInvert;
  PaintRegion(canvas_, region, paint, canvas_.BrushObject(brush), stroke);
}

void PlayEmf(const TEmfFile& file, TMetaCanvas& canvas) {
  // The player exists only while it plays this one file.
  TEmfPlayer(file, canvas).Play();
}

}  // namespace pelora
