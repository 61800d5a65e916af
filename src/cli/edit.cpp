// pelora-cli edit: load a picture, apply the edit operations in order, write a Windows bitmap.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/args.h"
#include "cli/commands.h"
#include "imaging/edit_table.h"
#include "picture/picture_error.h"
#include "picture/picture_load.h"

namespace pelora::cli {

namespace {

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
  o.first_op = args.size();
  for (ArgReader r(args); r.Next();) {
    const std::string& a = r.Word();
    if (!r.IsOption()) {
      if (!o.input.empty()) {
        o.first_op = r.Index();
        break;
      }
      o.input = a;
    } else if (a == "-o") {
      o.output = r.Value();
    } else if (a == "--background") {
      o.background = ParseBackground(r.Value());
    } else {
      throw UsageError{"unknown option \"" + a + "\""};
    }
  }
  if (o.input.empty()) throw UsageError{"no input FILE"};
  if (o.output.empty()) throw UsageError{"no output file (-o OUT.bmp)"};
  return o;
}

// The first operation may act on the source before it becomes a bitmap (a metafile resized is
// rendered anew); returns the bitmap and where the remaining operations start.
TBitmap* FirstEditSource(std::unique_ptr<TGraphic>& source, const Args& args, size_t& next,
                         uint32_t background) {
  const TEditOperation* op = next < args.size() ? FindEditOperation(args[next]) : nullptr;
  if (op == nullptr || !op->renders_metafile_anew) {
    return ToBitmapPicture(source, TPixelFormat::pf24bit, background);
  }
  size_t after = next + 1;
  const TEditValues values = ReadEditValues(*op, args, after, source->Width(), source->Height());
  bool done = false;
  TBitmap* picture =
      EditSourceBitmap(source, std::pair{values[0].number, values[1].number}, background, done);
  if (done) next = after;
  return picture;
}

}  // namespace

std::string EditOperationsHelp() {
  std::string text = "Operations, applied in order:\n";
  for (const TEditOperation& op : EditOperations()) {
    // A synopsis too long for its column puts the help on a line of its own.
    constexpr size_t kColumn = 40;
    std::string synopsis = EditSynopsis(op);
    synopsis += synopsis.size() + 2 > kColumn ? "\n" + std::string(kColumn + 2, ' ')
                                              : std::string(kColumn - synopsis.size(), ' ');
    text += "  " + synopsis + std::string(op.help) + "\n";
  }
  return text;
}

int RunEdit(const Args& args) {
  const TEditOptions o = ParseEditOptions(args);
  PrepareToLoad(o.input);
  std::unique_ptr<TGraphic> source = LoadPicture(o.input);
  size_t next = o.first_op;
  TBitmap* picture = nullptr;
  try {
    // Every edit first turns the source into a bitmap, as the Edit commands do.
    picture = FirstEditSource(source, args, next, o.background);
    if (picture == nullptr) throw EDIBUtilsError(picture_text::kIOError);
    ApplyEditWords(*picture, args, next);
  } catch (const EEditArgument& e) {
    throw UsageError{e.what()};
  }
  const TBitmap& result = *picture;
  result.SaveToFile(o.output);
  std::printf("width: %d\nheight: %d\nbits: %d\ncolors: %zu\n", result.Width(), result.Height(),
              result.BitCount(), result.BitCount() <= 8 ? result.Palette().size() : size_t{0});
  return kExitOk;
}

}  // namespace pelora::cli
