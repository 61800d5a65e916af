// Text, bitmaps and gradients of the metafile canvas.
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <algorithm>
#include <cmath>

#include "platform/input_limits.h"
#include "platform/metafile/meta_canvas.h"

namespace pelora {

namespace {

// Em height over cell height (ascent + descent) of a family, as GDI's positive font heights
// give the cell.
double EmPerCell(const QFont& font) {
  // The ratio is measured once at a fixed 100-pixel size, so it depends only on family, weight and
  // italic; the static cache is shared by every canvas and never evicts.
  static QHash<QString, double> cache;
  QString key = font.family() + QString::number(font.weight()) + (font.italic() ? "i" : "");
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  QFont probe(font);
  probe.setPixelSize(100);
  QFontMetricsF fm(probe);
  // Example: ascent 90 plus descent 25 gives a cell of 115, so the ratio is 100/115 ≈ 0.87; empty
  // metrics fall back to 1.0.
  double cell = fm.ascent() + fm.descent();
  double ratio = cell > 0 ? 100.0 / cell : 1.0;
  cache.insert(key, ratio);
  return ratio;
}

// Picks the fallback style hint used when the face cannot be found: name fragments are checked
// first, then the family bits in the high nibble of pitch_family (0x30 gives TypeWriter, 0x10
// gives Serif).
QFont::StyleHint HintFor(const QString& face, int pitch_family) {
  QString f = face.toLower();
  if (f.contains("courier") || f.contains("mono") || f.contains("console") ||
      (pitch_family & 0xF0) == 0x30)
    return QFont::TypeWriter;
  if (f.contains("times") || f.contains("roman") || f.contains("serif") || f.contains("georgia") ||
      f.contains("garamond") || f.contains("century") || f.contains("book") ||
      (pitch_family & 0xF0) == 0x10)
    return QFont::Serif;
  return QFont::SansSerif;
}

// Only the high word of a ROP3 is looked at, and just seven indices map to a Qt raster op; every
// other index, SRCCOPY's 0xCC included, draws source-over. Example: 0x00660046 >> 16 = 0x66 gives
// XOR.
QPainter::CompositionMode ModeForRop3(uint32_t rop) {
  switch (rop >> 16) {
    case 0xEE:
      return QPainter::RasterOp_SourceOrDestination;
    case 0x88:
      return QPainter::RasterOp_SourceAndDestination;
    case 0x66:
      return QPainter::RasterOp_SourceXorDestination;
    case 0x44:
      return QPainter::RasterOp_SourceAndNotDestination;
    case 0x33:
      return QPainter::RasterOp_NotSource;
    case 0x11:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    case 0xBB:
      return QPainter::RasterOp_NotSourceOrDestination;
    default:
      return QPainter::CompositionMode_SourceOver;
  }
}

}  // namespace

// The em size in output pixels is the font height times the length of the full transform's y axis.
// A positive height is a cell height and is turned into an em through EmPerCell, a negative one is
// the em itself, and zero means a 16-pixel cell that is not scaled. Example: height 20 with sy 2
// gives a 40 px cell, about 34.8 px em.
QFont TMetaCanvas::MakeFont(double& em_pixels, double& advance_scale) const {
  const TFontSpec& desc = state_.font;
  QString face = QString::fromStdU16String(desc.face);
  QFont font(face);
  font.setStyleHint(HintFor(face, desc.pitch_family));
  font.setWeight(
      static_cast<QFont::Weight>(std::clamp(desc.weight == 0 ? 400 : desc.weight, 100, 900)));
  font.setItalic(desc.italic);
  font.setUnderline(desc.underline);
  font.setStrikeOut(desc.strike_out);
  font.setKerning(false);
  QTransform f = Full();
  double sy = std::hypot(f.m21(), f.m22());
  double sx = std::hypot(f.m11(), f.m12());
  double h = std::abs(static_cast<double>(desc.height)) * sy;
  if (desc.height > 0) h *= EmPerCell(font);
  if (desc.height == 0) h = 16 * EmPerCell(font);
  // The em is capped by kMaxMetafileFontPixels, and the pixel size never drops below 1.
  em_pixels = std::min(h, kMaxMetafileFontPixels);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(em_pixels))));
  // Callers scale dx values and the character and break extras by this horizontal logical-to-pixel
  // factor.
  advance_scale = sx;
  if (desc.width > 0 && em_pixels >= 1) {
    double avg = QFontMetricsF(font).averageCharWidth();
    if (avg > 0) {
      // Stretch is the requested average width in pixels over Qt's own average width. Example:
      // width 10, sx 1.5, average 12 gives 100·15/12 = 125.
      int stretch = static_cast<int>(std::lround(100.0 * desc.width * sx / avg));
      font.setStretch(std::clamp(stretch, 1, 4000));
    }
  }
  return font;
}

// Order: the opaque rectangle, then (only with text and a GUI application) font, advances,
// alignment offsets, a frame rotated at the device-space reference, optional ETO_CLIPPED clip,
// background, glyphs, and last the current-position update.
void TMetaCanvas::TextOut(QPointF reference, const QString& text, std::span<const double> dx,
                          uint32_t options, const std::optional<QRectF>& rect) {
  // Text inside a path bracket adds nothing to the path and draws nothing.
  if (in_path_) return;
  QTransform full = Full();
  ApplyClip();
  SetCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setOpacity(1.0);
  if (rect && (options & ETO_OPAQUE) && measuring_) Measure(full.mapRect(*rect));
  // The opaque rectangle is filled in output pixels with the background colour, whatever the
  // background mode.
  if (rect && (options & ETO_OPAQUE) && !measuring_) {
    painter_.setTransform(QTransform());
    painter_.fillPath(full.map([&] {
      QPainterPath p;
      p.addRect(rect->normalized());
      return p;
    }()),
                      Color(state_.bk_color));
  }
  // Without a QGuiApplication there is no font database to draw with.
  if (text.isEmpty() || !QGuiApplication::instance()) return;
  // Bit 1 of the alignment makes the text start at the current position, and the passed reference
  // is then ignored.
  bool update_cp = state_.text_align & 1;
  QPointF ref = update_cp ? state_.current : reference;
  double em = 0, sx = 1;
  QFont font = MakeFont(em, sx);
  // Below half a pixel nothing is drawn or measured, and the current position stays where it was.
  if (em < 0.5) return;
  QFontMetricsF fm(font);
  std::vector<double> advances;
  double total = 0;
  if (!dx.empty()) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      // There is one dx per UTF-16 unit, and missing entries count as 0. Example: dx {10, 12} with
      // sx 2 gives advances 20 and 24 and a total of 44; a third character adds 0.
      double a = static_cast<size_t>(i) < dx.size() ? dx[static_cast<size_t>(i)] * sx : 0;
      advances.push_back(a);
      total += a;
    }
  } else if (state_.char_extra != 0 || (state_.break_extra != 0 && state_.break_count > 0)) {
    // SetTextCharacterExtra and SetTextJustification widen the advances GDI computes itself.
    double per_break = state_.break_count > 0 ? state_.break_extra / state_.break_count : 0;
    for (QChar c : text) {
      double a = fm.horizontalAdvance(c) + (state_.char_extra + (c == u' ' ? per_break : 0)) * sx;
      advances.push_back(a);
      total += a;
    }
  } else {
    // With no per-character advances the string is drawn in one call, and its width comes from Qt.
    total = fm.horizontalAdvance(text);
  }
  // The baseline follows the escapement, counter-clockwise on the page; a world transform that
  // rotates turns it further.
  bool rotated = full.m12() != 0 || full.m21() != 0;
  // Escapement is in tenths of a degree, and Qt's rotation turns clockwise on a y-down device,
  // hence the negation. Example: 900 gives -90°, so the text reads upward.
  double angle = -state_.font.escapement / 10.0;
  if (rotated) angle += std::atan2(full.m12(), full.m11()) * 180.0 / M_PI;
  double x0 = 0;
  // Horizontal alignment (mask 6): 2 starts at -total, 6 at -total/2, and anything else at 0.
  // Example: a centred total of 80 gives x0 = -40.
  switch (state_.text_align & 6) {
    case 2:
      x0 = -total;
      break;
    case 6:
      x0 = -total / 2;
      break;
    default:
      break;
  }
  double y0 = 0;
  // Vertical alignment (mask 24): 0 moves the baseline down by the ascent, 8 moves it up by the
  // descent, and other values draw on the reference.
  switch (state_.text_align & 24) {
    case 0:
      y0 = fm.ascent();
      break;
    case 8:
      y0 = -fm.descent();
      break;
    default:
      break;
  }
  QTransform frame;
  frame.translate(full.map(ref).x(), full.map(ref).y());
  frame.rotate(angle);
  // The text box in frame coordinates, used both for measuring and for the opaque background.
  QRectF cell(x0, y0 - fm.ascent(), total, fm.ascent() + fm.descent());
  if (measuring_) return Measure(frame.mapRect(cell));
  // The clip rectangle is in logical units, so it is set under the full transform; it intersects
  // an existing canvas clip or replaces an absent one.
  if (rect && (options & ETO_CLIPPED)) {
    painter_.save();
    painter_.setTransform(full);
    painter_.setClipRect(rect->normalized(), state_.clip ? Qt::IntersectClip : Qt::ReplaceClip);
  }
  painter_.setTransform(frame);
  // The cell is filled only when the opaque rectangle has not already covered the background.
  if (state_.bk_mode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
    painter_.fillRect(cell, Color(state_.bk_color));
  painter_.setFont(font);
  painter_.setPen(Color(state_.text_color));
  if (advances.empty()) {
    painter_.drawText(QPointF(x0, y0), text);
  } else {
    double x = x0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      QChar c = text[i];
      // Surrogate pairs are drawn together and a lone low surrogate is skipped, yet every unit
      // still adds its advance, so dx stays indexed by UTF-16 unit.
      if (c.isHighSurrogate() && i + 1 < text.size()) {
        painter_.drawText(QPointF(x, y0), text.mid(i, 2));
      } else if (!c.isLowSurrogate()) {
        painter_.drawText(QPointF(x, y0), QString(c));
      }
      x += advances[static_cast<size_t>(i)];
    }
  }
  if (rect && (options & ETO_CLIPPED)) {
    painter_.restore();
    // restore drops the painter's clip state, so the canvas clip must be set again by the next
    // ApplyClip.
    clip_dirty_ = true;
  }
  if (update_cp) {
    bool invertible = false;
    QTransform back = full.inverted(&invertible);
    // Left-aligned text leaves the current position after the text, right-aligned before it.
    QPointF end = frame.map(QPointF((state_.text_align & 6) == 2 ? x0 : x0 + total, 0));
    // Centred text and a singular transform leave the current position unchanged.
    if (invertible && (state_.text_align & 6) != 6) state_.current = back.map(end);
  }
}

// JPEG and PNG payloads go to Qt's decoders, with the length capped to an int. Raw pixels are
// copied row by row as width·height 32-bit words into ARGB32. No payload, or a failed allocation,
// yields a null image.
QImage TMetaCanvas::DibToImage(const TDibImage& dib) const {
  if (!dib.encoded.empty()) {
    QImage image;
    const char* format = dib.compression == BI_JPEG ? "JPEG" : "PNG";
    image.loadFromData(dib.encoded.data(),
                       static_cast<int>(std::min<size_t>(dib.encoded.size(), INT32_MAX)), format);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
  }
  if (dib.pixels.empty()) return {};
  QImage image(dib.width, dib.height, QImage::Format_ARGB32);
  if (image.isNull()) return image;
  for (int y = 0; y < dib.height; ++y)
    std::copy_n(dib.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(dib.width),
                dib.width, reinterpret_cast<uint32_t*>(image.scanLine(y)));
  return image;
}

void TMetaCanvas::Blit(const QImage& source, const QRectF& src, const QRectF& dest,
                       const TBlitMode& mode) {
  // An empty source rectangle would divide by zero in the scale below.
  if (in_path_ || source.isNull() || src.width() == 0 || src.height() == 0) return;
  if ((mode.rop >> 16) == 0xAA) return;
  ApplyClip();
  QImage image = source;
  // The source-alpha data is taken as already premultiplied and is not converted. Without a mask
  // or colour key, the alpha byte is ignored through RGB32.
  if (mode.source_alpha) {
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
  } else if (mode.masked) {
    image = image.convertToFormat(QImage::Format_ARGB32);
  } else if (mode.transparent) {
    uint32_t key = *mode.transparent;
    // The 0x00BBGGRR key is swapped into Qt's 0xRRGGBB. Example: 0x00123456 gives 0x563412.
    // Matching pixels become fully transparent, and all others become opaque.
    QRgb k = qRgb(key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0xFF) & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        line[x] = (line[x] & 0xFFFFFF) == k ? 0 : (line[x] | 0xFF000000);
    }
  } else {
    image.reinterpretAsFormat(QImage::Format_RGB32);
  }
  double kx = dest.width() / src.width(), ky = dest.height() / src.height();
  // Maps source pixels onto the logical destination. Example: src (10,0,20,10) and dest
  // (100,50,40,20) give kx = ky = 2 and an offset of (80,50), so (10,0) lands on (100,50).
  QTransform place(kx, 0, 0, ky, dest.x() - src.x() * kx, dest.y() - src.y() * ky);
  if (measuring_) return Measure(Full().mapRect(dest));
  // place is applied first, then Full.
  painter_.setTransform(place * Full());
  // Only stretch mode 4 turns on smooth scaling.
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, state_.stretch_mode == 4);
  SetCompositionMode(mode.constant_alpha >= 0 || mode.transparent || mode.masked
                         ? QPainter::CompositionMode_SourceOver
                         : ModeForRop3(mode.rop));
  painter_.setOpacity(mode.constant_alpha >= 0 ? mode.constant_alpha / 255.0 : 1.0);
  // Only the src sub-rectangle is drawn at its own coordinates, and place moves it onto dest.
  painter_.drawImage(src.topLeft(), image, src);
  painter_.setOpacity(1.0);
}

void TMetaCanvas::PatBlt(const QRectF& dest, uint32_t rop) {
  if (in_path_) return;
  QPainterPath rect;
  rect.addRect(dest.normalized());
  QPainterPath device = Full().map(rect);
  // Measuring uses the device bounds only, before any clip is applied.
  if (measuring_) return Measure(device.boundingRect());
  ApplyClip();
  painter_.setTransform(QTransform());
  painter_.setOpacity(1.0);
  // By ROP index: 0x00 black, 0xFF white, 0x55 inverts, 0xAA paints nothing, 0x5A XORs the brush,
  // and any other index paints the brush source-over.
  switch (rop >> 16) {
    case 0x00:
      SetCompositionMode(QPainter::CompositionMode_SourceOver);
      painter_.fillPath(device, Qt::black);
      break;
    case 0xFF:
      SetCompositionMode(QPainter::CompositionMode_SourceOver);
      painter_.fillPath(device, Qt::white);
      break;
    case 0x55:
      InvertDevicePath(device);
      break;
    case 0xAA:
      break;
    case 0x5A:
      SetCompositionMode(QPainter::RasterOp_SourceXorDestination);
      painter_.fillPath(device, MakeBrush(state_.brush));
      break;
    default:
      // A null brush leaves the default case with nothing drawn.
      if (state_.brush.style == BS_NULL) break;
      SetCompositionMode(QPainter::CompositionMode_SourceOver);
      painter_.fillPath(device, MakeBrush(state_.brush));
      break;
  }
}

void TMetaCanvas::PlgBlt(const QImage& source, const QRectF& src, const QPointF points[3],
                         bool masked) {
  if (in_path_ || source.isNull() || src.width() == 0 || src.height() == 0) return;
  // The three points are the images of the source's upper-left, upper-right and lower-left
  // corners.
  QPointF a = points[0], b = points[1], c = points[2];
  // unit maps a source pixel offset to logical units. Example: a 100×50 source with a (0,0), b
  // (200,0) and c (0,50) scales x by 2 and y by 1; the translation first makes src's corner the
  // origin.
  QTransform unit((b.x() - a.x()) / src.width(), (b.y() - a.y()) / src.width(),
                  (c.x() - a.x()) / src.height(), (c.y() - a.y()) / src.height(), a.x(), a.y());
  if (measuring_)
    return Measure((QTransform::fromTranslate(-src.x(), -src.y()) * unit * Full()).mapRect(src));
  ApplyClip();
  painter_.setTransform(QTransform::fromTranslate(-src.x(), -src.y()) * unit * Full());
  SetCompositionMode(QPainter::CompositionMode_SourceOver);
  QImage image = source;
  // An unmasked source is drawn fully opaque.
  if (!masked) image.reinterpretAsFormat(QImage::Format_RGB32);
  painter_.drawImage(src.topLeft(), image, src);
}

void TMetaCanvas::GradientRect(const QRectF& logical, const QColor& from, const QColor& to,
                               bool vertical) {
  if (in_path_) return;
  QRectF r = logical;
  // The gradient ends come from the original corners while the fill uses the normalized rectangle,
  // so a flipped rectangle keeps its colour direction.
  QLinearGradient g(r.topLeft(), vertical ? r.bottomLeft() : r.topRight());
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  if (measuring_) return Measure(Full().mapRect(r));
  ApplyClip();
  SetCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setTransform(Full());
  painter_.fillRect(r.normalized(), QBrush(g));
}

void TMetaCanvas::GradientTriangle(const QPointF logical[3], const QColor colors[3]) {
  if (in_path_) return;
  QTransform full = Full();
  QPointF p[3] = {full.map(logical[0]), full.map(logical[1]), full.map(logical[2])};
  QRectF box = QPolygonF({p[0], p[1], p[2]}).boundingRect();
  if (measuring_) return Measure(box);
  // The shading is rasterized by hand into an image, which a vector device can only receive as
  // pixels.
  pixel_operations_ = true;
  QRect area = box.toAlignedRect().intersected(area_);
  // det is twice the signed area of the device triangle; when it is zero (collinear points)
  // nothing is drawn.
  double det =
      (p[1].y() - p[2].y()) * (p[0].x() - p[2].x()) + (p[2].x() - p[1].x()) * (p[0].y() - p[2].y());
  if (area.isEmpty() || det == 0) return;
  QImage shade(area.size(), QImage::Format_ARGB32);
  shade.fill(Qt::transparent);
  for (int y = 0; y < area.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(shade.scanLine(y));
    for (int x = 0; x < area.width(); ++x) {
      // Each pixel is sampled at its centre with barycentric weights. Example: at vertex 0, w0 =
      // 1, so the pixel takes colors[0].
      double px = area.x() + x + 0.5, py = area.y() + y + 0.5;
      double w0 =
          ((p[1].y() - p[2].y()) * (px - p[2].x()) + (p[2].x() - p[1].x()) * (py - p[2].y())) / det;
      double w1 =
          ((p[2].y() - p[0].y()) * (px - p[2].x()) + (p[0].x() - p[2].x()) * (py - p[2].y())) / det;
      double w2 = 1 - w0 - w1;
      // Pixels outside any edge stay transparent in the shade image.
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      auto mix = [&](int (QColor::*channel)() const) {
        return std::clamp(
            static_cast<int>(std::lround(w0 * (colors[0].*channel)() + w1 * (colors[1].*channel)() +
                                         w2 * (colors[2].*channel)())),
            0, 255);
      };
      // The vertex colours' alpha is ignored, so every shaded pixel is opaque.
      line[x] = qRgb(mix(&QColor::red), mix(&QColor::green), mix(&QColor::blue));
    }
  }
  ApplyClip();
  SetCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setTransform(QTransform());
  // The shade is already in output pixels, so it is drawn under the identity transform at the
  // area's corner.
  painter_.drawImage(area.topLeft(), shade);
}

}  // namespace pelora
