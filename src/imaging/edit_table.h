#pragma once

// The edit commands, each declared once: its name, its parameters and their checks, the
// conversion it makes first, the operation and what it returns. `pelora-cli edit` reads its
// words through this table and lists it in its help; the main window's Edit commands look up
// their entry by name and fill the values from their dialogs and clicks.
//
// Use from the window (one Edit command):
//   const TEditOperation* op = FindEditOperation("resize");
//   TEditValues values = DefaultEditValues(*op);
//   values[0].number = width; values[1].number = height; values[2].given = smooth;
//   if (ApplyEditOperation(*op, picture, values)) { install picture, recompress }
// Use from words (the command line):
//   size_t next = 0;
//   TEditValues values = ReadEditValues(*op, words, next, picture.Width(), picture.Height());

#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// Values that an edit command cannot use; the message names the operation and the parameter.
class EEditArgument : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

enum class TEditParameterKind {
  kNumber,  // a whole number within its limits
  kText,    // one word, read by the operation itself (the angle box's text)
  kFlag,    // an option word that is present or not ("--smooth")
  kChoice,  // an option word followed by one of its choices ("--method variance")
};

// A limit of a number: fixed, or the picture's width or height plus an offset.
struct TEditLimit {
  enum class TBase { kFixed, kWidth, kHeight };
  TBase base = TBase::kFixed;
  int offset = 0;
  int Resolve(int width, int height) const;
};

struct TEditParameter {
  std::string_view name;  // "DEGREES", "X" ... or the option word "--smooth", "--method"
  TEditParameterKind kind = TEditParameterKind::kNumber;
  TEditLimit low;
  TEditLimit high;
  // kChoice: the accepted words.
  std::span<const std::string_view> choices;
  // Numbers: the optional ones of an operation are given all together or not at all.
  bool optional = false;
  // kChoice: the index of the word that holds when the option is not given.
  size_t default_choice = 0;
};

// The value of one parameter, in the order of the operation's parameters.
struct TEditValue {
  bool given = false;  // an optional number or an option word was given
  int number = 0;      // kNumber
  std::string word;    // kText, and the chosen word of a kChoice
};
using TEditValues = std::vector<TEditValue>;

// What the command makes of the picture before the operation runs.
enum class TEditConversion { kNone, k24Bit };

struct TEditOperation {
  std::string_view name;  // the word of `pelora-cli edit`
  std::string_view help;  // what the help says after the synopsis
  std::span<const TEditParameter> parameters;
  TEditConversion conversion = TEditConversion::kNone;
  // A check across the values (after each value's own); the reason they cannot be used, or
  // empty. None: every value that passes its own check is usable.
  std::string (*check)(const TEditValues& values) = nullptr;
  // Whether the command does anything to this picture; none: always.
  bool (*applies)(const TBitmap& picture, const TEditValues& values) = nullptr;
  // The operation: a new picture, or nothing when it cannot run (the picture stays). It looks
  // at `stop` between bands of rows and raises ECancelled once a stop is asked for.
  std::optional<TBitmap> (*run)(const TBitmap& picture, const TEditValues& values,
                                const std::stop_token& stop) = nullptr;
  // A metafile source is rendered anew at numbers 0 × 1 instead of being converted and run.
  bool renders_metafile_anew = false;
};

// Every edit command, in the order the help lists them.
std::span<const TEditOperation> EditOperations();

// The operation of that name, or none.
const TEditOperation* FindEditOperation(std::string_view name);

// The values before any is read: optional numbers and flags not given, choices at their
// default.
TEditValues DefaultEditValues(const TEditOperation& op);

// Reads the operation's values from words[next...] for a picture of the given size, moving
// `next` past them. Raises EEditArgument when a value is missing or out of its limits.
TEditValues ReadEditValues(const TEditOperation& op, std::span<const std::string> words,
                           size_t& next, int width, int height);

// The reason the values cannot be used on a picture of that size (each number within its
// limits, then the operation's own check), or empty.
std::string CheckEditValues(const TEditOperation& op, const TEditValues& values, int width,
                            int height);

// The command run on the picture as the Edit command runs it: when the values hold and the
// command applies, the conversion, then the operation. Gives the new picture, or nothing when
// the picture stays as it is. Raises ECancelled once `stop` is asked for; the picture is only
// read, so a worker can run it on a picture it shares.
std::optional<TBitmap> EditedPicture(const TEditOperation& op, const TBitmap& picture,
                                     const TEditValues& values, const std::stop_token& stop = {});

// EditedPicture, whose result replaces the picture. Returns whether the picture was replaced or
// converted; a stopped command leaves it as it was.
bool ApplyEditOperation(const TEditOperation& op, TBitmap& picture, const TEditValues& values,
                        const std::stop_token& stop = {});

// Applies the operations named in words[next...] in order, each with its values read for the
// picture as the operations before it left it. Raises EEditArgument for a word that names no
// operation and for values that cannot be used.
void ApplyEditWords(TBitmap& picture, std::span<const std::string> words, size_t next);

// "resize WIDTH HEIGHT [--smooth]": the operation's words as the help shows them.
std::string EditSynopsis(const TEditOperation& op);

}  // namespace pelora
