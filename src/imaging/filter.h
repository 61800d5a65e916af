#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "platform/bitmap/bitmap.h"
#include "platform/cancel.h"

namespace pelora {

class TFilterWindow;

// Runs `fn(uint8_t* out, int x, int y, TFilterWindow& window)` for every pixel of a 24-bit
// source, top row first and left to right, and returns the 24-bit picture of what it wrote.
// Only eleven rows of the source are held at a time. Nothing for a source that is not pf24bit
// or is empty. Raises ECancelled at the next row once `stop` is asked for.
template <class PixelFn>
std::optional<TBitmap> FilterBitmap(const TBitmap& source, PixelFn&& fn,
                                    const std::stop_token& stop = {});

// The source rows y − 5 .. y + 5 around the pixel a filter computes, each a working copy with
// five black pixels on either side, and rows beyond the picture black; so a pixel function may
// read any pixel within five of (x, y) without a bounds test. Pixel functions may change the
// working copies (error diffusion does); later pixels see the change.
class TFilterWindow {
 public:
  static constexpr int kReach = 5;
  static constexpr int kRows = 2 * kReach + 1;

  explicit TFilterWindow(const TBitmap& source);

  // The pixel (x + dx, y + dy) as blue, green, red; |dx|, |dy| ≤ 5.
  uint8_t* At(int dx, int dy) const { return rows_[kReach + dy] + offset_ + 3 * dx; }

 private:
  template <class PixelFn>
  friend std::optional<TBitmap> FilterBitmap(const TBitmap&, PixelFn&&, const std::stop_token&);

  // Positions the window at row 0, column 0.
  void Start();
  // Moves to the next pixel of the row.
  void Step() { offset_ += 3; }
  // Drops the top row, moves the others up and loads source row y + 6; back to column 0.
  void NextRow();
  void Load(uint8_t* buffer, int row) const;

  const TBitmap& source_;
  size_t row_bytes_;
  int next_row_ = 0;
  std::vector<uint8_t> storage_;
  std::array<uint8_t*, kRows> rows_{};
  // Byte offset of the current pixel in every row buffer (past the five-pixel margin).
  size_t offset_ = 3 * kReach;
};

template <class PixelFn>
std::optional<TBitmap> FilterBitmap(const TBitmap& source, PixelFn&& fn,
                                    const std::stop_token& stop) {
  if (source.PixelFormat() != TPixelFormat::pf24bit || source.Empty() || source.Bits() == nullptr)
    return std::nullopt;
  TBitmap dest(source.Width(), source.Height(), TPixelFormat::pf24bit);
  TFilterWindow window(source);
  window.Start();
  const int w = source.Width();
  const int h = source.Height();
  for (int y = 0; y < h; ++y) {
    ThrowIfStopped(stop);
    uint8_t* out = dest.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      fn(out + 3 * static_cast<size_t>(x), x, y, window);
      window.Step();
    }
    window.NextRow();
  }
  return dest;
}

}  // namespace pelora
