/*
 * Steps through command-line words one at a time and escapes text so it prints as a single line.
 */
#include "cli/args.h"

namespace pelora::cli {

bool ArgReader::Next() {
  ++at_;
  // The first "--" is consumed and switches to operands only, so any later "--" counts as an
  // operand.
  if (at_ < args_.size() && !operands_only_ && args_[at_] == "--") {
    operands_only_ = true;
    ++at_;
  }
  return at_ < args_.size();
}

const std::string& ArgReader::Value() {
  if (at_ + 1 >= args_.size()) throw UsageError{Word() + " needs a value"};
  return args_[++at_];
}

std::string OneLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes, DEL and % itself become %XX, so "%" turns into %25 and a newline into %0A.
    if (byte < 0x20 || byte == 0x7F || c == '%') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace pelora::cli
