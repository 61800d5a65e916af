#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/bitmap/bitmap.h"
#include "platform/cancel.h"

namespace pelora {

// A source position computed by a mapping; outside the source picture means "no pixel".
struct TSourcePos {
  int32_t x;
  int32_t y;
};

// A mapping from a destination pixel to a source pixel. A mapping that declares
// `static constexpr bool kAlwaysInside = true` promises never to leave the source, which spares
// the test per pixel; one that declares `kRowWise = true` reads each destination row from one
// source row, so the rows are best written whole rather than in tiles.
template <class Map>
concept TPixelMap = requires(Map& map, int x, int y) {
  { map(x, y) } -> std::same_as<TSourcePos>;
};

// An empty bitmap of `like`'s pixel format, channel masks and palette, width × height pixels,
// all zero.
TBitmap MakeBitmapLike(const TBitmap& like, int width, int height);

namespace remap_detail {

template <class Map>
constexpr bool AlwaysInside() {
  if constexpr (requires { Map::kAlwaysInside; }) {
    return Map::kAlwaysInside;
  } else {
    return false;
  }
}

template <class Map>
constexpr bool RowWise() {
  if constexpr (requires { Map::kRowWise; }) {
    return Map::kRowWise;
  } else {
    return false;
  }
}

// Scan-line addresses collected once, so the pixel loops never compute a row address.
template <class Byte>
std::vector<Byte*> RowTable(Byte* base, size_t stride, int height) {
  std::vector<Byte*> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] = base + stride * static_cast<size_t>(y);
  return rows;
}

// Copies one pixel of `Bits` bits between packed rows (1 and 4 bits: most significant first).
template <int Bits>
struct PixelCopy {
  static void Copy(uint8_t* dst, int dx, const uint8_t* src, int sx) {
    constexpr int kBytes = Bits / 8;
    std::memcpy(dst + static_cast<size_t>(dx) * kBytes, src + static_cast<size_t>(sx) * kBytes,
                kBytes);
  }
  static void Fill(uint8_t* dst, int dx, uint32_t value) {
    constexpr int kBytes = Bits / 8;
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    std::memcpy(dst + static_cast<size_t>(dx) * kBytes, bytes, kBytes);
  }
};

template <>
struct PixelCopy<1> {
  static void Put(uint8_t* dst, int dx, uint32_t bit) {
    const auto mask = static_cast<uint8_t>(0x80u >> (dx & 7));
    uint8_t& b = dst[dx >> 3];
    b = static_cast<uint8_t>((b & ~mask) | (bit ? mask : 0));
  }
  static void Copy(uint8_t* dst, int dx, const uint8_t* src, int sx) {
    Put(dst, dx, (src[sx >> 3] >> (7 - (sx & 7))) & 1u);
  }
  static void Fill(uint8_t* dst, int dx, uint32_t value) { Put(dst, dx, value & 1u); }
};

template <>
struct PixelCopy<4> {
  static void Put(uint8_t* dst, int dx, uint32_t nibble) {
    uint8_t& b = dst[dx >> 1];
    b = (dx & 1) ? static_cast<uint8_t>((b & 0xF0) | nibble)
                 : static_cast<uint8_t>((b & 0x0F) | (nibble << 4));
  }
  static void Copy(uint8_t* dst, int dx, const uint8_t* src, int sx) {
    const uint8_t b = src[sx >> 1];
    Put(dst, dx, (sx & 1) ? (b & 0x0Fu) : (b >> 4));
  }
  static void Fill(uint8_t* dst, int dx, uint32_t value) { Put(dst, dx, value & 0x0Fu); }
};

// Square tiles keep the source rows a quarter turn or a rotation reads within the cache.
inline constexpr int kTile = 32;

template <int Bits, class Map>
void RemapPixels(const TBitmap& src, TBitmap& dst, uint32_t background, Map& map,
                 const std::stop_token& stop) {
  const std::vector<const uint8_t*> in = RowTable(src.Bits(), src.Stride(), src.Height());
  const std::vector<uint8_t*> out = RowTable(dst.Bits(), dst.Stride(), dst.Height());
  const auto sw = static_cast<uint32_t>(src.Width());
  const auto sh = static_cast<uint32_t>(src.Height());
  const int w = dst.Width();
  const int h = dst.Height();
  const int tile_w = RowWise<Map>() ? w : kTile;
  const int tile_h = RowWise<Map>() ? 1 : kTile;
  for (int ty = 0; ty < h; ty += tile_h) {
    ThrowIfStopped(stop);
    const int y_end = std::min(h, ty + tile_h);
    for (int tx = 0; tx < w; tx += tile_w) {
      const int x_end = std::min(w, tx + tile_w);
      for (int y = ty; y < y_end; ++y) {
        uint8_t* row = out[static_cast<size_t>(y)];
        for (int x = tx; x < x_end; ++x) {
          const TSourcePos p = map(x, y);
          if (AlwaysInside<Map>() ||
              (static_cast<uint32_t>(p.x) < sw && static_cast<uint32_t>(p.y) < sh)) {
            PixelCopy<Bits>::Copy(row, x, in[static_cast<size_t>(p.y)], p.x);
          } else {
            PixelCopy<Bits>::Fill(row, x, background);
          }
        }
      }
    }
  }
}

}  // namespace remap_detail

// Makes a new bitmap of width × height and fills each pixel from the source pixel the mapping
// names (nearest pixel, no interpolation), or with `background` (in the destination's own
// pixel format) where it names none. A device-dependent source is read as 24 bits per pixel;
// any other keeps its pixel format and palette. Nothing for an empty source or a size below 1.
// Raises ECancelled at the next band of rows once `stop` is asked for.
template <TPixelMap Map>
std::optional<TBitmap> RemapBitmap(const TBitmap& source, int width, int height,
                                   uint32_t background, Map map, const std::stop_token& stop = {}) {
  if (source.Empty() || source.Bits() == nullptr || width < 1 || height < 1) return std::nullopt;
  std::optional<TBitmap> converted;
  if (source.HandleType() == THandleType::bmDDB) {
    converted.emplace(source);
    converted->SetPixelFormat(TPixelFormat::pf24bit);
  }
  const TBitmap& work = converted ? *converted : source;
  TBitmap dest = MakeBitmapLike(work, width, height);
  switch (work.BitCount()) {
    case 1:
      remap_detail::RemapPixels<1>(work, dest, background, map, stop);
      break;
    case 4:
      remap_detail::RemapPixels<4>(work, dest, background, map, stop);
      break;
    case 8:
      remap_detail::RemapPixels<8>(work, dest, background, map, stop);
      break;
    case 16:
      remap_detail::RemapPixels<16>(work, dest, background, map, stop);
      break;
    case 24:
      remap_detail::RemapPixels<24>(work, dest, background, map, stop);
      break;
    case 32:
      remap_detail::RemapPixels<32>(work, dest, background, map, stop);
      break;
    default:
      break;
  }
  return dest;
}

}  // namespace pelora
