// Feeds arbitrary text to the search box's readers: the typed search text, the search path it
// becomes, and the wildcard matcher that compares names with each part of it. The first line is
// the typed text, the second a name to match.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/wildcard.h"
#include "search/search_path.h"
#include "search/search_syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelora;
  std::string_view text = fuzz::AsText(data, size);
  const std::string_view typed = fuzz::NextLine(text);
  const std::string_view name = fuzz::NextLine(text);
  const SearchRequest request = ReadSearchText(typed, size % 2 == 0);
  const std::string path = NormalizeSearchPath(request.pattern);
  const std::string last = ExtractFileName(path);
  for (const std::string_view pattern : {std::string_view(request.pattern), std::string_view(path),
                                         std::string_view(last), typed, text}) {
    const bool match = MatchesWildcard(name, pattern);
    if (!HasWildcards(pattern)) fuzz::Require(match == SameNameIgnoringCase(name, pattern));
  }
  fuzz::Require(MatchesWildcard(name, "*"));
  fuzz::Require(MatchesWildcard(name, name));
  return 0;
}
