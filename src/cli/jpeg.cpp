// pelora-cli jpeg: the preview's round trip of the main window, without the window.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "batch/recompress.h"
#include "cli/args.h"
#include "cli/commands.h"
#include "picture/metadata_text.h"
#include "picture/picture_load.h"
#include "platform/stream/stream.h"

namespace pelora::cli {
namespace {

struct JpegOptions {
  std::string input;
  std::string output;
  std::string decoded;
  TPreviewOptions preview;
  bool optimize = false;
  bool metrics = false;
  bool butteraugli = false;
  std::optional<int64_t> target_size;
  bool quality_given = false;
  bool keep_metadata = false;
};

TJPEGScale ParseScale(const std::string& text) {
  if (text == "1") return TJPEGScale::jsFullSize;
  if (text == "2") return TJPEGScale::jsHalf;
  if (text == "4") return TJPEGScale::jsQuarter;
  if (text == "8") return TJPEGScale::jsEighth;
  throw UsageError{"--scale takes 1, 2, 4 or 8, not \"" + text + "\""};
}

JpegOptions ParseOptions(const Args& args) {
  JpegOptions o;
  for (ArgReader r(args); r.Next();) {
    const std::string& a = r.Word();
    if (!r.IsOption()) {
      if (!o.input.empty()) throw UsageError{"more than one FILE"};
      o.input = a;
    } else if (a == "-o") {
      o.output = r.Value();
    } else if (a == "--quality") {
      o.preview.quality = ParseQuality(a, r.Value());
      o.quality_given = true;
    } else if (a == "--mono") {
      o.preview.grayscale = true;
    } else if (a == "--progressive") {
      o.preview.progressive_encoding = true;
    } else if (a == "--pixel-format") {
      const std::string& text = r.Value();
      if (text != "24" && text != "8") throw UsageError{"--pixel-format takes 24 or 8"};
      o.preview.eight_bit = text == "8";
    } else if (a == "--scale") {
      o.preview.scale = ParseScale(r.Value());
    } else if (a == "--fast") {
      o.preview.best_speed = true;
    } else if (a == "--no-smoothing") {
      o.preview.smoothing = false;
    } else if (a == "--progressive-display") {
      o.preview.progressive_display = true;
    } else if (a == "--background") {
      o.preview.background = ParseBackground(r.Value());
    } else if (a == "--optimize") {
      o.optimize = true;
    } else if (a == "--metrics") {
      o.metrics = true;
    } else if (a == "--butteraugli") {
      o.butteraugli = true;
    } else if (a == "--target-size") {
      o.target_size = ParseByteCount(a, r.Value());
    } else if (a == "--keep-metadata") {
      o.keep_metadata = true;
    } else if (a == "--decoded") {
      o.decoded = r.Value();
    } else {
      throw UsageError{"unknown option " + a};
    }
  }
  if (o.input.empty()) throw UsageError{"FILE is missing"};
  if (o.output.empty()) throw UsageError{"-o OUT.jpg is missing"};
  if (o.butteraugli && !o.metrics) throw UsageError{"--butteraugli goes with --metrics"};
  if (o.target_size && o.quality_given) {
    throw UsageError{"--quality and --target-size choose the quality both"};
  }
  return o;
}

}  // namespace

int RunJpeg(const Args& args) {
  const JpegOptions o = ParseOptions(args);
  TJPEGImage j;
  SetPreviewOptions(j, o.preview);
  j.SetOptimizeCoding(o.optimize);
  // Without figures or a search for the quality, a bitmap file goes through a band of rows at a
  // time: the same files, without ever holding either picture whole. The rendition's file is
  // made first and put in place last, so that a failure leaves none.
  std::optional<TBitmapFileRows> rows;
  if (!o.metrics && !o.target_size) rows = BitmapRowsForRoundTrip(j, o.input);
  std::optional<TAtomicFileWrite> rendition;
  TRecompressed done;
  if (rows) {
    if (!o.decoded.empty()) rendition.emplace(o.decoded);
    done = RecompressBitmapRows(j, *rows, rendition ? &rendition->Stream() : nullptr);
  } else {
    TakeSourceFile(o.input, j, o.preview);
    TQualityRule rule;
    if (o.target_size) rule = {TQualityRule::Kind::kTargetSize, *o.target_size, 0.0};
    // The figures come before any output file, so that a failure leaves none.
    done = Recompress(j, TCodec::kJpeg, rule, o.metrics, o.butteraugli);
  }
  const TPreviewFigures& figures = done.figures;
  const TRenditionMetrics& m = done.metrics;
  std::vector<uint8_t> written = std::move(done.file);
  // The size is the bare rendition's, as the window shows it; kept metadata comes on top.
  if (o.keep_metadata) written = WithSourceMetadata(written, o.input, TOrientationUse::kFollow);
  WriteFileAtomically(o.output, written.data(), written.size());
  if (rendition) {
    rendition->Install();
  } else if (!o.decoded.empty()) {
    j.Bitmap().SaveToFile(o.decoded);
  }

  std::printf("size: %lld\nwidth: %d\nheight: %d\n", static_cast<long long>(figures.size),
              figures.width, figures.height);
  if (o.target_size) std::printf("quality: %d\n", done.quality);
  if (o.keep_metadata) {
    const TEmbeddedMetadata kept = ReadJPEGMetadata(written.data(), written.size());
    std::printf("metadata: %s\n", MetadataBytesText(kept.bytes).c_str());
  }
  if (o.metrics) PrintMetrics(m, o.butteraugli);
  return kExitOk;
}

}  // namespace pelora::cli
