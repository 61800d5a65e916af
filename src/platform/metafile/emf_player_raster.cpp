// Bitmaps, text and gradients of the EMF player ([MS-EMF] 2.3.1, 2.3.5, 2.3.11).
#include <optional>

#include "platform/metafile/emf_player.h"

namespace pelora {

// Glyph indices name glyphs of the writer's font, which we do not have. The common Windows
// TrueType faces keep the printable ASCII characters in order at glyphs 3..97, so such strings
// are read that way; any other index leaves the text undrawn.
QString GlyphIndicesToText(const QString& glyphs) {
  // Each index is shifted by 29 onto its character: glyph 3 becomes code 32 (space) and glyph 97
  // becomes code 126. A single index outside 3..97 discards the whole string, so the text is never
  // partly shown.
  QString text;
  for (QChar g : glyphs) {
    if (g.unicode() < 3 || g.unicode() > 97) return {};
    text.append(QChar(g.unicode() + 29));
  }
  return text;
}

namespace {

// Rows of a bottom-up DIB are counted from the bottom in StretchDIBits and SetDIBitsToDevice.
QRectF DibSourceRect(const QImage& image, double x, double y, double cx, double cy, bool top_down) {
  // Bottom-up rows are flipped into image rows: with a 100-row image, y = 10 and cy = 20 become y
  // = 70.
  if (!top_down) y = image.height() - y - cy;
  return QRectF(x, y, cx, cy);
}

// The mask of MaskBlt: where its bits are set the source is drawn, elsewhere the destination
// stays.
void ApplyMask(QImage& image, const QImage& mask, QPointF at) {
  // The conversion gives the image an alpha channel, so unmasked pixels can be made fully
  // transparent.
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // `at` moves image coordinates into mask coordinates; with src_at (10, 0) and mask_at (0,
      // 0), image column 10 reads mask column 0.
      int mx = x + static_cast<int>(at.x()), my = y + static_cast<int>(at.y());
      bool on = mx >= 0 && my >= 0 && mx < mask.width() && my < mask.height() &&
                (mask.pixel(mx, my) & 0xFFFFFF) != 0;
      // Pixels outside the mask or on an unset mask bit become 0, fully transparent, so the
      // destination shows through; set bits force the source opaque.
      line[x] = on ? (line[x] | 0xFF000000) : 0;
    }
  }
}

}  // namespace

QImage TEmfPlayer::Mask(TMetaReader& r, const TEmfBitmapRef& ref) const {
  // A zero-size header means there is no mask, and the null image turns masking off for the
  // caller.
  if (ref.cb_bmi == 0) return {};
  TDibImage dib = DecodeDib(r.Range(ref.off_bmi, ref.cb_bmi), r.Range(ref.off_bits, ref.cb_bits));
  if (dib.pixels.empty()) return {};
  // A mask's set bits (colour table entry 1) select the source; the image holds them as white.
  uint32_t set = dib.palette.size() >= 2 ? dib.palette[1] : 0xFFFFFFFF;
  QImage mask(dib.width, dib.height, QImage::Format_RGB32);
  for (int y = 0; y < dib.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
    for (int x = 0; x < dib.width; ++x) {
      uint32_t p = dib.pixels[static_cast<size_t>(y) * static_cast<size_t>(dib.width) +
                              static_cast<size_t>(x)];
      line[x] = p == set ? 0xFFFFFFFF : 0xFF000000;
    }
  }
  return mask;
}

TDibImage TEmfPlayer::RefDib(TMetaReader& r, const TEmfBitmapRef& ref) const {
  // A usage of 1 makes the colour table hold indices into the current logical palette; any other
  // usage reads it as RGB entries.
  return DecodeDib(r.Range(ref.off_bmi, ref.cb_bmi), r.Range(ref.off_bits, ref.cb_bits),
                   ref.usage == 1 ? TDibColors::kPaletteIndices : TDibColors::kRgb,
                   canvas_.State().palette);
}

QImage TEmfPlayer::Bitmap(TMetaReader& r, const TEmfBitmapRef& ref) const {
  // A bitmap reference with no header yields a null image; Blt and StretchDIBits test cb_bmi
  // themselves and paint a pattern instead.
  if (ref.cb_bmi == 0) return {};
  return canvas_.DibToImage(RefDib(r, ref));
}

namespace {

// The start of StretchDIBits and SetDIBitsToDevice: destination, source rectangle, the DIB.
struct TDibPlacement {
  QPointF at;
  double xs, ys, cxs, cys;
  TEmfBitmapRef ref;
};

TDibPlacement ReadDibPlacement(TMetaReader& r) {
  // The record's first 16 bytes are not used for placement.
  r.Skip(16);
  TDibPlacement p;
  p.at = ReadPointL(r);
  p.xs = r.Coord32();
  p.ys = r.Coord32();
  p.cxs = r.Coord32();
  p.cys = r.Coord32();
  p.ref = ReadBitmapRef(r, false);
  // The colour usage follows the bitmap reference in these records, so ReadBitmapRef is told it
  // does not lead.
  p.ref.usage = r.U32();
  return p;
}

}  // namespace

bool TEmfPlayer::BitmapRecord(uint32_t type, TMetaReader& r) {
  // Returning false lets the record dispatcher try the other record families.
  switch (type) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
      Blt(type, r);
      return true;
    case EMR_STRETCHDIBITS:
      StretchDIBits(r);
      return true;
    case EMR_SETDIBITSTODEVICE:
      SetDIBitsToDevice(r);
      return true;
    case EMR_PLGBLT:
      PlgBlt(r);
      return true;
    default:
      return false;
  }
}

void TEmfPlayer::Blt(uint32_t type, TMetaReader& r) {
  // Blt reads the fields in record order: 16 unused bytes, destination, raster operation, source
  // origin, 28 skipped bytes, then the bitmap reference.
  r.Skip(16);
  double x = r.Coord32(), y = r.Coord32(), cx = r.Coord32(), cy = r.Coord32();
  QRectF target(x, y, cx, cy);
  uint32_t rop = r.U32();
  QPointF src_at = ReadPointL(r);
  r.Skip(28);
  TEmfBitmapRef ref = ReadBitmapRef(r, true);
  // BitBlt and MaskBlt copy the destination's extent; the others carry the source's.
  QSizeF src_size = target.size();
  TBlitMode mode;
  mode.rop = rop;
  QImage mask;
  if (type == EMR_STRETCHBLT || type == EMR_ALPHABLEND || type == EMR_TRANSPARENTBLT) {
    // Only these three record types carry a source extent here; BitBlt keeps the destination's
    // size.
    double cx = r.I32();
    src_size = QSizeF(cx, r.I32());
  } else if (type == EMR_MASKBLT) {
    QPointF mask_at = ReadPointL(r);
    TEmfBitmapRef mref = ReadBitmapRef(r, true);
    mask = Mask(r, mref);
    if (!mask.isNull()) mode.masked = true;
    // For MaskBlt only the low 24 bits of the value are kept as the raster operation.
    mode.rop = rop & 0xFFFFFF;
    // A masked MaskBlt crops the source to its rectangle after masking, so the blit's source
    // starts at the origin of the cropped image.
    if (ref.cb_bmi != 0 && mode.masked) {
      QImage image = Bitmap(r, ref);
      ApplyMask(image, mask, mask_at - src_at);
      canvas_.Blit(image.copy(QRectF(src_at, src_size).toAlignedRect()),
                   QRectF(QPointF(0, 0), src_size), target, mode);
      return;
    }
  }
  if (type == EMR_ALPHABLEND) {
    // The same 32-bit field is reused: bits 16..23 give the constant alpha and bit 24 says whether
    // the source's own alpha is used.
    mode.constant_alpha = static_cast<int>((rop >> 16) & 0xFF);
    mode.source_alpha = (rop >> 24) & 1;
  } else if (type == EMR_TRANSPARENTBLT) {
    // The low 24 bits name the colour drawn as transparent.
    mode.transparent = rop & 0xFFFFFF;
  }
  // With no bitmap the operation only combines the destination with the pattern.
  if (ref.cb_bmi == 0) {
    canvas_.PatBlt(target, rop);
    return;
  }
  canvas_.Blit(Bitmap(r, ref), QRectF(src_at, src_size), target, mode);
}

void TEmfPlayer::StretchDIBits(TMetaReader& r) {
  const auto [at, xs, ys, cxs, cys, ref] = ReadDibPlacement(r);
  TBlitMode mode;
  mode.rop = r.U32();
  double cxd = r.Coord32();
  double cyd = r.Coord32();
  // Without a bitmap only the pattern is painted over the destination rectangle.
  if (ref.cb_bmi == 0) {
    canvas_.PatBlt(QRectF(at, QSizeF(cxd, cyd)), mode.rop);
    return;
  }
  TDibImage dib = RefDib(r, ref);
  QImage image = canvas_.DibToImage(dib);
  // JPEG and PNG data are decoded as ordinary top-down images, so their source rows are not
  // flipped.
  canvas_.Blit(image, DibSourceRect(image, xs, ys, cxs, cys, dib.top_down || !dib.encoded.empty()),
               QRectF(at, QSizeF(cxd, cyd)), mode);
}

void TEmfPlayer::SetDIBitsToDevice(TMetaReader& r) {
  const auto [at, xs, ys, cxs, cys, ref] = ReadDibPlacement(r);
  TDibImage dib = RefDib(r, ref);
  QImage image = canvas_.DibToImage(dib);
  // The destination extent is in device pixels: take it back to logical units.
  QTransform page = canvas_.State().world * canvas_.PageTransform();
  bool ok = false;
  QTransform back = page.inverted(&ok);
  if (!ok) return;
  QPointF d = page.map(at);
  // The source extent also serves as the destination extent, since this record never stretches.
  QRectF dest(back.map(d), back.map(d + QPointF(cxs, cys)));
  canvas_.Blit(image, DibSourceRect(image, xs, ys, cxs, cys, dib.top_down), dest, TBlitMode{});
}

void TEmfPlayer::PlgBlt(TMetaReader& r) {
  r.Skip(16);
  QPointF points[3] = {ReadPointL(r), ReadPointL(r), ReadPointL(r)};
  double xs = r.Coord32(), ys = r.Coord32(), cxs = r.Coord32(), cys = r.Coord32();
  r.Skip(28);
  TEmfBitmapRef ref = ReadBitmapRef(r, true);
  QPointF mask_at = ReadPointL(r);
  QImage image = Bitmap(r, ref);
  // The mask reference is read after the source bitmap is decoded; decoding uses offsets into the
  // record, not the reader's position.
  QImage mask = Mask(r, ReadBitmapRef(r, true));
  // The mask offset is taken relative to the source origin, as in MaskBlt.
  if (!mask.isNull()) ApplyMask(image, mask, mask_at - QPointF(xs, ys));
  canvas_.PlgBlt(image, QRectF(xs, ys, cxs, cys), points, !mask.isNull());
}

void TEmfPlayer::TextRecord(TMetaReader& r, size_t emrtext_pos, bool wide) {
  // A second reader walks the text fields, while r still serves the offsets, which count from the
  // record's start.
  TMetaReader t(r.Bytes());
  t.Seek(emrtext_pos);
  QPointF ref = ReadPointL(t);
  uint32_t chars = t.U32();
  uint32_t off_string = t.U32();
  uint32_t options = t.U32();
  std::optional<QRectF> rect;
  // When option bit 0x100 is clear, a rectangle follows in the record.
  if (!(options & 0x100)) {
    QRectF box = ReadRectL(t);
    if (!box.isEmpty() || box.width() != 0) rect = box;
  }
  uint32_t off_dx = t.U32();
  // The byte count is computed in 64 bits, so a huge character count cannot wrap before Range
  // checks it.
  auto text_bytes = r.Range(off_string, uint64_t{chars} * (wide ? 2 : 1));
  const TFontSpec& font = canvas_.State().font;
  QString text;
  if (wide) {
    std::u16string units;
    TMetaReader s(text_bytes);
    for (uint32_t i = 0; i < chars; ++i) units.push_back(s.U16());
    text = MapSymbolText(QString::fromStdU16String(units), font.face);
  } else {
    text = DecodeAnsiText(text_bytes, font.charset, font.face);
  }
  // Option bit 0x10 marks the units as glyph indices; an unreadable string becomes empty and the
  // spacing below is skipped.
  if (options & 0x10) text = GlyphIndicesToText(text);
  std::vector<double> dx;
  // With option bit 0x2000 each spacing entry is an x and y pair of 8 bytes; only the x advance is
  // kept.
  bool pdy = options & 0x2000;
  if (off_dx != 0 && chars > 0 && !text.isEmpty()) {
    TMetaReader d(r.Range(off_dx, uint64_t{chars} * (pdy ? 8 : 4)));
    for (uint32_t i = 0; i < chars; ++i) {
      dx.push_back(d.Coord32());
      if (pdy) d.I32();
    }
    // Spacing for 8-bit text is given per byte, so it is regrouped to one advance for each decoded
    // character.
    if (!wide) dx = AdvancesPerCharacter(text_bytes, font.charset, dx);
    // Spacing that does not match the text one to one is dropped, and the canvas gets no
    // per-character advances.
    if (static_cast<size_t>(text.size()) != dx.size()) dx.clear();
  }
  canvas_.TextOut(ref, text, dx, options, rect);
}

void TEmfPlayer::SmallText(TMetaReader& r) {
  QPointF ref = ReadPointL(r);
  uint32_t chars = r.U32();
  uint32_t options = r.U32();
  // The 12 bytes skipped here come between the options and the optional rectangle.
  r.Skip(12);
  std::optional<QRectF> rect;
  if (!(options & 0x100)) rect = ReadRectL(r);
  const TFontSpec& font = canvas_.State().font;
  QString text;
  // Option bit 0x200 selects 8-bit characters; otherwise 16-bit units follow. Either way the count
  // is checked against the record before reading.
  if (options & 0x200) {
    text = DecodeAnsiText(r.Take(r.CheckCount(chars, 1)), font.charset, font.face);
  } else {
    r.CheckCount(chars, 2);
    std::u16string units;
    for (uint32_t i = 0; i < chars; ++i) units.push_back(r.U16());
    text = MapSymbolText(QString::fromStdU16String(units), font.face);
  }
  // Only the low byte of the options is passed on, and there is no spacing array.
  canvas_.TextOut(ref, text, {}, options & 0xFF, rect);
}

void TEmfPlayer::Gradient(TMetaReader& r) {
  r.Skip(16);
  uint32_t vertices = r.U32();
  uint32_t shapes = r.U32();
  uint32_t mode = r.U32();
  // Each vertex takes 16 bytes: a 32-bit point, then four 16-bit colour fields.
  r.CheckCount(vertices, 16);
  std::vector<QPointF> points;
  std::vector<QColor> colors;
  for (uint32_t i = 0; i < vertices; ++i) {
    points.push_back(ReadPointL(r));
    // Only the high byte of each 16-bit channel is kept: 0xFF00 becomes 255. The fourth field is
    // read and ignored.
    int red = r.U16() >> 8, green = r.U16() >> 8, blue = r.U16() >> 8;
    r.U16();
    colors.emplace_back(red, green, blue);
  }
  // Mode 2 reads triangles of three 32-bit indices; any other mode reads rectangles of two, and
  // mode 1 is passed as the rectangle's flag.
  r.CheckCount(shapes, mode == 2 ? 12 : 8);
  for (uint32_t i = 0; i < shapes; ++i) {
    if (mode == 2) {
      uint32_t a = r.U32(), b = r.U32(), c = r.U32();
      // A shape with an index past the vertex count is skipped; its indices are already read, so
      // the following shapes stay aligned.
      if (a >= vertices || b >= vertices || c >= vertices) continue;
      QPointF tri[3] = {points[a], points[b], points[c]};
      QColor col[3] = {colors[a], colors[b], colors[c]};
      canvas_.GradientTriangle(tri, col);
    } else {
      uint32_t a = r.U32(), b = r.U32();
      if (a >= vertices || b >= vertices) continue;
      canvas_.GradientRect(QRectF(points[a], points[b]), colors[a], colors[b], mode == 1);
    }
  }
}

}  // namespace pelora
