// Plays WMF records ([MS-WMF] 2.3) onto the metafile canvas, the engine the EMF player uses.
#include <QPainterPathStroker>
#include <cmath>

#include "platform/bitmap/bitmap.h"
#include "platform/input_limits.h"
#include "platform/metafile/meta_records.h"
#include "platform/metafile/meta_shapes.h"
#include "platform/metafile/players.h"

namespace pelora {

namespace {

// WMF coordinates are stored y before x in most records.
QPointF ReadYX(TMetaReader& r) {
  // y is read in its own statement so that it comes before x, because the evaluation order of
  // function arguments is unspecified.
  double y = r.I16();
  return QPointF(r.I16(), y);
}

// Rectangles are stored bottom, right, top, left.
QRectF ReadBRTL(TMetaReader& r) {
  // A comma-separated declaration initialises in order, so the four words are read bottom, right,
  // top, left.
  double b = r.I16(), rr = r.I16(), t = r.I16(), l = r.I16();
  // Example: stored values 100, 200, 10, 20 give the rectangle from (20,10) to (200,100).
  return QRectF(QPointF(l, t), QPointF(rr, b));
}

QPolygonF ReadPointsXY(TMetaReader& r, size_t count) {
  r.CheckCount(count, 4);
  QPolygonF points;
  points.reserve(static_cast<qsizetype>(count));
  for (size_t i = 0; i < count; ++i) {
    // x is read in its own statement for the same ordering reason.
    double x = r.I16();
    points.append(QPointF(x, r.I16()));
  }
  return points;
}

// [MS-WMF] 2.2.1.5 Region: scans of left/right pairs between a top and a bottom.
QPainterPath ReadRegion(TMetaReader& r) {
  // Header fields other than the scan count are skipped, or read and discarded; the rectangles
  // come from the scans alone.
  r.Skip(8);
  r.I16();
  int scans = r.I16();
  r.Skip(10);
  QPainterPath path;
  for (int i = 0; i < scans; ++i) {
    uint16_t count = r.U16();
    double top = r.I16(), bottom = r.I16();
    // count is the number of coordinates, two per rectangle. Example: count 4 with top 0, bottom
    // 10 and values 0, 5, 8, 12 adds rectangles x 0..5 and x 8..12, both spanning y 0..10.
    r.CheckCount(count, 2);
    for (int j = 0; j + 1 < count; j += 2) {
      double left = r.I16(), right = r.I16();
      path.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());
    }
    // An odd count leaves a lone coordinate, which is skipped; the trailing word of each scan is
    // then read and ignored.
    if (count & 1) r.Skip(2);
    r.U16();
  }
  return path;
}

// A Bitmap16 object ([MS-WMF] 2.2.2.1): a device-dependent bitmap, rows top first, each padded
// to 16 bits. Four- and eight-bit pixels index the default palette of the device. Pattern
// brushes put `gap` reserved bytes between its header and its bits.
QImage Bitmap16(TMetaReader& r, size_t gap) {
  r.I16();
  int width = r.I16(), height = r.I16(), width_bytes = r.I16();
  int planes = r.U8(), bits = r.U8();
  // The gap is clamped to what remains, so a short record still reaches the checks below.
  r.Skip(std::min(gap, r.Remaining()));
  if (width <= 0 || height <= 0 || planes != 1 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) ||
      int64_t{width_bytes} * 8 < int64_t{width} * bits || int64_t{width} * height > kDibPixelLimit)
    return {};
  auto data =
      r.Take(r.CheckCount(static_cast<uint64_t>(width_bytes) * static_cast<uint64_t>(height), 1));
  std::vector<TRGBQuad> palette =
      bits <= 8 ? TBitmap::DefaultPalette(bits) : std::vector<TRGBQuad>{};
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = data.data() + static_cast<size_t>(y) * static_cast<size_t>(width_bytes);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const uint32_t v = DibPixelValue(row, bits, static_cast<size_t>(x));
      if (bits == 24 || bits == 32) {
        out[x] = qRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        continue;
      }
      // An index past the palette's end yields a zero-initialised colour, which is black.
      TRGBQuad c = v < palette.size() ? palette[v] : TRGBQuad{};
      out[x] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
  }
  return image;
}

class TWmfPlayer {
 public:
  // The player keeps references, so the file and the canvas must outlive it.
  TWmfPlayer(const TWmfFile& file, TMetaCanvas& canvas) : file_(file), canvas_(canvas) {}
  void Play();

 private:
  void Record(uint32_t function, TMetaReader& r, size_t words);
  // Record families; each returns false for a function that is not its own.
  bool ViewRecord(uint32_t function, TMetaReader& r);  // window, viewport, mapping
  bool DcRecord(uint32_t function, TMetaReader& r);    // modes, colours, position, saved states
  bool ObjectRecord(uint32_t function, TMetaReader& r);
  bool PenOrBrushRecord(uint32_t function, TMetaReader& r);
  bool ShapeRecord(uint32_t function, TMetaReader& r);
  bool RegionRecord(uint32_t function, TMetaReader& r);
  bool BitmapRecord(uint32_t function, TMetaReader& r, size_t words);
  void Blt(uint32_t function, TMetaReader& r, size_t words);  // BitBlt, StretchBlt and DIB forms
  void DibToDevice(uint32_t function, TMetaReader& r);        // StretchDIB, SetDIBToDev
  void ExtTextOut(TMetaReader& r);
  void Text(TMetaReader& r);
  QImage Dib(TMetaReader& r, uint16_t usage, bool* top_down = nullptr) const;

  const TWmfFile& file_;
  TMetaCanvas& canvas_;
};

void TWmfPlayer::Play() {
  // The object table is sized from the header before any record adds to it.
  canvas_.ResizeObjectTable(file_.objects);
  for (const TMetaRecord& rec : file_.records) {
    try {
      TMetaReader r(rec.bytes);
      r.Seek(6);
      // Record bodies start after the six-byte size and function header; the length in 16-bit
      // words lets Blt tell apart the form without a bitmap.
      Record(rec.type, r, rec.bytes.size() / 2);
    } catch (const EInvalidGraphic&) {
      // A record that does not read is skipped, as GDI skips records it cannot play.
    }
  }
}

void TWmfPlayer::Record(uint32_t function, TMetaReader& r, size_t words) {
  // The families are tried in turn, and the first one to claim the function ends the search; a
  // function that no family and no text branch knows is ignored.
  if (ViewRecord(function, r) || DcRecord(function, r) || ObjectRecord(function, r) ||
      ShapeRecord(function, r) || RegionRecord(function, r) || BitmapRecord(function, r, words))
    return;
  if (function == META_TEXTOUT) Text(r);
  if (function == META_EXTTEXTOUT) ExtTextOut(r);
}

bool TWmfPlayer::ViewRecord(uint32_t function, TMetaReader& r) {
  const TDcState& s = canvas_.State();
  switch (function) {
    case META_SETWINDOWORG:
      canvas_.SetWindowOrg(ReadYX(r));
      return true;
    case META_SETWINDOWEXT: {
      QPointF e = ReadYX(r);
      canvas_.SetWindowExt(QSizeF(e.x(), e.y()));
      return true;
    }
    case META_OFFSETWINDOWORG:
      // The offsets add to the current origin held in the DC state.
      canvas_.SetWindowOrg(s.window_org + ReadYX(r));
      return true;
    case META_SETVIEWPORTORG:
      canvas_.SetViewportOrg(ReadYX(r));
      return true;
    case META_OFFSETVIEWPORTORG:
      canvas_.SetViewportOrg(s.viewport_org + ReadYX(r));
      return true;
    case META_SETVIEWPORTEXT: {
      QPointF e = ReadYX(r);
      canvas_.SetViewportExt(QSizeF(e.x(), e.y()));
      return true;
    }
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: {
      // The four values are stored as y denominator, y numerator, x denominator, x numerator.
      double yd = r.I16(), yn = r.I16(), xd = r.I16(), xn = r.I16();
      ScaleExtent(canvas_, function == META_SCALEWINDOWEXT ? TExtent::kWindow : TExtent::kViewport,
                  xn, xd, yn, yd);
      return true;
    }
    case META_SETMAPMODE:
      canvas_.SetMapMode(r.U16());
      return true;
    default:
      return false;
  }
}

bool TWmfPlayer::DcRecord(uint32_t function, TMetaReader& r) {
  TDcState& s = canvas_.State();
  switch (function) {
    case META_SETBKMODE:
      s.bk_mode = r.U16();
      return true;
    case META_SETROP2:
      s.rop2 = r.U16();
      return true;
    case META_SETPOLYFILLMODE:
      s.fill_mode = r.U16();
      return true;
    case META_SETSTRETCHBLTMODE:
      s.stretch_mode = r.U16();
      return true;
    case META_SETTEXTALIGN:
      s.text_align = r.U16();
      return true;
    case META_SETBKCOLOR:
      s.bk_color = r.U32();
      return true;
    case META_SETTEXTCHAREXTRA:
      s.char_extra = r.I16();
      return true;
    case META_SETTEXTJUSTIFICATION:
      s.break_count = r.U16();
      s.break_extra = r.I16();
      return true;
    case META_SETTEXTCOLOR:
      s.text_color = r.U32();
      return true;
    case META_SAVEDC:
      canvas_.SaveDC();
      return true;
    case META_RESTOREDC:
      canvas_.RestoreDC(r.I16());
      return true;
    case META_MOVETO:
      canvas_.MoveTo(ReadYX(r));
      return true;
    default:
      return false;
  }
}

bool TWmfPlayer::PenOrBrushRecord(uint32_t function, TMetaReader& r) {
  switch (function) {
    case META_CREATEPENINDIRECT: {
      uint16_t style = r.U16();
      // The pen width is the x of a point pair, made positive; the y word after it is ignored.
      double width = std::abs(r.I16());
      r.I16();
      canvas_.AddObject(MakePen(style, width, r.U32()));
      return true;
    }
    case META_CREATEBRUSHINDIRECT: {
      uint16_t style = r.U16();
      uint32_t color = r.U32();
      canvas_.AddObject(MakeBrush(style, color, r.U16()));
      return true;
    }
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH: {
      TBrushSpec brush;
      brush.style = BS_DIBPATTERN;
      QImage image;
      if (function == META_DIBCREATEPATTERNBRUSH) {
        // The style word is ignored; the next word is the colour usage handed to Dib.
        r.U16();
        image = Dib(r, r.U16());
      } else {
        // One bit per pixel makes a monochrome brush, drawn in the text and background colours.
        brush.monochrome = r.Remaining() > 9 && r.Bytes()[r.Position() + 9] == 1;
        image = Bitmap16(r, 18);
      }
      // A pattern that does not decode still adds a brush, a plain grey one.
      if (image.isNull()) {
        brush = TBrushSpec{};
        brush.color = 0x808080;
      }
      brush.pattern = std::make_shared<const QImage>(image);
      canvas_.AddObject(brush);
      return true;
    }
    default:
      return false;
  }
}

bool TWmfPlayer::ObjectRecord(uint32_t function, TMetaReader& r) {
  switch (function) {
    case META_SELECTOBJECT:
      canvas_.SelectObject(r.U16());
      return true;
    case META_DELETEOBJECT:
      canvas_.DeleteObject(r.U16());
      return true;
    case META_SELECTCLIPREGION: {
      uint16_t index = r.U16();
      const TGdiObject* o = canvas_.Object(index);
      // A region object sets the clip through SelectObject; any other index clears the clip.
      if (o && std::holds_alternative<TRegionSpec>(*o))
        canvas_.SelectObject(index);
      else
        canvas_.ClearClip();
      return true;
    }
    case META_CREATEFONTINDIRECT: {
      TFontSpec font = ReadFontFields(r, false);
      std::string face;
      // The face name ends at a zero byte, at 32 bytes or at the record's end, whichever comes
      // first.
      while (r.Remaining() > 0 && face.size() < 32) {
        uint8_t c = r.U8();
        if (c == 0) break;
        face.push_back(static_cast<char>(c));
      }
      QString name =
          DecodeAnsiText(std::span(reinterpret_cast<const uint8_t*>(face.data()), face.size()),
                         font.charset == 2 ? 0 : font.charset, u"");
      font.face = name.toStdU16String();
      canvas_.AddObject(font);
      return true;
    }
    case META_CREATEPALETTE:
      canvas_.AddObject(ReadPalette(r));
      return true;
    case META_SELECTPALETTE:
      SelectPalette(canvas_, r.U16());
      return true;
    case META_CREATEREGION:
      canvas_.AddObject(TRegionSpec{ReadRegion(r)});
      return true;
    default:
      return PenOrBrushRecord(function, r);
  }
}

bool TWmfPlayer::ShapeRecord(uint32_t function, TMetaReader& r) {
  switch (function) {
    case META_LINETO:
      LineTo(canvas_, ReadYX(r));
      return true;
    case META_RECTANGLE:
    case META_ELLIPSE:
      DrawBox(canvas_, ReadBRTL(r), function == META_ELLIPSE);
      return true;
    case META_ROUNDRECT: {
      // The corner ellipse's height is stored before its width.
      double h = r.I16(), w = r.I16();
      DrawRoundRect(canvas_, ReadBRTL(r), w, h);
      return true;
    }
    case META_ARC:
    case META_CHORD:
    case META_PIE: {
      // The end radial is stored before the start radial.
      QPointF end = ReadYX(r), start = ReadYX(r);
      DrawArc(canvas_, ReadBRTL(r), start, end,
              function == META_ARC     ? TArcKind::kArc
              : function == META_CHORD ? TArcKind::kChord
                                       : TArcKind::kPie);
      return true;
    }
    case META_POLYGON:
    case META_POLYLINE:
      // The signed count word is reinterpreted as unsigned before the points are read.
      DrawPoly(canvas_, ReadPointsXY(r, static_cast<uint16_t>(r.I16())), function == META_POLYGON);
      return true;
    case META_POLYPOLYGON: {
      uint16_t polys = r.U16();
      // All counts come before all points. Every polygon is closed and the whole set is drawn as
      // one path, so one fill covers them together.
      r.CheckCount(polys, 2);
      std::vector<uint16_t> counts(polys);
      for (uint16_t& c : counts) c = r.U16();
      QPainterPath p;
      for (uint16_t c : counts) {
        p.addPolygon(ReadPointsXY(r, c));
        p.closeSubpath();
      }
      canvas_.DrawShape(p, true, true);
      return true;
    }
    case META_FLOODFILL:
    case META_EXTFLOODFILL: {
      // Only ExtFloodFill has a mode word, and short-circuiting keeps FloodFill from reading one;
      // mode 1 fills the area of the given colour rather than up to a border of it.
      bool surface = function == META_EXTFLOODFILL && r.U16() == 1;
      uint32_t color = r.U32();
      canvas_.FloodFill(ReadYX(r), color, surface);
      return true;
    }
    case META_SETPIXEL: {
      uint32_t color = r.U32();
      canvas_.SetPixel(ReadYX(r), color);
      return true;
    }
    default:
      return false;
  }
}

bool TWmfPlayer::RegionRecord(uint32_t function, TMetaReader& r) {
  switch (function) {
    case META_INTERSECTCLIPRECT:
      canvas_.IntersectClipRect(ReadBRTL(r));
      return true;
    case META_EXCLUDECLIPRECT:
      canvas_.ExcludeClipRect(ReadBRTL(r));
      return true;
    case META_OFFSETCLIPRGN:
      canvas_.OffsetClip(ReadYX(r));
      return true;
    case META_FILLREGION:
    case META_FRAMEREGION:
    case META_PAINTREGION:
    case META_INVERTREGION: {
      const TGdiObject* region = canvas_.Object(r.U16());
      // A missing or non-region index consumes the record and draws nothing.
      if (!region || !std::holds_alternative<TRegionSpec>(*region)) return true;
      const QPainterPath& path = std::get<TRegionSpec>(*region).path;
      if (function == META_INVERTREGION || function == META_PAINTREGION) {
        PaintRegion(canvas_, path,
                    function == META_INVERTREGION ? TRegionPaint::kInvert : TRegionPaint::kPaint);
        return true;
      }
      // Fill and frame records carry a brush index after the region index; a missing brush draws
      // nothing.
      auto brush = canvas_.BrushObject(r.U16());
      if (!brush) return true;
      std::optional<QSizeF> stroke;
      if (function == META_FRAMEREGION) {
        // The frame's height is stored before its width.
        double h = r.I16();
        stroke = QSizeF(r.I16(), h);
      }
      PaintRegion(canvas_, path,
                  function == META_FRAMEREGION ? TRegionPaint::kFrame : TRegionPaint::kFill, brush,
                  stroke);
      return true;
    }
    default:
      return false;
  }
}

QImage TWmfPlayer::Dib(TMetaReader& r, uint16_t usage, bool* top_down) const {
  TDibImage dib = DecodePackedDib(r.Take(r.Remaining()),
                                  usage == 1 ? TDibColors::kPaletteIndices : TDibColors::kRgb,
                                  canvas_.State().palette);
  // Compressed data counts as top-down, so DibToDevice does not flip its source rows.
  if (top_down) *top_down = dib.top_down || !dib.encoded.empty();
  return canvas_.DibToImage(dib);
}

bool TWmfPlayer::BitmapRecord(uint32_t function, TMetaReader& r, size_t words) {
  switch (function) {
    case META_PATBLT: {
      uint32_t rop = r.U32();
      double h = r.I16(), w = r.I16();
      QPointF at = ReadYX(r);
      canvas_.PatBlt(QRectF(at, QSizeF(w, h)), rop);
      return true;
    }
    case META_BITBLT:
    case META_DIBBITBLT:
    case META_STRETCHBLT:
    case META_DIBSTRETCHBLT:
      Blt(function, r, words);
      return true;
    case META_STRETCHDIB:
    case META_SETDIBTODEV:
      DibToDevice(function, r);
      return true;
    default:
      return false;
  }
}

void TWmfPlayer::Blt(uint32_t function, TMetaReader& r, size_t words) {
  TBlitMode mode;
  bool stretch = function == META_STRETCHBLT || function == META_DIBSTRETCHBLT;
  // Without a bitmap the record has one reserved word and no source.
  bool no_bitmap = words == (function >> 8) + 3u;
  mode.rop = r.U32();
  double sh = 0, sw = 0;
  if (stretch) {
    sh = r.I16();
    sw = r.I16();
  }
  QPointF src = ReadYX(r);
  if (no_bitmap) r.Skip(2);
  double h = r.I16(), w = r.I16();
  QPointF at = ReadYX(r);
  if (!stretch) {
    // BitBlt copies the same size it draws, so the source extent is the destination's extent.
    sh = h;
    sw = w;
  }
  if (no_bitmap) {
    // With no source, the raster operation works on the pattern and the destination alone.
    canvas_.PatBlt(QRectF(at, QSizeF(w, h)), mode.rop);
  } else {
    bool dib = function == META_DIBBITBLT || function == META_DIBSTRETCHBLT;
    // DIB forms read a packed DIB with RGB colours; the others read a Bitmap16 with no gap.
    canvas_.Blit(dib ? Dib(r, 0) : Bitmap16(r, 0), QRectF(src, QSizeF(sw, sh)),
                 QRectF(at, QSizeF(w, h)), mode);
  }
}

void TWmfPlayer::DibToDevice(uint32_t function, TMetaReader& r) {
  // StretchDIB carries a raster operation and a source extent of its own; SetDIBToDev copies
  // the destination's extent with the default operation.
  const bool stretch = function == META_STRETCHDIB;
  TBlitMode mode;
  if (stretch) mode.rop = r.U32();
  uint16_t usage = r.U16();
  double sh = 0, sw = 0;
  if (stretch) {
    sh = r.I16();
    sw = r.I16();
  } else {
    r.Skip(4);
  }
  QPointF src = ReadYX(r);
  double h = r.I16(), w = r.I16();
  QPointF at = ReadYX(r);
  if (!stretch) {
    sh = h;
    sw = w;
  }
  bool top_down = false;
  QImage image = Dib(r, usage, &top_down);
  // For bottom-up rows, the source y is counted from the bottom: with image height 100, source y
  // 10 and source height 20, y becomes 70.
  if (!top_down) src.setY(image.height() - src.y() - sh);
  canvas_.Blit(image, QRectF(src, QSizeF(sw, sh)), QRectF(at, QSizeF(w, h)), mode);
}

void TWmfPlayer::Text(TMetaReader& r) {
  int16_t length = r.I16();
  if (length <= 0) return;
  auto bytes = r.Take(r.CheckCount(static_cast<uint64_t>(length), 1));
  // Strings are padded to a whole word.
  if (length & 1) r.Skip(1);
  QPointF at = ReadYX(r);
  const TFontSpec& font = canvas_.State().font;
  // TextOut carries no advances, no options and no clip rectangle.
  canvas_.TextOut(at, DecodeAnsiText(bytes, font.charset, font.face), {}, 0, std::nullopt);
}

void TWmfPlayer::ExtTextOut(TMetaReader& r) {
  QPointF at = ReadYX(r);
  int16_t length = r.I16();
  uint16_t options = r.U16();
  std::optional<QRectF> rect;
  // The rectangle is present only with these options, and it is stored left, top, right, bottom,
  // unlike the other rectangles.
  if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
    double l = r.I16(), t = r.I16(), rr = r.I16(), b = r.I16();
    rect = QRectF(QPointF(l, t), QPointF(rr, b));
  }
  size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  auto bytes = r.Take(r.CheckCount(n, 1));
  // The pad byte is clamped to what remains, so a record that ends right after the string still
  // reads.
  if (n & 1) r.Skip(std::min<size_t>(1, r.Remaining()));
  const TFontSpec& font = canvas_.State().font;
  QString text = DecodeAnsiText(bytes, font.charset, font.face);
  std::vector<double> dx;
  // Advances exist only when one 16-bit value per byte still fits in the record.
  if (r.Remaining() >= 2 * n) {
    for (size_t i = 0; i < n; ++i) dx.push_back(r.I16());
    dx = AdvancesPerCharacter(bytes, font.charset, dx);
    // If the per-character advances do not match the decoded text's length, they are dropped and
    // the text is drawn without them.
    if (dx.size() != static_cast<size_t>(text.size())) dx.clear();
  }
  canvas_.TextOut(at, text, dx, options, rect);
}

}  // namespace

void PlayWmf(const TWmfFile& file, TMetaCanvas& canvas) {
  // A temporary player plays the file at once.
  TWmfPlayer(file, canvas).Play();
}

}  // namespace pelora
