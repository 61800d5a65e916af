#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/metafile/format/dib.h"

namespace pelora {

// GDI constants the players share ([MS-WMF] 2.1.1 and [MS-EMF] 2.1 enumerations).
enum : int {
  MM_TEXT = 1,
  MM_LOMETRIC,
  MM_HIMETRIC,
  MM_LOENGLISH,
  MM_HIENGLISH,
  MM_TWIPS,
  MM_ISOTROPIC,
  MM_ANISOTROPIC
};
enum : int {
  BS_SOLID = 0,
  BS_NULL = 1,
  BS_HATCHED = 2,
  BS_PATTERN = 3,
  BS_DIBPATTERN = 5,
  BS_DIBPATTERNPT = 6
};
enum : int {
  PS_SOLID = 0,
  PS_DASH,
  PS_DOT,
  PS_DASHDOT,
  PS_DASHDOTDOT,
  PS_NULL,
  PS_INSIDEFRAME,
  PS_USERSTYLE,
  PS_ALTERNATE
};
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { R2_NOP = 11, R2_COPYPEN = 13 };
enum : int { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
enum : int { RGN_AND = 1, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY };

// A COLORREF as stored in the files: 0x00BBGGRR, with a palette-index flag in the top byte.
using TColorRef = uint32_t;

struct TPenSpec {
  int style = PS_SOLID;  // low byte of the pen style: PS_*
  int end_cap = 0;       // PS_ENDCAP_* bits
  int join = 0;          // PS_JOIN_* bits
  double width = 0;      // logical units; 0 draws one device pixel
  bool geometric = false;
  TColorRef color = 0;
  std::vector<double> user_dashes;
};

struct TBrushSpec {
  int style = BS_SOLID;
  TColorRef color = 0xFFFFFF;
  int hatch = 0;
  std::shared_ptr<const QImage> pattern;  // BS_PATTERN / BS_DIBPATTERN
  bool monochrome = false;                // a 1-bit pattern: text and background colours
};

struct TFontSpec {
  int height = 0;
  int width = 0;
  int escapement = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  int charset = 0;
  int pitch_family = 0;
  std::u16string face;
};

struct TPaletteSpec {
  std::vector<uint32_t> entries;  // 0x00BBGGRR
};

struct TRegionSpec {
  QPainterPath path;  // logical units for WMF regions, device units for EMF region data
};

using TGdiObject = std::variant<TPenSpec, TBrushSpec, TFontSpec, TPaletteSpec, TRegionSpec>;

// The state SaveDC keeps.
struct TDcState {
  int map_mode = MM_TEXT;
  QPointF window_org, viewport_org;
  QSizeF window_ext{1, 1}, viewport_ext{1, 1};
  QTransform world;
  TPenSpec pen;
  TBrushSpec brush;
  TFontSpec font;
  TColorRef text_color = 0;
  TColorRef bk_color = 0xFFFFFF;
  int bk_mode = OPAQUE;
  uint32_t text_align = 0;
  int rop2 = R2_COPYPEN;
  int fill_mode = 1;  // ALTERNATE
  bool clockwise = false;
  int stretch_mode = 3;    // COLORONCOLOR
  double char_extra = 0;   // logical units added after every character
  double break_extra = 0;  // logical units shared among the break characters
  int break_count = 0;
  QPointF current;
  std::optional<QPainterPath> clip;  // output pixels
  std::vector<uint32_t> palette;     // the selected logical palette
};

// How a blit combines: a ternary raster operation, constant alpha, or a colour key.
struct TBlitMode {
  uint32_t rop = 0x00CC0020;            // SRCCOPY
  int constant_alpha = -1;              // AlphaBlend: 0..255
  bool source_alpha = false;            // AlphaBlend with AC_SRC_ALPHA
  bool masked = false;                  // the image's own alpha says where to draw (MaskBlt)
  std::optional<uint32_t> transparent;  // TransparentBlt colour key (0x00BBGGRR)
};

// The drawing engine both players drive: a GDI device context over a QPainter, in logical
// coordinates, mapping window/viewport, world transform and the playback rectangle.
class TMetaCanvas {
 public:
  // `base` maps the reference device (EMF) or the initial viewport (WMF) to the image.
  TMetaCanvas(QImage& target, const QTransform& base);
  // Draws with a painter that is already active on any device (a printer, a PDF file): shapes
  // and text stay vectors there. The painter's state is given back as it was.
  TMetaCanvas(QPainter& painter, const QTransform& base);
  ~TMetaCanvas();
  TMetaCanvas(const TMetaCanvas&) = delete;
  TMetaCanvas& operator=(const TMetaCanvas&) = delete;

  TDcState& State() { return state_; }
  const QTransform& Base() const { return base_; }
  // Logical units to output pixels.
  QTransform Full() const;
  // Logical units to the reference device (before the playback transform).
  QTransform PageTransform() const;
  // WMF: a picture is always scaled to its frame, so SetMapMode only chooses isotropy.
  void SetWmfMapping(bool wmf) { wmf_mapping_ = wmf; }
  // While measuring nothing is painted; the output bounds of everything drawn are gathered
  // instead (a WMF is played so that the bounds of its drawing fill the frame, as GDI does).
  void SetMeasuring(bool on) { measuring_ = on; }
  QRectF Measured() const { return measured_; }
  // Whether something drawn so far needs the device's pixels: a raster operation that mixes
  // with what is there (XOR, invert, ...), a flood fill or a shaded triangle. A vector device
  // cannot do these faithfully.
  bool UsedPixelOperations() const { return pixel_operations_; }

  // The reference device of an EMF header, for the metric map modes.
  void SetReferenceDevice(QSizeF pixels, QSizeF millimetres);
  void SetMapMode(int mode);
  void SetWindowOrg(QPointF org);
  void SetWindowExt(QSizeF ext);
  void SetViewportOrg(QPointF org);
  void SetViewportExt(QSizeF ext);
  void SaveDC();
  void RestoreDC(int relative);

  // The object table.
  void ResizeObjectTable(size_t count);
  size_t AddObject(TGdiObject object);  // WMF: into the lowest free slot
  void PutObject(uint32_t index, TGdiObject object);
  void SelectObject(uint32_t index);
  void DeleteObject(uint32_t index);
  const TGdiObject* Object(uint32_t index) const;

  QColor Color(TColorRef ref) const;
  // The sweep sign for arcs: GDI's arc direction holds on the output, whatever the mapping.
  bool ArcClockwiseInLogical() const;

  // Shapes in logical units; inside BeginPath/EndPath they are added to the path instead.
  void DrawShape(const QPainterPath& shape, bool fill, bool stroke);
  // Adds a -To primitive that continues the current figure from the current position.
  void DrawContinued(const QPainterPath& shape);
  void MoveTo(QPointF p);
  void SetPixel(QPointF p, TColorRef color);

  void BeginPath();
  void EndPath() { in_path_ = false; }
  void AbortPath();
  void CloseFigure();
  void FillPath(bool fill, bool stroke);
  void WidenPath();
  void SelectClipPath(int mode);

  void IntersectClipRect(const QRectF& logical);
  void ExcludeClipRect(const QRectF& logical);
  void OffsetClip(QPointF logical_offset);
  // `region` in output pixels already; nullopt with RGN_COPY removes the clip.
  void CombineClip(const std::optional<QPainterPath>& region, int mode);
  void ClearClip();

  void FillDevicePath(const QPainterPath& device, const TBrushSpec& brush);
  // ExtFloodFill: from the point, the area bounded by `color` (border) or of `color` (surface)
  // takes the brush's colour.
  void FloodFill(QPointF logical, TColorRef color, bool surface);
  // FillRgn, or with a stroke size (logical units) FrameRgn, of a region in logical units.
  void FillRegion(const QPainterPath& logical, const TBrushSpec& brush,
                  std::optional<QSizeF> frame);
  // The brush an object index names, stock brushes included.
  std::optional<TBrushSpec> BrushObject(uint32_t index) const;
  void InvertDevicePath(const QPainterPath& device);

  void TextOut(QPointF reference, const QString& text, std::span<const double> dx, uint32_t options,
               const std::optional<QRectF>& rect);

  // Draws `source` (in source pixel coordinates `src`) into the logical rectangle `dest`.
  void Blit(const QImage& source, const QRectF& src, const QRectF& dest, const TBlitMode& mode);
  // A raster operation with no source: the brush (PATCOPY, PATINVERT, ...) or the destination.
  void PatBlt(const QRectF& dest, uint32_t rop);
  // Draws `source` onto the parallelogram whose upper-left, upper-right and lower-left corners
  // are the three logical points; a masked source draws only where its alpha is set.
  void PlgBlt(const QImage& source, const QRectF& src, const QPointF points[3], bool masked);

  void GradientRect(const QRectF& logical, const QColor& from, const QColor& to, bool vertical);
  void GradientTriangle(const QPointF logical[3], const QColor colors[3]);

  // Decodes an embedded DIB (or its JPEG/PNG bytes) to an image; null when it cannot.
  QImage DibToImage(const TDibImage& dib) const;

 private:
  QPen MakePen(bool device_space) const;
  QBrush MakeBrush(const TBrushSpec& brush) const;
  // Sets the composition for a ROP2 mode; false when nothing is to be drawn (R2_NOP).
  bool PrepareDraw(int rop2);
  double DeviceScale() const;
  void ApplyClip();
  QFont MakeFont(double& em_pixels, double& stretch) const;
  void AppendToPath(const QPainterPath& device, bool continues);
  void Measure(const QRectF& device) { measured_ = measured_.united(device.normalized()); }
  void SetCompositionMode(QPainter::CompositionMode mode);

  QImage* raster_;  // the image drawn into, none on a vector device
  QRect area_;      // the whole device in output pixels
  std::unique_ptr<QPainter> own_painter_;
  QPainter& painter_;
  QTransform base_;
  TDcState state_;
  std::vector<TDcState> saved_;
  std::vector<std::optional<TGdiObject>> objects_;
  bool wmf_mapping_ = false;
  QSizeF device_pixels_{1024, 768};
  QSizeF device_mm_{270.9, 203.2};
  bool in_path_ = false;
  bool figure_open_ = false;
  QPainterPath path_;  // output pixels
  bool clip_dirty_ = true;
  bool measuring_ = false;
  QRectF measured_;
  bool pixel_operations_ = false;
};

}  // namespace pelora
