/*
 * Recognises and frames a WMF file. The file has an optional placeable header, then the 18-byte
 * standard header, then records whose first 32-bit field gives their length in 16-bit words.
 * ParseWmf takes the bounds from the placeable header and the object count from the standard
 * header. It then collects records as spans into the caller's bytes until META_EOF or a size that
 * does not fit. Unlike the EMF framing, the EOF record itself is not kept.
 */
#include "platform/metafile/format/wmf_file.h"

namespace pelora {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kHeaderSize = 18;

// [MS-WMF] 2.3.2.2 META_HEADER: type 1 (memory) or 2 (disk), header size 9 words, version
// 0x0100 or 0x0300.
bool IsWmfHeader(std::span<const uint8_t> bytes) {
  // The size is checked first so the reads below never throw.
  if (bytes.size() < kHeaderSize) return false;
  TMetaReader r(bytes);
  uint16_t type = r.U16();
  uint16_t words = r.U16();
  uint16_t version = r.U16();
  return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

}  // namespace

bool LooksLikeWmf(std::span<const uint8_t> bytes) {
  // A file starting with the placeable key is accepted on those four bytes alone; the standard
  // header behind it is checked only in ParseWmf.
  if (bytes.size() >= 4 && TMetaReader(bytes).U32() == kPlaceableKey) return true;
  return IsWmfHeader(bytes);
}

TWmfFile ParseWmf(std::span<const uint8_t> bytes) {
  TWmfFile file;
  size_t pos = 0;
  if (bytes.size() >= 4 && TMetaReader(bytes).U32() == kPlaceableKey) {
    if (bytes.size() < kPlaceableSize) throw EMetafileError("Metafile is not valid");
    TMetaReader r(bytes);
    // Offset 6 skips the key and the two bytes after it; the bounds and units per inch follow.
    r.Seek(6);
    file.placeable = true;
    file.bounds.left = r.I16();
    file.bounds.top = r.I16();
    file.bounds.right = r.I16();
    file.bounds.bottom = r.I16();
    file.bounds.inch = r.U16();
    pos = kPlaceableSize;
  }
  // The standard header is checked wherever it starts: at 0, or just after the placeable header.
  if (!IsWmfHeader(bytes.subspan(pos))) throw EMetafileError("Metafile is not valid");
  TMetaReader header(bytes.subspan(pos));
  // Offset 10 of the standard header holds the object count.
  header.Seek(10);
  file.objects = header.U16();
  pos += kHeaderSize;

  while (pos < bytes.size()) {
    if (bytes.size() - pos < 6) {
      file.truncated = true;
      break;
    }
    TMetaReader rec(bytes.subspan(pos));
    // Sizes count 16-bit words, and doubling in 64 bits keeps a size near 2^32 from wrapping.
    // Example: 3 words is 6 bytes, the smallest record, holding only the size and the function.
    uint64_t size = uint64_t{rec.U32()} * 2;
    uint16_t function = rec.U16();
    if (size < 6 || size > bytes.size() - pos) {
      file.truncated = true;
      break;
    }
    // META_EOF ends the list before it is stored, and any bytes after it are ignored.
    if (function == META_EOF) break;
    file.records.push_back({function, bytes.subspan(pos, static_cast<size_t>(size))});
    pos += static_cast<size_t>(size);
  }
  return file;
}

}  // namespace pelora
