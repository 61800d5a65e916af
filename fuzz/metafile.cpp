// Feeds arbitrary bytes to the metafile reader: record framing of EMF and WMF, and the DIBs
// that bitmap records carry.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/metafile/format/dib.h"
#include "platform/metafile/format/emf_file.h"
#include "platform/metafile/format/wmf_file.h"

namespace {

using namespace pelora;

// Where the bitmap header offset sits in each EMF bitmap record ([MS-EMF] 2.3.1); the bits
// offset and both sizes follow it.
size_t DibFieldOffset(uint32_t type) {
  switch (type) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
      return 84;
    case EMR_PLGBLT:
      return 96;
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE:
      return 48;
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
      return 16;
    default:
      return 0;
  }
}

void DecodeEmfDibs(const TEmfFile& file) {
  for (const TMetaRecord& rec : file.records) {
    size_t at = DibFieldOffset(rec.type);
    if (at == 0) continue;
    try {
      TMetaReader r(rec.bytes);
      r.Seek(at);
      uint32_t off_bmi = r.U32(), cb_bmi = r.U32(), off_bits = r.U32(), cb_bits = r.U32();
      DecodeDib(r.Range(off_bmi, cb_bmi), r.Range(off_bits, cb_bits));
    } catch (const EInvalidGraphic&) {
    }
  }
}

void DecodeWmfDibs(const TWmfFile& file) {
  for (const TMetaRecord& rec : file.records) {
    size_t at = 0;
    if (rec.type == META_DIBCREATEPATTERNBRUSH) at = 10;
    if (rec.type == META_DIBBITBLT) at = 22;
    if (rec.type == META_DIBSTRETCHBLT) at = 26;
    if (rec.type == META_STRETCHDIB) at = 28;
    if (rec.type == META_SETDIBTODEV) at = 24;
    if (at == 0 || at >= rec.bytes.size()) continue;
    try {
      DecodePackedDib(rec.bytes.subspan(at), TDibColors::kPaletteIndices);
      DecodePackedDib(rec.bytes.subspan(at));
    } catch (const EInvalidGraphic&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  try {
    if (LooksLikeEmf(bytes)) DecodeEmfDibs(ParseEmf(bytes));
    if (LooksLikeWmf(bytes)) DecodeWmfDibs(ParseWmf(bytes));
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
