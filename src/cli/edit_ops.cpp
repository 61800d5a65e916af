/*
 * Applies the edit operations named on the command line to a bitmap, one word at a time.
 * ApplyEditOperations reads an operation word from a TOpReader, and ApplyOne chooses the operation
 * by that word. Each operation then takes its own arguments from the same reader, so the reader's
 * position is the only state they share, and an operation's arguments must directly follow its
 * word. Filters, resizing, colour reduction and outlining first turn the picture to 24 bits. A
 * result that comes back empty leaves the picture as it was, and a bad or missing argument raises
 * UsageError.
 */
#include "cli/edit_ops.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "imaging/affine.h"
#include "imaging/filters.h"
#include "imaging/fisheye.h"
#include "imaging/mirror.h"
#include "imaging/quarter_turn.h"
#include "imaging/reduce_colors.h"
#include "imaging/stretch.h"
#include "imaging/trim.h"

namespace pelora::cli {

namespace {

// The operation words and their arguments, read one at a time.
class TOpReader {
 public:
  // next_ is the index in args_ of the next word to read; it starts at the first operation word.
  TOpReader(const Args& args, size_t next) : args_(args), next_(next) {}
  bool Done() const { return next_ >= args_.size(); }
  const std::string* Peek() const { return Done() ? nullptr : &args_[next_]; }
  // Takes the word and moves past it; when none is left, the message names the operation and the
  // missing part, for example "resize: HEIGHT is missing".
  std::string Next(const std::string& op, const char* what) {
    if (Done()) throw UsageError{op + ": " + what + " is missing"};
    return args_[next_++];
  }
  // A whole number from `low` to `high`; anything else is a usage error.
  int NextInt(const std::string& op, const char* what, int low, int high) {
    // from_chars takes a leading "-" but no "+" or spaces, and it must use the whole word, so
    // "12px" fails the end check. A number too big for int sets the error, and a value outside
    // low..high fails too.
    const std::string text = Next(op, what);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
      throw UsageError{op + ": " + what + " must be a whole number from " + std::to_string(low) +
                       " to " + std::to_string(high) + ", not \"" + text + "\""};
    }
    return value;
  }
  // Takes the next word when it is `option`.
  bool Option(const std::string& option) {
    // The word must match exactly; any other word stays unread for the caller.
    if (Done() || args_[next_] != option) return false;
    ++next_;
    return true;
  }

 private:
  const Args& args_;
  size_t next_;
};

// Upper bound for resize sizes, so the only limit NextInt enforces there is int's range.
constexpr int kMaxInt = std::numeric_limits<int>::max();

// An operation that returns nothing leaves the picture as it was.
void Keep(TBitmap& picture, std::optional<TBitmap> result) {
  // Moves the new bitmap in; an empty optional keeps the old picture untouched.
  if (result) picture = std::move(*result);
}

void To24Bits(TBitmap& picture) {
  if (picture.PixelFormat() != TPixelFormat::pf24bit) picture.SetPixelFormat(TPixelFormat::pf24bit);
}

// Operation words never start with a digit, so a number after "fisheye" is its X.
bool LooksLikeNumber(const std::string* word) {
  // A lone "-" is not a number: its size 1 is not above first = 1. "-3" passes on its digit after
  // the sign, and "3x" passes here but then fails in NextInt.
  if (word == nullptr) return false;
  const size_t first = !word->empty() && (*word)[0] == '-' ? 1 : 0;
  return word->size() > first && std::isdigit(static_cast<unsigned char>((*word)[first])) != 0;
}

void Fisheye(TBitmap& picture, TOpReader& in) {
  // The centre is the default: a 101×50 picture gives x 50 and y 25. If X is given, Y is required,
  // and each must be a pixel inside the picture.
  int x = picture.Width() / 2;
  int y = picture.Height() / 2;
  if (LooksLikeNumber(in.Peek())) {
    x = in.NextInt("fisheye", "X", 0, picture.Width() - 1);
    y = in.NextInt("fisheye", "Y", 0, picture.Height() - 1);
  }
  Keep(picture, FisheyeBitmap(picture, x, y, 0, 0));
}

template <class PixelFn>
void Filter(TBitmap& picture, PixelFn fn) {
  // The picture becomes 24 bits before the pixel function runs, whatever format it had.
  To24Bits(picture);
  Keep(picture, FilterBitmap(picture, fn));
}

void Emboss(TBitmap& picture, TOpReader& in) {
  // DIRECTION is 0..7, and DEPTH must fit int16_t, so the cast below never narrows a value.
  const int direction = in.NextInt("emboss", "DIRECTION", 0, 7);
  const int depth = in.NextInt("emboss", "DEPTH", std::numeric_limits<int16_t>::min(),
                               std::numeric_limits<int16_t>::max());
  Filter(picture, TEmbossPixel{EmbossParamsFromRing(direction, static_cast<int16_t>(depth))});
}

void Resize(TBitmap& picture, TOpReader& in) {
  // "--smooth" counts only as the word right after HEIGHT; anywhere else it is read as an
  // operation word.
  const int w = in.NextInt("resize", "WIDTH", 1, kMaxInt);
  const int h = in.NextInt("resize", "HEIGHT", 1, kMaxInt);
  const bool smooth = in.Option("--smooth");
  // The command resizes only when the size changes.
  if (w == picture.Width() && h == picture.Height()) return;
  To24Bits(picture);
  Keep(picture, smooth ? StretchBitmapSmooth(picture, w, h) : StretchBitmapNearest(picture, w, h));
}

void Reduce(TBitmap& picture, TOpReader& in) {
  const int colors = in.NextInt("reduce", "COLOURS", 1, 256);
  std::string method = "variance";
  bool diffuse = true;
  // The options after COLOURS may come in any order and be repeated; the last --method wins. The
  // first word that is neither option ends the loop.
  for (;;) {
    if (in.Option("--no-diffusion")) {
      diffuse = false;
    } else if (in.Option("--method")) {
      method = in.Next("reduce", "the method after --method");
      if (method != "octree" && method != "variance" && method != "range") {
        throw UsageError{"reduce: --method must be octree, variance or range, not \"" + method +
                         "\""};
      }
    } else {
      break;
    }
  }
  To24Bits(picture);
  if (method == "octree") {
    // Octree gets at least 3 colours: "reduce 2 --method octree" asks for 3.
    const auto n = static_cast<unsigned>(std::max(colors, 3));
    Keep(picture, ReduceColorsOctree(picture, n, diffuse));
    return;
  }
  // Variance and range both use median cut; only variance adds kMedianCutByVariance, and diffusion
  // is on unless --no-diffusion was given.
  const int flags =
      (diffuse ? kMedianCutDiffuse : 0) | (method == "variance" ? kMedianCutByVariance : 0);
  Keep(picture, ReduceColorsMedianCut(picture, MedianCutBits(colors), flags));
}

// The two corners are clicks on the picture: inside it, edges included, and apart in both x
// and y.
void Trim(TBitmap& picture, TOpReader& in) {
  TPixelPoint corner[2];
  for (TPixelPoint& p : corner) {
    // The bound is Width and Height, not one less, so a corner may sit on the right or bottom
    // edge.
    p.x = in.NextInt("trim", "X", 0, picture.Width());
    p.y = in.NextInt("trim", "Y", 0, picture.Height());
  }
  if (corner[0].x == corner[1].x || corner[0].y == corner[1].y) {
    throw UsageError{"trim: the corners must differ in both x and y"};
  }
  Keep(picture, TrimBitmap(picture, corner[0], corner[1]));
}

void ApplyOne(TBitmap& picture, const std::string& op, TOpReader& in) {
  if (op == "rotate-left") {
    Keep(picture, RotateBitmapQuarter(picture, 0));
  } else if (op == "rotate-180") {
    Keep(picture, RotateBitmapQuarter(picture, 1));
  } else if (op == "rotate-right") {
    Keep(picture, RotateBitmapQuarter(picture, 2));
  } else if (op == "mirror-h") {
    Keep(picture, MirrorBitmap(picture, false));
  } else if (op == "mirror-v") {
    Keep(picture, MirrorBitmap(picture, true));
  } else if (op == "rotate") {
    Keep(picture, RotateBitmapByAngle(picture, AngleFromText(in.Next("rotate", "DEGREES"))));
  } else if (op == "fisheye") {
    Fisheye(picture, in);
  } else if (op == "soften") {
    Filter(picture, TSoftenPixel{});
  } else if (op == "sharpen") {
    Filter(picture, TSharpenPixel{});
  } else if (op == "laplacian") {
    Filter(picture, TEdgeMapPixel{});
  } else if (op == "outline") {
    To24Bits(picture);
    Keep(picture, BlackOutlineBitmap(picture));
  } else if (op == "emboss") {
    Emboss(picture, in);
  } else if (op == "resize") {
    Resize(picture, in);
  } else if (op == "reduce") {
    Reduce(picture, in);
  } else if (op == "trim") {
    Trim(picture, in);
  } else {
    // An unknown word stops the run there; the operations before it have already changed the
    // picture.
    throw UsageError{"unknown operation \"" + op + "\""};
  }
}

}  // namespace

// Takes the picture by value and returns it once every word is used. Done is checked before Next,
// so the empty operation name in Next's message never shows.
TBitmap ApplyEditOperations(TBitmap picture, const Args& args, size_t first) {
  TOpReader in(args, first);
  while (!in.Done()) {
    const std::string op = in.Next("", "operation");
    ApplyOne(picture, op, in);
  }
  return picture;
}

}  // namespace pelora::cli
