// pelora-cli compare: the picture through JPEG, WebP, AVIF and JPEG XL, each a real file written
// and read back by the codec's own library, at one quality, at one byte budget or at the size
// of the JPEG.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/commands.h"
#include "imaging/rendition_metrics.h"
#include "picture/picture_desktop.h"
#include "picture/preview.h"
#include "platform/codec/codec.h"
#include "platform/stream/stream.h"

namespace pelora::cli {
namespace {

// Any one of quality, size and same_as_jpeg chooses the quality; with none, every codec uses the
// preview's default quality. An empty codecs list means every codec.
struct CompareOptions {
  std::string input;
  std::string output;
  int quality = TPreviewOptions{}.quality;
  std::optional<int64_t> size;
  std::optional<int> same_as_jpeg;
  std::vector<TCodec> codecs;
  bool metrics = false;
  bool butteraugli = false;
};

int ParseCodecQuality(const std::string& option, const std::string& text) {
  // ParseQuality follows the quality box's rule, which allows more than 100; the codecs here take
  // 0..100 only.
  const int quality = ParseQuality(option, text);
  if (quality > 100) throw UsageError{option + " takes a quality 0..100, not \"" + text + "\""};
  return quality;
}

// Splits on commas; when no comma is left, substr takes the rest of the text. An empty name, such
// as after a trailing comma, fails CodecByName like any unknown name, and a name given twice is
// refused.
std::vector<TCodec> ParseCodecs(const std::string& text) {
  std::vector<TCodec> codecs;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string name = text.substr(start, comma - start);
    const std::optional<TCodec> codec = CodecByName(name);
    if (!codec) {
      throw UsageError{"--codecs takes names of jpeg, webp, avif and jxl, not \"" + name + "\""};
    }
    for (const TCodec seen : codecs) {
      if (seen == *codec) throw UsageError{"--codecs names " + name + " twice"};
    }
    codecs.push_back(*codec);
    if (comma == std::string::npos) return codecs;
    start = comma + 1;
  }
}

CompareOptions ParseOptions(const Args& args) {
  CompareOptions o;
  // Counts every quality option given, so even repeating --quality is refused.
  int choices = 0;
  for (ArgReader r(args); r.Next();) {
    const std::string& a = r.Word();
    if (!r.IsOption()) {
      if (!o.input.empty()) throw UsageError{"more than one FILE"};
      o.input = a;
    } else if (a == "--quality") {
      o.quality = ParseCodecQuality(a, r.Value());
      ++choices;
    } else if (a == "--size") {
      o.size = ParseByteCount(a, r.Value());
      ++choices;
    } else if (a == "--same-as-jpeg") {
      o.same_as_jpeg = ParseCodecQuality(a, r.Value());
      ++choices;
    } else if (a == "--codecs") {
      o.codecs = ParseCodecs(r.Value());
    } else if (a == "--metrics") {
      o.metrics = true;
    } else if (a == "--butteraugli") {
      o.butteraugli = true;
    } else if (a == "-o") {
      o.output = r.Value();
    } else {
      throw UsageError{"unknown option " + a};
    }
  }
  if (o.input.empty()) throw UsageError{"FILE is missing"};
  if (choices > 1) throw UsageError{"--quality, --size and --same-as-jpeg choose the quality each"};
  if (o.butteraugli && !o.metrics) throw UsageError{"--butteraugli goes with --metrics"};
  if (o.codecs.empty()) {
    // With no --codecs, every codec is compared, in the order Codecs() lists them.
    for (const TCodecInfo& info : Codecs()) o.codecs.push_back(info.codec);
  }
  return o;
}

// One codec's result: the quality used, its file and decoded rendition, and the metrics when
// asked.
struct Block {
  TCodec codec = TCodec::kJpeg;
  int quality = 0;
  TCodecRoundTrip trip;
  TRenditionMetrics metrics;
};

// Keeps each file and each rendition in the folder, made when missing.
void KeepFiles(const std::string& folder, const std::vector<Block>& blocks) {
  // The creation error is ignored; whether the path is a folder afterwards decides. This also
  // covers a folder that already exists.
  std::error_code error;
  std::filesystem::create_directory(folder, error);
  if (!std::filesystem::is_directory(folder)) throw EStreamError(folder + " is not a folder");
  for (const Block& b : blocks) {
    const TCodecInfo& info = CodecInfo(b.codec);
    const std::string stem = folder + "/" + std::string(info.name);
    // Each codec leaves two files named after it: its coded file with the codec's extension, and a
    // PNG of the pixels read back from it.
    WriteFileAtomically(stem + std::string(info.extension), b.trip.file.data(), b.trip.file.size());
    const std::vector<uint8_t> png = PictureDesktop().EncodePNG(b.trip.rendition);
    WriteFileAtomically(stem + ".png", png.data(), png.size());
  }
}

}  // namespace

int RunCompare(const Args& args) {
  const CompareOptions o = ParseOptions(args);
  // Every codec codes the pixels `pelora-cli jpeg` compresses.
  TJPEGImage j;
  // The source is taken with default preview options, so every codec starts from the same pixels.
  const std::shared_ptr<const TBitmap> pixels = TakeSourceFile(o.input, j, TPreviewOptions{});

  std::optional<int64_t> budget = o.size;
  std::optional<TCodecRoundTrip> jpeg;
  // The JPEG is made first at the given quality, and its file size becomes the byte budget for the
  // other codecs; the JPEG row reuses it.
  if (o.same_as_jpeg) {
    jpeg = CodecRoundTrip(TCodec::kJpeg, *pixels, *o.same_as_jpeg);
    budget = jpeg->file_size;
  }
  std::vector<Block> blocks;
  for (const TCodec codec : o.codecs) {
    Block b;
    b.codec = codec;
    if (jpeg && codec == TCodec::kJpeg) {
      b.quality = *o.same_as_jpeg;
      b.trip = *jpeg;
    } else {
      b.quality = o.quality;
      if (budget) {
        const TCodecInfo& info = CodecInfo(codec);
        // With a budget, each codec's quality is searched against it; FoundQuality also gets the
        // codec's lowest quality and a name prefix for what it reports.
        b.quality = FoundQuality(FindCodecQuality(codec, *pixels, *budget), info.lowest_quality,
                                 *budget, std::string(info.name) + ": ");
      }
      b.trip = CodecRoundTrip(codec, *pixels, b.quality);
    }
    // The rendition is measured against the source pixels, not against the JPEG.
    if (o.metrics) b.metrics = MeasureRendition(*pixels, b.trip.rendition, true, o.butteraugli);
    blocks.push_back(std::move(b));
  }
  // Every figure is known before any file is kept, so that a failure leaves none.
  if (!o.output.empty()) KeepFiles(o.output, blocks);
  for (const Block& b : blocks) {
    std::printf("codec: %s\nquality: %d\nsize: %lld\nwidth: %d\nheight: %d\n",
                std::string(CodecInfo(b.codec).name).c_str(), b.quality,
                static_cast<long long>(b.trip.file_size), b.trip.rendition.Width(),
                b.trip.rendition.Height());
    if (o.metrics) PrintMetrics(b.metrics, o.butteraugli);
  }
  return kExitOk;
}

}  // namespace pelora::cli
