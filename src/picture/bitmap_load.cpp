// Loading of platform bitmaps from Windows bitmap files. Both the plain loader and TBitmapEX
// run the one DIB reader; they differ only in how many pixel bytes they believe in.
#include "picture/bitmap_load.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture/bitmap_ex.h"
#include "picture/bounded_reader.h"
#include "picture/dib.h"
#include "platform/bitmap/bmp_header.h"
#include "platform/bitmap/dib_format.h"

namespace pelora {

namespace {

enum class TPixelByteCount {
  kFileHeader,  // bfSize − bfOffBits, as the file header says
  kStreamEnd,   // everything from bfOffBits to the end of the stream
};

TPixelFormat FormatOfBitCount(int bit_count) {
  switch (bit_count) {
    case 1:
      return TPixelFormat::pf1bit;
    case 4:
      return TPixelFormat::pf4bit;
    case 8:
      return TPixelFormat::pf8bit;
    default:
      return TPixelFormat::pf24bit;
  }
}

// The checks of the own reader before it makes the bitmap: the frame passes the pixel guard and
// its rows fit in the pixel bytes.
void CheckFrame(const TBitmapInfoHeader& h, int64_t pixel_bytes, const char* short_message) {
  const int64_t width = h.biWidth;
  const int64_t height = std::abs(int64_t{h.biHeight});
  CheckPixelAllocation(width, height, h.biBitCount);
  if (height * DIBRowBytes(h.biBitCount, width) > pixel_bytes) {
    throw EDIBUtilsError(short_message);
  }
}

// Checks every size before the bitmap is made, so a refused file allocates nothing and leaves
// the caller's bitmap as it was.
TBitmap MakeTarget(const TSepDIB& dib, int64_t pixel_bytes, const char* short_message) {
  const TBitmapInfoHeader& h = dib.Header;
  CheckFrame(h, pixel_bytes, short_message);
  TBitmap target(static_cast<int>(h.biWidth), static_cast<int>(std::abs(int64_t{h.biHeight})),
                 FormatOfBitCount(h.biBitCount));
  target.SetPalette(MakePalette(dib));
  return target;
}

// Bottom-up files (positive height) store the bottom row first; scan line 0 is the top row.
int TargetRowOf(const TBitmapInfoHeader& h, int file_row, int height) {
  return h.biHeight > 0 ? height - 1 - file_row : file_row;
}

// The stream holds the pixel bytes from its position on.
void CheckPixelBytes(const TBoundedReader& reader, int64_t pixel_bytes) {
  if (pixel_bytes < 0 || !reader.Has(static_cast<uint64_t>(pixel_bytes))) {
    throw EStreamError("Stream read error");
  }
}

// Uncompressed rows the bitmap can hold as they are: read straight into its scan lines.
TBitmap ReadRowsDirect(const TSepDIB& dib, TStream& stream, int64_t pixel_bytes,
                       const char* short_message) {
  TBoundedReader reader(stream);
  CheckPixelBytes(reader, pixel_bytes);
  TBitmap target = MakeTarget(dib, pixel_bytes, short_message);
  const int height = target.Height();
  const size_t row_bytes = target.Stride();
  // Every row straight into its scan line, in file order, in as few reads as the stream can.
  std::vector<TBlock> rows;
  if (row_bytes != 0) rows.reserve(static_cast<size_t>(height));
  for (int i = 0; row_bytes != 0 && i < height; ++i) {
    rows.push_back({target.ScanLine(TargetRowOf(dib.Header, i, height)), row_bytes});
  }
  reader.ReadBlocks(rows.data(), rows.size());
  reader.Skip(static_cast<uint64_t>(pixel_bytes) - row_bytes * static_cast<size_t>(height));
  return target;
}

// Compressed or 16/32-bit pixels: read them whole, normalise, then copy the rows.
TBitmap ReadAndConvert(TSepDIB& dib, TStream& stream, int64_t pixel_bytes,
                       const char* short_message) {
  TBoundedReader reader(stream);
  CheckPixelBytes(reader, pixel_bytes);
  dib.Bits.resize(static_cast<size_t>(pixel_bytes));
  reader.Read(dib.Bits.data(), dib.Bits.size());

  NormaliseDIB(dib, TDIBConversionOrder::kRunLengthFirst);
  TBitmap target = MakeTarget(dib, static_cast<int64_t>(dib.Bits.size()), short_message);
  const int height = target.Height();
  const size_t row_bytes = target.Stride();
  // A bitmap of width 0 has rows of no bytes and no pixel memory to copy into.
  for (int i = 0; row_bytes != 0 && i < height; ++i) {
    std::memcpy(
        target.ScanLine(i),
        dib.Bits.data() + static_cast<size_t>(TargetRowOf(dib.Header, i, height)) * row_bytes,
        row_bytes);
  }
  return target;
}

void LoadThroughDIBReader(TBitmap& bitmap, TStream& stream, TPixelByteCount count,
                          const char* short_message) {
  TSepDIB dib;
  int64_t pixel_bytes = LoadDIBHeadersFromStream(dib, stream);
  if (count == TPixelByteCount::kStreamEnd) pixel_bytes = stream.Remaining();
  const TBitmapInfoHeader& h = dib.Header;
  const bool direct = h.biCompression != BI_RLE4 && h.biCompression != BI_RLE8 &&
                      h.biBitCount != 16 && h.biBitCount != 32;
  bitmap = direct ? ReadRowsDirect(dib, stream, pixel_bytes, short_message)
                  : ReadAndConvert(dib, stream, pixel_bytes, short_message);
}

}  // namespace

void LoadBitmapFromStream(TBitmap& bitmap, TStream& stream) {
  LoadThroughDIBReader(bitmap, stream, TPixelByteCount::kStreamEnd, "Bitmap image is not valid");
}

void LoadBitmapFromFile(TBitmap& bitmap, const std::string& path) {
  TFileStream file(path, TFileMode::fmOpenRead);
  LoadBitmapFromStream(bitmap, file);
}

void TBitmapEX::LoadFromStream(TStream& stream) {
  LoadThroughDIBReader(*this, stream, TPixelByteCount::kFileHeader, picture_text::kShortBits);
}

void TBitmapEX::LoadFromFile(const std::string& path) {
  TFileStream file(path, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

std::optional<TBitmapFileRows> TBitmapFileRows::Open(const std::string& path) {
  std::unique_ptr<TStream> file;
  try {
    file = std::make_unique<TFileStream>(path, TFileMode::fmOpenRead);
  } catch (const EStreamError&) {
    return std::nullopt;
  }
  return FromStream(std::move(file));
}

std::optional<TBitmapFileRows> TBitmapFileRows::FromStream(std::unique_ptr<TStream> stream) {
  TSepDIB dib;
  try {
    const int64_t pixel_bytes = LoadDIBHeadersFromStream(dib, *stream);
    const TBitmapInfoHeader& h = dib.Header;
    if (h.biBitCount != 24 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) {
      return std::nullopt;
    }
    // The same checks, in the same order, as the own reader's before it reads the rows.
    CheckPixelBytes(TBoundedReader(*stream), pixel_bytes);
    CheckFrame(h, pixel_bytes, picture_text::kShortBits);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const TBitmapInfoHeader& h = dib.Header;
  return TBitmapFileRows(std::move(stream), h.biWidth,
                         static_cast<int>(std::abs(int64_t{h.biHeight})), h.biHeight > 0);
}

TBitmapFileRows::TBitmapFileRows(std::unique_ptr<TStream> file, int width, int height,
                                 bool bottom_up)
    : file_(std::move(file)),
      width_(width),
      height_(height),
      stride_(static_cast<size_t>(DIBRowBytes(24, width))),
      bottom_up_(bottom_up),
      pixels_at_(file_->Position()) {}

void TBitmapFileRows::Read(int first, int count, uint8_t* into) {
  if (first < 0 || count <= 0 || first > height_ - count) {
    throw EStreamError("Stream read error");
  }
  // A bottom-up file stores the band's rows last row first, one after another.
  const int first_stored = bottom_up_ ? height_ - first - count : first;
  file_->SetPosition(pixels_at_ +
                     static_cast<int64_t>(first_stored) * static_cast<int64_t>(stride_));
  std::vector<TBlock> rows(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    rows[static_cast<size_t>(i)] = {
        into + static_cast<size_t>(bottom_up_ ? count - 1 - i : i) * stride_, stride_};
  }
  file_->ReadBlocks(rows.data(), rows.size());
}

void WriteBitmapRows(TStream& out, int width, int height,
                     const std::function<void(const TBitmapRowsTaker& take)>& fill) {
  const size_t stride = static_cast<size_t>(DIBRowBytes(24, width));
  const size_t row_bytes = size_t{3} * static_cast<size_t>(width);
  TBmpHeaderFields fields;
  fields.width = width;
  fields.height = height;
  fields.bit_count = 24;
  fields.size_image = static_cast<uint32_t>(CheckPixelAllocation(width, height, 24));
  fields.pixel_bytes = fields.size_image;
  const std::vector<uint8_t> headers = BmpHeaders(fields);
  static constexpr std::array<uint8_t, 3> kPadding{};
  const int64_t rows_at = out.Position() + static_cast<int64_t>(headers.size());
  out.WriteBuffer(headers.data(), headers.size());
  int rows_written = 0;
  std::vector<TConstBlock> blocks;
  fill([&](int first, int count, const uint8_t* rows, size_t rows_stride) {
    if (first < 0 || count <= 0 || first > height - count) {
      throw EStreamError("Stream write error");
    }
    // The file is bottom-up: the band's last row is stored first; every row is padded.
    out.SetPosition(rows_at +
                    static_cast<int64_t>(height - first - count) * static_cast<int64_t>(stride));
    blocks.clear();
    for (int i = count - 1; i >= 0; --i) {
      blocks.push_back({rows + static_cast<size_t>(i) * rows_stride, row_bytes});
      if (stride > row_bytes) blocks.push_back({kPadding.data(), stride - row_bytes});
    }
    out.WriteBlocks(blocks.data(), blocks.size());
    rows_written += count;
  });
  if (rows_written != height) throw EStreamError("Stream write error");
}

}  // namespace pelora
