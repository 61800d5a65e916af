#pragma once

// The codecs a picture can be compared in, each through its reference library: JPEG
// (libjpeg-turbo), WebP (libwebp, lossy, default method), AVIF (libavif with its default AV1
// encoder, 4:2:0, 8 bits) and JPEG XL (libjxl, VarDCT, default effort). Every codec takes the
// quality scale 0..100 of its reference command-line tool, and every figure comes from a real
// file written to the temporary folder and read back.
//
// Use:
//   const std::optional<TCodec> codec = CodecByName("webp");
//   const TCodecRoundTrip r = CodecRoundTrip(*codec, picture, 75);  // r.file_size, r.rendition
//   const TTargetQuality t = FindCodecQuality(*codec, picture, 20000);  // t.quality

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "platform/bitmap/bitmap.h"
#include "platform/input_limits.h"
#include "platform/jpeg/target_quality.h"
#include "platform/metadata/metadata.h"

namespace pelora {

// Raised for every failure of the WebP, AVIF and JPEG XL codecs, with the codec's name first.
class ECodecError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

enum class TCodec { kJpeg, kWebP, kAvif, kJxl };

struct TCodecInfo {
  TCodec codec;
  std::string_view name;       // as the command line names it: "jpeg", "webp", "avif", "jxl"
  std::string_view extension;  // of its files, with the dot
  std::string_view title;      // as menus show it
  int lowest_quality;          // the lowest quality that differs from the one below
};

// Every codec, in the order the comparison lists them.
std::span<const TCodecInfo> Codecs();
const TCodecInfo& CodecInfo(TCodec codec);
std::optional<TCodec> CodecByName(std::string_view name);

// Worker threads AVIF and JPEG XL use for coding: one per processor.
int CodecThreads();

// The AV1 quantizer of AVIF quality 0..100, used as both the lowest and the highest quantizer:
// ((100 - quality) * 63 + 50) / 100, as libavif 1.x maps its quality.
int AvifQuantizer(int quality);
// The JPEG XL distance of quality 0..100 as cjxl -q gives it (0 for 100, which is lossless),
// held to the library's largest distance, 25, below quality 5.
double JxlDistance(int quality);

// The picture's pixels (any format, taken as 24-bit colours) coded at `quality` (0..100).
std::vector<uint8_t> EncodePicture(TCodec codec, const TBitmap& picture, int quality);
// A file of the codec decoded to a 24-bit bitmap (transparency composed over white) as the
// codec's reference decoder renders it. The bytes are treated as hostile: the picture size
// passes the pixel guard before any pixel is allocated, and a damaged or cut-short file raises
// ECodecError (EJPEGError for JPEG), EBitmapSizeError for a size beyond the guard. The WebP,
// AVIF and JPEG XL decoders hold the picture to `pixel_limit` (a test passes a smaller one);
// the JPEG decoder to PicturePixelLimit().
TBitmap DecodePicture(TCodec codec, const uint8_t* data, size_t size,
                      int64_t pixel_limit = PicturePixelLimit());

// What a WebP, AVIF or JPEG XL file carries besides its pixels: the metadata blocks (WebP's
// EXIF, ICCP and XMP chunks; AVIF's; a JPEG XL file's own ICC profile) and the orientation
// (WebP's EXIF, AVIF's irot and imir, JPEG XL's header).
struct TSourceFacts {
  TEmbeddedMetadata blocks;
  int orientation = 1;
  // Without an ICC profile, one made from the colour code points the file gives instead (AVIF's
  // nclx box), when they are not sRGB's; it is used to convert, never counted or kept.
  std::vector<uint8_t> code_point_profile;
};
TSourceFacts SourceFacts(TCodec codec, const uint8_t* data, size_t size);

// A WebP, AVIF or JPEG XL file opened as a source picture: decoded as DecodePicture does, its
// colours converted from its profile to sRGB and, with `follow_orientation`, turned upright.
TBitmap DecodeSourcePicture(TCodec codec, const uint8_t* data, size_t size,
                            bool follow_orientation);

struct TCodecRoundTrip {
  std::vector<uint8_t> file;  // the bytes read back from the file
  int64_t file_size = 0;      // the file's size as the file system reports it
  TBitmap rendition;          // the file decoded, 24-bit
};

// Codes the picture, writes a temporary file "GOMI~n" + extension, reads it back, decodes it and
// deletes it. Raises what coding, the file or decoding raise, leaving no file.
TCodecRoundTrip CodecRoundTrip(TCodec codec, const TBitmap& picture, int quality);

// The highest quality (lowest_quality..100) whose file is at most `max_bytes`, by halving as the
// JPEG target size does. Raises ECancelled before the next coding once `stop` is asked for.
TTargetQuality FindCodecQuality(TCodec codec, const TBitmap& picture, int64_t max_bytes,
                                const std::stop_token& stop = {});

}  // namespace pelora
