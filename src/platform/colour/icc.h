#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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

 private:
  explicit TSRGBConversion(void* transform) : transform_(transform) {}
  void* transform_;
};

// The profile's own description ("Adobe RGB (1998)"), or empty when it cannot be read.
std::string IccDescription(const uint8_t* profile, size_t size);

// CMYK without a profile, by the plain formula: each of red, green and blue is what its
// complementary ink and black leave of white. Writes blue-green-red.
void PlainCMYKToBGR(const uint8_t* in, uint8_t* out, size_t pixels, bool inverted);

}  // namespace pelora
