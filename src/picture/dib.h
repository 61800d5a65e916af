#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture_error.h"
#include "platform/bitmap/bitmap.h"
#include "platform/bitmap/dib_format.h"
#include "platform/bitmap/dib_header.h"
#include "platform/stream/stream.h"

namespace pelora {

// A bitmap file held apart: the pixel bytes as they follow the headers, the info header and the
// colour table. With BI_BITFIELDS the first three colour entries hold the red, green and blue
// masks and the palette starts at entry 3.
struct TSepDIB {
  static constexpr size_t kColorEntries = 259;
  // Header and colour table together: an info header longer than 40 bytes runs on into Colors.
  static constexpr size_t kHeaderArea = 40 + kColorEntries * 4;

  std::vector<uint8_t> Bits;
  TBitmapInfoHeader Header;
  std::array<TRGBQuad, kColorEntries> Colors{};
};

// Reads the file header, the info header and the colour table from the stream's position and
// leaves the stream at the pixel bytes. Returns the pixel byte count the file header states
// (bfSize − bfOffBits, negative when bfOffBits is the larger).
int64_t LoadDIBHeadersFromStream(TSepDIB& dib, TStream& stream);
// Reads one bitmap file image from the stream's position; with read_bits false only the headers
// and the colour table, leaving the stream at the pixel bytes.
void LoadDIBFromStream(TSepDIB& dib, TStream& stream, bool read_bits);
// Reads the named file; swallows every failure (dib keeps what was read) and returns 0.
int LoadDIBFromFile(TSepDIB& dib, const std::string& file_name, bool read_bits);

void Convert4BitRLETo4BitRGB(const TSepDIB& src, TSepDIB& dst);
void Convert8BitRLETo8BitRGB(const TSepDIB& src, TSepDIB& dst);
void DIB32_16ToDIB24(const TSepDIB& src, TSepDIB& dst);
void SwapDIB(TSepDIB& a, TSepDIB& b);

// Which converter runs first; the two orders differ only for a 16- or 32-bit header that also
// names a run-length compression (refused when the run-length converter comes first).
enum class TDIBConversionOrder { kRunLengthFirst, kMasksFirst };
// Brings the record to uncompressed rows of 1, 4, 8 or 24 bits: run-length data is decoded and
// 16- and 32-bit pixels become 24-bit ones, each converted into a temporary that is swapped in.
void NormaliseDIB(TSepDIB& dib, TDIBConversionOrder order);

// The picture's palette: biClrUsed entries (or the bit count's default count when 0), at most
// 256, taken after the masks when the header says BI_BITFIELDS.
std::vector<TRGBQuad> MakePalette(const TSepDIB& dib);

}  // namespace pelora
