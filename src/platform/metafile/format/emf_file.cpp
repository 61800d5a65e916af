/*
 * Recognises and frames an EMF file. LooksLikeEmf checks the first record type and the signature
 * at offset 40. ParseEmf then reads the header fields through TMetaReader and walks the records by
 * their size fields until it reaches EMR_EOF or a size that does not fit. Each record is a span
 * into the caller's bytes, so nothing is copied. After framing, the palette of the EOF record is
 * read, and a broken palette is dropped rather than failing the file.
 */
#include "platform/metafile/format/emf_file.h"

#include <algorithm>

#include "platform/input_limits.h"

namespace pelora {

namespace {

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// The fixed header fields read below end at offset 88 (the millimetre size), so a header this size
// holds all of them.
constexpr size_t kMinHeaderSize = 88;

// Fields are read in left, top, right, bottom order, and Coord32 clamps each one.
TMetaRect ReadRect(TMetaReader& r) {
  TMetaRect rect;
  rect.left = r.Coord32();
  rect.top = r.Coord32();
  rect.right = r.Coord32();
  rect.bottom = r.Coord32();
  return rect;
}

// A reference device with a non-positive size would divide by zero in every mapping; such
// headers get the common 96-dpi screen instead.
TMetaSize PositiveSize(TMetaReader& r, TMetaSize fallback) {
  int32_t cx = r.I32();
  int32_t cy = r.I32();
  // Example: a reference device of 0 by 768 is replaced on both axes, not only on the zero one.
  if (cx <= 0 || cy <= 0 || cx > kMetaCoordLimit || cy > kMetaCoordLimit) return fallback;
  return {cx, cy};
}

// Range checks that count × 4 bytes at the offset lie inside the record. The product is formed in
// 64 bits so a huge count cannot wrap, and reserve only runs once the check has passed.
void ReadEofPalette(const TMetaRecord& eof, TEmfFile& file) {
  // [MS-EMF] 2.3.4.1 EMR_EOF: nPalEntries, offPalEntries, then the entries as LogPaletteEntry.
  TMetaReader r(eof.bytes);
  // Offset 8 skips the record type and size.
  r.Seek(8);
  uint32_t count = r.U32();
  uint32_t offset = r.U32();
  if (count == 0) return;
  TMetaReader entries(r.Range(offset, uint64_t{count} * 4));
  file.palette.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e = entries.U32();
    // The top byte of each entry is masked off, leaving 0x00BBGGRR.
    file.palette.push_back(e & 0xFFFFFF);
  }
}

}  // namespace

// The values from EMR_HEADER to EMR_CREATECOLORSPACEW are accepted, except 69, 107 and 117, which
// the EmfRecord enumeration skips.
bool IsEmfRecordType(uint32_t type) {
  if (type < EMR_HEADER || type > EMR_CREATECOLORSPACEW) return false;
  return type != 69 && type != 107 && type != 117;
}

bool LooksLikeEmf(std::span<const uint8_t> bytes) {
  // The size is checked first so that the reads below cannot raise, and the function only answers
  // yes or no.
  if (bytes.size() < kMinHeaderSize) return false;
  TMetaReader r(bytes);
  if (r.U32() != EMR_HEADER) return false;
  r.Seek(40);
  return r.U32() == kEmfSignature;
}

TEmfFile ParseEmf(std::span<const uint8_t> bytes) {
  if (!LooksLikeEmf(bytes)) throw EMetafileError("Metafile is not valid");
  TMetaReader r(bytes);
  r.Seek(4);
  uint32_t header_size = r.U32();
  // The header must reach the minimum, lie inside the file and be a multiple of 4 like every
  // record.
  if (header_size < kMinHeaderSize || header_size > bytes.size() || header_size % 4 != 0)
    throw EMetafileError("Metafile is not valid: bad header size");
  TEmfFile file;
  TEmfHeader& h = file.header;
  h.bounds = ReadRect(r);
  h.frame = ReadRect(r);
  // Offset 56 holds the handle count and 68 the palette entry count, followed by the device size
  // in pixels and then in millimetres.
  r.Seek(56);
  h.handles = r.U16();
  r.Seek(68);
  h.palette_entries = r.U32();
  h.device = PositiveSize(r, {1024, 768});
  // Example: the fallbacks give 1024 px over 271 mm, about 3.78 pixels per millimetre.
  h.millimeters = PositiveSize(r, {271, 203});

  // The header record is framed as the first record like any other.
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < 8) {
      file.truncated = true;
      break;
    }
    TMetaReader rec(bytes.subspan(pos));
    uint32_t type = rec.U32();
    uint32_t size = rec.U32();
    // Example: at pos 100 in a 200-byte file, a size of 120 ends framing; the records read so far
    // are kept.
    if (size < 8 || size % 4 != 0 || size > bytes.size() - pos) {
      file.truncated = true;
      break;
    }
    file.records.push_back({type, bytes.subspan(pos, size)});
    pos += size;
    // The EOF record itself is kept so that its palette can be read below.
    if (type == EMR_EOF) break;
  }
  if (!file.records.empty() && file.records.back().type == EMR_EOF) {
    // A palette that does not fit its record raises in the reader; the error is caught so the
    // records still play.
    try {
      ReadEofPalette(file.records.back(), file);
    } catch (const EMetafileError&) {
      file.palette.clear();
    }
  }
  // The header's count is only a claim; the palette the file really carries decides.
  h.palette_entries =
      static_cast<uint32_t>(std::min<size_t>(h.palette_entries, file.palette.size()));
  // Example: the header claims 16 entries and EOF holds 8, so 8 are kept; the header claims 4 and
  // EOF holds 8, so the palette is cut to 4.
  file.palette.resize(h.palette_entries);
  return file;
}

}  // namespace pelora
