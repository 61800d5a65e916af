// AVIF through libavif: its default AV1 encoder at avifenc's default speed, 4:2:0, 8 bits, one
// quantizer as both the lowest and the highest; decoding as `avifdec` renders.
#include <avif/avif.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/codec/codec.h"
#include "platform/codec/codec_libraries.h"
#include "platform/codec/lazy_library.h"
#include "platform/colour/icc.h"

namespace pelora {

namespace {

// The AVIF functions this file calls, from the library opened at the first picture.
// clang-format off
#define AVIF_FUNCTIONS(X) \
  X(avifDecoderCreate) \
  X(avifDecoderDestroy) \
  X(avifDecoderNextImage) \
  X(avifDecoderParse) \
  X(avifDecoderSetIOMemory) \
  X(avifEncoderCreate) \
  X(avifEncoderDestroy) \
  X(avifEncoderWrite) \
  X(avifImageCreate) \
  X(avifImageDestroy) \
  X(avifImageRGBToYUV) \
  X(avifImageYUVToRGB) \
  X(avifRGBImageSetDefaults) \
  X(avifRWDataFree) \
  X(avifResultToString)
// clang-format on
PELORA_LAZY_TABLE(TAvif, Avif, "AVIF", AVIF_FUNCTIONS, PELORA_SONAME_AVIF)

// avifenc's speed when none is asked for.
constexpr int kAvifSpeed = 6;

// Deleters for the libavif handles below. Each one calls the destroy function from the lazily
// opened library table, so a handle is freed through the same table that created it.
struct EncoderFree {
  void operator()(avifEncoder* e) const { Avif().avifEncoderDestroy(e); }
};
struct DecoderFree {
  void operator()(avifDecoder* d) const { Avif().avifDecoderDestroy(d); }
};
struct ImageFree {
  void operator()(avifImage* i) const { Avif().avifImageDestroy(i); }
};

// Builds "AVIF: <step>: <libavif's text for the result>" and adds the detail in parentheses only
// when it is non-null and non-empty. It never returns, so callers need no return or cleanup after
// calling it.
[[noreturn]] void Fail(const std::string& step, avifResult result, const char* detail = nullptr) {
  std::string text = "AVIF: " + step + ": " + Avif().avifResultToString(result);
  if (detail != nullptr && *detail != '\0') text += std::string(" (") + detail + ")";
  throw ECodecError(text);
}

}  // namespace

// Makes an 8-bit 4:2:0 image of the picture's size, converts packed RGB into its YUV planes, then
// codes it with a fixed quantizer. `pixels` must stay alive until avifImageRGBToYUV returns,
// because `rgb` only points into it.
std::vector<uint8_t> EncodeAvif(const TBitmap& picture24, int quality) {
  const std::unique_ptr<avifImage, ImageFree> image(Avif().avifImageCreate(
      static_cast<uint32_t>(picture24.Width()), static_cast<uint32_t>(picture24.Height()), 8,
      AVIF_PIXEL_FORMAT_YUV420));
  if (!image) throw ECodecError("AVIF: out of memory");
  // The bitmap stores B,G,R. RGBOf reorders the bytes into R,G,B, the order that
  // AVIF_RGB_FORMAT_RGB reads.
  TRGBPixels pixels = RGBOf(picture24);
  avifRGBImage rgb;
  // Fills `rgb` from the image's size and depth. The lines after it override the format, depth and
  // buffer, so they must come after this call.
  Avif().avifRGBImageSetDefaults(&rgb, image.get());
  rgb.format = AVIF_RGB_FORMAT_RGB;
  rgb.depth = 8;
  rgb.pixels = pixels.bytes.data();
  rgb.rowBytes = static_cast<uint32_t>(pixels.row_bytes);
  if (const avifResult r = Avif().avifImageRGBToYUV(image.get(), &rgb); r != AVIF_RESULT_OK) {
    Fail("colour conversion", r);
  }
  const std::unique_ptr<avifEncoder, EncoderFree> encoder(Avif().avifEncoderCreate());
  if (!encoder) throw ECodecError("AVIF: out of memory");
  encoder->maxThreads = CodecThreads();
  encoder->speed = kAvifSpeed;
  // The same value for both limits fixes the quantizer. Quality 100 gives 0, quality 75 gives
  // (25·63+50)/100 = 16, and quality 0 gives 63.
  encoder->minQuantizer = encoder->maxQuantizer = AvifQuantizer(quality);
  avifRWData output = AVIF_DATA_EMPTY;
  const avifResult r = Avif().avifEncoderWrite(encoder.get(), image.get(), &output);
  if (r != AVIF_RESULT_OK) {
    // Frees whatever output the failed write may hold; Fail throws and would leave it.
    Avif().avifRWDataFree(&output);
    Fail("coding", r, encoder->diag.error);
  }
  // The bytes are copied into a vector that owns them, so libavif's buffer can be freed at once.
  std::vector<uint8_t> bytes(output.data, output.data + output.size);
  Avif().avifRWDataFree(&output);
  return bytes;
}

// Parses the header, checks its size against `pixel_limit`, decodes one image and converts it to
// 8-bit RGB or RGBA. BitmapOf then turns the result into the 24-bit bitmap.
TBitmap DecodeAvif(const uint8_t* data, size_t size, int64_t pixel_limit) {
  const std::unique_ptr<avifDecoder, DecoderFree> decoder(Avif().avifDecoderCreate());
  if (!decoder) throw ECodecError("AVIF: out of memory");
  decoder->maxThreads = CodecThreads();
  if (const avifResult r = Avif().avifDecoderSetIOMemory(decoder.get(), data, size);
      r != AVIF_RESULT_OK) {
    Fail("reading", r);
  }
  if (const avifResult r = Avif().avifDecoderParse(decoder.get()); r != AVIF_RESULT_OK) {
    Fail("reading the header", r, decoder->diag.error);
  }
  // The size in the header passes the guard before any frame is decoded.
  CheckPixelAllocation(decoder->image->width, decoder->image->height, 32, pixel_limit);
  // Called once, so only the first image of the file is decoded.
  if (const avifResult r = Avif().avifDecoderNextImage(decoder.get()); r != AVIF_RESULT_OK) {
    Fail("decoding", r, decoder->diag.error);
  }
  const avifImage* image = decoder->image;
  // An alpha plane gives four channels, otherwise three. NewRGBPixels checks the size against the
  // limit again at 8 bits per channel.
  TRGBPixels pixels =
      NewRGBPixels(image->width, image->height, image->alphaPlane ? 4 : 3, pixel_limit);
  avifRGBImage rgb;
  Avif().avifRGBImageSetDefaults(&rgb, image);
  // The format follows the channel count, so the stride and the buffer libavif writes into agree.
  rgb.format = pixels.channels == 4 ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  rgb.depth = 8;
  rgb.pixels = pixels.bytes.data();
  rgb.rowBytes = static_cast<uint32_t>(pixels.row_bytes);
  if (const avifResult r = Avif().avifImageYUVToRGB(image, &rgb); r != AVIF_RESULT_OK) {
    Fail("colour conversion", r);
  }
  return BitmapOf(pixels);
}

// Reads only the header. If creating, setting up or parsing the decoder fails, it returns `facts`
// as default-constructed.
TSourceFacts AvifFacts(const uint8_t* data, size_t size) {
  TSourceFacts facts;
  const std::unique_ptr<avifDecoder, DecoderFree> decoder(Avif().avifDecoderCreate());
  if (!decoder || Avif().avifDecoderSetIOMemory(decoder.get(), data, size) != AVIF_RESULT_OK ||
      Avif().avifDecoderParse(decoder.get()) != AVIF_RESULT_OK) {
    return facts;
  }
  const avifImage* image = decoder->image;
  // Copies one metadata block and records its length in the matching byte count, even when that
  // length is 0.
  const auto take = [](const avifRWData& from, std::vector<uint8_t>& block, uint64_t& counted) {
    block.assign(from.data, from.data + from.size);
    counted = from.size;
  };
  take(image->exif, facts.blocks.exif, facts.blocks.bytes.exif);
  take(image->icc, facts.blocks.icc, facts.blocks.bytes.icc);
  take(image->xmp, facts.blocks.xmp, facts.blocks.bytes.xmp);
  // The code-point profile is built only when no ICC block is present.
  if (image->icc.size == 0) {
    facts.code_point_profile =
        CodePointProfile(image->colorPrimaries, image->transferCharacteristics);
  }
  // HEIF turns first (irot: quarter turns anticlockwise), then mirrors (imir mode 0: top and
  // bottom exchanged, 1: left and right); the EXIF orientation that does the same, by turn and
  // by mirror (none, mode 0, mode 1).
  static constexpr int kOrientation[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
  // The angle is masked to 0..3 and used only when the rotation flag is set.
  const int turn = (image->transformFlags & AVIF_TRANSFORM_IROT) ? image->irot.angle & 3 : 0;
  // Column 0 means no mirror, 1 means imir mode 0 and 2 means mode 1. For example, irot angle 1
  // with imir mode 1 gives kOrientation[1][2] = 7.
  const int mirror = (image->transformFlags & AVIF_TRANSFORM_IMIR) ? 1 + (image->imir.mode & 1) : 0;
  facts.orientation = kOrientation[turn][mirror];
  return facts;
}

}  // namespace pelora
