/*
 * Lists the four codecs in one table and sends encoding, decoding and metadata reading to each
 * codec's own functions. It also converts between the 24-bit B,G,R bitmap and the packed RGB
 * buffers the libraries take. Decoding a source picture reads its pixels and, separately, its
 * facts. It then converts the colours to sRGB from the ICC or code-point profile and turns the
 * picture upright. A round trip encodes, passes the bytes through a temporary file and decodes
 * them back. The quality search encodes at trial qualities, checking the stop token before each
 * trial.
 */
#include "platform/codec/codec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include "platform/bitmap/orientation.h"
#include "platform/cancel.h"
#include "platform/codec/codec_libraries.h"
#include "platform/colour/icc.h"
#include "platform/jpeg/jpeg_codec.h"
#include "platform/jpeg/jpeg_preview.h"

namespace pelora {

namespace {

// JPEG's quality 0 codes as 1 (libjpeg's lowest), so the search starts at 1.
constexpr std::array<TCodecInfo, 4> kCodecs = {{
    {TCodec::kJpeg, "jpeg", ".jpg", "JPEG", 1},
    {TCodec::kWebP, "webp", ".webp", "WebP", 0},
    {TCodec::kAvif, "avif", ".avif", "AVIF", 0},
    {TCodec::kJxl, "jxl", ".jxl", "JPEG XL", 0},
}};

}  // namespace

std::span<const TCodecInfo> Codecs() {
  return kCodecs;
}

const TCodecInfo& CodecInfo(TCodec codec) {
  // Indexes the table by enum value, so TCodec's values must be 0 to 3 in the table's order.
  return kCodecs[static_cast<size_t>(codec)];
}

// Exact, case-sensitive match on the short name; std::nullopt when nothing matches.
std::optional<TCodec> CodecByName(std::string_view name) {
  for (const TCodecInfo& info : kCodecs) {
    if (info.name == name) return info.codec;
  }
  return std::nullopt;
}

int CodecThreads() {
  // hardware_concurrency may report 0, so the result is at least 1.
  return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

int AvifQuantizer(int quality) {
  // Quality is clamped to 0..100 and mapped linearly onto 63..0 with rounding.
  return ((100 - std::clamp(quality, 0, 100)) * 63 + 50) / 100;
}

// Quality 100 gives distance 0. From 30 to 99 the distance falls linearly: 90 gives 1.0 and 30
// gives 6.4. Below 30 it grows exponentially; quality 0 would give about 45.5 and is capped at 25.
double JxlDistance(int quality) {
  const int q = std::clamp(quality, 0, 100);
  if (q >= 100) return 0.0;
  if (q >= 30) return 0.1 + (100 - q) * 0.09;
  return std::min(25.0, 6.4 + std::pow(2.5, (30 - q) / 5.0) / 6.25);
}

TRGBPixels NewRGBPixels(int64_t width, int64_t height, int channels, int64_t pixel_limit) {
  // The size is checked against the limit before anything is allocated. Rows are packed with no
  // padding, and resize fills the buffer with zeros.
  CheckPixelAllocation(width, height, 8 * channels, pixel_limit);
  TRGBPixels pixels;
  pixels.width = static_cast<int>(width);
  pixels.height = static_cast<int>(height);
  pixels.channels = channels;
  pixels.row_bytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
  pixels.bytes.resize(pixels.row_bytes * static_cast<size_t>(height));
  return pixels;
}

TRGBPixels RGBOf(const TBitmap& picture24) {
  TRGBPixels pixels = NewRGBPixels(picture24.Width(), picture24.Height(), 3, PicturePixelLimit());
  for (int y = 0; y < pixels.height; ++y) {
    const uint8_t* in = picture24.ScanLine(y);
    uint8_t* out = pixels.bytes.data() + static_cast<size_t>(y) * pixels.row_bytes;
    for (int x = 0; x < pixels.width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return pixels;
}

// Blends any alpha over white with rounding, and writes channel c to byte 2−c for B,G,R order. For
// example, value 100 at alpha 128 gives (12800 + 32385 + 127)/255 = 177, and alpha 0 gives 255.
TBitmap BitmapOf(const TRGBPixels& pixels) {
  TBitmap picture(pixels.width, pixels.height, TPixelFormat::pf24bit);
  const bool alpha = pixels.channels == 4;
  for (int y = 0; y < pixels.height; ++y) {
    const uint8_t* in = pixels.bytes.data() + static_cast<size_t>(y) * pixels.row_bytes;
    uint8_t* out = picture.ScanLine(y);
    for (int x = 0; x < pixels.width; ++x, in += pixels.channels, out += 3) {
      const int a = alpha ? in[3] : 255;
      for (int c = 0; c < 3; ++c) {
        out[2 - c] = static_cast<uint8_t>((in[c] * a + 255 * (255 - a) + 127) / 255);
      }
    }
  }
  return picture;
}

std::vector<uint8_t> EncodePicture(TCodec codec, const TBitmap& picture, int quality) {
  TBitmap converted;
  // `pixels` is either `picture` itself or `converted`, so `converted` must outlive every use of
  // `pixels`.
  const TBitmap& pixels = picture.As24Bit(converted);
  switch (codec) {
    case TCodec::kJpeg: {
      TJPEGCompressSettings settings;
      settings.quality = static_cast<uint8_t>(std::clamp(quality, 0, 100));
      return CompressJPEG(pixels, settings);
    }
    case TCodec::kWebP:
      return EncodeWebP(pixels, quality);
    case TCodec::kAvif:
      return EncodeAvif(pixels, quality);
    case TCodec::kJxl:
      return EncodeJxl(pixels, quality);
  }
  // Reached only for a TCodec value none of the cases name.
  throw ECodecError("Unknown codec");
}

TSourceFacts SourceFacts(TCodec codec, const uint8_t* data, size_t size) {
  switch (codec) {
    case TCodec::kWebP:
      return WebPFacts(data, size);
    case TCodec::kAvif:
      return AvifFacts(data, size);
    case TCodec::kJxl:
      return JxlFacts(data, size);
    // There is no facts reader for JPEG here, so JPEG throws like an unknown codec.
    case TCodec::kJpeg:
      break;
  }
  throw ECodecError("Unknown codec");
}

// For the other codecs, the ICC block is preferred over the code-point profile. Orientation stays
// 1 when it is not followed.
TBitmap DecodeSourcePicture(TCodec codec, const uint8_t* data, size_t size,
                            bool follow_orientation) {
  std::vector<uint8_t> profile;
  TBitmap picture;
  int orientation = 1;
  if (codec == TCodec::kJxl) {
    // libjxl turns and chooses the colours itself where it can.
    picture = DecodeJxl(data, size, PicturePixelLimit(), !follow_orientation, &profile);
  } else {
    picture = DecodePicture(codec, data, size);
    TSourceFacts facts = SourceFacts(codec, data, size);
    profile = facts.blocks.icc.empty() ? std::move(facts.code_point_profile)
                                       : std::move(facts.blocks.icc);
    orientation = follow_orientation ? facts.orientation : 1;
  }
  // Colours are converted before the picture is turned; the profile does not depend on
  // orientation.
  ConvertToSRGB(picture, profile.data(), profile.size());
  return OrientBitmap(std::move(picture), orientation);
}

TBitmap DecodePicture(TCodec codec, const uint8_t* data, size_t size, int64_t pixel_limit) {
  switch (codec) {
    case TCodec::kJpeg: {
      TBitmap decoded = DecodeJPEG(data, size, TJPEGDecodeSettings{}).picture;
      // A grayscale file decodes to 8 bits; the comparison shows colours.
      decoded.SetPixelFormat(TPixelFormat::pf24bit);
      return decoded;
    }
    case TCodec::kWebP:
      return DecodeWebP(data, size, pixel_limit);
    case TCodec::kAvif:
      return DecodeAvif(data, size, pixel_limit);
    case TCodec::kJxl:
      return DecodeJxl(data, size, pixel_limit);
  }
  throw ECodecError("Unknown codec");
}

TCodecRoundTrip CodecRoundTrip(TCodec codec, const TBitmap& picture, int quality) {
  TCodecRoundTrip trip;
  // The callback receives the bytes read back from the temporary file, decodes them and keeps
  // them. `file_size` comes from PassThroughTemporaryFile itself.
  trip.file_size =
      PassThroughTemporaryFile(EncodePicture(codec, picture, quality), CodecInfo(codec).extension,
                               [&](std::vector<uint8_t> back) {
                                 trip.rendition = DecodePicture(codec, back.data(), back.size());
                                 trip.file = std::move(back);
                               });
  return trip;
}

TTargetQuality FindCodecQuality(TCodec codec, const TBitmap& picture, int64_t max_bytes,
                                const std::stop_token& stop) {
  // A 24-bit copy is made once here rather than in every trial.
  TBitmap converted;
  const TBitmap& pixels = picture.As24Bit(converted);
  // Searches from the codec's lowest quality up to 100. Each trial first checks `stop` and then
  // returns the encoded size. An ECancelled raised there leaves the search and this function.
  return FindHighestQualityWithin(
      CodecInfo(codec).lowest_quality, 100, max_bytes, [&](int quality) {
        ThrowIfStopped(stop);
        return static_cast<int64_t>(EncodePicture(codec, pixels, quality).size());
      });
}

}  // namespace pelora
