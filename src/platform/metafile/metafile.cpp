/*
 * Keeps a metafile's bytes as read, parses them into an EMF or WMF structure, and derives the
 * natural size in pixels and in 0.01 mm. Every load runs LoadFromBytes, then Clear, then Parse, so
 * a failed parse leaves an empty picture. Playing builds a transform that maps the EMF frame, or
 * the measured bounds of a WMF's drawing, onto the target rectangle, and then replays the records
 * onto a TMetaCanvas. Two mutable caches, the WMF drawing bounds and the pixel-operation check,
 * are filled on first use and reset by Clear.
 */
#include "platform/metafile/metafile.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/qimage_bridge.h"
#include "platform/metafile/players.h"

namespace pelora {

namespace {

constexpr int kScreenPixelsPerInch = 96;
// GDI addresses a pixel by its corner, QPainter samples pixel centres: shifting the picture by
// half a pixel makes the aliased QPainter fill the pixels GDI fills.
constexpr double kGdiPixelOffset = 0.5;
constexpr int kHundredthMMPerInch = 2540;

// Windows' MulDiv: a * b / c rounded half away from zero, in 64 bits.
int MulDiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  int64_t n = a * b;
  // Example: MulDiv(1000, 96, 2540) adds 1270 to 96000 and divides by 2540, giving 38 where
  // truncation would give 37.
  int64_t q = (std::abs(n) + std::abs(c) / 2) / std::abs(c);
  int64_t r = (n < 0) != (c < 0) ? -q : q;
  return static_cast<int>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

// A WMF without a placeable header has only its window to tell its size.
QRectF FirstWindow(const TWmfFile& wmf) {
  QPointF org;
  for (const TMetaRecord& rec : wmf.records) {
    // Ten bytes hold the six-byte record header and the two words read below.
    if (rec.bytes.size() < 10) continue;
    TMetaReader r(rec.bytes);
    r.Seek(6);
    double y = r.I16(), x = r.I16();
    // The origin is remembered until the first extent ends the scan; an extent seen before any
    // origin gets origin 0,0.
    if (rec.type == META_SETWINDOWORG) org = QPointF(x, y);
    if (rec.type == META_SETWINDOWEXT) return QRectF(org, QSizeF(x, y));
  }
  return {};
}

}  // namespace

TMetafile::TMetafile(const TMetafile& other) : TReadableGraphic() {
  *this = other;
}

TMetafile& TMetafile::operator=(const TMetafile& other) {
  // Copying reparses the bytes, so the copy starts with empty caches of its own.
  if (this != &other) LoadFromBytes(other.bytes_);
  return *this;
}

void TMetafile::Clear() {
  bytes_.clear();
  emf_ = TEmfFile{};
  wmf_ = TWmfFile{};
  wmf_drawing_.reset();
  needs_pixels_.reset();
  enhanced_ = false;
  width_ = height_ = mm_width_ = mm_height_ = 0;
  palette_.clear();
}

void TMetafile::LoadFromStream(TStream& stream) {
  int64_t remaining = stream.Remaining();
  std::vector<uint8_t> bytes(static_cast<size_t>(remaining));
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), bytes.size());
  LoadFromBytes(std::move(bytes));
}

void TMetafile::SaveToStream(TStream& stream) const {
  if (!bytes_.empty()) stream.WriteBuffer(bytes_.data(), bytes_.size());
}

void TMetafile::LoadFromBytes(std::vector<uint8_t> bytes) {
  Clear();
  bytes_ = std::move(bytes);
  try {
    Parse();
  } catch (...) {
    // The picture is left empty before the exception goes on to the caller.
    Clear();
    throw;
  }
}

void TMetafile::Parse() {
  std::span<const uint8_t> all(bytes_);
  if (LooksLikeEmf(all)) {
    enhanced_ = true;
    emf_ = ParseEmf(all);
    const TMetaRect& f = emf_.header.frame;
    mm_width_ = static_cast<int>(std::clamp<int64_t>(f.Width(), 0, INT32_MAX));
    mm_height_ = static_cast<int>(std::clamp<int64_t>(f.Height(), 0, INT32_MAX));
    // Example: a frame 21000 wide (210 mm) gives MulDiv(21000, 96, 2540) = 794 pixels.
    width_ = MulDiv(mm_width_, kScreenPixelsPerInch, kHundredthMMPerInch);
    height_ = MulDiv(mm_height_, kScreenPixelsPerInch, kHundredthMMPerInch);
    palette_ = emf_.palette;
    return;
  }
  if (!LooksLikeWmf(all)) throw EMetafileError("Metafile is not valid");
  wmf_ = ParseWmf(all);
  QRectF window = WmfWindow();
  // A placeable header's units per inch sets the scale, with 96 when that field is zero; otherwise
  // one window unit is one pixel. Example: inch 1440 and a window 2880 wide give 192 pixels and
  // 5080 hundredths of a millimetre.
  int inch = wmf_.placeable ? (wmf_.bounds.inch ? wmf_.bounds.inch : kScreenPixelsPerInch)
                            : kScreenPixelsPerInch;
  // abs is needed because a window extent may be negative for a flipped axis.
  int w = static_cast<int>(std::abs(window.width()));
  int h = static_cast<int>(std::abs(window.height()));
  width_ = MulDiv(w, kScreenPixelsPerInch, inch);
  height_ = MulDiv(h, kScreenPixelsPerInch, inch);
  mm_width_ = MulDiv(w, kHundredthMMPerInch, inch);
  mm_height_ = MulDiv(h, kHundredthMMPerInch, inch);
}

QRectF TMetafile::WmfWindow() const {
  if (wmf_.placeable) {
    const TWmfPlaceable& b = wmf_.bounds;
    return QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom));
  }
  return FirstWindow(wmf_);
}

std::vector<TRGBQuad> TMetafile::Palette() const {
  std::vector<TRGBQuad> out;
  for (size_t i = 0; i < std::min<size_t>(palette_.size(), 256); ++i) {
    uint32_t c = palette_[i];
    out.push_back(RGBQuad(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  }
  return out;
}

void TMetafile::PlayInto(QImage& image, const QRect& rect) const {
  const std::optional<QTransform> base = PlaybackTransform(rect);
  if (!base) return;
  TMetaCanvas canvas(image, *base);
  PlayRecords(canvas);
}

void TMetafile::PlayOnto(QPainter& painter, const QRect& rect) const {
  const std::optional<QTransform> base = PlaybackTransform(rect);
  if (!base) return;
  TMetaCanvas canvas(painter, *base);
  PlayRecords(canvas);
}

bool TMetafile::NeedsPixels() const {
  if (!needs_pixels_) {
    // What a metafile does does not depend on the size it is played at, so a small trial play
    // tells.
    constexpr int kTrialSide = 64;
    // k only shrinks: an 800 × 600 picture is tried at 64 × 48, and a 30 × 20 one at full size.
    const double k = std::min(1.0, double(kTrialSide) / std::max({width_, height_, 1}));
    const QRect rect(0, 0, std::max(1, int(width_ * k)), std::max(1, int(height_ * k)));
    QImage trial(rect.size(), QImage::Format_RGB32);
    trial.fill(Qt::white);
    const std::optional<QTransform> base = PlaybackTransform(rect);
    bool used = false;
    if (base) {
      TMetaCanvas canvas(trial, *base);
      PlayRecords(canvas);
      used = canvas.UsedPixelOperations();
    }
    // The result is cached even when no transform exists, so an unplayable metafile counts as not
    // needing pixels and is not tried again.
    needs_pixels_ = used;
  }
  return *needs_pixels_;
}

std::optional<QTransform> TMetafile::PlaybackTransform(const QRect& rect) const {
  if (bytes_.empty() || rect.isEmpty()) return std::nullopt;
  if (enhanced_) {
    const TEmfHeader& h = emf_.header;
    // These are reference-device pixels per 0.01 mm: a 1920-pixel device that is 480 mm wide gives
    // kx = 1920 / 48000 = 0.04.
    double kx = h.device.cx / (h.millimeters.cx * 100.0);
    double ky = h.device.cy / (h.millimeters.cy * 100.0);
    QRectF frame(QPointF(h.frame.left * kx, h.frame.top * ky),
                 QPointF(h.frame.right * kx, h.frame.bottom * ky));
    // A frame that is empty, or that misses nearly all of the drawing's bounds, is a writer's
    // mistake; the bounds then stand for it so that the picture is seen.
    QRectF bounds(QPointF(h.bounds.left, h.bounds.top),
                  QPointF(h.bounds.right + 1.0, h.bounds.bottom + 1.0));
    QRectF inside = frame.intersected(bounds);
    // Bounds are inclusive, hence the +1 above; the frame misses when its overlap covers less than
    // a tenth of the bounds' area.
    bool misses = bounds.width() > 0 && bounds.height() > 0 &&
                  inside.width() * inside.height() < bounds.width() * bounds.height() / 10;
    if (frame.width() <= 0 || frame.height() <= 0 || misses) frame = bounds;
    if (frame.width() <= 0 || frame.height() <= 0) frame = QRectF(rect);
    double sx = rect.width() / frame.width(), sy = rect.height() / frame.height();
    // Maps the frame's top-left corner to the rectangle's, plus the half-pixel shift.
    return QTransform(sx, 0, 0, sy, rect.x() - frame.x() * sx + kGdiPixelOffset,
                      rect.y() - frame.y() * sy + kGdiPixelOffset);
  }
  // A WMF becomes an enhanced metafile without a suggested size before it is played, as the
  // platform does it; the frame of that picture is the bounds of what the WMF draws, and that
  // frame fills the rectangle.
  if (!wmf_drawing_) {
    // The measuring play uses the same WMF set-up as a real play, so the bounds come out in the
    // units the transform later maps.
    QImage scratch(1, 1, QImage::Format_RGB32);
    TMetaCanvas measure(scratch, QTransform());
    measure.SetMeasuring(true);
    SetUpWmf(measure);
    PlayWmf(wmf_, measure);
    QRectF drawn = measure.Measured();
    // A WMF that draws nothing falls back to its window.
    wmf_drawing_ = drawn.isEmpty() ? WmfWindow().normalized() : drawn;
  }
  QRectF from = *wmf_drawing_;
  // A degenerate window leaves nothing to scale, so nothing is played.
  if (from.width() <= 0 || from.height() <= 0) return std::nullopt;
  double sx = rect.width() / from.width(), sy = rect.height() / from.height();
  return QTransform(sx, 0, 0, sy, rect.x() - from.x() * sx + kGdiPixelOffset,
                    rect.y() - from.y() * sy + kGdiPixelOffset);
}

void TMetafile::PlayRecords(TMetaCanvas& canvas) const {
  if (enhanced_) {
    const TEmfHeader& h = emf_.header;
    canvas.SetReferenceDevice(QSizeF(h.device.cx, h.device.cy),
                              QSizeF(h.millimeters.cx, h.millimeters.cy));
    PlayEmf(emf_, canvas);
    return;
  }
  SetUpWmf(canvas);
  PlayWmf(wmf_, canvas);
}

void TMetafile::SetUpWmf(TMetaCanvas& canvas) const {
  canvas.SetWmfMapping(true);
  // Anisotropic mapping lets the records set the x and y extents independently; window and
  // viewport start identical, so logical units begin as the window's units.
  canvas.SetMapMode(MM_ANISOTROPIC);
  TDcState& s = canvas.State();
  QRectF window = WmfWindow();
  if (window.width() == 0 || window.height() == 0) window = QRectF(0, 0, 1, 1);
  s.window_org = s.viewport_org = window.topLeft();
  s.window_ext = s.viewport_ext = window.size();
}

void TMetafile::Draw(TBitmap& bitmap, const QRect& rect) const {
  if (bitmap.Empty()) return;
  // PlayInto draws into Format_RGB32, so the bitmap is converted to it first and back afterwards.
  QImage image = ToQImage(bitmap).convertToFormat(QImage::Format_RGB32);
  PlayInto(image, rect);
  TBitmap drawn = FromQImage(image);
  TPixelFormat format = bitmap.PixelFormat();
  // Other formats get their palette and pixel format restored on the drawn copy.
  if (format != TPixelFormat::pf24bit) {
    drawn.SetPalette(bitmap.Palette());
    drawn.SetPixelFormat(format);
  }
  bitmap = std::move(drawn);
}

TBitmap TMetafile::Render(int width, int height, uint32_t background_rrggbb) const {
  CheckPixelAllocation(width, height, 32);
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) throw EBitmapSizeError("Out of memory for the metafile picture");
  image.fill(QColor::fromRgb(background_rrggbb | 0xFF000000));
  PlayInto(image, QRect(0, 0, width, height));
  return FromQImage(image);
}

}  // namespace pelora
