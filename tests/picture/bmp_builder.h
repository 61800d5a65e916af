/*
 * TBmpBuilder holds a bitmap file's header fields and byte sections, and Bytes lays them out
 * little-endian: the 14-byte file header, then an info header, then header_tail, table and pixels.
 * The pixel offset and bfSize are worked out from the section sizes, so a test sets only the
 * fields it means to break. AppendU32 adds little-endian words to table or header_tail, for
 * example bit-field masks.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace pelora::test {

// Builds small Windows bitmap files byte by byte for the reader's edge cases.
struct TBmpBuilder {
  // Only 12 switches to the core layout; any other size writes the 40-byte fields, and header_tail
  // must supply the rest.
  uint32_t header_size = 40;
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bit_count = 24;
  uint32_t compression = 0;
  uint32_t clr_used = 0;
  std::vector<uint8_t> header_tail{};  // bytes 40.. of a longer info header
  std::vector<uint8_t> table{};        // colour table (and masks) as stored
  std::vector<uint8_t> pixels{};
  int64_t file_size_delta = 0;  // added to the true bfSize

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out;
    const auto u16 = [&](uint32_t v) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const auto u32 = [&](uint32_t v) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    };
    // For example, 14 + 40 + a 12-byte table gives 66.
    const uint32_t offset = static_cast<uint32_t>(14 + header_size + table.size());
    u16(0x4D42);
    // file_size_delta makes bfSize lie; the sum is truncated to 32 bits.
    u32(static_cast<uint32_t>(offset + pixels.size() + file_size_delta));
    u32(0);
    u32(offset);
    u32(header_size);
    if (header_size == 12) {
      // Core headers store width and height in 16 bits, so larger values are truncated.
      u16(static_cast<uint32_t>(width));
      u16(static_cast<uint32_t>(height));
      u16(1);
      u16(bit_count);
    } else {
      u32(static_cast<uint32_t>(width));
      u32(static_cast<uint32_t>(height));
      u16(1);
      u16(bit_count);
      u32(compression);
      // The image size, both pels-per-metre fields and, after clr_used, the important-colour count
      // are written as zero.
      u32(0);
      u32(0);
      u32(0);
      u32(clr_used);
      u32(0);
      out.insert(out.end(), header_tail.begin(), header_tail.end());
    }
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
  }
};

inline void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace pelora::test
