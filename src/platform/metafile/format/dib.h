#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/bitmap/dib_format.h"
#include "platform/metafile/format/meta_reader.h"

namespace pelora {

// A DIB embedded in a metafile record, decoded to 32-bit pixels.
struct TDibImage {
  int width = 0;
  int height = 0;
  int bit_count = 0;
  uint32_t compression = 0;
  // 0xAARRGGBB, top row first; alpha is 0xFF unless a 32-bit DIB carries its own.
  std::vector<uint32_t> pixels;
  // BI_JPEG and BI_PNG DIBs keep their encoded bytes here (inside the record) instead.
  std::span<const uint8_t> encoded;
  bool has_alpha = false;         // a 32-bit DIB whose alpha bytes are not all zero
  bool top_down = false;          // rows were stored top row first (negative height)
  std::vector<uint32_t> palette;  // the colour table of a palette DIB, as pixels are given
};

// How the colour table of a DIB is to be read: RGB quads, or 16-bit indices into the logical
// palette of the device (which the player then supplies).
enum class TDibColors { kRgb, kPaletteIndices };

// Decodes a DIB from its header and colour table (`info`) and its pixel bits. Every size is
// checked against the given ranges; a DIB that cannot be decoded raises EMetafileError.
TDibImage DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits,
                    TDibColors colors = TDibColors::kRgb,
                    std::span<const uint32_t> logical_palette = {});

// Decodes a packed DIB: header, colour table and bits in one block.
TDibImage DecodePackedDib(std::span<const uint8_t> packed, TDibColors colors = TDibColors::kRgb,
                          std::span<const uint32_t> logical_palette = {});

}  // namespace pelora
