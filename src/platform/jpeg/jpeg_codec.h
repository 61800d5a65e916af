#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/bitmap/bitmap.h"
#include "platform/metadata/metadata.h"

namespace pelora {

// Raised for every failure of the JPEG codec; the message is libjpeg's own text.
class EJPEGError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

struct TJPEGCompressSettings {
  uint8_t quality = 90;  // passed to libjpeg as it is; libjpeg limits it to 1..100
  bool grayscale = false;
  bool progressive = false;
  bool optimize = false;  // optimised Huffman tables (a second pass over the coefficients)
};

struct TJPEGDecodeSettings {
  int scale_denom = 1;  // 1, 2, 4 or 8
  bool smoothing = true;
  bool grayscale = false;
  bool eight_bit = false;
  bool fast = false;
  bool progressive_display = false;
  // Turn the picture upright as its EXIF Orientation says.
  bool follow_orientation = true;
};

struct TJPEGHeader {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = false;
  int orientation = 1;  // EXIF Orientation, 1..8 (1 when there is none)
};

// Decoding progress in percent (0..100), called from inside libjpeg; it must not throw.
using TJPEGProgressFn = std::function<void(int percent)>;
// Called after every intermediate pass of a progressive display with the picture so far.
using TJPEGPassFn = std::function<void(const TBitmap& picture)>;
// Called as the rows of a decode in one pass come out: the picture being filled and how many of
// its rows, from the top, are done. Only those rows may be read; it must not throw.
using TJPEGRowsFn = std::function<void(const TBitmap& picture, int rows)>;

// Compresses the bitmap's pixels as 24-bit RGB (other formats are converted first).
std::vector<uint8_t> CompressJPEG(const TBitmap& picture, const TJPEGCompressSettings& settings);

// Hands the compressor its rows top first: puts into `rows` where rows first, first + 1, ... (at
// most `most` of them) are and returns how many it gave (at least one). They stay where they are
// until the next call. It may throw; the compression then ends with that exception.
using TJPEGRowSource = std::function<int(int first, int most, const uint8_t** rows)>;
// Compresses a picture of width × height 24-bit blue-green-red rows that `source` hands out, up
// to `rows_at_once` a call, so that the picture never has to be in memory whole.
std::vector<uint8_t> CompressJPEGRows(int width, int height, const TJPEGRowSource& source,
                                      size_t rows_at_once, const TJPEGCompressSettings& settings);

// Reads the frame header only.
TJPEGHeader ReadJPEGHeader(const uint8_t* data, size_t size);

// The file's EXIF, ICC profile and XMP and the bytes of its metadata segments (EXIF, ICC, XMP,
// comments), from the segments before the first scan.
TEmbeddedMetadata ReadJPEGMetadata(const uint8_t* data, size_t size);

struct TJPEGDecodeResult {
  TBitmap picture;
  int warnings = 0;
  std::string first_warning;
};

// Decodes to a 24-bit bitmap, or to an 8-bit bitmap with libjpeg's colour map when the
// settings ask for 8 bits or the output is grayscale. Colours come out in sRGB: an embedded
// profile that fits the data is converted with the perceptual intent; CMYK and YCCK files
// (Adobe's inverted form recognised by its APP14 segment) are converted through their profile,
// or by the plain formula without one. With `follow_orientation` the picture comes out upright;
// the rows callback is then not called (rows from the top of the stored picture are not rows of
// the upright one), and a pass shows the upright picture so far.
TJPEGDecodeResult DecodeJPEG(const uint8_t* data, size_t size, const TJPEGDecodeSettings& settings,
                             const TJPEGProgressFn& progress = {}, const TJPEGPassFn& pass = {},
                             const TJPEGRowsFn& rows = {});

// Takes decoded rows as they come out: `count` 24-bit blue-green-red rows from row `first` down,
// `stride` bytes apart, valid during the call only.
using TJPEGRowSink = std::function<void(int first, int count, const uint8_t* rows, size_t stride)>;
// The decode of DecodeJPEG for a file whose rows come out of libjpeg as they are shown: 24 bits
// in one pass (no 8 bits, grey or progressive display asked for), no colour profile, no inks and
// no orientation to follow, as in every file the program writes itself. The rows go to `sink` a
// small band at a time, so that the picture is never held whole; they are the rows DecodeJPEG
// gives. Raises EJPEGError for any other file or settings, before any row goes out. Returns the
// size and form of the rows.
TJPEGHeader DecodeJPEGRows(const uint8_t* data, size_t size, const TJPEGDecodeSettings& settings,
                           const TJPEGRowSink& sink);

}  // namespace pelora
