#include "platform/bitmap/orientation.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/bitmap/row_bands.h"

namespace pelora {
namespace {

// Where stored pixel (x, y) of a w × h picture lands in the upright picture.
struct Placement {
  int out_x;
  int out_y;
};

Placement Place(int orientation, int x, int y, int w, int h) {
  switch (orientation) {
    case 2:
      return {w - 1 - x, y};
    case 3:
      return {w - 1 - x, h - 1 - y};
    case 4:
      return {x, h - 1 - y};
    case 5:
      return {y, x};
    case 6:
      return {h - 1 - y, x};
    case 7:
      return {h - 1 - y, w - 1 - x};
    case 8:
      return {y, w - 1 - x};
    default:
      return {x, y};
  }
}

// Where a stored pixel's bytes go in the upright picture, as a byte offset from its first
// pixel: every orientation places pixels along straight lines, so the offset of (x, y) is
// origin + x * step_x + y * step_y.
struct Steps {
  ptrdiff_t origin;
  ptrdiff_t step_x;
  ptrdiff_t step_y;
};

Steps StepsOf(int orientation, int w, int h, size_t bytes, size_t out_stride) {
  const auto offset = [&](int x, int y) {
    const Placement p = Place(orientation, x, y, w, h);
    return static_cast<ptrdiff_t>(p.out_y) * static_cast<ptrdiff_t>(out_stride) +
           static_cast<ptrdiff_t>(p.out_x) * static_cast<ptrdiff_t>(bytes);
  };
  const ptrdiff_t origin = offset(0, 0);
  return {origin, offset(1, 0) - origin, offset(0, 1) - origin};
}

// Copies `count` pixels of `bytes` bytes, read `from_step` bytes apart from `from` on, to
// consecutive pixels from `to` on. Three-byte pixels move as four-byte words, the fourth byte of
// each word overwritten by the next pixel, and the last pixel alone, so that nothing past the run
// is written; `wide_reads` says the byte after each pixel read is there to be read.
template <size_t bytes>
void CopyRun(const uint8_t* from, ptrdiff_t from_step, uint8_t* to, int count, bool wide_reads) {
  if (from_step == static_cast<ptrdiff_t>(bytes)) {
    std::memcpy(to, from, static_cast<size_t>(count) * bytes);
    return;
  }
  int i = 0;
  if constexpr (bytes == 3) {
    if (wide_reads) {
      for (; i + 1 < count; ++i, from += from_step, to += bytes) {
        uint32_t word = 0;
        std::memcpy(&word, from, sizeof word);
        std::memcpy(to, &word, sizeof word);
      }
    }
  }
  for (; i < count; ++i, from += from_step, to += bytes) std::memcpy(to, from, bytes);
}

// Places stored rows y_begin..y_end-1 (row y_begin at `rows`) as runs of consecutive pixels of
// the upright picture, each read in the order it is written. Quarter turns walk the source in
// square tiles, a stored column of a tile becoming a run of an upright row, so that the rows read
// stay in the cache; a 20-megapixel photograph would otherwise miss it on every pixel.
template <size_t bytes>
void TurnRows(const uint8_t* rows, size_t stride, int y_begin, int y_end, int w, const Steps& steps,
              uint8_t* out) {
  constexpr int kTile = 64;
  const auto pixel = [&](int x, int y) {
    return rows + static_cast<size_t>(y - y_begin) * stride + static_cast<size_t>(x) * bytes;
  };
  const auto place = [&](int x, int y) {
    return out + steps.origin + static_cast<ptrdiff_t>(x) * steps.step_x +
           static_cast<ptrdiff_t>(y) * steps.step_y;
  };
  const auto signed_stride = static_cast<ptrdiff_t>(stride);
  const auto signed_bytes = static_cast<ptrdiff_t>(bytes);
  if (std::abs(steps.step_y) < std::abs(steps.step_x)) {
    const bool down = steps.step_y > 0;
    for (int ty = y_begin; ty < y_end; ty += kTile) {
      const int tile_end = std::min(y_end, ty + kTile);
      const int y0 = down ? ty : tile_end - 1;
      for (int x = 0; x < w; ++x) {
        // The last pixel of the last row may be the last byte of the rows.
        CopyRun<bytes>(pixel(x, y0), down ? signed_stride : -signed_stride, place(x, y0),
                       tile_end - ty, x + 1 < w);
      }
    }
  } else {
    const bool right = steps.step_x > 0;
    for (int y = y_begin; y < y_end; ++y) {
      const int x0 = right ? 0 : w - 1;
      CopyRun<bytes>(pixel(x0, y), right ? signed_bytes : -signed_bytes, place(x0, y), w,
                     y + 1 < y_end);
    }
  }
}

template <size_t bytes>
void Turn(const uint8_t* rows, size_t stride, int first, int count, int w, int h, int orientation,
          TBitmap& out) {
  const Steps steps = StepsOf(orientation, w, h, bytes, out.Stride());
  TurnRows<bytes>(rows, stride, first, first + count, w, steps, out.ScanLine(0));
}

}  // namespace

void OrientRows(const uint8_t* rows, size_t stride, int first, int count, int width, int height,
                int orientation, TBitmap& out) {
  if (count <= 0 || width <= 0) return;
  switch (out.BitCount() / 8) {
    case 1:
      Turn<1>(rows, stride, first, count, width, height, orientation, out);
      break;
    case 2:
      Turn<2>(rows, stride, first, count, width, height, orientation, out);
      break;
    case 3:
      Turn<3>(rows, stride, first, count, width, height, orientation, out);
      break;
    default:
      Turn<4>(rows, stride, first, count, width, height, orientation, out);
      break;
  }
}

TBitmap OrientBitmap(TBitmap picture, int orientation) {
  if (orientation <= 1 || orientation > 8 || picture.Empty()) return picture;
  const TPixelFormat format = picture.PixelFormat();
  const int bits = picture.BitCount();
  if (bits < 8) {
    picture.SetPixelFormat(TPixelFormat::pf8bit);
    TBitmap turned = OrientBitmap(std::move(picture), orientation);
    turned.SetPixelFormat(format);
    return turned;
  }
  const bool swap = OrientationSwapsAxes(orientation);
  const bool custom = format == TPixelFormat::pfCustom;
  TBitmap out(swap ? picture.Height() : picture.Width(), swap ? picture.Width() : picture.Height(),
              custom ? (bits == 16 ? TPixelFormat::pf16bit : TPixelFormat::pf32bit) : format);
  if (custom) out.SetCustomFormat(bits, picture.Masks());
  out.SetPalette(picture.Palette());
  // Bands of rows go to the cores at the same time: each stored pixel has its own place in the
  // result, so no two bands write the same bytes.
  ForEachRowBand(static_cast<size_t>(picture.Height()), static_cast<size_t>(picture.Width()),
                 [&](size_t first, size_t count) {
                   OrientRows(picture.ScanLine(static_cast<int>(first)), picture.Stride(),
                              static_cast<int>(first), static_cast<int>(count), picture.Width(),
                              picture.Height(), orientation, out);
                 });
  return out;
}

}  // namespace pelora
