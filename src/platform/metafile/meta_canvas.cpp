/*
 * Plays GDI-style drawing onto a QPainter. TMetaCanvas keeps a device-context state that can be
 * saved and restored (mapping, pen, brush, font, palette, clip and raster operation), plus an
 * object table. Every draw maps logical shapes through Full(), the world, page and base transforms
 * combined, and the page part is rebuilt from the map mode, origins and extents. The clip is held
 * in device coordinates and pushed to the painter by ApplyClip only when marked dirty. Between
 * BeginPath and FillPath or SelectClipPath, shapes are collected into a device path instead of
 * drawn; while measuring, calls only report device bounds to Measure.
 */
#include "platform/metafile/meta_canvas.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

#include "platform/input_limits.h"

namespace pelora {

namespace {

// The high bit of an object index marks a stock object, and the low bits then pick it.
constexpr uint32_t kStockFlag = 0x80000000;

// Logical units of the metric map modes, in millimetres.
double MillimetresPerUnit(int mode) {
  switch (mode) {
    case MM_LOMETRIC:
      return 0.1;
    case MM_HIMETRIC:
      return 0.01;
    case MM_LOENGLISH:
      return 0.254;
    case MM_HIENGLISH:
      return 0.0254;
    case MM_TWIPS:
      // There are 1440 units and 25.4 mm in an inch.
      return 25.4 / 1440;
    default:
      return 0;
  }
}

TBrushSpec SolidBrush(TColorRef color) {
  TBrushSpec b;
  b.color = color;
  return b;
}

QPainterPath RectPath(const QRectF& r) {
  QPainterPath p;
  p.addRect(r);
  return p;
}

}  // namespace

// The canvas creates the painter on the image, owns it and ends it in the destructor. raster_
// keeps the image so that FloodFill can read and write its pixels.
TMetaCanvas::TMetaCanvas(QImage& target, const QTransform& base)
    : raster_(&target),
      area_(target.rect()),
      own_painter_(std::make_unique<QPainter>(&target)),
      painter_(*own_painter_),
      base_(base) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Fonts start with this face, and selecting a stock font resets to it as well.
  state_.font.face = u"System";
}

// This constructor borrows the caller's painter: its state is saved here and restored in the
// destructor. With no raster, FloodFill draws nothing, and a painter without a device gives an
// empty area.
TMetaCanvas::TMetaCanvas(QPainter& painter, const QTransform& base)
    : raster_(nullptr),
      area_(painter.device() != nullptr
                ? QRect(0, 0, painter.device()->width(), painter.device()->height())
                : QRect()),
      painter_(painter),
      base_(base) {
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  state_.font.face = u"System";
}

TMetaCanvas::~TMetaCanvas() {
  if (own_painter_)
    painter_.end();
  else
    painter_.restore();
}

void TMetaCanvas::SetCompositionMode(QPainter::CompositionMode mode) {
  // Any mode other than source-over records that pixel operations took place, and nothing here
  // clears that flag.
  if (mode != QPainter::CompositionMode_SourceOver) pixel_operations_ = true;
  painter_.setCompositionMode(mode);
}

void TMetaCanvas::SetReferenceDevice(QSizeF pixels, QSizeF millimetres) {
  device_pixels_ = pixels;
  device_mm_ = millimetres;
}

// Builds the logical-to-device page mapping, where device x = viewport_org.x + (x − window_org.x)
// × sx. Example: window extent 100, viewport extent 200, window origin 10 and viewport origin 0
// give sx 2, mapping x 10 to 0 and x 60 to 100.
QTransform TMetaCanvas::PageTransform() const {
  const TDcState& s = state_;
  double sx = 1, sy = 1;
  // WMF playback always uses the ratio of the extents, whatever mode was recorded.
  if (wmf_mapping_ || s.map_mode == MM_ISOTROPIC || s.map_mode == MM_ANISOTROPIC) {
    sx = s.viewport_ext.width() / s.window_ext.width();
    sy = s.viewport_ext.height() / s.window_ext.height();
    if (s.map_mode == MM_ISOTROPIC) {
      // Isotropic mode keeps the smaller magnitude on both axes but each axis keeps its own sign.
      // Example: sx 2 and sy −3 become 2 and −2.
      double m = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(m, sx);
      sy = std::copysign(m, sy);
    }
  } else if (s.map_mode != MM_TEXT) {
    // Metric modes convert units to millimetres and then to pixels of the reference device, with y
    // negated. Example: MM_LOMETRIC on 1024 px over 271 mm gives sx ≈ 0.378.
    double mm = MillimetresPerUnit(s.map_mode);
    sx = mm * device_pixels_.width() / device_mm_.width();
    sy = -mm * device_pixels_.height() / device_mm_.height();
  }
  return QTransform(sx, 0, 0, sy, s.viewport_org.x() - s.window_org.x() * sx,
                    s.viewport_org.y() - s.window_org.y() * sy);
}

// A point passes through the world transform first, then the page transform, then the base,
// because the left operand of a QTransform product applies first.
QTransform TMetaCanvas::Full() const {
  return state_.world * PageTransform() * base_;
}

// This is the square root of the absolute determinant, an average linear scale used to turn
// logical pen widths into pixels. Example: scales of 2 and 8 give 4.
double TMetaCanvas::DeviceScale() const {
  QTransform f = Full();
  return std::sqrt(std::abs(f.m11() * f.m22() - f.m12() * f.m21()));
}

void TMetaCanvas::SetMapMode(int mode) {
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
  if (wmf_mapping_) {
    // A WMF is played into its frame: only the choice of isotropy is honoured.
    state_.map_mode = mode == MM_ISOTROPIC ? MM_ISOTROPIC : MM_ANISOTROPIC;
    return;
  }
  state_.map_mode = mode;
  // Each fixed mode sets the extents GDI gives it; the scalable modes keep the ones they find.
  if (mode == MM_TEXT) {
    state_.window_ext = state_.viewport_ext = QSizeF(1, 1);
  } else if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) {
    // Example: MM_LOMETRIC on a device of 271 by 203 mm gives a window extent of 2710 by 2030
    // units against a viewport of 1024 by −768.
    double units_per_mm = 1 / MillimetresPerUnit(mode);
    state_.window_ext = device_mm_ * units_per_mm;
    state_.viewport_ext = QSizeF(device_pixels_.width(), -device_pixels_.height());
  }
}

void TMetaCanvas::SetWindowOrg(QPointF org) {
  state_.window_org = org;
}
void TMetaCanvas::SetViewportOrg(QPointF org) {
  // WMF playback fixes the viewport origin, so recorded viewport origins are ignored.
  if (!wmf_mapping_) state_.viewport_org = org;
}

void TMetaCanvas::SetWindowExt(QSizeF ext) {
  bool scalable =
      wmf_mapping_ || state_.map_mode == MM_ISOTROPIC || state_.map_mode == MM_ANISOTROPIC;
  // Zero extents are dropped because PageTransform divides by the window extent; fixed modes
  // ignore the call.
  if (scalable && ext.width() != 0 && ext.height() != 0) state_.window_ext = ext;
}

void TMetaCanvas::SetViewportExt(QSizeF ext) {
  bool scalable = state_.map_mode == MM_ISOTROPIC || state_.map_mode == MM_ANISOTROPIC;
  // In WMF playback the viewport extent is fixed, like the origin.
  if (!wmf_mapping_ && scalable && ext.width() != 0 && ext.height() != 0) state_.viewport_ext = ext;
}

void TMetaCanvas::SaveDC() {
  // Once kMaxGdiObjects states are saved, further saves are dropped.
  if (saved_.size() < kMaxGdiObjects) saved_.push_back(state_);
}

void TMetaCanvas::RestoreDC(int relative) {
  // A negative value counts back from the newest save, and a positive one is a 1-based index.
  // Example: with three saves, −1 restores the third and leaves two, while 1 restores the first
  // and leaves none.
  int64_t index = relative < 0 ? static_cast<int64_t>(saved_.size()) + relative : relative - 1;
  if (index < 0 || index >= static_cast<int64_t>(saved_.size())) return;
  state_ = saved_[static_cast<size_t>(index)];
  saved_.resize(static_cast<size_t>(index));
  // The restored state may hold a different clip, so the clip is pushed again before the next
  // draw.
  clip_dirty_ = true;
}

void TMetaCanvas::ResizeObjectTable(size_t count) {
  // Shrinking the table drops the objects above the new size.
  objects_.resize(std::min(count, kMaxGdiObjects));
}

// The lowest empty slot is reused first, so deleted indices are handed out again. A full table
// returns kMaxGdiObjects and stores nothing.
size_t TMetaCanvas::AddObject(TGdiObject object) {
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (!objects_[i]) {
      objects_[i] = std::move(object);
      return i;
    }
  }
  if (objects_.size() >= kMaxGdiObjects) return kMaxGdiObjects;
  objects_.push_back(std::move(object));
  return objects_.size() - 1;
}

void TMetaCanvas::PutObject(uint32_t index, TGdiObject object) {
  if (index >= kMaxGdiObjects) return;
  // The table grows with empty slots up to the index.
  if (index >= objects_.size()) objects_.resize(index + 1);
  objects_[index] = std::move(object);
}

const TGdiObject* TMetaCanvas::Object(uint32_t index) const {
  if (index >= objects_.size() || !objects_[index]) return nullptr;
  return &*objects_[index];
}

void TMetaCanvas::DeleteObject(uint32_t index) {
  if (index < objects_.size()) objects_[index].reset();
}

// A stock index gives a solid brush of a fixed colour (white for 0 and 18, greys for 1 to 3, black
// for 4) or the null brush for 5. Other stock indices are not brushes.
std::optional<TBrushSpec> TMetaCanvas::BrushObject(uint32_t index) const {
  if (index & kStockFlag) {
    switch (index & ~kStockFlag) {
      case 0:
      case 18:
        return SolidBrush(0xFFFFFF);
      case 1:
        return SolidBrush(0xC0C0C0);
      case 2:
        return SolidBrush(0x808080);
      case 3:
        return SolidBrush(0x404040);
      case 4:
        return SolidBrush(0);
      case 5: {
        TBrushSpec null_brush;
        null_brush.style = BS_NULL;
        return null_brush;
      }
      default:
        return std::nullopt;
    }
  }
  const TGdiObject* object = Object(index);
  if (object && std::holds_alternative<TBrushSpec>(*object)) return std::get<TBrushSpec>(*object);
  return std::nullopt;
}

void TMetaCanvas::SelectObject(uint32_t index) {
  // Brushes are tried first for both stock and table indices, so the code below only sees indices
  // that are not brushes.
  if (auto brush = BrushObject(index)) {
    state_.brush = *brush;
    return;
  }
  if (index & kStockFlag) {
    switch (index & ~kStockFlag) {
      case 6:
        state_.pen = TPenSpec{};
        state_.pen.color = 0xFFFFFF;
        break;
      case 7:
      case 19:
        state_.pen = TPenSpec{};
        break;
      case 8:
        // This stock pen only changes the style and keeps the current width and colour.
        state_.pen.style = PS_NULL;
        break;
      case 15:
        state_.palette.clear();
        break;
      default:
        // Stock indices 10 to 17 all reset to the default font, and any other unknown stock index
        // is ignored.
        if ((index & ~kStockFlag) >= 10 && (index & ~kStockFlag) <= 17) {
          state_.font = TFontSpec{};
          state_.font.face = u"System";
        }
        break;
    }
    return;
  }
  const TGdiObject* object = Object(index);
  if (!object) return;
  if (auto* pen = std::get_if<TPenSpec>(object)) state_.pen = *pen;
  if (auto* font = std::get_if<TFontSpec>(object)) state_.font = *font;
  if (auto* palette = std::get_if<TPaletteSpec>(object)) state_.palette = palette->entries;
  // Selecting a region replaces the clip with it, mapped through the current transform.
  if (auto* region = std::get_if<TRegionSpec>(object))
    CombineClip(Full().map(region->path), RGN_COPY);
}

QColor TMetaCanvas::Color(TColorRef ref) const {
  // A top byte of 1 makes the low 16 bits an index into the selected palette, and an index past
  // its end gives black. Otherwise the value is 0x00BBGGRR, so red is the low byte.
  if ((ref >> 24) == 1) {
    size_t index = ref & 0xFFFF;
    ref = index < state_.palette.size() ? state_.palette[index] : 0;
  }
  return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

bool TMetaCanvas::ArcClockwiseInLogical() const {
  QTransform f = Full();
  // A negative determinant means the mapping mirrors the drawing, so the recorded arc direction is
  // inverted.
  bool flipped = f.m11() * f.m22() - f.m12() * f.m21() < 0;
  return state_.clockwise != flipped;
}

// When device_space is set, the path is already in device pixels, so the logical width is scaled
// here; otherwise the painter's transform scales it.
QPen TMetaCanvas::MakePen(bool device_space) const {
  const TPenSpec& desc = state_.pen;
  if (desc.style == PS_NULL) return QPen(Qt::NoPen);
  QPen pen(Color(desc.color));
  double width = desc.width * (device_space ? DeviceScale() : 1.0);
  // A degenerate transform can make the width meaningless; such a pen draws one pixel wide.
  if (!std::isfinite(width) || !std::isfinite(DeviceScale())) width = 0;
  // A pen is thin, meaning cosmetic and one pixel wide, when its width is zero or when it is not
  // geometric and would come out at most one pixel. Example: width 1 at scale 0.5 is thin, but
  // width 3 at scale 1 is not.
  bool thin = width == 0 || desc.width == 0 ||
              (!desc.geometric && std::abs(width) * (device_space ? 1 : DeviceScale()) <= 1.0);
  if (thin) {
    pen.setCosmetic(true);
    pen.setWidthF(1);
  } else {
    pen.setWidthF(width);
  }
  // Any end-cap or join value other than the two tested gives round.
  pen.setCapStyle(desc.end_cap == 0x100   ? Qt::SquareCap
                  : desc.end_cap == 0x200 ? Qt::FlatCap
                                          : Qt::RoundCap);
  pen.setJoinStyle(desc.join == 0x1000   ? Qt::BevelJoin
                   : desc.join == 0x2000 ? Qt::MiterJoin
                                         : Qt::RoundJoin);
  // Cosmetic styled pens dash in device pixels; wide non-geometric pens are always solid.
  static const QList<qreal> kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6},
      kDashDotDot{9, 3, 3, 3, 3, 3}, kAlternate{1, 1};
  // Wide cosmetic pens skip this switch and keep the solid style a QPen starts with.
  if (thin || desc.geometric) {
    switch (desc.style) {
      case PS_DASH:
        thin ? pen.setDashPattern(kDash) : pen.setStyle(Qt::DashLine);
        break;
      case PS_DOT:
        thin ? pen.setDashPattern(kDot) : pen.setStyle(Qt::DotLine);
        break;
      case PS_DASHDOT:
        thin ? pen.setDashPattern(kDashDot) : pen.setStyle(Qt::DashDotLine);
        break;
      case PS_DASHDOTDOT:
        thin ? pen.setDashPattern(kDashDotDot) : pen.setStyle(Qt::DashDotDotLine);
        break;
      case PS_ALTERNATE:
        pen.setDashPattern(kAlternate);
        break;
      case PS_USERSTYLE:
        if (desc.user_dashes.size() >= 2) {
          QList<qreal> dashes;
          // User dashes below 0.1 are raised to 0.1, and an odd count repeats the last entry so
          // that dashes and gaps alternate. Example: 4, 2, 1 becomes 4, 2, 1, 1.
          for (double d : desc.user_dashes) dashes.push_back(std::max(d, 0.1));
          if (dashes.size() % 2) dashes.push_back(dashes.back());
          pen.setDashPattern(dashes);
        }
        break;
      default:
        break;
    }
  }
  return pen;
}

QBrush TMetaCanvas::MakeBrush(const TBrushSpec& desc) const {
  if (desc.style == BS_NULL) return QBrush(Qt::NoBrush);
  if (desc.style == BS_HATCHED) {
    QImage tile(8, 8, QImage::Format_ARGB32);
    // The hatch background takes the background colour only in OPAQUE mode; otherwise it is fully
    // transparent.
    QRgb back = state_.bk_mode == OPAQUE ? Color(state_.bk_color).rgb() : 0;
    QRgb fore = Color(desc.color).rgb();
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Hatch indices 0 to 3 light the bottom row, the right column or one of the two diagonals
        // of the 8-by-8 tile, and 4 lights row and column together. Any higher index gives both
        // diagonals.
        bool h = y == 7, v = x == 7, f = x == y, b = x + y == 7;
        bool on = desc.hatch == 0   ? h
                  : desc.hatch == 1 ? v
                  : desc.hatch == 2 ? f
                  : desc.hatch == 3 ? b
                  : desc.hatch == 4 ? (h || v)
                                    : (f || b);
        tile.setPixel(x, y, on ? fore : back);
      }
    }
    return QBrush(tile);
  }
  if ((desc.style == BS_PATTERN || desc.style == BS_DIBPATTERN || desc.style == BS_DIBPATTERNPT) &&
      desc.pattern && !desc.pattern->isNull()) {
    if (!desc.monochrome) return QBrush(*desc.pattern);
    // A monochrome pattern draws its set bits in the background colour and the others in the
    // text colour.
    QImage tile = desc.pattern->convertToFormat(QImage::Format_ARGB32);
    QRgb fore = Color(state_.text_color).rgb(), back = Color(state_.bk_color).rgb();
    for (int y = 0; y < tile.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
      // Pixels brighter than mid grey count as set bits.
      for (int x = 0; x < tile.width(); ++x) line[x] = qGray(line[x]) > 127 ? back : fore;
    }
    return QBrush(tile);
  }
  // Solid brushes, and pattern brushes without a usable image, fall back to a plain colour.
  return QBrush(Color(desc.color));
}

// Maps a binary raster operation to a composition mode and returns false for R2_NOP, meaning
// nothing is drawn. The black and white operations keep source-over, and the callers force the
// colour.
bool TMetaCanvas::PrepareDraw(int rop2) {
  using M = QPainter::CompositionMode;
  static const M kModes[17] = {
      M::CompositionMode_SourceOver,
      M::CompositionMode_SourceOver,           // R2_BLACK (colour forced)
      M::RasterOp_NotSourceAndNotDestination,  // R2_NOTMERGEPEN
      M::RasterOp_NotSourceAndDestination,     // R2_MASKNOTPEN
      M::RasterOp_NotSource,                   // R2_NOTCOPYPEN
      M::RasterOp_SourceAndNotDestination,     // R2_MASKPENNOT
      M::RasterOp_NotDestination,              // R2_NOT
      M::RasterOp_SourceXorDestination,        // R2_XORPEN
      M::RasterOp_NotSourceOrNotDestination,   // R2_NOTMASKPEN
      M::RasterOp_SourceAndDestination,        // R2_MASKPEN
      M::RasterOp_NotSourceXorDestination,     // R2_NOTXORPEN
      M::CompositionMode_SourceOver,           // R2_NOP
      M::RasterOp_NotSourceOrDestination,      // R2_MERGENOTPEN
      M::CompositionMode_SourceOver,           // R2_COPYPEN
      M::RasterOp_SourceOrNotDestination,      // R2_MERGEPENNOT
      M::RasterOp_SourceOrDestination,         // R2_MERGEPEN
      M::CompositionMode_SourceOver,           // R2_WHITE (colour forced)
  };
  if (rop2 == R2_NOP) return false;
  // Values outside 1 to 16 draw as a plain copy.
  SetCompositionMode(rop2 >= 1 && rop2 <= 16 ? kModes[rop2] : M::CompositionMode_SourceOver);
  painter_.setOpacity(1.0);
  return true;
}

void TMetaCanvas::ApplyClip() {
  if (!clip_dirty_) return;
  // The clip path is in device coordinates, so the painter's transform is cleared before the clip
  // is set; each draw then sets its own transform.
  painter_.setTransform(QTransform());
  if (state_.clip)
    painter_.setClipPath(*state_.clip);
  else
    painter_.setClipping(false);
  clip_dirty_ = false;
}

void TMetaCanvas::AppendToPath(const QPainterPath& device, bool continues) {
  // A continuing figure is joined to the previous one with a line, so that the pieces of a
  // polyline share one subpath.
  if (continues && !path_.isEmpty())
    path_.connectPath(device);
  else
    path_.addPath(device);
}

void TMetaCanvas::DrawShape(const QPainterPath& shape, bool fill, bool stroke) {
  QTransform full = Full();
  // Inside a path the shape is only recorded, in device coordinates. A filled shape closes the
  // figure, while an open one lets a following continued line join it.
  if (in_path_) {
    AppendToPath(full.map(shape), false);
    figure_open_ = !fill;
    return;
  }
  if (measuring_) {
    QRectF box = full.map(shape).boundingRect();
    // Stroked bounds grow by half the pen width in pixels, at least half a pixel, so hairlines
    // still count.
    double half = stroke && state_.pen.style != PS_NULL
                      ? std::max(0.5, state_.pen.width * DeviceScale() / 2)
                      : 0;
    Measure(box.adjusted(-half, -half, half, half));
    return;
  }
  if (!PrepareDraw(state_.rop2)) return;
  ApplyClip();
  // rop2 values 1 and 16 paint black or white whatever the pen and brush colours are.
  bool forced = state_.rop2 == 1 || state_.rop2 == 16;
  QColor forced_color = state_.rop2 == 1 ? Qt::black : Qt::white;
  if (fill && state_.brush.style != BS_NULL) {
    // The fill is mapped to device space and painted with an identity transform, so brush tiles
    // stay in device pixels. The stroke below is drawn under the full transform.
    QPainterPath device = full.map(shape);
    // Fill mode 2 means winding, and any other value means alternate.
    device.setFillRule(state_.fill_mode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    painter_.setTransform(QTransform());
    painter_.fillPath(device, forced ? QBrush(forced_color) : MakeBrush(state_.brush));
  }
  if (stroke && state_.pen.style != PS_NULL) {
    QPen pen = MakePen(false);
    if (forced) pen.setColor(forced_color);
    painter_.setTransform(full);
    painter_.strokePath(shape, pen);
  }
}

void TMetaCanvas::DrawContinued(const QPainterPath& shape) {
  if (in_path_) {
    // Segments are appended with a connecting line to the open figure, so consecutive lines form
    // one subpath.
    AppendToPath(Full().map(shape), figure_open_);
    figure_open_ = true;
    return;
  }
  DrawShape(shape, false, true);
}

void TMetaCanvas::MoveTo(QPointF p) {
  state_.current = p;
  figure_open_ = false;
}

void TMetaCanvas::SetPixel(QPointF p, TColorRef color) {
  if (in_path_) return;
  QPointF d = Full().map(p);
  if (measuring_) return Measure(QRectF(d, QSizeF(1, 1)));
  ApplyClip();
  SetCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setTransform(QTransform());
  // The point is snapped down to the pixel it falls in and filled at one pixel in size, ignoring
  // the raster operation.
  painter_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), Color(color));
}

void TMetaCanvas::BeginPath() {
  in_path_ = true;
  figure_open_ = false;
  path_ = QPainterPath();
}

void TMetaCanvas::AbortPath() {
  in_path_ = false;
  path_ = QPainterPath();
}

void TMetaCanvas::CloseFigure() {
  if (in_path_) path_.closeSubpath();
  figure_open_ = false;
}

void TMetaCanvas::FillPath(bool fill, bool stroke) {
  // The path ends here whether or not it is drawn. It is already in device space, so the pen below
  // is built in device units.
  in_path_ = false;
  QPainterPath device = path_;
  path_ = QPainterPath();
  figure_open_ = false;
  if (measuring_) return Measure(device.boundingRect());
  if (!PrepareDraw(state_.rop2)) return;
  ApplyClip();
  painter_.setTransform(QTransform());
  device.setFillRule(state_.fill_mode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  if (fill && state_.brush.style != BS_NULL) painter_.fillPath(device, MakeBrush(state_.brush));
  if (stroke && state_.pen.style != PS_NULL) painter_.strokePath(device, MakePen(true));
}

void TMetaCanvas::WidenPath() {
  // Widening uses the current pen in device units, and with a null pen the path is left unchanged.
  QPen pen = MakePen(true);
  if (pen.style() == Qt::NoPen) return;
  QPainterPathStroker stroker(pen);
  path_ = stroker.createStroke(path_);
}

void TMetaCanvas::SelectClipPath(int mode) {
  QPainterPath device = path_;
  device.setFillRule(state_.fill_mode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  path_ = QPainterPath();
  in_path_ = false;
  CombineClip(device, mode);
}

void TMetaCanvas::CombineClip(const std::optional<QPainterPath>& region, int mode) {
  clip_dirty_ = true;
  // RGN_COPY replaces the clip, and with no region it clears the clip. Other modes with no region
  // change nothing.
  if (mode == RGN_COPY || !region) {
    if (mode == RGN_COPY) state_.clip = region ? region->simplified() : region;
    return;
  }
  // A missing clip means everything. The drawing area with a 2-pixel margin stands in for it, so
  // that AND, XOR and DIFF have a shape to work on.
  QPainterPath whole = RectPath(QRectF(area_).adjusted(-2, -2, 2, 2));
  QPainterPath current = state_.clip ? *state_.clip : whole;
  switch (mode) {
    case RGN_AND:
      state_.clip = current.intersected(*region);
      break;
    case RGN_OR:
      // OR with no clip already covers everything, so the canvas stays unclipped.
      if (state_.clip) state_.clip = current.united(*region);
      break;
    case RGN_XOR:
      state_.clip = current.united(*region).subtracted(current.intersected(*region));
      break;
    case RGN_DIFF:
      state_.clip = current.subtracted(*region);
      break;
    default:
      break;
  }
}

void TMetaCanvas::ClearClip() {
  state_.clip.reset();
  clip_dirty_ = true;
}

void TMetaCanvas::IntersectClipRect(const QRectF& logical) {
  CombineClip(Full().map(RectPath(logical.normalized())), RGN_AND);
}

void TMetaCanvas::ExcludeClipRect(const QRectF& logical) {
  CombineClip(Full().map(RectPath(logical.normalized())), RGN_DIFF);
}

void TMetaCanvas::OffsetClip(QPointF logical_offset) {
  if (!state_.clip) return;
  QTransform f = Full();
  // The offset is mapped as a vector: the mapped origin is subtracted so that the transform's
  // translation does not move the clip.
  QPointF d = f.map(logical_offset) - f.map(QPointF(0, 0));
  state_.clip->translate(d);
  clip_dirty_ = true;
}

void TMetaCanvas::FillDevicePath(const QPainterPath& device, const TBrushSpec& brush) {
  if (measuring_) return Measure(device.boundingRect());
  if (!PrepareDraw(state_.rop2)) return;
  ApplyClip();
  painter_.setTransform(QTransform());
  painter_.fillPath(device, MakeBrush(brush));
}

void TMetaCanvas::FillRegion(const QPainterPath& logical, const TBrushSpec& brush,
                             std::optional<QSizeF> frame) {
  QTransform full = Full();
  QPainterPath device = full.map(logical);
  if (frame) {
    // The frame is the band of the given width just inside the region's outline.
    double width = std::max(1.0, std::abs(frame->width()) * std::hypot(full.m11(), full.m12()));
    QPainterPathStroker stroker;
    stroker.setWidth(2 * width);
    stroker.setJoinStyle(Qt::MiterJoin);
    device = stroker.createStroke(device).intersected(device);
  }
  FillDevicePath(device, brush);
}

void TMetaCanvas::FloodFill(QPointF logical, TColorRef color, bool surface) {
  QPointF d = Full().map(logical);
  if (measuring_) return Measure(QRectF(d, QSizeF(1, 1)));
  if (in_path_ || state_.brush.style == BS_NULL) return;
  // The flag is set before the checks below, so even a skipped fill records a pixel operation.
  pixel_operations_ = true;
  // The fill needs direct pixel access, so it only runs on the image given to the first
  // constructor, when that image is 32 bits deep and the start point lies inside it.
  if (raster_ == nullptr || raster_->depth() != 32 ||
      !(d.x() >= 0 && d.y() >= 0 && d.x() < raster_->width() && d.y() < raster_->height()))
    return;
  QImage& target = *raster_;
  const int w = target.width(), h = target.height();
  // Colours are compared on RGB only, ignoring alpha.
  const QRgb key = Color(color).rgb() & 0xFFFFFF;
  const QRgb paint = Color(state_.brush.color).rgb();
  auto pixel = [&](int x, int y) -> QRgb& {
    return reinterpret_cast<QRgb*>(target.scanLine(y))[x];
  };
  auto inside = [&](int x, int y) {
    bool same = (pixel(x, y) & 0xFFFFFF) == key;
    // Surface mode fills the area of the given colour, and border mode fills everything up to that
    // colour.
    return surface ? same : !same;
  };
  // An explicit stack avoids recursion on large areas. The per-pixel seen map stops pixels being
  // revisited, including when the paint colour matches the key.
  std::vector<uint8_t> seen(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  std::vector<QPoint> stack{QPoint(static_cast<int>(d.x()), static_cast<int>(d.y()))};
  while (!stack.empty()) {
    QPoint p = stack.back();
    stack.pop_back();
    size_t at = static_cast<size_t>(p.y()) * static_cast<size_t>(w) + static_cast<size_t>(p.x());
    if (seen[at] || !inside(p.x(), p.y())) continue;
    seen[at] = 1;
    pixel(p.x(), p.y()) = paint;
    if (p.x() > 0) stack.emplace_back(p.x() - 1, p.y());
    if (p.x() + 1 < w) stack.emplace_back(p.x() + 1, p.y());
    if (p.y() > 0) stack.emplace_back(p.x(), p.y() - 1);
    if (p.y() + 1 < h) stack.emplace_back(p.x(), p.y() + 1);
  }
}

void TMetaCanvas::InvertDevicePath(const QPainterPath& device) {
  if (measuring_) return Measure(device.boundingRect());
  ApplyClip();
  painter_.setTransform(QTransform());
  // Inversion ignores rop2 and uses NOT destination, so the black brush colour has no effect.
  SetCompositionMode(QPainter::RasterOp_NotDestination);
  painter_.fillPath(device, Qt::black);
}

}  // namespace pelora
