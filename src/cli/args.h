#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/commands.h"

namespace pelora::cli {

// The words of one command, read in order, as every command reads them. A word beginning
// with "-" (other than "-" alone) is an option, until a word "--": that one is passed over
// and every word after it is an operand, so that a file name or a search text may begin
// with "-".
class ArgReader {
 public:
  explicit ArgReader(const Args& args) : args_(args) {}

  // Moves to the next word, passing over the "--" that ends the options; false at the end.
  bool Next();
  const std::string& Word() const { return args_[at_]; }
  bool IsOption() const { return !operands_only_ && Word().size() > 1 && Word()[0] == '-'; }
  // The value of the option just read: the word after it, whatever it looks like.
  const std::string& Value();
  // Where the current word stands in the arguments.
  size_t Index() const { return at_; }

 private:
  const Args& args_;
  size_t at_ = static_cast<size_t>(-1);
  bool operands_only_ = false;
};

// A text from outside (a file name) made fit for one "key: value" line: "%" and every
// control character (below 0x20, and 0x7F) become "%" and two upper-case hexadecimal
// digits ("%0A" for a line feed, "%25" for "%"); every other byte stays as it is.
std::string OneLine(std::string_view text);

}  // namespace pelora::cli
