#pragma once

// The EMF player's parts, shared by its two source files.
#include <QImage>
#include <QPointF>
#include <QRectF>

#include "platform/metafile/meta_records.h"
#include "platform/metafile/players.h"

namespace pelora {

QRectF ReadRectL(TMetaReader& r);
QPointF ReadPointL(TMetaReader& r);

struct TEmfBitmapRef {
  uint32_t usage = 0, off_bmi = 0, cb_bmi = 0, off_bits = 0, cb_bits = 0;
};

TEmfBitmapRef ReadBitmapRef(TMetaReader& r, bool usage_first);

// Glyph indices of the common Windows TrueType faces read as text (empty when they cannot be).
QString GlyphIndicesToText(const QString& glyphs);

class TEmfPlayer {
 public:
  TEmfPlayer(const TEmfFile& file, TMetaCanvas& canvas) : file_(file), canvas_(canvas) {}
  void Play();

 private:
  void Record(uint32_t type, TMetaReader& r);
  // Record families; each returns false for a type that is not its own.
  bool ViewRecord(uint32_t type, TMetaReader& r);  // window, viewport, mapping, world transform
  bool DcRecord(uint32_t type, TMetaReader& r);    // modes, colours, position, saved states
  bool ObjectRecord(uint32_t type, TMetaReader& r);
  bool PenOrBrushRecord(uint32_t type, TMetaReader& r);
  bool ShapeRecord(uint32_t type, TMetaReader& r);
  bool PolyRecord(uint32_t type, TMetaReader& r);
  bool PathRecord(uint32_t type);
  bool ClipRecord(uint32_t type, TMetaReader& r);
  void RegionRecord(uint32_t type, TMetaReader& r);  // FillRgn, FrameRgn, PaintRgn, InvertRgn
  void AngleArc(TMetaReader& r);
  bool BitmapRecord(uint32_t type, TMetaReader& r);
  void Blt(uint32_t type, TMetaReader& r);  // BitBlt, StretchBlt, MaskBlt, AlphaBlend, ...
  void StretchDIBits(TMetaReader& r);
  void SetDIBitsToDevice(TMetaReader& r);
  void PlgBlt(TMetaReader& r);
  void TextRecord(TMetaReader& r, size_t emrtext_pos, bool wide);
  void SmallText(TMetaReader& r);
  void Gradient(TMetaReader& r);
  void PolyDraw(TMetaReader& r, bool small);
  // The DIB a bitmap record points at, decoded with the record's colour usage.
  TDibImage RefDib(TMetaReader& r, const TEmfBitmapRef& ref) const;
  QImage Bitmap(TMetaReader& r, const TEmfBitmapRef& ref) const;
  QImage Mask(TMetaReader& r, const TEmfBitmapRef& ref) const;

  const TEmfFile& file_;
  TMetaCanvas& canvas_;
};

}  // namespace pelora
