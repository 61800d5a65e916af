/*
 * Keeps a picture as a stack of equal-width bands, each an ordinary bitmap of at most kBandBytes
 * of pixels, so picture row y lies in band y / rows at line y % rows, rows being the first band's
 * height. SetupBitmaps and LoadFromStream make the bands through MakeBands, which checks the whole
 * picture against the object's byte limit and fills each band with its nearest colour to white;
 * the new bands replace the old only after all are made. Streams carry a Windows bitmap file
 * written bottom row first, and clipboard blocks are read and written through such a stream behind
 * a 14-byte file header. Each change ends in Changed, which calls OnChange if set.
 */
#include "picture/big_bitmap.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "picture/bitmap_load.h"
#include "picture/bounded_reader.h"
#include "picture/dib.h"
#include "picture/shifted_memory_stream.h"
#include "platform/bitmap/bmp_header.h"
#include "platform/bitmap/colour_table.h"
#include "platform/input_limits.h"

namespace pelora {

namespace {

using TBands = std::vector<std::unique_ptr<TBitmap>>;

// Bands hold 1, 4, 8 or 24 bits per pixel; any other format is made as 24 bits.
TPixelFormat BandFormat(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
      return format;
    default:
      return TPixelFormat::pf24bit;
  }
}

TPixelFormat FormatOfBitCount(int bits) {
  return bits == 1   ? TPixelFormat::pf1bit
         : bits == 4 ? TPixelFormat::pf4bit
         : bits == 8 ? TPixelFormat::pf8bit
                     : TPixelFormat::pf24bit;
}

// Whole rows that fit in kBandBytes, at most the height: a stride of 3000 bytes gives 8388608 /
// 3000 = 2796 rows.
int RowsPerBand(size_t stride, int height) {
  return static_cast<int>(std::min<size_t>(TBigBitmap::kBandBytes / stride, height));
}

// A picture of many bands may pass one bitmap's pixel limit, but not what the machine can hold.
int64_t MemoryPictureLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return int64_t{1} << 32;
  return int64_t{pages} / kPictureMemoryDivisor * page_size;
}

// Bands of the band rule; every band's pixels start as its palette's nearest colour to white.
// Each band passes the bitmap guard on its own; the whole picture answers to the picture limit.
TBands MakeBands(int width, int height, TPixelFormat format, const std::vector<TRGBQuad>* palette,
                 int64_t byte_limit) {
  const int bits = TBitmap::BitsOf(format);
  const size_t stride = static_cast<size_t>(DIBRowBytes(bits, width));
  // The whole picture's bytes, height times stride, are compared in 64 bits against the limit
  // before any band exists.
  if (width < 0 || height < 0 || int64_t{height} * static_cast<int64_t>(stride) > byte_limit) {
    throw EDIBUtilsError("Cannot create a banded bitmap of " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels: more than the limit of " +
                         std::to_string(byte_limit) + " bytes");
  }
  const int rows = RowsPerBand(stride, height);
  TBands bands;
  for (int top = 0; top < height; top += rows) {
    // The last band takes what is left: a height of 6000 at 2796 rows per band gives bands of
    // 2796, 2796 and 408 rows.
    auto band = std::make_unique<TBitmap>(width, std::min(rows, height - top), format);
    if (palette != nullptr) band->SetPalette(*palette);
    // Writing white to pixel (0, 0) and reading back the stored value finds the palette index
    // nearest to white, which then fills the band's bytes.
    band->SetPixelColor(0, 0, RGBQuad(255, 255, 255));
    const uint32_t white = band->PixelValue(0, 0);
    // An 8-bit index fills bytes as it is, a 4-bit index goes in both halves of each byte (7 gives
    // 0x77), and a 1-bit index sets all bits or none.
    const uint8_t fill = bits == 24  ? 0xFF
                         : bits == 8 ? static_cast<uint8_t>(white)
                         : bits == 4 ? static_cast<uint8_t>(white * 0x11)
                                     : static_cast<uint8_t>(white ? 0xFF : 0);
    std::memset(band->Bits(), fill, band->ImageSize());
    bands.push_back(std::move(band));
  }
  return bands;
}

// Bytes of colour table that follow a packed DIB's header, as the clipboard block's header
// implies them; raises for a bit count no bitmap has.
uint64_t ClipboardColourTableSize(TBoundedReader& header) {
  // A header size of 40 or more is read with the info header's layout; smaller sizes as the
  // 12-byte core header, whose colour entries take 3 bytes each.
  const uint32_t size = header.U32();
  if (size >= 40) {
    header.Skip(4 + 4);
    const uint32_t product = uint32_t{header.U16()} * header.U16();
    const uint32_t compression = header.U32();
    header.Skip(4 + 4 + 4);
    const uint32_t used = header.U32();
    // Only a 40-byte header keeps its three bit-field masks after itself, 12 bytes, before the
    // colour table.
    const uint64_t masks = compression == BI_BITFIELDS && size == 40 ? 12 : 0;
    // A non-zero used-colour count sets the table at 4 bytes per entry, whatever the bit count.
    if (used != 0) return masks + uint64_t{used} * 4;
    switch (product) {
      case 1:
        return masks + 8;
      case 4:
        return masks + 64;
      case 8:
        return masks + 1024;
      case 16:
      case 24:
      case 32:
        return masks;
    }
  } else {
    header.Skip(4);
    switch (uint32_t{header.U16()} * header.U16()) {
      case 1:
        return 6;
      case 4:
        return 48;
      case 8:
        return 768;
      case 24:
        return 0;
    }
  }
  // Any other product, such as 16 or 32 bits in a core header, is no clipboard bitmap.
  throw EDIBUtilsError(picture_text::kClipboardData);
}

}  // namespace

int64_t TBigBitmap::PictureByteLimit() {
  static const int64_t limit = MemoryPictureLimit();
  return limit;
}

TBigBitmap::TBigBitmap() : TBigBitmap(PictureByteLimit()) {}

TBigBitmap::TBigBitmap(int64_t picture_byte_limit)
    : picture_byte_limit_(picture_byte_limit), canvas_(std::make_unique<TBigBitmapCanvas>(*this)) {}

TBigBitmap::~TBigBitmap() = default;

void TBigBitmap::Changed() {
  if (OnChange) OnChange();
}

size_t TBigBitmap::Stride() const {
  return static_cast<size_t>(DIBRowBytes(TBitmap::BitsOf(BandFormat(format_)), width_));
}

uint32_t TBigBitmap::ColourCount() const {
  uint32_t count = 0;
  for (const auto& band : bands_) count = std::max(count, ColourTableEntries(*band));
  return count;
}

void TBigBitmap::SetupBitmaps(int width, int height, TPixelFormat format) {
  // Negative sizes leave the picture unchanged without a call to OnChange.
  if (width < 0 || height < 0) return;
  // The stride is that of the format the bands are made in, so a 32-bit or device format,
  // which bands do not have, is measured as the 24 bits it becomes.
  if (DIBRowBytes(TBitmap::BitsOf(BandFormat(format)), width) >= static_cast<int64_t>(kMaxStride)) {
    throw EDIBUtilsError(picture_text::kSetBitmapsScanLine);
  }
  TBands bands;
  // A zero width or height gives a picture with no bands.
  if (width != 0 && height != 0) {
    try {
      bands = MakeBands(width, height, BandFormat(format), nullptr, picture_byte_limit_);
    } catch (const std::exception&) {
      // No member has changed when this runs, so the old bands and sizes remain.
      RaiseInPlaceOf(picture_text::kSetupBitmaps);
    }
  }
  bands_ = std::move(bands);
  width_ = width;
  height_ = height;
  format_ = format;
  if (bands_.empty()) {
    Changed();
    return;
  }
  PaletteModified = true;
  Changed();
  // MoveTo calls Changed again, so OnChange runs twice for a picture with bands.
  canvas_->MoveTo(0, 0);
}

std::vector<TRGBQuad> TBigBitmap::Palette() const {
  return bands_.empty() ? std::vector<TRGBQuad>{} : bands_[0]->Palette();
}

void TBigBitmap::SetPalette(const std::vector<TRGBQuad>& palette) {
  for (auto& band : bands_) band->SetPalette(palette);
  PaletteModified = true;
  Changed();
}

uint8_t* TBigBitmap::ScanLine(int y) {
  if (Empty()) return nullptr;
  if (y < 0 || y >= height_) {
    throw EDIBUtilsError(picture_text::kScanLineRange);
  }
  const int rows = bands_[0]->Height();
  return bands_[static_cast<size_t>(y / rows)]->ScanLine(y % rows);
}

void TBigBitmap::Assign(const TBigBitmap& source) {
  if (&source == this) return;
  TBands copies;
  try {
    // All copies are made before any member changes, so a failed copy leaves this picture as it
    // was.
    for (const auto& band : source.bands_) copies.push_back(std::make_unique<TBitmap>(*band));
  } catch (const std::exception&) {
    RaiseInPlaceOf(picture_text::kAssignCopy);
  }
  bands_ = std::move(copies);
  width_ = source.width_;
  height_ = source.height_;
  format_ = source.format_;
  PaletteModified = true;
  Changed();
}

void TBigBitmap::Assign(const TBitmap& source) {
  TMemoryStream stream;
  source.SaveToStream(stream);
  stream.SetPosition(0);
  LoadFromStream(stream);
}

void TBigBitmap::Assign(TClipboardSource& clipboard) {
  if (!clipboard.Open()) return;
  try {
    TGlobalMemory block = clipboard.GetAsHandle(CF_DIB);
    LoadFromClipboardFormat(CF_DIB, block);
  } catch (const std::exception&) {
    // A clipboard that holds no bitmap the picture can take leaves it as it was.
  }
  clipboard.Close();
}

void TBigBitmap::AssignTo(TBitmap& destination) const {
  TMemoryStream stream;
  SaveToStream(stream);
  stream.SetPosition(0);
  LoadBitmapFromStream(destination, stream);
}

void TBigBitmap::Draw(TBitmap& target, int left, int top, int right, int bottom) const {
  // Sizes and the row mapping below are taken in 64 bits so that far-off coordinates cannot
  // overflow.
  const int64_t w = int64_t{right} - left;
  const int64_t h = int64_t{bottom} - top;
  if (w <= 0 || h <= 0 || Empty()) return;
  int64_t rows_above = 0;
  for (const auto& band : bands_) {
    // Each band covers a share of the target's h rows in proportion to the rows above it: a
    // 6000-row picture of bands 2796, 2796 and 408 drawn 600 high from top 0 fills rows 0 to 278,
    // 279 to 558 and 559 to 599.
    const int64_t y0 = top + rows_above * h / height_;
    rows_above += band->Height();
    const int64_t y1 = top + rows_above * h / height_;
    for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y1, target.Height()); ++y) {
      // The loop runs only when y1 exceeds y0, so this division has a positive divisor.
      const int sy = static_cast<int>((y - y0) * band->Height() / (y1 - y0));
      for (int64_t x = std::max<int64_t>(left, 0); x < std::min<int64_t>(right, target.Width());
           ++x) {
        // The nearest source column: x − left scaled from w target columns to the picture's width.
        const int sx = static_cast<int>((x - left) * width_ / w);
        target.SetPixelColor(static_cast<int>(x), static_cast<int>(y), band->PixelColor(sx, sy));
      }
    }
  }
}

void TBigBitmap::LoadFromStream(TStream& stream) {
  TSepDIB dib;
  LoadDIBFromStream(dib, stream, true);
  NormaliseDIB(dib, TDIBConversionOrder::kMasksFirst);
  const TBitmapInfoHeader& h = dib.Header;
  const int64_t stride = DIBRowBytes(h.biBitCount, h.biWidth);
  if (stride >= static_cast<int64_t>(kMaxStride)) {
    throw EDIBUtilsError(picture_text::kLoadScanLine);
  }
  // A negative height marks rows stored top row first.
  const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  // A top-down height of -2^31 has no positive counterpart a picture could keep.
  if (height > std::numeric_limits<int32_t>::max()) {
    throw EDIBUtilsError(picture_text::kLoadFromStream);
  }
  TBands bands;
  // Sizes are checked against the pixel bytes before any band is made; a picture without
  // pixels has no bands (the band rule would divide by a zero stride).
  if (h.biWidth != 0 && height != 0) {
    // The pixel bytes must hold height full rows.
    if (stride < 0 || height * stride > static_cast<int64_t>(dib.Bits.size())) {
      throw EDIBUtilsError(picture_text::kLoadFromStream);
    }
    try {
      const std::vector<TRGBQuad> palette = MakePalette(dib);
      bands = MakeBands(h.biWidth, static_cast<int>(height), FormatOfBitCount(h.biBitCount),
                        &palette, picture_byte_limit_);
      int y = 0;
      for (auto& band : bands) {
        for (int line = 0; line < band->Height(); ++line, ++y) {
          // Bottom-up data keeps the picture's top row last, so picture row y is stored row height
          // − 1 − y.
          const int64_t row = h.biHeight > 0 ? height - 1 - y : y;
          std::memcpy(band->ScanLine(line), dib.Bits.data() + row * stride,
                      static_cast<size_t>(stride));
        }
      }
    } catch (const std::exception&) {
      RaiseInPlaceOf(picture_text::kLoadFromStream);
    }
  }
  bands_ = std::move(bands);
  width_ = h.biWidth;
  height_ = static_cast<int>(height);
  format_ = bands_.empty() ? FormatOfBitCount(h.biBitCount) : bands_[0]->PixelFormat();
  PaletteModified = true;
  Changed();
}

void TBigBitmap::SaveToStream(TStream& stream) const {
  if (Empty()) return;
  const uint32_t colours = ColourCount();
  const size_t stride = Stride();
  TBmpHeaderFields fields;
  fields.width = width_;
  fields.height = height_;
  fields.bit_count = static_cast<uint16_t>(bands_[0]->BitCount());
  fields.pixel_bytes = stride * static_cast<size_t>(height_);
  fields.colours = colours;
  fields.palette = bands_[0]->Palette();
  const std::vector<uint8_t> head = BmpHeaders(fields);
  stream.WriteBuffer(head.data(), head.size());
  // Bands and their lines go out last first, so the file holds the bottom row first.
  for (auto band = bands_.rbegin(); band != bands_.rend(); ++band) {
    for (int line = (*band)->Height() - 1; line >= 0; --line) {
      stream.WriteBuffer((*band)->ScanLine(line), stride);
    }
  }
}

void TBigBitmap::LoadFromClipboardFormat(uint16_t format, TGlobalMemory& data) {
  static constexpr const char* kInvalid = picture_text::kClipboardInvalid;
  // 12 bytes is the smallest header, the core one, so anything shorter cannot be a bitmap.
  if (format != CF_DIB || data.Size() < 12) throw EDIBUtilsError(kInvalid);
  uint8_t* block = data.Lock();
  if (block == nullptr) throw EDIBUtilsError(kInvalid);
  uint64_t table = 0;
  const uint32_t header_size = static_cast<uint32_t>(block[0] | (block[1] << 8) | (block[2] << 16) |
                                                     (uint32_t{block[3]} << 24));
  try {
    TBoundedReader header(block, data.Size());
    table = ClipboardColourTableSize(header);
  } catch (const EStreamError&) {
    data.Unlock();
    RaiseInPlaceOf(kInvalid);
  } catch (...) {
    data.Unlock();
    throw;
  }
  // The file header's fields are 32 bits: a block or pixel offset beyond them is no bitmap.
  const uint64_t file_size = uint64_t{data.Size()} + 14;
  // Pixels start after the file header, the info header and the colour table: 14 + 40 + 1024 =
  // 1078 for an 8-bit block with a 40-byte header and no used count.
  const uint64_t pixel_offset = 14 + uint64_t{header_size} + table;
  if (file_size > std::numeric_limits<uint32_t>::max() || pixel_offset > file_size) {
    data.Unlock();
    throw EDIBUtilsError(kInvalid);
  }
  std::array<uint8_t, 14> file_header =
      BmpFileHeader(static_cast<uint32_t>(file_size), static_cast<uint32_t>(pixel_offset));
  try {
    // The built file header goes before the block so LoadFromStream reads a whole bitmap file.
    TShiftedMemoryStream stream(file_header.data(), file_header.size(), block, data.Size());
    LoadFromStream(stream);
  } catch (const std::exception&) {
    data.Unlock();
    RaiseInPlaceOf(kInvalid);
  }
  data.Unlock();
}

void TBigBitmap::SaveToClipboardFormat(uint16_t& format, TGlobalMemory& data) const {
  format = CF_DIB;
  // An empty picture gives an empty block, still with the CF_DIB format.
  if (Empty()) {
    data = TGlobalMemory();
    return;
  }
  // The block holds the 40-byte info header, the colour table and the pixels; SaveToStream's
  // 14-byte file header goes to scratch instead.
  const size_t size = 4 * ColourCount() + Stride() * static_cast<size_t>(height_) + 40;
  TGlobalMemory block;
  try {
    block = TGlobalMemory::Alloc(size);
  } catch (const std::bad_alloc&) {
    RaiseInPlaceOf(picture_text::kCannotAllocate);
  }
  uint8_t* bytes = block.Lock();
  if (bytes == nullptr) throw EDIBUtilsError(picture_text::kCannotLock);
  uint8_t scratch[14];
  try {
    TShiftedMemoryStream stream(scratch, sizeof scratch, bytes, size);
    SaveToStream(stream);
  } catch (const std::exception&) {
    // A failed save frees the block rather than handing out a partial one.
    block.Unlock();
    block.Free();
    RaiseInPlaceOf(picture_text::kSaveToClipboard);
  }
  block.Unlock();
  data = std::move(block);
}

void TBigBitmapCanvas::MoveTo(int x, int y) {
  pen_x_ = x;
  pen_y_ = y;
  owner_.Changed();
}

TRGBQuad TBigBitmapCanvas::Pixel(int x, int y) const {
  // Points outside the picture, or an empty picture, read as a default colour.
  if (owner_.Empty() || x < 0 || y < 0 || x >= owner_.width_ || y >= owner_.height_) return {};
  const int rows = owner_.bands_[0]->Height();
  return owner_.bands_[static_cast<size_t>(y / rows)]->PixelColor(x, y % rows);
}

void TBigBitmapCanvas::SetPixel(int x, int y, TRGBQuad color) {
  if (owner_.Empty() || x < 0 || y < 0 || x >= owner_.width_ || y >= owner_.height_) return;
  const int rows = owner_.bands_[0]->Height();
  owner_.bands_[static_cast<size_t>(y / rows)]->SetPixelColor(x, y % rows, color);
}

void TBigBitmapCanvas::FillRect(int left, int top, int right, int bottom) {
  for (int y = std::max(top, 0); y < std::min(bottom, owner_.height_); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, owner_.width_); ++x) {
      // OnChange runs once after the fill, not for each pixel.
      SetPixel(x, y, Brush.Color);
    }
  }
  owner_.Changed();
}

void TBigBitmapCanvas::LineTo(int x, int y) {
  // Bresenham's line, which like the platform's leaves out the end point. Point k along the
  // longer axis lies ⌊(2kB + A) / 2A⌋ steps along the shorter one (A, B the two extents), so
  // only the points whose longer coordinate falls inside the picture are visited: a line
  // between far-off points costs no more than the picture's width or height.
  __extension__ using TWide = __int128;
  const int64_t ax = pen_x_;
  const int64_t ay = pen_y_;
  const int64_t dx = int64_t{x} - ax;
  const int64_t dy = int64_t{y} - ay;
  const bool x_major = std::abs(dx) >= std::abs(dy);
  const int64_t major_extent = x_major ? std::abs(dx) : std::abs(dy);
  const int64_t minor_extent = x_major ? std::abs(dy) : std::abs(dx);
  const int64_t major_start = x_major ? ax : ay;
  const int64_t minor_start = x_major ? ay : ax;
  const int64_t major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const int64_t minor_step = (x_major ? dy : dx) < 0 ? -1 : 1;
  const int64_t major_size = x_major ? owner_.width_ : owner_.height_;
  // Steps k whose longer coordinate major_start + major_step × k lies in [0, major_size).
  int64_t first = 0;
  // Without clipping k runs from 0 to major_extent − 1; a line from (−5, 0) to (10, 0) in a
  // picture 8 wide visits only k 5 to 12, that is x 0 to 7. A zero-length line leaves last at −1
  // and draws nothing.
  int64_t last = major_extent - 1;
  if (major_step > 0) {
    first = std::max(first, -major_start);
    last = std::min(last, major_size - 1 - major_start);
  } else {
    first = std::max(first, major_start - (major_size - 1));
    last = std::min(last, major_start);
  }
  for (int64_t k = first; k <= last; ++k) {
    // The product 2·k·minor_extent can pass 64 bits, so it is formed in 128; major_extent is at
    // least 1 whenever the loop runs.
    const auto minor =
        static_cast<int64_t>((2 * TWide{k} * minor_extent + major_extent) / (2 * major_extent));
    const int64_t major_at = major_start + major_step * k;
    const int64_t minor_at = minor_start + minor_step * minor;
    const int64_t px = x_major ? major_at : minor_at;
    const int64_t py = x_major ? minor_at : major_at;
    // The shorter coordinate can still fall outside the picture.
    if (px >= 0 && py >= 0 && px < owner_.width_ && py < owner_.height_) {
      SetPixel(static_cast<int>(px), static_cast<int>(py), Pen.Color);
    }
  }
  pen_x_ = x;
  pen_y_ = y;
  owner_.Changed();
}

}  // namespace pelora
