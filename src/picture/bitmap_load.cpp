// Loading of platform bitmaps from Windows bitmap files. Both the plain loader and TBitmapEX
// run the one DIB reader; they differ only in how many pixel bytes they believe in.
#include "picture/bitmap_load.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture/bitmap_ex.h"
#include "picture/bounded_reader.h"
#include "picture/dib.h"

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

// Checks every size before the bitmap is made, so a refused file allocates nothing and leaves
// the caller's bitmap as it was.
TBitmap MakeTarget(const TSepDIB& dib, int64_t pixel_bytes, const char* short_message) {
  const TBitmapInfoHeader& h = dib.Header;
  const int64_t width = h.biWidth;
  const int64_t height = std::abs(int64_t{h.biHeight});
  CheckPixelAllocation(width, height, h.biBitCount);
  if (height * DIBRowBytes(h.biBitCount, width) > pixel_bytes) {
    throw EDIBUtilsError(short_message);
  }
  TBitmap target(static_cast<int>(width), static_cast<int>(height), FormatOfBitCount(h.biBitCount));
  target.SetPalette(MakePalette(dib));
  return target;
}

// Bottom-up files (positive height) store the bottom row first; scan line 0 is the top row.
int TargetRowOf(const TBitmapInfoHeader& h, int file_row, int height) {
  return h.biHeight > 0 ? height - 1 - file_row : file_row;
}

// Uncompressed rows the bitmap can hold as they are: read straight into its scan lines.
TBitmap ReadRowsDirect(const TSepDIB& dib, TStream& stream, int64_t pixel_bytes,
                       const char* short_message) {
  TBoundedReader reader(stream);
  if (pixel_bytes < 0 || !reader.Has(static_cast<uint64_t>(pixel_bytes))) {
    throw EStreamError("Stream read error");
  }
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
  if (pixel_bytes < 0 || !reader.Has(static_cast<uint64_t>(pixel_bytes))) {
    throw EStreamError("Stream read error");
  }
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

}  // namespace pelora
