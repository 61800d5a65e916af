#include "platform/fs/wildcard.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace pelora {
namespace {

// Runs of code points that fold by one offset: first, first + stride, ... last.
struct FoldRun {
  char32_t first;
  char32_t last;
  uint8_t stride;
  int32_t offset;
};

constexpr FoldRun kFoldRuns[] = {
#include "platform/fs/case_fold_table.inc"
};

// A stray byte is kept apart from every character by a value beyond Unicode's range.
constexpr char32_t kStrayByte = 0x110000;

// One character of a text: its folded value and the bytes it takes.
struct Unit {
  char32_t folded;
  size_t length;
};

// The character that begins at text[i]: one valid UTF-8 sequence (shortest form, no
// surrogates, at most U+10FFFF), or the byte alone.
Unit UnitAt(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    return {lead >= 'A' && lead <= 'Z' ? char32_t{lead} + 32u : char32_t{lead}, 1};
  }
  size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    least = 0x10000;
  }
  const Unit stray{kStrayByte + lead, 1};
  if (length == 0 || i + length > text.size()) return stray;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return stray;
    value = (value << 6) | (next & 0x3Fu);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return stray;
  return {FoldCase(value), length};
}

bool MatchPlain(std::string_view name, std::string_view pattern) {
  // Greedy match with one back-track point, the last "*" seen: a later "*" makes every
  // earlier choice final, so each name position is tried at most once per star.
  size_t n = 0;
  size_t p = 0;
  size_t star_p = std::string_view::npos;
  size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_n = n;
      continue;
    }
    const Unit at_name = UnitAt(name, n);
    if (p < pattern.size() && pattern[p] == '?') {
      n += at_name.length;
      ++p;
      continue;
    }
    if (p < pattern.size()) {
      const Unit at_pattern = UnitAt(pattern, p);
      if (at_pattern.folded == at_name.folded) {
        n += at_name.length;
        p += at_pattern.length;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    p = star_p + 1;
    star_n += UnitAt(name, star_n).length;
    n = star_n;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

char32_t FoldCase(char32_t c) {
  const auto* run =
      std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), c,
                       [](char32_t value, const FoldRun& r) { return value < r.first; });
  if (run == std::begin(kFoldRuns)) return c;
  --run;
  if (c > run->last || (c - run->first) % run->stride != 0) return c;
  return static_cast<char32_t>(static_cast<int32_t>(c) + run->offset);
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  if (MatchPlain(name, pattern)) return true;
  if (pattern.size() >= 2 && pattern.ends_with(".*") && name.find('.') == std::string_view::npos) {
    return MatchPlain(name, pattern.substr(0, pattern.size() - 2));
  }
  return false;
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t k = 0;
  while (i < a.size() && k < b.size()) {
    const Unit x = UnitAt(a, i);
    const Unit y = UnitAt(b, k);
    if (x.folded != y.folded) return false;
    i += x.length;
    k += y.length;
  }
  return i == a.size() && k == b.size();
}

}  // namespace pelora
