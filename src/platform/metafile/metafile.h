#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bitmap/bitmap.h"
#include "platform/metafile/format/emf_file.h"
#include "platform/metafile/format/wmf_file.h"
#include "platform/metafile/meta_canvas.h"

namespace pelora {

// An enhanced (EMF) or Windows (WMF) metafile picture: loads from a file or stream, reports its
// natural size and palette, and plays into a rectangle of a bitmap. Text is drawn only while a
// QGuiApplication exists (fonts need it); the programs create one before playing.
class TMetafile : public TReadableGraphic {
 public:
  TMetafile() = default;
  TMetafile(const TMetafile& other);
  TMetafile& operator=(const TMetafile& other);
  ~TMetafile() override = default;

  // Natural size in pixels at 96 per inch: an EMF's frame (0.01 mm), a placeable WMF's
  // bounding box at its units per inch, a plain WMF's window extent one unit to a pixel.
  static constexpr TGraphicKind kKind = TGraphicKind::kMetafile;
  TGraphicKind Kind() const override { return kKind; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Natural size in 0.01 mm.
  int MMWidth() const { return mm_width_; }
  int MMHeight() const { return mm_height_; }
  bool Enhanced() const { return enhanced_; }
  // Entries of the palette the metafile carries (an EMF's end record); 0 when it has none.
  int PaletteEntries() const { return static_cast<int>(palette_.size()); }
  // That palette, at most 256 entries, for a bitmap that takes it over.
  std::vector<TRGBQuad> Palette() const;

  // Reads the rest of the stream; a stream that is not a metafile raises EInvalidGraphic.
  void LoadFromStream(TStream& stream) override;
  // Writes the metafile's bytes as they were read.
  void SaveToStream(TStream& stream) const override;
  void LoadFromBytes(std::vector<uint8_t> bytes);
  void Clear();

  // Plays the metafile so that its frame fills `rect` of the image (Format_RGB32 or
  // Format_ARGB32_Premultiplied); what lies outside is left as it was.
  void PlayInto(QImage& image, const QRect& rect) const;
  // Plays with a painter active on any device so that the frame fills `rect` (the device's
  // coordinates); on a printer or a PDF file shapes and text stay vectors.
  void PlayOnto(QPainter& painter, const QRect& rect) const;
  // Whether the metafile draws with operations that need the pixels under them (raster
  // operations such as XOR, flood fills, shaded triangles): a vector device cannot show those
  // faithfully, so such a metafile goes there as an image.
  bool NeedsPixels() const;
  // Plays into a rectangle of a bitmap, keeping the bitmap's pixel format.
  void Draw(TBitmap& bitmap, const QRect& rect) const;
  // A new 24-bit bitmap of the given size, filled with `background_rrggbb`, the metafile
  // played over its whole area.
  TBitmap Render(int width, int height, uint32_t background_rrggbb) const;

 private:
  void Parse();
  QRectF WmfWindow() const;
  // Output pixels of the playback that makes the frame fill `rect`; none when nothing shows.
  std::optional<QTransform> PlaybackTransform(const QRect& rect) const;
  void PlayRecords(TMetaCanvas& canvas) const;
  void SetUpWmf(TMetaCanvas& canvas) const;

  std::vector<uint8_t> bytes_;
  bool enhanced_ = false;
  TEmfFile emf_;
  TWmfFile wmf_;
  int width_ = 0;
  int height_ = 0;
  int mm_width_ = 0;
  int mm_height_ = 0;
  std::vector<uint32_t> palette_;
  // The bounds of a WMF's drawing in its window's units, measured at the first play.
  mutable std::optional<QRectF> wmf_drawing_;
  mutable std::optional<bool> needs_pixels_;
};

}  // namespace pelora
