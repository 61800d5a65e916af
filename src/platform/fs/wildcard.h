#pragma once

#include <string_view>

namespace pelora {

// Whether a name matches a directory-enumeration pattern the way the Windows file systems
// match them: "*" stands for any run of characters (none included), "?" for exactly one
// character (one UTF-8 sequence), and letter case is ignored by Unicode's simple case
// folding ("Ä" matches "ä", full-width "Ａ" matches "ａ"). A byte that begins no valid UTF-8
// sequence is a character of its own that only matches itself. A pattern that ends in ".*"
// also matches names without that dot, so "*.*" matches every name. Nothing recurses and
// nothing is allocated; time is at most the product of the two lengths.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// Whether a text holds "*" or "?".
bool HasWildcards(std::string_view text);

// Equality with letter case ignored by Unicode's simple case folding, as the file systems
// compare names.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// Unicode's simple case folding of one code point (the code point itself when it has none):
// "A" gives "a", "Ä" gives "ä", "Ａ" gives "ａ", "ẞ" gives "ß".
char32_t FoldCase(char32_t c);

}  // namespace pelora
