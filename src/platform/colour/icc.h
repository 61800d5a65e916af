#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// How the pixels handed to a colour conversion are laid out.
enum class TColourData {
  kBGR,           // 3 bytes a pixel, blue first (our 24-bit rows)
  kBGRQuad,       // 4 bytes a pixel, blue first, the fourth untouched (palette entries)
  kGrey,          // 1 byte a pixel
  kCMYK,          // 4 bytes a pixel, 255 = full ink
  kCMYKInverted,  // 4 bytes a pixel, 0 = full ink (Adobe's JPEGs)
};

// A conversion from an embedded ICC profile to sRGB (perceptual intent) by Little CMS. RGB and
// CMYK data come out as blue-green-red, grey data as grey with the sRGB tone curve.
class TSRGBConversion {
 public:
  // None when the profile cannot be read or describes another colour model than the data.
  static std::unique_ptr<TSRGBConversion> Make(const uint8_t* profile, size_t size,
                                               TColourData data);
  TSRGBConversion(const TSRGBConversion&) = delete;
  TSRGBConversion& operator=(const TSRGBConversion&) = delete;
  ~TSRGBConversion();

  // Converts `pixels` pixels from `in` to `out` (which may be `in` when both layouts have the
  // same size).
  void Convert(const uint8_t* in, uint8_t* out, size_t pixels) const;

  // Converts `rows` rows of `width` pixels, row i at `in + i * in_stride` to `out + i *
  // out_stride` (the same rows when `in` is `out`). A large block is split into bands of rows
  // converted at the same time, one for each core.
  void ConvertRows(const uint8_t* in, size_t in_stride, uint8_t* out, size_t out_stride,
                   size_t width, size_t rows) const;

  // Whether the conversion runs as curves and a matrix of its own (see TMatrixShaper).
  bool UsesMatrixShaper() const { return shaper_ != nullptr; }

  // A matrix-shaper profile's conversion done in the few steps it is made of: each channel
  // through its tone curve to linear light, one 3 × 3 matrix to sRGB's linear light, the sRGB
  // curve back by a table. Little CMS gives the curves and matrices; the per-pixel work is a
  // fraction of Little CMS's own.
  struct TMatrixShaper;

 private:
  TSRGBConversion(void* transform, std::unique_ptr<const TMatrixShaper> shaper);
  void* transform_;
  std::unique_ptr<const TMatrixShaper> shaper_;
};

// Converts a 24-bit picture from an RGB profile to sRGB; a picture whose profile is none, cannot
// be read or is not RGB stays as it is.
void ConvertToSRGB(TBitmap& picture24, const uint8_t* profile, size_t size);

// A profile for colours given as code points (ITU-T H.273: colour primaries and transfer
// characteristics, as AVIF's nclx box and video streams give them) instead of an ICC profile,
// described as "primaries P, transfer T"; empty when they describe sRGB or unspecified colours,
// or colours of high dynamic range (PQ, HLG), which need tone mapping rather than a profile.
std::vector<uint8_t> CodePointProfile(int primaries, int transfer);

// The profile's own description ("Adobe RGB (1998)"), or empty when it cannot be read.
std::string IccDescription(const uint8_t* profile, size_t size);

// CMYK without a profile, by the plain formula: each of red, green and blue is what its
// complementary ink and black leave of white. Writes blue-green-red.
void PlainCMYKToBGR(const uint8_t* in, uint8_t* out, size_t pixels, bool inverted);

}  // namespace pelora
