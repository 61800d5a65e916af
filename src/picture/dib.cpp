// Reader of Windows bitmap files (BITMAPFILEHEADER, then BITMAPCOREHEADER or BITMAPINFOHEADER and
// its longer V4/V5 forms, colour table, pixels), after Microsoft's "Bitmap Storage" and
// "BITMAPINFOHEADER structure" documentation.
#include <cstring>
#include <utility>

#include "picture/bounded_reader.h"
#include "picture/dib.h"

namespace pelora {

namespace {

constexpr uint16_t kBitmapFileType = 0x4D42;  // "BM"
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kCoreResolution = 3780;  // 96 dots per inch in pixels per metre

[[noreturn]] void Fail(const char* text) {
  throw EDIBUtilsError(std::string(picture_text::kLoadDIB) + text);
}

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint8_t* ColorBytes(TSepDIB& dib, size_t first_entry) {
  return reinterpret_cast<uint8_t*>(dib.Colors.data() + first_entry);
}

// Header bytes past the first 40 (the masks of a V4/V5 header) run on into the colour table.
void ReadInfoHeader(TSepDIB& dib, TBoundedReader& reader, uint32_t size) {
  // The header and the colour table share one fixed area; a header that does not fit is refused
  // instead of read past it.
  if (size > TSepDIB::kHeaderArea) Fail(picture_text::kInvalidHeaderSize);
  uint8_t area[TSepDIB::kHeaderArea];
  reader.Read(area + 4, size - 4);
  TBitmapInfoHeader& h = dib.Header;
  h.biWidth = static_cast<int32_t>(Le32(area + 4));
  h.biHeight = static_cast<int32_t>(Le32(area + 8));
  h.biPlanes = Le16(area + 12);
  h.biBitCount = Le16(area + 14);
  h.biCompression = Le32(area + 16);
  h.biSizeImage = Le32(area + 20);
  h.biXPelsPerMeter = static_cast<int32_t>(Le32(area + 24));
  h.biYPelsPerMeter = static_cast<int32_t>(Le32(area + 28));
  h.biClrUsed = Le32(area + 32);
  h.biClrImportant = Le32(area + 36);
  std::memcpy(ColorBytes(dib, 0), area + kInfoHeaderSize, size - kInfoHeaderSize);

  switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Fail(picture_text::kInvalidBitCount);
  }
  if (h.biClrUsed == 0) h.biClrUsed = ColorsForBitCount(h.biBitCount);
  // A count with the top bit set is negative to the file's own arithmetic: that read fails.
  if (static_cast<int32_t>(h.biClrUsed) < 0) throw EStreamError("Stream read error");
  const uint32_t n = h.biClrUsed >= 256 ? 256 : h.biClrUsed;
  if (h.biCompression != BI_BITFIELDS) {
    reader.Read(ColorBytes(dib, 0), uint64_t{n} * 4);
  } else if (size == kInfoHeaderSize) {
    reader.Read(ColorBytes(dib, 0), (uint64_t{n} + 3) * 4);
  } else {
    reader.Read(ColorBytes(dib, 3), uint64_t{n} * 4);
  }
  if (h.biClrUsed > 256) h.biClrUsed = 256;
  h.biSize = kInfoHeaderSize;
}

// OS/2 1.x BITMAPCOREHEADER: 16-bit unsigned sizes and three-byte colour entries.
void ReadCoreHeader(TSepDIB& dib, TBoundedReader& reader) {
  const uint16_t width = reader.U16();
  const uint16_t height = reader.U16();
  const uint16_t planes = reader.U16();
  const uint16_t bit_count = reader.U16();
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24) {
    Fail(picture_text::kInvalidBitCount);
  }
  const uint32_t colors = ColorsForBitCount(bit_count);
  uint8_t triples[256 * 3];
  reader.Read(triples, uint64_t{colors} * 3);

  TBitmapInfoHeader& h = dib.Header;
  h.biSize = kInfoHeaderSize;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = planes;
  h.biBitCount = bit_count;
  h.biCompression = BI_RGB;
  h.biSizeImage = 0;
  h.biXPelsPerMeter = kCoreResolution;
  h.biYPelsPerMeter = kCoreResolution;
  h.biClrUsed = colors;
  h.biClrImportant = 0;
  for (uint32_t i = 0; i < colors; ++i) {
    dib.Colors[i] = TRGBQuad{triples[3 * i], triples[3 * i + 1], triples[3 * i + 2], 0};
  }
}

}  // namespace

uint32_t ColorsForBitCount(int bit_count) {
  switch (bit_count) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

int64_t DIBRowBytes(int bit_count, int64_t width) {
  return ((int64_t{bit_count} * width + 31) / 32) * 4;
}

int64_t LoadDIBHeadersFromStream(TSepDIB& dib, TStream& stream) {
  const int64_t start = stream.Position();
  TBoundedReader reader(stream);
  if (reader.U16() != kBitmapFileType) Fail(picture_text::kInvalidFileType);
  const uint32_t file_size = reader.U32();
  reader.Skip(4);
  const uint32_t bits_offset = reader.U32();
  dib.Bits.clear();

  const uint32_t header_size = reader.U32();
  dib.Header.biSize = header_size;
  if (header_size >= kInfoHeaderSize) {
    ReadInfoHeader(dib, reader, header_size);
  } else if (header_size == kCoreHeaderSize) {
    ReadCoreHeader(dib, reader);
  } else {
    Fail(picture_text::kInvalidHeaderSize);
  }
  stream.SetPosition(start + bits_offset);
  return int64_t{file_size} - int64_t{bits_offset};
}

void LoadDIBFromStream(TSepDIB& dib, TStream& stream, bool read_bits) {
  const int64_t pixel_bytes = LoadDIBHeadersFromStream(dib, stream);
  if (!read_bits) return;
  TBoundedReader reader(stream);
  if (pixel_bytes < 0 || !reader.Has(static_cast<uint64_t>(pixel_bytes))) {
    throw EStreamError("Stream read error");
  }
  dib.Bits.resize(static_cast<size_t>(pixel_bytes));
  reader.Read(dib.Bits.data(), dib.Bits.size());
}

int LoadDIBFromFile(TSepDIB& dib, const std::string& file_name, bool read_bits) {
  try {
    TFileStream file(file_name, TFileMode::fmOpenRead);
    LoadDIBFromStream(dib, file, read_bits);
  } catch (const std::exception&) {
    // Callers label files with whatever could be read; an unreadable file is not an error here.
  }
  return 0;
}

void SwapDIB(TSepDIB& a, TSepDIB& b) {
  std::swap(a, b);
}

std::vector<TRGBQuad> MakePalette(const TSepDIB& dib) {
  uint32_t count = dib.Header.biClrUsed;
  if (count == 0) count = ColorsForBitCount(dib.Header.biBitCount);
  if (count > 256) count = 256;
  const size_t first = dib.Header.biCompression == BI_BITFIELDS ? 3 : 0;
  std::vector<TRGBQuad> palette(count);
  for (uint32_t i = 0; i < count; ++i) {
    const TRGBQuad& c = dib.Colors[first + i];
    palette[i] = TRGBQuad{c.rgbBlue, c.rgbGreen, c.rgbRed, 0};
  }
  return palette;
}

}  // namespace pelora
