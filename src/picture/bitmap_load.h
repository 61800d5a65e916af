#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/bitmap/bitmap.h"
#include "platform/stream/stream.h"

namespace pelora {

// The plain loader of Windows bitmap files into a platform bitmap: the program's own DIB reader
// (as TBitmapEX), believing every byte from the pixel offset to the end of the stream rather
// than the size the file header states. A refused file leaves the bitmap as it was.
void LoadBitmapFromStream(TBitmap& bitmap, TStream& stream);
void LoadBitmapFromFile(TBitmap& bitmap, const std::string& path);

// A Windows bitmap file of 24-bit rows that the program's own reader (TBitmapEX) takes as they
// are stored, read a band of rows at a time: work that needs only a few rows at once can take the
// picture without holding it whole.
class TBitmapFileRows {
 public:
  // The file's rows when the own reader would load it row for row into a 24-bit bitmap
  // (uncompressed, every row in the file, within the pixel limit); nullopt for any other file,
  // and for one that cannot be opened, which is then left to the loader and its error.
  static std::optional<TBitmapFileRows> Open(const std::string& path);
  // The same for the bytes of such a file, from the stream's position on.
  static std::optional<TBitmapFileRows> FromStream(std::unique_ptr<TStream> stream);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bytes of a stored row, padding included.
  size_t Stride() const { return stride_; }
  // Reads `count` rows from row `first` (row 0 is the top) into `into`, Stride() bytes apart.
  // Raises EStreamError for rows outside the picture, and when the file no longer holds them.
  void Read(int first, int count, uint8_t* into);

 private:
  TBitmapFileRows(std::unique_ptr<TStream> file, int width, int height, bool bottom_up);

  std::unique_ptr<TStream> file_;
  int width_ = 0;
  int height_ = 0;
  size_t stride_ = 0;
  bool bottom_up_ = true;
  int64_t pixels_at_ = 0;
};

// Writes a 24-bit Windows bitmap file of width × height into `out` from its position on, as
// TBitmap::SaveToStream writes the same picture, from rows that come a band at a time: `fill`
// gets a function to hand each band to (`count` rows from row `first` down, `stride` bytes apart,
// width × 3 bytes each) and must hand over every row once, in any order. Raises EStreamError for
// rows outside the picture and when rows are missing.
using TBitmapRowsTaker =
    std::function<void(int first, int count, const uint8_t* rows, size_t stride)>;
void WriteBitmapRows(TStream& out, int width, int height,
                     const std::function<void(const TBitmapRowsTaker& take)>& fill);

}  // namespace pelora
