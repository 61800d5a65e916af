// pelora-cli edit: load a picture, apply the edit operations in order, write a Windows bitmap.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/edit_ops.h"
#include "platform/metafile/metafile.h"
#include "platform/shell/picture_route.h"

namespace pelora::cli {

namespace {

// RRGGBB in hexadecimal, as a colour picker writes it.
uint32_t ParseColourOption(const std::string& text) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw UsageError{"--background needs RRGGBB in hexadecimal, not \"" + text + "\""};
  }
  return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

struct TEditOptions {
  std::string input;
  std::string output;
  uint32_t background = 0xFFFFFF;
  size_t first_op = 0;
};

// Options come before the operations: the first argument after FILE that is not an option starts
// the operations, and everything from there on (negative angles, --smooth) belongs to them.
TEditOptions ParseEditOptions(const Args& args) {
  TEditOptions o;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--background") {
      if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
      const std::string& value = args[++i];
      if (a == "-o") {
        o.output = value;
      } else {
        o.background = ParseColourOption(value);
      }
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError{"unknown option \"" + a + "\""};
    } else if (o.input.empty()) {
      o.input = a;
    } else {
      break;
    }
  }
  if (o.input.empty()) throw UsageError{"no input FILE"};
  if (o.output.empty()) throw UsageError{"no output file (-o OUT.bmp)"};
  o.first_op = i;
  return o;
}

// A whole number from 1 up, or 0 when the text is none.
int PositiveNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return std::stoi(text);
}

// Resizing a metafile renders it anew at the new size instead of stretching its pixels, as the
// resize command does. Returns where the remaining operations start.
size_t RenderResizedMetafile(std::unique_ptr<TGraphic>& source, const Args& args, size_t first,
                             uint32_t background) {
  const auto* metafile = dynamic_cast<const TMetafile*>(source.get());
  if (metafile == nullptr || first + 2 >= args.size() || args[first] != "resize") return first;
  const int w = PositiveNumber(args[first + 1]);
  const int h = PositiveNumber(args[first + 2]);
  if (w == 0 || h == 0) return first;
  size_t next = first + 3;
  if (next < args.size() && args[next] == "--smooth") ++next;
  if (w == metafile->Width() && h == metafile->Height()) return next;
  std::unique_ptr<TBitmap> bitmap =
      MetafileToBitmap(metafile, TPixelFormat::pf24bit, background, std::pair{w, h});
  if (bitmap) source = std::move(bitmap);
  return next;
}

}  // namespace

int RunEdit(const Args& args) {
  const TEditOptions o = ParseEditOptions(args);
  PrepareToLoad(o.input);
  std::unique_ptr<TGraphic> source = LoadPicture(o.input);
  const size_t first_op = RenderResizedMetafile(source, args, o.first_op, o.background);
  // Every edit first turns the source into a bitmap, as the Edit commands do.
  TBitmap* picture = ToBitmapPicture(source, TPixelFormat::pf24bit, o.background);
  if (picture == nullptr) throw EInvalidGraphic("IO Error");
  const TBitmap result = ApplyEditOperations(std::move(*picture), args, first_op);
  result.SaveToFile(o.output);
  std::printf("width: %d\nheight: %d\nbits: %d\ncolors: %zu\n", result.Width(), result.Height(),
              result.BitCount(), result.BitCount() <= 8 ? result.Palette().size() : size_t{0});
  return kExitOk;
}

}  // namespace pelora::cli
