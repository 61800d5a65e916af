#pragma once

#include <string_view>

namespace pelora {

// Whether a name matches a directory-enumeration pattern the way the Windows file systems
// match them: "*" stands for any run of characters (none included), "?" for exactly one
// character (one UTF-8 sequence), and letter case is ignored (ASCII letters). A pattern that
// ends in ".*" also matches names without that dot, so "*.*" matches every name.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// Whether a text holds "*" or "?".
bool HasWildcards(std::string_view text);

// ASCII case-insensitive equality, as the file systems compare names.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace pelora
