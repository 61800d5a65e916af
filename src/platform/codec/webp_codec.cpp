// WebP through libwebp: lossy at the default method, as `cwebp -q Q` codes, and decoding as
// `dwebp` renders.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <algorithm>
#include <string>

#include "platform/codec/codec.h"
#include "platform/codec/codec_libraries.h"
#include "platform/codec/lazy_library.h"
#include "platform/metadata/exif.h"

namespace pelora {

namespace {

// The WebP functions this file calls, from the library opened at the first picture.
// clang-format off
#define WEBP_FUNCTIONS(X) \
  X(WebPConfigInitInternal) \
  X(WebPDecodeRGBAInto) \
  X(WebPDecodeRGBInto) \
  X(WebPDemuxDelete) \
  X(WebPDemuxGetChunk) \
  X(WebPDemuxInternal) \
  X(WebPDemuxReleaseChunkIterator) \
  X(WebPEncode) \
  X(WebPGetFeaturesInternal) \
  X(WebPMemoryWrite) \
  X(WebPMemoryWriterClear) \
  X(WebPMemoryWriterInit) \
  X(WebPPictureFree) \
  X(WebPPictureImportRGB) \
  X(WebPPictureInitInternal) \
  X(WebPValidateConfig)
// clang-format on
PELORA_LAZY_TABLE(TWebP, WebP, "WebP", WEBP_FUNCTIONS, PELORA_SONAME_WEBP, PELORA_SONAME_WEBPDEMUX)

std::string StatusText(VP8StatusCode status) {
  // Each status of the feature probe becomes the words after "WebP: "; any status not named here
  // gets the general text.
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "the file is damaged";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "the file uses a feature that is not supported";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "the file is cut short";
    default:
      return "the file cannot be decoded";
  }
}

// Both out-of-memory errors share one text, and an error not named here keeps its number in the
// message so it can still be told apart.
std::string EncodeErrorText(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION:
      return "a picture can be at most 16383 pixels wide and high";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
      return "the picture does not fit in a WebP file";
    default:
      return "coding failed (error " + std::to_string(static_cast<int>(error)) + ")";
  }
}

}  // namespace

// The steps run in order: settings made and validated, picture set up with the memory writer as
// its output, pixels imported, then coded. On every path after the writer is attached, `release`
// frees the picture and the writer's buffer before returning or throwing.
std::vector<uint8_t> EncodeWebP(const TBitmap& picture24, int quality) {
  // cwebp's settings: the default preset at the quality, imported straight to YUV.
  WebPConfig config;
  // The quality is clamped first, so 120 codes as 100 and -5 as 0. The Internal entry points take
  // the ABI version that the header's inline init functions would pass themselves.
  if (!WebP().WebPConfigInitInternal(&config, WEBP_PRESET_DEFAULT,
                                     static_cast<float>(std::clamp(quality, 0, 100)),
                                     WEBP_ENCODER_ABI_VERSION) ||
      !WebP().WebPValidateConfig(&config)) {
    throw ECodecError("WebP: invalid settings");
  }
  WebPPicture picture;
  if (!WebP().WebPPictureInitInternal(&picture, WEBP_ENCODER_ABI_VERSION))
    throw ECodecError("WebP: library version mismatch");
  picture.width = picture24.Width();
  picture.height = picture24.Height();
  // WebPEncode hands each piece of output to `picture.writer`, which appends it to the buffer
  // `custom_ptr` points at.
  WebPMemoryWriter writer;
  WebP().WebPMemoryWriterInit(&writer);
  picture.writer = WebP().WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const auto release = [&] {
    WebP().WebPPictureFree(&picture);
    WebP().WebPMemoryWriterClear(&writer);
  };
  const TRGBPixels rgb = RGBOf(picture24);
  const bool ok =
      WebP().WebPPictureImportRGB(&picture, rgb.bytes.data(), static_cast<int>(rgb.row_bytes)) &&
      WebP().WebPEncode(&config, &picture);
  if (!ok) {
    // The error code is kept before `release` frees the picture.
    const WebPEncodingError error = picture.error_code;
    release();
    throw ECodecError("WebP: " + EncodeErrorText(error));
  }
  // The bytes are copied out before `release` frees the writer's buffer.
  std::vector<uint8_t> bytes(writer.mem, writer.mem + writer.size);
  release();
  return bytes;
}

// Only the header is read before the buffer is made, so the size passes the pixel guard before any
// pixel is decoded. Animated files are refused outright. A file with alpha gets four channels,
// which BitmapOf composes over white.
TBitmap DecodeWebP(const uint8_t* data, size_t size, int64_t pixel_limit) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status =
      WebP().WebPGetFeaturesInternal(data, size, &features, WEBP_DECODER_ABI_VERSION);
  if (status != VP8_STATUS_OK) throw ECodecError("WebP: " + StatusText(status));
  if (features.has_animation) throw ECodecError("WebP: animated files are not supported");
  TRGBPixels pixels =
      NewRGBPixels(features.width, features.height, features.has_alpha ? 4 : 3, pixel_limit);
  // The decoder writes into our buffer with its size and row stride, and returns null when
  // decoding fails.
  const auto into = features.has_alpha ? WebP().WebPDecodeRGBAInto : WebP().WebPDecodeRGBInto;
  if (into(data, size, pixels.bytes.data(), pixels.bytes.size(),
           static_cast<int>(pixels.row_bytes)) == nullptr) {
    throw ECodecError("WebP: the file is damaged or cut short");
  }
  return BitmapOf(pixels);
}

// A file the demuxer cannot open gives the defaults: no blocks and orientation 1.
TSourceFacts WebPFacts(const uint8_t* data, size_t size) {
  TSourceFacts facts;
  const WebPData bytes = {data, size};
  WebPDemuxer* demuxer = WebP().WebPDemuxInternal(&bytes, 0, nullptr, WEBP_DEMUX_ABI_VERSION);
  if (demuxer == nullptr) return facts;
  // Each kind's first chunk; a chunk's whole frame is its 8-byte header and its payload padded
  // to an even size.
  const auto chunk = [&](const char* fourcc, std::vector<uint8_t>& block, uint64_t& counted) {
    WebPChunkIterator it;
    // Index 1 asks for the first chunk of that kind; a missing chunk leaves both the block and its
    // count untouched.
    if (!WebP().WebPDemuxGetChunk(demuxer, fourcc, 1, &it)) return;
    block.assign(it.chunk.bytes, it.chunk.bytes + it.chunk.size);
    // The count covers the chunk as stored, not its payload alone: a 5-byte payload counts 8 + 5 +
    // 1 = 14, a 6-byte one 8 + 6 = 14.
    counted = 8 + it.chunk.size + (it.chunk.size & 1);
    WebP().WebPDemuxReleaseChunkIterator(&it);
  };
  chunk("EXIF", facts.blocks.exif, facts.blocks.bytes.exif);
  chunk("ICCP", facts.blocks.icc, facts.blocks.bytes.icc);
  chunk("XMP ", facts.blocks.xmp, facts.blocks.bytes.xmp);
  WebP().WebPDemuxDelete(demuxer);
  // Some writers put JPEG's "Exif\0\0" before the TIFF header.
  static const uint8_t kJpegExifMark[6] = {'E', 'x', 'i', 'f', 0, 0};
  std::vector<uint8_t>& exif = facts.blocks.exif;
  // The prefix is stripped so the block starts at the TIFF header; the counted size still includes
  // it.
  if (exif.size() >= 6 && std::equal(kJpegExifMark, kJpegExifMark + 6, exif.begin())) {
    exif.erase(exif.begin(), exif.begin() + 6);
  }
  // The orientation is read from the stripped block, so a file without an EXIF chunk passes an
  // empty one.
  facts.orientation = ExifOrientation(exif.data(), exif.size());
  return facts;
}

}  // namespace pelora
