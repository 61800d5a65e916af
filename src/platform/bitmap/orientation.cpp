#include "platform/bitmap/orientation.h"

#include <algorithm>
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

// Copies whole pixels of `bytes` bytes, source rows y_begin..y_end-1. Quarter turns walk the
// source in square tiles so that both the rows read and the rows written stay in the cache; a
// 20-megapixel photograph would otherwise miss it on every pixel written.
template <size_t bytes>
void TurnRows(const TBitmap& in, TBitmap& out, int orientation, int y_begin, int y_end, int tile) {
  const int w = in.Width();
  const int h = in.Height();
  for (int ty = y_begin; ty < y_end; ty += tile) {
    const int tile_end = std::min(y_end, ty + tile);
    for (int tx = 0; tx < w; tx += tile) {
      const int x_end = std::min(w, tx + tile);
      for (int y = ty; y < tile_end; ++y) {
        const uint8_t* row = in.ScanLine(y);
        for (int x = tx; x < x_end; ++x) {
          const Placement p = Place(orientation, x, y, w, h);
          std::memcpy(out.ScanLine(p.out_y) + static_cast<size_t>(p.out_x) * bytes,
                      row + static_cast<size_t>(x) * bytes, bytes);
        }
      }
    }
  }
}

// Bands of tile rows go to the cores at the same time: each source pixel has its own place in
// the result, so no two bands write the same bytes.
template <size_t bytes>
void Turn(const TBitmap& in, TBitmap& out, int orientation) {
  constexpr int kTile = 64;
  const int h = in.Height();
  const size_t tile_rows = (static_cast<size_t>(h) + kTile - 1) / kTile;
  ForEachRowBand(tile_rows, static_cast<size_t>(in.Width()) * kTile,
                 [&](size_t first, size_t count) {
                   TurnRows<bytes>(in, out, orientation, static_cast<int>(first) * kTile,
                                   std::min(h, static_cast<int>(first + count) * kTile), kTile);
                 });
}

}  // namespace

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
  switch (bits / 8) {
    case 1:
      Turn<1>(picture, out, orientation);
      break;
    case 2:
      Turn<2>(picture, out, orientation);
      break;
    case 3:
      Turn<3>(picture, out, orientation);
      break;
    default:
      Turn<4>(picture, out, orientation);
      break;
  }
  return out;
}

}  // namespace pelora
