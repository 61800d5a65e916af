/*
 * Runs one picture through a codec's round trip at a quality chosen by a rule, and returns the
 * file bytes, its figures, the quality used and, when asked, metrics. Recompress keeps the decoded
 * source, then takes JPEG through J's own preview round trip and every other codec through
 * CodecRoundTrip. ChooseQuality finds the quality either by byte budget or by a seen-quality
 * search, whose callback encodes and decodes at each quality it tries. BitmapRowsForRoundTrip and
 * RecompressBitmapRows form a separate JPEG path that streams a bitmap file in bands, so neither
 * picture is held whole.
 */
#include "batch/recompress.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "imaging/seen_quality.h"
#include "picture/extension.h"
#include "platform/jpeg/jpeg_codec.h"
#include "platform/jpeg/jpeg_preview.h"
#include "platform/jpeg/target_quality.h"
#include "platform/stream/stream.h"

namespace pelora {
namespace {

// Six decimals for the error message: 0.95 prints as 0.950000.
std::string Decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// The quality the rule chooses for the pixels J compresses.
int ChooseQuality(const TJPEGImage& j, TCodec codec, const TBitmap& pixels,
                  const TQualityRule& rule) {
  // lowest_quality sets the bottom of every search, and the error message's range starts there
  // too.
  const TCodecInfo& info = CodecInfo(codec);
  const bool jpeg = codec == TCodec::kJpeg;
  if (rule.kind == TQualityRule::Kind::kTargetSize) {
    if (jpeg) {
      return FoundQuality(FindTargetQuality(pixels, j.CompressSettings(), rule.bytes),
                          info.lowest_quality, rule.bytes);
    }
    // Size failures for codecs other than JPEG are prefixed with the codec's name, like the
    // seen-quality error below.
    return FoundQuality(FindCodecQuality(codec, pixels, rule.bytes), info.lowest_quality,
                        rule.bytes, std::string(info.name) + ": ");
  }
  const bool ssim = rule.kind == TQualityRule::Kind::kTargetSsim;
  const TSeenQualityTarget target{
      ssim ? TSeenQualityTarget::Measure::kSsim : TSeenQualityTarget::Measure::kButteraugli,
      rule.figure};
  // A copy, so the callback can set the quality on it without touching J.
  TJPEGCompressSettings settings = j.CompressSettings();
  TJPEGDecodeSettings decode = j.DecodeSettings();
  decode.scale_denom = 1;  // the round trip reads its file back at full scale
  const TSeenQuality seen =
      FindSeenQuality(pixels, target, info.lowest_quality, 100, [&](int quality) {
        if (!jpeg) {
          const std::vector<uint8_t> bytes = EncodePicture(codec, pixels, quality);
          return DecodePicture(codec, bytes.data(), bytes.size());
        }
        settings.quality = static_cast<uint8_t>(quality);
        const std::vector<uint8_t> bytes = CompressJPEG(pixels, settings);
        return DecodeJPEG(bytes.data(), bytes.size(), decode).picture;
      });
  if (!seen.quality) {
    throw std::runtime_error(
        std::string(jpeg ? "" : std::string(info.name) + ": ") + "no quality " +
        std::to_string(info.lowest_quality) + "..100 gives " +
        (ssim ? "an SSIM of at least " : "a butteraugli distance of at most ") +
        Decimal(rule.figure) + " (quality 100 gives " + Decimal(seen.figure) + ")");
  }
  return *seen.quality;
}

// Takes compressed by value so that it can be released early below.
TRecompressed RecompressJpeg(TJPEGImage& j, std::shared_ptr<const TBitmap> compressed,
                             const TQualityRule& rule, bool metrics, bool butteraugli) {
  const bool full_scale = j.Scale() == TJPEGScale::jsFullSize;
  if (rule.kind != TQualityRule::Kind::kQuality) {
    j.SetCompressionQuality(
        static_cast<uint8_t>(ChooseQuality(j, TCodec::kJpeg, *compressed, rule)));
  }
  // Without figures nothing reads the source once it is compressed: letting go of it before the
  // round trip decodes lets the rendition take over its memory.
  if (!metrics) compressed.reset();
  TTemporaryJpeg temporary;
  TRecompressed out;
  out.figures = RunPreviewRoundTrip(j, temporary);
  const std::optional<std::string> file = temporary.Existing();
  if (out.figures.size < 0 || !file) throw EStreamError("The temporary JPEG file cannot be found");
  if (metrics) out.metrics = MeasureRendition(*compressed, j.Bitmap(), full_scale, butteraugli);
  out.file = ReadWholeFile(*file);
  // Read back after the round trip, so it gives either the quality the rule chose or J's own,
  // unchanged.
  out.quality = j.CompressionQuality();
  return out;
}

}  // namespace

TRecompressed Recompress(TJPEGImage& j, TCodec codec, const TQualityRule& rule, bool metrics,
                         bool butteraugli) {
  // The picture that goes into the compressor is kept for the figures: the JPEG round trip
  // replaces J's pixels with the rendition.
  j.DIBNeeded();
  std::shared_ptr<const TBitmap> compressed = j.DecodedBitmap();
  if (codec == TCodec::kJpeg) {
    return RecompressJpeg(j, std::move(compressed), rule, metrics, butteraugli);
  }
  TRecompressed out;
  // Other codecs take at most 100, so J's quality is clamped: 120 would go in as 100.
  out.quality = rule.kind == TQualityRule::Kind::kQuality
                    ? std::min<int>(j.CompressionQuality(), 100)
                    : ChooseQuality(j, codec, *compressed, rule);
  TCodecRoundTrip trip = CodecRoundTrip(codec, *compressed, out.quality);
  // The figures come from the round trip: the coded file's size and the rendition's width and
  // height.
  out.figures = {trip.file_size, trip.rendition.Width(), trip.rendition.Height()};
  if (metrics) out.metrics = MeasureRendition(*compressed, trip.rendition, true, butteraugli);
  out.file = std::move(trip.file);
  return out;
}

std::optional<TBitmapFileRows> BitmapRowsForRoundTrip(const TJPEGImage& j,
                                                      const std::string& path) {
  const TJPEGDecodeSettings decode = j.DecodeSettings();
  // Any setting that makes the rendition grey, 8-bit or progressive, or a path not routed as a
  // bitmap, rules out streaming.
  if (decode.grayscale || decode.eight_bit || decode.progressive_display ||
      PictureRoute(path) != TPictureRoute::kBitmap) {
    return std::nullopt;
  }
  return TBitmapFileRows::Open(path);
}

TRecompressed RecompressBitmapRows(const TJPEGImage& j, TBitmapFileRows& rows, TStream* decoded) {
  // A band small enough to stay in the processor's cache between the file and the compressor.
  constexpr int kBand = 32;
  // One reusable buffer of kBand rows at the file's stride, filled anew for each request.
  std::vector<uint8_t> band(static_cast<size_t>(kBand) * rows.Stride());
  const std::vector<uint8_t> bytes = CompressJPEGRows(
      rows.Width(), rows.Height(),
      [&](int first, int most, const uint8_t** out) {
        rows.Read(first, most, band.data());
        for (int i = 0; i < most; ++i) {
          out[i] = band.data() + static_cast<size_t>(i) * rows.Stride();
        }
        return most;
      },
      kBand, j.CompressSettings());
  const TJPEGDecodeSettings settings = j.DecodeSettings();
  TRecompressed out;
  out.quality = j.CompressionQuality();
  // As the preview's temporary file, this one is gone once its size is known.
  out.figures.size = PassThroughTemporaryFile(bytes, ".jpg", [&](std::vector<uint8_t> back) {
    TJPEGHeader header;
    const auto decode = [&](const TJPEGRowSink& sink) {
      header = DecodeJPEGRows(back.data(), back.size(), settings, sink);
    };
    // With no sink for the rendition, the rows are decoded and dropped; decoding still fills
    // header.
    if (decoded == nullptr) {
      decode([](int, int, const uint8_t*, size_t) {});
    } else {
      // The header is read first so that WriteBitmapRows knows the picture's size before the rows
      // arrive through decode.
      const TJPEGHeader stored = ReadJPEGHeader(back.data(), back.size());
      WriteBitmapRows(*decoded, stored.width, stored.height, decode);
    }
    out.figures.width = header.width;
    out.figures.height = header.height;
    out.file = std::move(back);
  });
  return out;
}

}  // namespace pelora
