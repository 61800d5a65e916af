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

[[noreturn]] void Fail(const char* text) {
  throw EDIBUtilsError(std::string(picture_text::kLoadDIB) + text);
}

// The header's size field, as it stands in front of the fields read after it.
void PutSize(uint8_t* p, uint32_t size) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(size >> (8 * i));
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
  PutSize(area, size);
  reader.Read(area + 4, size - 4);
  TBitmapInfoHeader& h = dib.Header;
  h = ParseInfoHeader(area);
  std::memcpy(ColorBytes(dib, 0), area + kDibInfoHeaderSize, size - kDibInfoHeaderSize);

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
  } else if (size == kDibInfoHeaderSize) {
    reader.Read(ColorBytes(dib, 0), (uint64_t{n} + 3) * 4);
  } else {
    reader.Read(ColorBytes(dib, 3), uint64_t{n} * 4);
  }
  if (h.biClrUsed > 256) h.biClrUsed = 256;
  h.biSize = kDibInfoHeaderSize;
}

// OS/2 1.x BITMAPCOREHEADER: 16-bit unsigned sizes and three-byte colour entries. The record
// takes the header only once its colours have been read.
void ReadCoreHeader(TSepDIB& dib, TBoundedReader& reader) {
  uint8_t fields[kDibCoreHeaderSize];
  PutSize(fields, kDibCoreHeaderSize);
  reader.Read(fields + 4, kDibCoreHeaderSize - 4);
  TBitmapInfoHeader header = ParseCoreHeader(fields);
  const uint16_t bit_count = header.biBitCount;
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24) {
    Fail(picture_text::kInvalidBitCount);
  }
  const uint32_t colors = header.biClrUsed;
  uint8_t triples[256 * 3];
  reader.Read(triples, uint64_t{colors} * 3);

  header.biSize = kDibInfoHeaderSize;
  dib.Header = header;
  for (uint32_t i = 0; i < colors; ++i) {
    dib.Colors[i] = TRGBQuad{triples[3 * i], triples[3 * i + 1], triples[3 * i + 2], 0};
  }
}

}  // namespace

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
  if (header_size >= kDibInfoHeaderSize) {
    ReadInfoHeader(dib, reader, header_size);
  } else if (header_size == kDibCoreHeaderSize) {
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
