// Feeds arbitrary bytes to the metafile reader: the record framing of EMF and WMF, and the DIB
// decoder that bitmap records go through. Where a DIB lies inside a record is the players'
// knowledge; the render target reaches it through them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/metafile/format/dib.h"
#include "platform/metafile/format/emf_file.h"
#include "platform/metafile/format/wmf_file.h"

namespace {

using namespace pelora;

// The bytes as a packed DIB in both colour modes, and split in two (at the place the first
// byte gives) as a header with its colour table and separate bits.
void DecodeDibs(std::span<const uint8_t> bytes) {
  const uint32_t palette[] = {0x000000, 0xFFFFFF, 0x0000FF};
  for (const TDibColors colors : {TDibColors::kRgb, TDibColors::kPaletteIndices}) {
    try {
      DecodePackedDib(bytes, colors, palette);
    } catch (const EInvalidGraphic&) {
    }
  }
  if (bytes.empty()) return;
  const size_t split = std::min<size_t>(bytes.size() - 1, size_t{bytes[0]} * 4);
  try {
    DecodeDib(bytes.subspan(1, split), bytes.subspan(1 + split));
  } catch (const EInvalidGraphic&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  try {
    if (LooksLikeEmf(bytes)) ParseEmf(bytes);
    if (LooksLikeWmf(bytes)) ParseWmf(bytes);
  } catch (const EInvalidGraphic&) {
  }
  DecodeDibs(bytes);
  return 0;
}
