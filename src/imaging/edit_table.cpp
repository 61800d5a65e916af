/*
 * Holds every edit command as one table entry, together with the code that reads, checks and runs
 * its values. An entry pairs its parameter list with function pointers for an optional cross-value
 * check, an optional applies test and the run itself; small templates adapt one-argument bitmap
 * functions to the run signature. Command-line words are read through TWordReader in
 * ReadEditValues. Values from the words or the window are checked again by CheckEditValues inside
 * EditedPicture, which makes a 24-bit copy when the entry asks for one and then calls run.
 * ApplyEditOperation and ApplyEditWords install the result in the caller's picture.
 */
#include "imaging/edit_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "imaging/affine.h"
#include "imaging/filters.h"
#include "imaging/fisheye.h"
#include "imaging/mirror.h"
#include "imaging/quarter_turn.h"
#include "imaging/reduce_colors.h"
#include "imaging/stretch.h"
#include "imaging/trim.h"
#include "platform/cancel.h"

namespace pelora {

namespace {

using TBase = TEditLimit::TBase;
using TKind = TEditParameterKind;

// These helpers keep the parameter arrays short. For example, Width(-1) resolves to 639 on a
// 640-pixel-wide picture, which is its last column.
constexpr TEditLimit Fixed(int value) {
  return {TBase::kFixed, value};
}
constexpr TEditLimit Width(int offset) {
  return {TBase::kWidth, offset};
}
constexpr TEditLimit Height(int offset) {
  return {TBase::kHeight, offset};
}

constexpr int kMaxInt = std::numeric_limits<int>::max();

// The builders fill TEditParameter in field order: name, kind, low, high, choices, optional. A
// choice parameter is written out in full so that it can set default_choice as well.
constexpr TEditParameter Number(std::string_view name, TEditLimit low, TEditLimit high,
                                bool optional = false) {
  return {name, TKind::kNumber, low, high, {}, optional};
}
constexpr TEditParameter Text(std::string_view name) {
  return {name, TKind::kText, {}, {}, {}, false};
}
constexpr TEditParameter Flag(std::string_view name) {
  return {name, TKind::kFlag, {}, {}, {}, false};
}

// The quarter turns, mirrors and filters take the picture alone.
template <std::optional<TBitmap> (*Fn)(const TBitmap&, const std::stop_token&)>
std::optional<TBitmap> Plain(const TBitmap& picture, const TEditValues&,
                             const std::stop_token& stop) {
  return Fn(picture, stop);
}

// The turn number is passed straight through; the table uses 0 for rotate-left, 1 for rotate-180
// and 2 for rotate-right.
template <int Turn>
std::optional<TBitmap> Quarter(const TBitmap& picture, const std::stop_token& stop) {
  return RotateBitmapQuarter(picture, Turn, stop);
}

template <bool Vertical>
std::optional<TBitmap> Mirror(const TBitmap& picture, const std::stop_token& stop) {
  return MirrorBitmap(picture, Vertical, stop);
}

// The pixel functor is default-constructed, so only filters that need no settings fit this
// adapter; emboss has its own run function for that reason.
template <class PixelFn>
std::optional<TBitmap> Filter(const TBitmap& picture, const std::stop_token& stop) {
  return FilterBitmap(picture, PixelFn{}, stop);
}

std::optional<TBitmap> Rotate(const TBitmap& picture, const TEditValues& v,
                              const std::stop_token& stop) {
  // The word is taken as typed; its meaning is left entirely to AngleFromText.
  return RotateBitmapByAngle(picture, AngleFromText(v[0].word), stop);
}

// Centred, or centred at the given picture pixel.
std::optional<TBitmap> Fisheye(const TBitmap& picture, const TEditValues& v,
                               const std::stop_token& stop) {
  // One flag stands for both coordinates because ReadEditValues reads the optional numbers all
  // together or not at all. Otherwise the centre is the integer half of the size, e.g. 320 on a
  // 641-pixel-wide picture.
  const bool at = v[0].given;
  return FisheyeBitmap(picture, at ? v[0].number : picture.Width() / 2,
                       at ? v[1].number : picture.Height() / 2, 0, 0, stop);
}

std::optional<TBitmap> Emboss(const TBitmap& picture, const TEditValues& v,
                              const std::stop_token& stop) {
  // kEmbossParams limits DEPTH to the int16_t range, so this narrowing keeps the value unchanged.
  const auto depth = static_cast<int16_t>(v[1].number);
  return FilterBitmap(picture, TEmbossPixel{EmbossParamsFromRing(v[0].number, depth)}, stop);
}

// The command resizes only when the size changes.
bool SizeDiffers(const TBitmap& picture, const TEditValues& v) {
  // Used as the entry's applies test. When it is false, EditedPicture returns nothing before any
  // conversion, and ApplyEditOperation reports false.
  return v[0].number != picture.Width() || v[1].number != picture.Height();
}

std::optional<TBitmap> Resize(const TBitmap& picture, const TEditValues& v,
                              const std::stop_token& stop) {
  // v[2] is the --smooth flag.
  return v[2].given ? StretchBitmapSmooth(picture, v[0].number, v[1].number, stop)
                    : StretchBitmapNearest(picture, v[0].number, v[1].number, stop);
}

// Octree needs at least 3 colours; median cut works in bits per channel, variance-split or
// range-split, with or without error diffusion.
std::optional<TBitmap> Reduce(const TBitmap& picture, const TEditValues& v,
                              const std::stop_token& stop) {
  const int colors = v[0].number;
  const std::string& method = v[1].word;
  // Diffusion is the default; giving --no-diffusion turns it off.
  const bool diffuse = !v[2].given;
  if (method == "octree") {
    return ReduceColorsOctree(picture, static_cast<unsigned>(std::max(colors, 3)), diffuse, stop);
  }
  // The variance flag is set only for "variance"; "range" is neither octree nor variance and so
  // gets a median cut without it.
  const int flags =
      (diffuse ? kMedianCutDiffuse : 0) | (method == "variance" ? kMedianCutByVariance : 0);
  return ReduceColorsMedianCut(picture, MedianCutBits(colors), flags, stop);
}

// The two corners are clicks on the picture, apart in both x and y.
std::string TrimCornersApart(const TEditValues& v) {
  // Equal x or equal y would leave a cut with no width or no height.
  if (v[0].number == v[2].number || v[1].number == v[3].number) {
    return "the corners must differ in both x and y";
  }
  return {};
}

// A cut copies rows once; it is too quick to be worth stopping.
std::optional<TBitmap> Trim(const TBitmap& picture, const TEditValues& v, const std::stop_token&) {
  return TrimBitmap(picture, TPixelPoint{v[0].number, v[1].number},
                    TPixelPoint{v[2].number, v[3].number});
}

constexpr std::array<TEditParameter, 1> kRotateParams = {Text("DEGREES")};
// Each centre coordinate must lie inside the picture: X from 0 to width − 1 and Y from 0 to height
// − 1.
constexpr std::array<TEditParameter, 2> kFisheyeParams = {Number("X", Fixed(0), Width(-1), true),
                                                          Number("Y", Fixed(0), Height(-1), true)};
constexpr std::array<TEditParameter, 2> kEmbossParams = {
    Number("DIRECTION", Fixed(0), Fixed(7)),
    Number("DEPTH", Fixed(std::numeric_limits<int16_t>::min()),
           Fixed(std::numeric_limits<int16_t>::max()))};
// The upper limit is the largest int, so any positive int passes the range test; larger text is
// rejected by from_chars itself.
constexpr std::array<TEditParameter, 3> kResizeParams = {Number("WIDTH", Fixed(1), Fixed(kMaxInt)),
                                                         Number("HEIGHT", Fixed(1), Fixed(kMaxInt)),
                                                         Flag("--smooth")};
// The order matters: kReduceParams sets default_choice to 1, which makes "variance" the default.
constexpr std::array<std::string_view, 3> kReduceMethods = {"octree", "variance", "range"};
constexpr std::array<TEditParameter, 3> kReduceParams = {
    Number("COLOURS", Fixed(1), Fixed(256)),
    TEditParameter{"--method", TKind::kChoice, {}, {}, kReduceMethods, false, 1},
    Flag("--no-diffusion")};
// The high limit is the width or height itself rather than one less, so a corner may sit on the
// far edge of the picture.
constexpr std::array<TEditParameter, 4> kTrimParams = {
    Number("X1", Fixed(0), Width(0)), Number("Y1", Fixed(0), Height(0)),
    Number("X2", Fixed(0), Width(0)), Number("Y2", Fixed(0), Height(0))};

constexpr auto k24 = TEditConversion::k24Bit;
constexpr auto kAsIs = TEditConversion::kNone;

// Fields are given in order: name, help, parameters, conversion, check, applies, run and
// renders_metafile_anew, which only resize sets. The array's order is the order the help lists.
const std::array<TEditOperation, 15> kOperations = {{
    {"rotate-left", "a quarter turn to the left", {}, kAsIs, nullptr, nullptr, Plain<Quarter<0>>},
    {"rotate-180", "a half turn", {}, kAsIs, nullptr, nullptr, Plain<Quarter<1>>},
    {"rotate-right", "a quarter turn to the right", {}, kAsIs, nullptr, nullptr, Plain<Quarter<2>>},
    {"mirror-h", "mirror left to right", {}, kAsIs, nullptr, nullptr, Plain<Mirror<false>>},
    {"mirror-v", "mirror top to bottom", {}, kAsIs, nullptr, nullptr, Plain<Mirror<true>>},
    {"rotate", "by the angle box's text (\"+15\", \"-15 度\", \"abc\" is 0)", kRotateParams, kAsIs,
     nullptr, nullptr, Rotate},
    {"fisheye", "fisheye lens, centred or centred at picture pixel X,Y", kFisheyeParams, kAsIs,
     nullptr, nullptr, Fisheye},
    {"soften", "soften filter", {}, k24, nullptr, nullptr, Plain<Filter<TSoftenPixel>>},
    {"sharpen", "sharpen filter", {}, k24, nullptr, nullptr, Plain<Filter<TSharpenPixel>>},
    {"outline", "black outline", {}, k24, nullptr, nullptr, Plain<BlackOutlineBitmap>},
    {"laplacian", "laplacian filter", {}, k24, nullptr, nullptr, Plain<Filter<TEdgeMapPixel>>},
    {"emboss", "emboss from ring position 0..7; the filter limits DEPTH to 1..5", kEmbossParams,
     k24, nullptr, nullptr, Emboss},
    {"resize", "nearest pixel or smooth; only when the size differs", kResizeParams, k24, nullptr,
     SizeDiffers, Resize, true},
    {"reduce", "to COLOURS colours (default variance with diffusion)", kReduceParams, k24, nullptr,
     nullptr, Reduce},
    {"trim", "cut between two clicked corners, in picture pixels", kTrimParams, kAsIs,
     TrimCornersApart, nullptr, Trim},
}};

// Operation words never start with a digit, so a number after "fisheye" is its X.
bool LooksLikeNumber(const std::string& word) {
  // One leading minus is allowed, so "-3" counts as a number, while "-" and "--smooth" do not,
  // because no digit follows.
  const size_t first = !word.empty() && word[0] == '-' ? 1 : 0;
  return word.size() > first && std::isdigit(static_cast<unsigned char>(word[first])) != 0;
}

std::string RangeText(const TEditOperation& op, const TEditParameter& p, int width, int height,
                      const std::string& text) {
  // The limits are resolved against the current picture, e.g. "fisheye: X must be a whole number
  // from 0 to 639, not \"700\"".
  return std::string(op.name) + ": " + std::string(p.name) + " must be a whole number from " +
         std::to_string(p.low.Resolve(width, height)) + " to " +
         std::to_string(p.high.Resolve(width, height)) + ", not \"" + text + "\"";
}

// "octree, variance or range"
std::string ChoiceList(std::span<const std::string_view> choices) {
  std::string list;
  for (size_t i = 0; i < choices.size(); ++i) {
    // With three choices, the second is preceded by ", " and the third by " or ".
    if (i > 0) list += i + 1 == choices.size() ? " or " : ", ";
    list += choices[i];
  }
  return list;
}

// The operation words and their values, read one at a time.
class TWordReader {
 public:
  // next_ refers to the caller's index, so the words consumed here stay consumed after the reader
  // is gone; ApplyEditWords relies on this to find the next operation name.
  TWordReader(const TEditOperation& op, std::span<const std::string> words, size_t& next)
      : op_(op), words_(words), next_(next) {}
  bool Done() const { return next_ >= words_.size(); }
  const std::string& Peek() const { return words_[next_]; }
  std::string Next(std::string_view what) {
    if (Done()) {
      throw EEditArgument(std::string(op_.name) + ": " + std::string(what) + " is missing");
    }
    return words_[next_++];
  }
  int NextNumber(const TEditParameter& p, int width, int height) {
    const std::string text = Next(p.name);
    int value = 0;
    // from_chars takes no leading '+' or spaces and reports values outside the int range as an
    // error. The end test rejects trailing text, e.g. "12px".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() ||
        value < p.low.Resolve(width, height) || value > p.high.Resolve(width, height)) {
      throw EEditArgument(RangeText(op_, p, width, height, text));
    }
    return value;
  }
  // The option word at the reading position, if it is one of the operation's.
  const TEditParameter* NextOption(size_t& index) {
    // index is an out-parameter that tells the caller which value slot to fill. A word that
    // matches no flag or choice is left unread, so ApplyEditWords then takes it as the next
    // operation name.
    if (Done()) return nullptr;
    for (index = 0; index < op_.parameters.size(); ++index) {
      const TEditParameter& p = op_.parameters[index];
      if ((p.kind == TKind::kFlag || p.kind == TKind::kChoice) && p.name == Peek()) {
        ++next_;
        return &p;
      }
    }
    return nullptr;
  }

 private:
  const TEditOperation& op_;
  std::span<const std::string> words_;
  size_t& next_;
};

void ReadChoice(TWordReader& in, const TEditOperation& op, const TEditParameter& p,
                TEditValue& value) {
  // "--method" asks for "the method after --method".
  const std::string what = "the " + std::string(p.name.substr(2)) + " after " + std::string(p.name);
  value.word = in.Next(what);
  value.given = true;
  if (std::find(p.choices.begin(), p.choices.end(), value.word) == p.choices.end()) {
    throw EEditArgument(std::string(op.name) + ": " + std::string(p.name) + " must be " +
                        ChoiceList(p.choices) + ", not \"" + value.word + "\"");
  }
}

}  // namespace

// A fixed limit leaves the switch and returns its offset alone.
int TEditLimit::Resolve(int width, int height) const {
  switch (base) {
    case TBase::kWidth:
      return width + offset;
    case TBase::kHeight:
      return height + offset;
    case TBase::kFixed:
      break;
  }
  return offset;
}

std::span<const TEditOperation> EditOperations() {
  return kOperations;
}

const TEditOperation* FindEditOperation(std::string_view name) {
  for (const TEditOperation& op : kOperations) {
    if (op.name == name) return &op;
  }
  return nullptr;
}

// Numbers start at 0 and not given. Each choice starts as its default word, so a window that never
// sets it still passes CheckEditValues.
TEditValues DefaultEditValues(const TEditOperation& op) {
  TEditValues values(op.parameters.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const TEditParameter& p = op.parameters[i];
    if (p.kind == TKind::kChoice) values[i].word = std::string(p.choices[p.default_choice]);
  }
  return values;
}

TEditValues ReadEditValues(const TEditOperation& op, std::span<const std::string> words,
                           size_t& next, int width, int height) {
  TEditValues values = DefaultEditValues(op);
  TWordReader in(op, words, next);
  // Decided once, by peeking at the first optional number. Later optional numbers follow the same
  // decision, so "fisheye 10" reads X and then raises because Y is missing.
  std::optional<bool> optional_given;
  for (size_t i = 0; i < op.parameters.size(); ++i) {
    const TEditParameter& p = op.parameters[i];
    // A text parameter takes the next word whatever it is, an option word included. Flags and
    // choices are skipped in this loop.
    if (p.kind == TKind::kText) {
      values[i].word = in.Next(p.name);
      values[i].given = true;
    } else if (p.kind == TKind::kNumber) {
      if (p.optional) {
        if (!optional_given) optional_given = !in.Done() && LooksLikeNumber(in.Peek());
        if (!*optional_given) continue;
      }
      values[i].number = in.NextNumber(p, width, height);
      values[i].given = true;
    }
  }
  // Option words follow the other values, in any order.
  size_t index = 0;
  // A repeated flag just sets given again, and a repeated choice keeps its last word.
  while (const TEditParameter* p = in.NextOption(index)) {
    if (p->kind == TKind::kChoice) {
      ReadChoice(in, op, *p, values[index]);
    } else {
      values[index].given = true;
    }
  }
  // The cross check runs only after every number has passed its limits.
  if (op.check != nullptr) {
    if (const std::string reason = op.check(values); !reason.empty()) {
      throw EEditArgument(std::string(op.name) + ": " + reason);
    }
  }
  return values;
}

std::string CheckEditValues(const TEditOperation& op, const TEditValues& values, int width,
                            int height) {
  // The size is tested first, because values built by the window need not match, and the loop
  // below indexes by parameter.
  if (values.size() != op.parameters.size()) {
    return std::string(op.name) + ": " + std::to_string(op.parameters.size()) + " values expected";
  }
  for (size_t i = 0; i < values.size(); ++i) {
    const TEditParameter& p = op.parameters[i];
    const int n = values[i].number;
    // An optional number that was not given keeps its 0, which is not tested. Flags carry no value
    // to test.
    const bool counted = p.kind == TKind::kNumber && (!p.optional || values[i].given);
    if (counted && (n < p.low.Resolve(width, height) || n > p.high.Resolve(width, height))) {
      return RangeText(op, p, width, height, std::to_string(n));
    }
    if (p.kind == TKind::kChoice &&
        std::find(p.choices.begin(), p.choices.end(), values[i].word) == p.choices.end()) {
      return std::string(op.name) + ": " + std::string(p.name) + " must be " +
             ChoiceList(p.choices) + ", not \"" + values[i].word + "\"";
    }
  }
  if (op.check != nullptr) {
    if (std::string reason = op.check(values); !reason.empty()) {
      return std::string(op.name) + ": " + reason;
    }
  }
  return {};
}

std::optional<TBitmap> EditedPicture(const TEditOperation& op, const TBitmap& picture,
                                     const TEditValues& values, const std::stop_token& stop) {
  // The values are checked again because values filled by the window never pass through
  // ReadEditValues. Unusable values give nothing here instead of an exception.
  if (!CheckEditValues(op, values, picture.Width(), picture.Height()).empty()) return std::nullopt;
  if (op.applies != nullptr && !op.applies(picture, values)) return std::nullopt;
  // A conversion is made on a copy, so a stopped command leaves the picture as it was.
  std::optional<TBitmap> converted;
  if (op.conversion == TEditConversion::k24Bit && picture.PixelFormat() != TPixelFormat::pf24bit) {
    converted.emplace(picture);
    converted->SetPixelFormat(TPixelFormat::pf24bit);
    // A stop asked for during the conversion is noticed before the longer run starts.
    ThrowIfStopped(stop);
  }
  std::optional<TBitmap> result = op.run(converted ? *converted : picture, values, stop);
  // If the run gives nothing after a conversion, the 24-bit copy is returned, so the picture is
  // still replaced by its converted form. With neither, the result is empty.
  return result ? std::move(result) : std::move(converted);
}

bool ApplyEditOperation(const TEditOperation& op, TBitmap& picture, const TEditValues& values,
                        const std::stop_token& stop) {
  std::optional<TBitmap> result = EditedPicture(op, picture, values, stop);
  if (!result) return false;
  picture = std::move(*result);
  return true;
}

void ApplyEditWords(TBitmap& picture, std::span<const std::string> words, size_t next) {
  while (next < words.size()) {
    const std::string& name = words[next++];
    const TEditOperation* op = FindEditOperation(name);
    if (op == nullptr) throw EEditArgument("unknown operation \"" + name + "\"");
    // Limits resolve against the picture as the earlier operations left it, so a trim after a
    // resize is checked against the new size.
    const TEditValues values = ReadEditValues(*op, words, next, picture.Width(), picture.Height());
    // The result is ignored: a resize to the same size simply leaves the picture unchanged.
    ApplyEditOperation(*op, picture, values);
  }
}

std::string EditSynopsis(const TEditOperation& op) {
  std::string text(op.name);
  // The bounds test lets the check of position i + 1 run safely past the last parameter.
  const auto optional_number = [&](size_t i) {
    return i < op.parameters.size() && op.parameters[i].kind == TKind::kNumber &&
           op.parameters[i].optional;
  };
  for (size_t i = 0; i < op.parameters.size(); ++i) {
    const TEditParameter& p = op.parameters[i];
    text += ' ';
    // A run of consecutive optional numbers shares one pair of brackets, so fisheye shows as
    // "fisheye [X Y]".
    if (optional_number(i) && (i == 0 || !optional_number(i - 1))) text += '[';
    if (p.kind == TKind::kFlag) {
      // Appended piece by piece: "[" + name would shift the text in place, which GCC 12 at -O3
      // takes for an overlapping copy (-Wrestrict).
      text += '[';
      text += p.name;
      text += ']';
    } else if (p.kind == TKind::kChoice) {
      text += '[';
      text += p.name;
      text += ' ';
      // Each choice is followed by '|', and the last '|' then becomes the closing bracket:
      // "[--method octree|variance|range]".
      for (const std::string_view c : p.choices) text += std::string(c) + "|";
      text.back() = ']';
    } else {
      text += p.name;
    }
    if (optional_number(i) && !optional_number(i + 1)) text += ']';
  }
  return text;
}

}  // namespace pelora
