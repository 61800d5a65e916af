#pragma once

#include <cstdint>
#include <vector>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// Reads a picture of any pixel format row by row as blue, green, red bytes. A 24-bit picture is
// read in place, a palette picture is expanded one row at a time, and any other format is
// converted once, so comparing two large pictures costs no whole copy in the usual cases.
class TBgrRows {
 public:
  explicit TBgrRows(const TBitmap& picture);
  TBgrRows(const TBgrRows&) = delete;
  TBgrRows& operator=(const TBgrRows&) = delete;

  int Width() const { return picture_->Width(); }
  int Height() const { return picture_->Height(); }
  // Valid until the next call.
  const uint8_t* Row(int y) { return Row(y, 0, Width()); }
  // Pixels x0 .. x0 + count - 1 of row y only.
  const uint8_t* Row(int y, int x0, int count);
  // Asks the memory for the bytes Row(y, x0, count) will read, so that a reader going down a
  // narrow strip, which the processor cannot foresee, does not wait for each row.
  void Prefetch(int y, int x0, int count) const;

 private:
  const TBitmap* picture_;
  TBitmap converted_;
  std::vector<uint8_t> row_;
  std::vector<TRGBQuad> palette_;  // all 256 entries for an 8-bit picture, black past the table
};

// The picture in a format TBgrRows reads without converting it: the picture itself when it has
// 8 or 24 bits, else its 24-bit copy made in `converted`. Work that reads one picture through
// several readers (one a thread) converts it once, here.
const TBitmap& ReadableByRows(const TBitmap& picture, TBitmap& converted);

}  // namespace pelora
