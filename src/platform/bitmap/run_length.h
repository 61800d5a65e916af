#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelora {

// What a run-length walk does with data that does not fit the picture.
enum class TRunLengthPolicy {
  // Every code must fit: a run past the row's end or below the last row, a delta past the right
  // edge or the last row, an end of line below the last row and operands missing from the data
  // are faults, and the walk ends at the first. The walk stops when fewer than three bytes are
  // left, and a 4-bit row may be filled up to its even width. The bitmap file reader's rule.
  kStrict,
  // Pixels past the row's end are dropped and the walk ends below the last row, as GDI draws
  // such data; only operands missing from the data are a fault. The rule of metafile bitmaps.
  kTolerant,
};

// The code a walk met its fault at.
enum class TRunLengthFault { kRun, kEndOfLine, kDelta, kAbsolute };

// The picture the data fills: 4 (BI_RLE4) or 8 (BI_RLE8) bits per pixel, width and rows.
struct TRunLengthShape {
  int bits = 8;
  int64_t width = 0;
  int64_t height = 0;
};

// Walks BI_RLE8 or BI_RLE4 data: encoded runs, absolute runs (padded to whole 16-bit words),
// end of line, delta and end of bitmap. put(x, row, index) sets one pixel, row 0 being the first
// row of the data; each pixel is put at most once, in rising (row, x) order, with row below the
// height and x below the width (the even width for a strict 4-bit walk). fault(code) is called
// at a fault; the walk ends when it returns, so a caller that wants an error raises it there.
template <class Put, class Fault>
void WalkRunLength(std::span<const uint8_t> data, const TRunLengthShape& shape,
                   TRunLengthPolicy policy, Put&& put, Fault&& fault) {
  const bool strict = policy == TRunLengthPolicy::kStrict;
  const bool four = shape.bits == 4;
  const int64_t limit = strict && four ? (shape.width + 1) / 2 * 2 : shape.width;
  // Pixel i of a run whose bytes are `b`: alternating nibbles, high first, in 4-bit data.
  const auto index = [four](uint8_t b, int i) -> uint8_t {
    if (!four) return b;
    return (i & 1) ? static_cast<uint8_t>(b & 0x0F) : static_cast<uint8_t>(b >> 4);
  };
  size_t pos = 0;
  const auto left = [&] { return data.size() - pos; };
  int64_t x = 0;
  int64_t row = 0;
  while (strict ? left() >= 3 : left() >= 2 && row < shape.height) {
    const uint8_t count = data[pos];
    const uint8_t code = data[pos + 1];
    pos += 2;
    if (count > 0) {
      if (strict && (x + count > limit || row >= shape.height)) return fault(TRunLengthFault::kRun);
      for (int i = 0; i < count && x < limit; ++i) put(x++, row, index(code, i));
    } else if (code == 0) {
      x = 0;
      ++row;
      if (strict && row > shape.height) return fault(TRunLengthFault::kEndOfLine);
    } else if (code == 1) {
      return;
    } else if (code == 2) {
      if (left() < 2) return fault(TRunLengthFault::kDelta);
      x += data[pos];
      row += data[pos + 1];
      pos += 2;
      if (strict && (x > limit || row > shape.height)) return fault(TRunLengthFault::kDelta);
    } else {
      const size_t bytes = four ? (code + 1u) / 2 : code;
      if (left() < bytes || (strict && (x + code > limit || row >= shape.height))) {
        return fault(TRunLengthFault::kAbsolute);
      }
      for (int i = 0; i < code; ++i) {
        if (x < limit) put(x++, row, index(data[pos + static_cast<size_t>(four ? i / 2 : i)], i));
      }
      pos += bytes;
      if ((bytes & 1) != 0 && left() > 0) ++pos;
    }
  }
}

}  // namespace pelora
