// pelora-cli edit: load a picture, apply the edit operations in order, write a Windows bitmap.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/edit_ops.h"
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

}  // namespace

int RunEdit(const Args& args) {
  const TEditOptions o = ParseEditOptions(args);
  std::unique_ptr<TGraphic> source = LoadPicture(o.input);
  // Every edit first turns the source into a bitmap, as the Edit commands do.
  TBitmap* picture = ToBitmapPicture(source, TPixelFormat::pf24bit, o.background);
  if (picture == nullptr) throw EInvalidGraphic("IO Error");
  const TBitmap result = ApplyEditOperations(std::move(*picture), args, o.first_op);
  result.SaveToFile(o.output);
  std::printf("width: %d\nheight: %d\nbits: %d\ncolors: %zu\n", result.Width(), result.Height(),
              result.BitCount(), result.BitCount() <= 8 ? result.Palette().size() : size_t{0});
  return kExitOk;
}

}  // namespace pelora::cli
