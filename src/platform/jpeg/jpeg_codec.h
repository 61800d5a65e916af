#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/bitmap/bitmap.h"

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
};

struct TJPEGHeader {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = false;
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

// Reads the frame header only.
TJPEGHeader ReadJPEGHeader(const uint8_t* data, size_t size);

struct TJPEGDecodeResult {
  TBitmap picture;
  int warnings = 0;
  std::string first_warning;
};

// Decodes to a 24-bit bitmap, or to an 8-bit bitmap with libjpeg's colour map when the
// settings ask for 8 bits or the output is grayscale.
TJPEGDecodeResult DecodeJPEG(const uint8_t* data, size_t size, const TJPEGDecodeSettings& settings,
                             const TJPEGProgressFn& progress = {}, const TJPEGPassFn& pass = {},
                             const TJPEGRowsFn& rows = {});

}  // namespace pelora
