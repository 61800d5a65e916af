/*
 * Cuts a rectangle out of a bitmap by copying one byte range from each of its rows. TrimBitmap
 * orders and clamps the corners, turns device and custom formats into 24 bits, then asks ByteSpan
 * for the byte range. ByteSpan moves left and right in place to whole-byte boundaries, so the
 * result's width matches the bytes copied.
 */
#include "imaging/trim.h"

#include <algorithm>
#include <cstring>

#include "imaging/remap.h"

namespace pelora {

namespace {

// Byte offset and byte count of the columns left .. right within a row; the columns are
// widened or narrowed to whole bytes first.
struct TByteSpan {
  size_t offset = 0;
  size_t count = 0;
};

TByteSpan ByteSpan(int bits, int width, int& left, int& right) {
  switch (bits) {
    case 1:
      // For 1 bit with left 3, right 10 and width 12: left becomes 0, right grows to 15, passes
      // the width and drops to 7, giving one byte and a width of 8.
      left -= left % 8;
      if ((right + 1) % 8 != 0) {
        right += 7 - right % 8;
        if (right >= width) right -= 8;
      }
      if (right < left) return {};
      return {static_cast<size_t>(left / 8), static_cast<size_t>((right - left + 1) / 8)};
    case 4:
      if (left % 2 != 0) --left;
      // A 4-bit run ending on the last column of an odd width shrinks by one column instead of
      // growing past the edge.
      if ((right + 1) % 2 != 0) right += right + 1 == width ? -1 : 1;
      if (right < left) return {};
      return {static_cast<size_t>(left / 2), static_cast<size_t>((right - left + 1) / 2)};
    case 8:
    case 16:
    case 24:
    case 32: {
      const size_t bytes = static_cast<size_t>(bits / 8);
      return {bytes * static_cast<size_t>(left), bytes * static_cast<size_t>(right - left + 1)};
    }
    default:
      return {};
  }
}

}  // namespace

std::optional<TBitmap> TrimBitmap(const TBitmap& bitmap, TPixelPoint first, TPixelPoint second) {
  if (bitmap.Empty() || bitmap.Bits() == nullptr) return std::nullopt;
  int left = std::max(0, std::min(first.x, second.x));
  int right = std::min(std::max(first.x, second.x), bitmap.Width() - 1);
  const int top = std::max(0, std::min(first.y, second.y));
  const int bottom = std::min(std::max(first.y, second.y), bitmap.Height() - 1);
  if (right < left || bottom < top) return std::nullopt;
  std::optional<TBitmap> converted;
  if (bitmap.PixelFormat() == TPixelFormat::pfDevice ||
      bitmap.PixelFormat() == TPixelFormat::pfCustom) {
    converted.emplace(bitmap);
    converted->SetPixelFormat(TPixelFormat::pf24bit);
  }
  const TBitmap& work = converted ? *converted : bitmap;
  const TByteSpan span = ByteSpan(work.BitCount(), work.Width(), left, right);
  if (span.count == 0) return std::nullopt;
  TBitmap result = MakeBitmapLike(work, right - left + 1, bottom - top + 1);
  for (int y = result.Height() - 1; y >= 0; --y) {
    std::memcpy(result.ScanLine(y), work.ScanLine(top + y) + span.offset, span.count);
  }
  return result;
}

}  // namespace pelora
