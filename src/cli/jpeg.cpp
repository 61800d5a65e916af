// pelora-cli jpeg: the preview's round trip of the main window, without the window.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "platform/jpeg/jpeg_preview.h"
#include "platform/shell/picture_route.h"
#include "platform/stream/stream.h"

namespace pelora::cli {
namespace {

struct JpegOptions {
  std::string input;
  std::string output;
  std::string decoded;
  uint8_t quality = 64;
  bool mono = false;
  bool progressive = false;
  bool eight_bit = false;
  TJPEGScale scale = TJPEGScale::jsFullSize;
  bool fast = false;
  bool smoothing = true;
  bool progressive_display = false;
  uint32_t background = 0xFFFFFF;
};

uint32_t ParseColour(const std::string& text) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw UsageError{"--background takes RRGGBB in hexadecimal, not \"" + text + "\""};
  }
  return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

TJPEGScale ParseScale(const std::string& text) {
  if (text == "1") return TJPEGScale::jsFullSize;
  if (text == "2") return TJPEGScale::jsHalf;
  if (text == "4") return TJPEGScale::jsQuarter;
  if (text == "8") return TJPEGScale::jsEighth;
  throw UsageError{"--scale takes 1, 2, 4 or 8, not \"" + text + "\""};
}

JpegOptions ParseOptions(const Args& args) {
  JpegOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
      return args[++i];
    };
    if (a == "-o") {
      o.output = value();
    } else if (a == "--quality") {
      const std::string& text = value();
      const std::optional<uint8_t> q = QualityFromText(text);
      if (!q) throw UsageError{"--quality takes a whole number, not \"" + text + "\""};
      o.quality = *q;
    } else if (a == "--mono") {
      o.mono = true;
    } else if (a == "--progressive") {
      o.progressive = true;
    } else if (a == "--pixel-format") {
      const std::string& text = value();
      if (text != "24" && text != "8") throw UsageError{"--pixel-format takes 24 or 8"};
      o.eight_bit = text == "8";
    } else if (a == "--scale") {
      o.scale = ParseScale(value());
    } else if (a == "--fast") {
      o.fast = true;
    } else if (a == "--no-smoothing") {
      o.smoothing = false;
    } else if (a == "--progressive-display") {
      o.progressive_display = true;
    } else if (a == "--background") {
      o.background = ParseColour(value());
    } else if (a == "--decoded") {
      o.decoded = value();
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError{"unknown option " + a};
    } else if (o.input.empty()) {
      o.input = a;
    } else {
      throw UsageError{"more than one FILE"};
    }
  }
  if (o.input.empty()) throw UsageError{"FILE is missing"};
  if (o.output.empty()) throw UsageError{"-o OUT.jpg is missing"};
  return o;
}

// The one temporary file of the run goes when the command ends, however it ends.
struct TemporaryFileGuard {
  std::string name;
  TemporaryFileGuard() = default;
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
  ~TemporaryFileGuard() {
    if (!name.empty()) ::unlink(name.c_str());
  }
};

}  // namespace

int RunJpeg(const Args& args) {
  const JpegOptions o = ParseOptions(args);
  PrepareToLoad(o.input);
  std::unique_ptr<TGraphic> source = LoadPicture(o.input);

  TJPEGImage j;
  j.SetCompressionQuality(o.quality);
  j.SetGrayscale(o.mono);
  j.SetPerformance(o.fast ? TJPEGPerformance::jpBestSpeed : TJPEGPerformance::jpBestQuality);
  j.SetSmoothing(o.smoothing);
  j.SetProgressiveEncoding(o.progressive);
  j.SetProgressiveDisplay(o.progressive_display);
  j.SetPixelFormat(TJPEGPixelFormat::jf24Bit);
  if (PictureKind(*source, o.input) == "ico") {
    ToBitmapPicture(source, TPixelFormat::pfCustom, std::nullopt);
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(source.get())) {
    // The command has no view to keep the source in, so the pixels move instead of copying.
    j.Assign(std::move(*bitmap));
  } else {
    TakeSourcePicture(j, *source, o.background);
  }
  if (auto* s = dynamic_cast<TJPEGImage*>(source.get())) {
    s->SetPerformance(j.Performance());
    s->SetSmoothing(j.Smoothing());
    s->SetProgressiveEncoding(j.ProgressiveEncoding());
    s->SetProgressiveDisplay(j.ProgressiveDisplay());
    j.SetPixelFormat(o.eight_bit ? TJPEGPixelFormat::jf8Bit : TJPEGPixelFormat::jf24Bit);
    j.SetScale(o.scale);
  }

  TemporaryFileGuard temporary;
  const TRoundTripResult result = CompressThroughTemporaryFile(j, temporary.name);
  temporary.name = result.file_name;
  const std::vector<uint8_t> measured = ReadWholeFile(result.file_name);
  WriteFileAtomically(o.output, measured.data(), measured.size());
  if (!o.decoded.empty()) j.Bitmap().SaveToFile(o.decoded);

  std::printf("size: %lld\nwidth: %d\nheight: %d\n", static_cast<long long>(result.file_size),
              j.Bitmap().Width(), j.Bitmap().Height());
  return kExitOk;
}

}  // namespace pelora::cli
